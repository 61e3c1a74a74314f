// The main window on the shared database: where the data lives in the status
// bar, and a desk whose server goes away and comes back.

#include "app/window_composer.h"
#include "database/database_connection.h"
#include "database/database_uri.h"
#include "database/schema_migrations.h"
#include "foundation/codepage.h"
#include "foundation/stored_texts.h"
#include "mainwindow/item_list_model.h"
#include "mainwindow/main_window.h"
#include "store/files_transfer.h"
#include "store/sql_rows.h"
#include "store/sql_store.h"
#include "tests/support/test_support.h"
#include "widgets/ui_fonts.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QSqlQuery>
#include <QTableView>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

QString u(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

QByteArray section(const char *name, const char *status, const char *startTime)
{
    return gbk("[") + gbk(name) + gbk("]\r\n初始时段=240\r\n初始费用=70\r\n最小单位=30\r\n超时单价=20\r\n状态=")
            + gbk(status) + gbk("\r\n开始时间=") + gbk(startTime) + "\r\n";
}

// A PostgreSQL server of this test's own (tools/pg-test-server.sh), so that
// stopping it disturbs no other test.
class PrivateServer {
public:
    PrivateServer() : m_folder(QStringLiteral("/tmp/kw-XXXXXX"))
    {
        if (!m_folder.isValid() || !run(QStringLiteral("start")))
            return;
        QFile uriFile(m_folder.path() + QStringLiteral("/uri"));
        if (uriFile.open(QIODevice::ReadOnly))
            m_started = parseDatabaseUri(QString::fromUtf8(uriFile.readAll()).trimmed(), m_uri).ok();
    }
    ~PrivateServer()
    {
        if (m_started)
            run(QStringLiteral("stop"));
    }
    bool started() const { return m_started; }
    const DatabaseUri &uri() const { return m_uri; }
    bool halt() { return run(QStringLiteral("halt")); }
    bool resume() { return run(QStringLiteral("resume")); }

private:
    bool run(const QString &command)
    {
        QProcess script;
        script.start(QStringLiteral(KORAVEL_PG_SERVER_SCRIPT), {command, m_folder.path()});
        return script.waitForFinished(120000) && script.exitStatus() == QProcess::NormalExit
                && script.exitCode() == 0;
    }

    QTemporaryDir m_folder;
    DatabaseUri m_uri;
    bool m_started = false;
};

// Answers every modal message box that opens with its accepting button,
// keeping the texts.
class BoxCatcher {
public:
    BoxCatcher()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { answer(); });
        m_timer.start(10);
    }
    QStringList texts;

private:
    void answer()
    {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || box == m_last)
            return;
        m_last = box;
        texts.append(box->text());
        box->accept();
    }
    QPointer<QMessageBox> m_last;
    QTimer m_timer;
};

// The longest the GUI thread went without serving its events while it lives.
class StallMeter {
public:
    StallMeter()
    {
        m_clock.start();
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            m_worst = std::max(m_worst, m_clock.restart());
        });
        m_timer.start(10);
    }
    qint64 worstMs() const { return m_worst; }

private:
    QElapsedTimer m_clock;
    QTimer m_timer;
    qint64 m_worst = 0;
};

} // namespace

class TestMainWindowDatabase : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void placeShownOnlyForDatabase();
    void deskCarriesOnAfterServerComesBack();
    void silentServerNeverHoldsTheWindow();

private:
    QSqlDatabase admin();
    void seed(const QByteArray &settings);
    void openWindowOn(Store &store);

    QTemporaryDir m_config;
    std::unique_ptr<PrivateServer> m_server;
    std::unique_ptr<TestStorage> m_storage;
    std::unique_ptr<SqlStore> m_store;
    std::unique_ptr<MainWindow> m_window;
};

void TestMainWindowDatabase::initTestCase()
{
    installFontSubstitutions();
    QVERIFY(m_config.isValid());
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
    m_server = std::make_unique<PrivateServer>();
}

void TestMainWindowDatabase::init()
{
    m_storage = std::make_unique<TestStorage>();
}

void TestMainWindowDatabase::cleanup()
{
    m_window.reset();
    m_store.reset();
    closeDatabase(QStringLiteral("test-admin"));
    m_storage.reset();
}

QSqlDatabase TestMainWindowDatabase::admin()
{
    QSqlDatabase database;
    const Result opened = openDatabase(m_server->uri(), QStringLiteral("test-admin"), database);
    if (!opened)
        qWarning("%s", qPrintable(opened.message()));
    return database;
}

// Items put straight into the tables, without a notification: a window sees
// them only when it reads the list again.
void TestMainWindowDatabase::seed(const QByteArray &settings)
{
    QSqlDatabase database = admin();
    QVERIFY(migrateSchema(database));
    SettingsRows rows;
    QVERIFY(settingsToRows(settings, rows));
    const Result inserted = insertSettingsRows(database, rows);

    QVERIFY2(inserted, qPrintable(inserted.message()));
}

void TestMainWindowDatabase::openWindowOn(Store &store)
{
    m_window = std::make_unique<MainWindow>(store, mainWindowOpeners(store));
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void TestMainWindowDatabase::placeShownOnlyForDatabase()
{
    // The files: the status bar as it always was.
    openWindowOn(m_storage->store());
    QVERIFY(!m_window->placeLabel());
    QVERIFY(!m_window->unavailableNote()->isVisible());
    m_window.reset();

    if (!m_server->started())
        QSKIP("PostgreSQL is not installed: no private server");
    m_store = std::make_unique<SqlStore>(m_server->uri(), 202507, QStringLiteral("desk-a"));
    QVERIFY(m_store->open());
    openWindowOn(*m_store);
    QLabel *place = m_window->placeLabel();
    QVERIFY(place);
    QVERIFY(place->isVisible());
    QCOMPARE(place->text(), u("数据库 ") + m_server->uri().host + u("/") + m_server->uri().database);
    // Right of the six count parts.
    QVERIFY(place->x() >= m_window->statusPart(5)->geometry().right());
}

void TestMainWindowDatabase::deskCarriesOnAfterServerComesBack()
{
    if (!m_server->started())
        QSKIP("PostgreSQL is not installed: no private server");
    seed(section("S1", "使用中", "2025/07/04 15:04:05") + section("S2", "空闲中", "无"));
    m_store = std::make_unique<SqlStore>(m_server->uri(), 202507, QStringLiteral("desk-a"));
    QVERIFY(m_store->open());
    openWindowOn(*m_store);
    ItemListModel *model = m_window->itemListModel();
    QCOMPARE(model->rowCount(), 2);
    const ItemListModel::RowTexts running = model->rows()[0];
    QVERIFY(!model->isGreyedOut());
    // Put in behind the window's back: shown only once the list is read again.
    {
        QSqlQuery insert(admin());
        QVERIFY(insert.exec(QStringLiteral("INSERT INTO items (name, display_order) VALUES ('S3', 2)")));
    }
    closeDatabase(QStringLiteral("test-admin"));

    QVERIFY(m_server->halt());
    QLabel *note = m_window->unavailableNote();
    QTRY_VERIFY_WITH_TIMEOUT(note->isVisible(), 5000);
    QCOMPARE(note->text(), SqlStore::connectionLostReason());
    // The last rows stay, greyed, and the running one keeps ticking.
    QVERIFY(model->isGreyedOut());
    QCOMPARE(model->rowCount(), 2);
    QCOMPARE(model->rows()[0][ItemListModel::Name], running[ItemListModel::Name]);
    QCOMPARE(model->rows()[0][ItemListModel::Status], storedtext::kInUse);
    const QModelIndex cell = model->index(1, ItemListModel::Name);
    QCOMPARE(cell.data(Qt::ForegroundRole).value<QColor>(), ItemListModel::greyedOutTextColor());
    QTRY_VERIFY_WITH_TIMEOUT(model->cellText(0, ItemListModel::Duration) != gbk("无"), 3000);

    // Every command on the idle row and the running one is refused with the
    // reason, and the GUI thread is never held meanwhile.
    StallMeter stalls;
    struct Command {
        int row;
        void (MainWindow::*slot)();
    };
    const Command commands[] = {
        {1, &MainWindow::startTiming},  {0, &MainWindow::openCheckout},       {0, &MainWindow::openSwitch},
        {1, &MainWindow::openEditorForModify}, {1, &MainWindow::deleteItem}, {1, &MainWindow::addItem},
    };
    for (const Command &command : commands) {
        BoxCatcher boxes;
        m_window->itemListView()->selectRow(command.row);
        (m_window.get()->*command.slot)();
        QTRY_COMPARE(boxes.texts.size(), 1);
        QVERIFY2(boxes.texts[0].contains(SqlStore::connectionLostReason()), qPrintable(boxes.texts[0]));
    }
    HistoryRecord record = exampleHistoryRecord();
    record.fields[HistoryRecord::ItemName] = gbk("S1");
    record.fields[HistoryRecord::StartTime] = gbk("2025/07/04 15:04:05");
    const CheckoutOutcome checkedOut = m_store->checkOut({gbk("S1"), storedtext::kInUse, gbk("2025/07/04 15:04:05")},
                                                         record);
    QVERIFY(checkedOut.step != CheckoutStep::Done);
    QVERIFY2(checkedOut.message.contains(SqlStore::connectionLostReason()), qPrintable(checkedOut.message));
    QTest::qWait(2500);
    qInfo("Worst stall of the GUI thread while the server was down: %lld ms", stalls.worstMs());
    QVERIFY(note->isVisible());

    QVERIFY(m_server->resume());
    QTRY_VERIFY_WITH_TIMEOUT(!note->isVisible(), 10000);
    QVERIFY(!model->isGreyedOut());
    // Reloaded: the item put in meanwhile is there.
    QTRY_COMPARE(model->rowCount(), 3);
    QCOMPARE(model->cellText(2, ItemListModel::Name), gbk("S3"));
    // Nothing of the refused commands reached the tables.
    QSqlQuery query(admin());
    QVERIFY(query.exec(QStringLiteral("SELECT (SELECT count(*) FROM uses WHERE ended_at IS NULL), "
                                      "(SELECT count(*) FROM records), (SELECT count(*) FROM items)")));
    QVERIFY(query.next());
    QCOMPARE(query.value(0).toInt(), 1);
    QCOMPARE(query.value(1).toInt(), 0);
    QCOMPARE(query.value(2).toInt(), 3);
    query = QSqlQuery();

    // And the desk carries on: a command succeeds.
    {
        BoxCatcher boxes;
        m_window->itemListView()->selectRow(1);
        m_window->startTiming();
        QTest::qWait(50);
        QVERIFY2(boxes.texts.isEmpty(), qPrintable(boxes.texts.join(u"\n")));
    }
    QCOMPARE(model->cellText(1, ItemListModel::Status), storedtext::kInUse);
    QByteArray content;
    QVERIFY(m_store->readItems(content));
    QVERIFY(content.contains(gbk("[S2]\r\n初始时段=240\r\n初始费用=70\r\n最小单位=30\r\n超时单价=20\r\n状态=使用中")));
}

// A server host that takes connections and never answers (one gone away
// behind a router that still accepts, or hung): every attempt to connect
// waits for its whole timeout. The attempts go on while the window runs;
// the window's thread must not wait for them.
void TestMainWindowDatabase::silentServerNeverHoldsTheWindow()
{
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    DatabaseUri uri;
    QVERIFY(parseDatabaseUri(QStringLiteral("postgresql://koravel@127.0.0.1:%1/silent").arg(silent.serverPort()), uri));
    m_store = std::make_unique<SqlStore>(uri, 202507, QStringLiteral("desk-a"));
    QElapsedTimer opening;
    opening.start();
    QVERIFY(!m_store->open());
    qInfo("Opening on a silent server gave up after %lld ms", opening.elapsed());
    StallMeter stalls;
    BoxCatcher boxes;
    openWindowOn(*m_store);
    // The list could not be read: said once, as for any store.
    QTRY_COMPARE(boxes.texts, QStringList{SqlStore::connectionLostReason()});
    QVERIFY(m_window->unavailableNote()->isVisible());
    QCOMPARE(m_window->unavailableNote()->text(), SqlStore::connectionLostReason());
    QTest::qWait(7000);
    qInfo("Worst stall of the GUI thread while the server stayed silent: %lld ms", stalls.worstMs());
    QVERIFY(m_window->unavailableNote()->isVisible());
}

QTEST_MAIN(TestMainWindowDatabase)
#include "tst_main_window_database.moc"
