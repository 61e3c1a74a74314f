/*
 * Drives the main window through Qt Test: each slot writes a settings file in GBK with
 * TestStorage, opens a MainWindow on that store and checks what the list, its colours, the status
 * bar, the menu and the file show afterwards. Helpers build item sections, answer modal message
 * boxes from a timer, make the data folder unwritable and sample drawn pixels. Time is pinned with
 * setFixedCurrentDateTime, so durations and fees follow from offsets added to kS1Start, where one
 * day is 1.0 and one second 1 / 86400. init gives every slot a fresh storage, cleanup destroys the
 * window before that storage, and the slot that runs the application's own event loop is declared
 * last.
 */
#include "app/window_composer.h"
#include "colouring/cell_colorizer.h"
#include "foundation/codepage.h"
#include "foundation/datetime.h"
#include "foundation/datetime_format.h"
#include "foundation/file_change_watch.h"
#include "foundation/files.h"
#include "foundation/ini.h"
#include "foundation/item_store.h"
#include "foundation/storage_paths.h"
#include "foundation/stored_texts.h"
#include "mainwindow/item_list_model.h"
#include "mainwindow/main_window.h"
#include "tests/support/in_place_writer.h"
#include "tests/support/test_support.h"
#include "widgets/ui_fonts.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

#include <unistd.h>
#include <optional>

namespace {

// 2025/07/04 15:04:05, the start of the running item of the examples.
const DateTime kS1Start = *dateTimeFromFields({2025, 7, 4, 15, 4, 5});

// Turns a UTF-8 literal into a QString so that expected texts compare as Unicode with what the
// widgets show.
QString u(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// One item section as the item editor writes it.
QByteArray section(const char *name, const char *status, const char *startTime,
                   const char *unit = "30", const char *price = "20")
{
    // Each line ends in CRLF and every Chinese part goes through gbk(); unit and price are ASCII
    // digits and are appended as they are.
    QByteArray text = gbk("[") + gbk(name) + "]\r\n";
    // Every section gets the same initial period of 240 and initial fee of 70, so the fee
    // expectations in this file start from these two values.
    text += gbk("初始时段=240\r\n初始费用=70\r\n");
    text += gbk("最小单位=") + unit + "\r\n" + gbk("超时单价=") + price + "\r\n";
    // A null status leaves the status key out of the section, which the missing-status case relies
    // on.
    if (status)
        text += gbk("状态=") + gbk(status) + "\r\n";
    text += gbk("开始时间=") + gbk(startTime) + "\r\n";
    return text;
}

// S1 running since kS1Start, S2 idle.
QByteArray exampleSettings()
{
    // S1 is running with kS1Start's text as its start time, and S2 is idle with no start time.
    return section("S1", "使用中", "2025/07/04 15:04:05") + section("S2", "空闲中", "无");
}

// Answers the modal message boxes that open, in turn, with OK (true) or
// Cancel (false), keeping their texts.
class BoxAnswers {
public:
    // The timer only fires while an event loop runs, which here is the nested loop of a modal
    // box's exec, so answers are given while the window's command is still blocked in that call.
    explicit BoxAnswers(QList<bool> answers) : m_answers(std::move(answers))
    {
        // The lambda captures this, so the object must not be copied or moved while the timer
        // runs.
        QObject::connect(&m_timer, &QTimer::timeout, [this] { answer(); });
        m_timer.start(10);
    }
    // Counts the boxes answered so far, not the boxes that opened: one that appears after the
    // answers run out is neither recorded nor counted.
    int seen() const { return int(texts.size()); }
    QStringList texts;
    QStringList titles;

private:
    void answer()
    {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        // A clicked box can still be the active modal widget on the next tick; remembering it
        // prevents the same box from taking a second answer and its text from being recorded
        // twice.
        if (!box || m_answers.isEmpty() || box == m_lastBox)
            return;
        m_lastBox = box;
        texts.append(box->text());
        titles.append(box->windowTitle());
        // True maps to the accept role (OK) and false to the reject role (Cancel); the first
        // button with that role is clicked.
        const QMessageBox::ButtonRole wanted =
            m_answers.takeFirst() ? QMessageBox::AcceptRole : QMessageBox::RejectRole;
        for (QAbstractButton *button : box->buttons()) {
            if (box->buttonRole(button) == wanted) {
                button->click();
                return;
            }
        }
        // Without a button of the wanted role the box is rejected, so the command never stays
        // blocked on it.
        box->reject();
    }

    QList<bool> m_answers;
    // A QPointer, so a destroyed box leaves null here rather than an address that a later box
    // could reuse.
    QPointer<QMessageBox> m_lastBox;
    QTimer m_timer;
};

// While it lives, the folder and its History folder take no new files from
// this process, whoever runs the test: as root, the file system's checks are
// made as another user (the folders then readable by all), otherwise the
// folders lose their write permission.
class UnwritableFolder {
public:
    // Permissions go first, while the process is still its own user, so the folders are readable
    // and searchable by everyone but writable by no one.
    explicit UnwritableFolder(const QByteArray &folder)
        : m_folders{platformPath(folder), platformPath(folder + "History")}
    {
        for (const QString &path : m_folders)
            QFile::setPermissions(path, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup
                                                | QFile::ReadOther | QFile::ExeOther);
        // As root, permission bits do not stop writes, so the effective user is switched to
        // kNobody; m_asRoot records whether that switch worked.
        if (geteuid() == 0)
            m_asRoot = seteuid(kNobody) == 0;
    }
    ~UnwritableFolder()
    {
        // The effective user goes back to root before the permissions are restored, because the
        // unprivileged user does not own the folders and could not change their modes.
        if (m_asRoot)
            (void)seteuid(0);
        for (const QString &path : m_folders)
            QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    UnwritableFolder(const UnwritableFolder &) = delete;
    UnwritableFolder &operator=(const UnwritableFolder &) = delete;
    // False only when the process is still root, that is when the switch to kNobody failed; the
    // test then skips instead of expecting a note.
    bool inForce() const { return geteuid() != 0; }

private:
    static constexpr uid_t kNobody = 65534;
    QStringList m_folders;
    bool m_asRoot = false;
};

// Returns the colour drawn a few pixels inside the top-left corner of a cell, away from its edge,
// as the operator sees it on screen.
QColor pixelInCell(QTableView *view, int row, int column)
{
    // Neither selected nor current: the cell shows its own colours only.
    view->selectionModel()->clear();
    // The grab is taken after the selection is cleared, so the picture is of the cell's own
    // colours.
    const QImage image = view->viewport()->grab().toImage();
    const QRect cell = view->visualRect(view->model()->index(row, column));
    return image.pixelColor(cell.left() + 2, cell.top() + 2);
}

} // namespace

// Lets CalendarFields and the optional colours serve as QTest data columns in the _data slots.
Q_DECLARE_METATYPE(CalendarFields)
Q_DECLARE_METATYPE(std::optional<CellColors>)

class TestMainWindow : public QObject {
    Q_OBJECT

private slots:
    // Runs once before every slot: font substitutions and a throwaway configuration home.
    void initTestCase();
    void init();
    void cleanup();

    // The slots come in pairs where a _data slot feeds rows into the slot of the same name.
    void layoutMatchesTheForm();
    void fontsRenderChinese();
    void loadShowsEveryCellAndColour();
    void statusColoursFollowTheStoredStatus_data();
    void statusColoursFollowTheStoredStatus();
    void refreshButtonRereadsTheFile();
    void menuEnabledStates_data();
    void menuEnabledStates();
    void noMenuWithoutSelection();
    void commandsWithoutSelectionChangeNothing();
    void deleteAsksAndObeys_data();
    void deleteAsksAndObeys();
    void deleteFailureIsTold();
    void startTimingShowsAndStoresAtOnce_data();
    void startTimingShowsAndStoresAtOnce();
    void startTimingFailureIsToldAndNotShownRunning();
    void aReadOnlyDataFolderIsNotedWhileItLasts();
    void checkoutTurnsTheRowIdleAndWhite();
    void refreshShowsDurationAndFee_data();
    void refreshShowsDurationAndFee();
    void refreshCounts_data();
    void refreshCounts();
    void outsideChangesReloadKeepingTheSelection_data();
    void outsideChangesReloadKeepingTheSelection();
    void ownWritesAreNotReloadedTwice();
    void outsideChangesNeverBlankTheRunningFigures();
    void reloadKeepsTheScrollPosition();
    void unreadableFileIsToldAndKeepsTheRows();
    void fileWithoutSectionsIsAnEmptyStore();
    void neverShowsAHalfWrittenFile();
    void closingEndsPromptlyAtAnyMoment();
    // Runs the application's event loop: last.
    void closingClosesTheHistoryWindows();

private:
    void openWindow();
    // Returns the stored bytes of a cell, GBK-encoded, so comparisons use gbkToUnicode or
    // storedtext constants.
    QByteArray cell(int row, ItemListModel::Column column) const
    {
        return m_window->itemListModel()->cellText(row, column);
    }

    // Holds the configuration home set in initTestCase; it must live as long as the slots run.
    QTemporaryDir m_config;
    std::unique_ptr<TestStorage> m_storage;
    std::unique_ptr<MainWindow> m_window;
};

void TestMainWindow::initTestCase()
{
    installFontSubstitutions();
    // A window closed here remembers its place: not for the next run.
    QVERIFY(m_config.isValid());
    // Places where the window saves state under XDG_CONFIG_HOME end up in this temporary folder,
    // which goes away after the run.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
}

void TestMainWindow::init()
{
    // Each slot gets a new storage folder, so no file survives from one slot to the next.
    m_storage = std::make_unique<TestStorage>();
}

void TestMainWindow::cleanup()
{
    // The window goes first because it was built on the storage's store; then the pinned clock is
    // released so the next slot starts with the real time, and last the storage is deleted.
    m_window.reset();
    setFixedCurrentDateTime(std::nullopt);
    m_storage.reset();
}

void TestMainWindow::openWindow()
{
    // Window and openers share the same store from the storage, so commands write the file the
    // test then reads back.
    m_window = std::make_unique<MainWindow>(m_storage->store(), mainWindowOpeners(m_storage->store()));
    m_window->show();
    // Waiting for the exposure makes sure geometry, grabs and later events act on a window that
    // has been laid out and drawn.
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void TestMainWindow::layoutMatchesTheForm()
{
    openWindow();
    QCOMPARE(m_window->windowTitle(), u("Koravel V1.2"));
    // The frame geometry includes the window's decorations, so this checks the outer placement,
    // not only the client area.
    QCOMPARE(m_window->frameGeometry(), QRect(50, 50, 866, 604));

    struct Expected {
        const char *text;
        QRect geometry;
        bool visible;
    };
    const Expected buttons[] = {
        {"增加项目", {5, 5, 85, 30}, true},   {"刷新列表", {95, 5, 85, 30}, true},
        {"历史记录", {770, 5, 85, 30}, true}, {"删除项目", {185, 5, 85, 30}, false},
        {"修改项目", {275, 5, 85, 30}, false},
    };
    // Buttons are matched by their text, not by object name; a missing text fails with that text
    // as the message.
    const auto found = m_window->findChildren<QPushButton *>();
    for (const Expected &expected : buttons) {
        const auto button = std::find_if(found.begin(), found.end(), [&](QPushButton *b) {
            return b->text() == u(expected.text);
        });
        QVERIFY2(button != found.end(), expected.text);
        QCOMPARE((*button)->geometry(), expected.geometry);
        QCOMPARE((*button)->isVisible(), expected.visible);
        QCOMPARE((*button)->font().pixelSize(), 12);
        // Only visible buttons are checked for icons; the hidden delete and modify buttons still
        // have to exist with their geometry and font.
        if (expected.visible) {
            QCOMPARE((*button)->iconSize(), QSize(20, 20));
            QCOMPARE((*button)->icon().pixmap(20, 20).size(), QSize(20, 20));
        }
    }
    const auto labels = m_window->findChildren<QLabel *>();
    const auto hiddenLabel = std::find_if(labels.begin(), labels.end(),
                                          [](QLabel *l) { return l->text() == u("标签"); });
    QVERIFY(hiddenLabel != labels.end());
    QVERIFY(!(*hiddenLabel)->isVisible());

    QTableView *list = m_window->itemListView();
    QCOMPARE(list->geometry(), QRect(5, 40, 850, 508));
    QCOMPARE(list->font().pixelSize(), 14);
    QVERIFY(!list->verticalHeader()->isVisible());
    QCOMPARE(list->selectionBehavior(), QAbstractItemView::SelectRows);
    QCOMPARE(list->selectionMode(), QAbstractItemView::SingleSelection);
    // One width and one title per column, in column order, ItemListModel::ColumnCount of each.
    const int widths[] = {35, 100, 80, 180, 120, 100, 80, 80};
    const char *titles[] = {"ID", "名称", "状态", "开始时间", "时长", "费用", "最小单位", "超时单价"};
    for (int column = 0; column < ItemListModel::ColumnCount; ++column) {
        QCOMPARE(list->horizontalHeader()->sectionSize(column), widths[column]);
        QCOMPARE(list->model()->headerData(column, Qt::Horizontal).toString(), u(titles[column]));
    }

    // Six parts: at even indices the captions, at odd indices the counts of all items, idle items
    // and in-use items.
    const int partWidths[] = {50, 50, 40, 50, 50, 50};
    const char *partTexts[] = {"总项目：", "0", "空闲：", "0", "使用：", "0"};
    for (int part = 0; part < 6; ++part) {
        QCOMPARE(m_window->statusPart(part)->width(), partWidths[part]);
        QCOMPARE(m_window->statusPart(part)->font().pixelSize(), 12);
    }
    // Before any refresh pass has written the counts.
    for (int part = 0; part < 6; part += 2)
        QCOMPARE(m_window->statusPart(part)->text(), u(partTexts[part]));

    QCOMPARE(m_window->listMenu()->title(), u("列表操作"));
    const auto actions = m_window->listMenu()->actions();
    QStringList menuTexts;
    for (QAction *action : actions)
        menuTexts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    // Separators appear as "-", so both the order of the commands and the places of the two
    // separators are checked.
    QCOMPARE(menuTexts, QStringList({u("开始计时"), u("结束记账"), u("-"), u("切换项目"), u("-"),
                                     u("修改项目"), u("删除项目")}));
}

void TestMainWindow::fontsRenderChinese()
{
    // Every family that the windows ask for has to draw the characters of
    // the form, not boxes.
    for (int pixels : {12, 14}) {
        // Both pixel sizes used by the windows, 12 for buttons and status bar and 14 for the list,
        // are checked.
        const QFontMetrics metrics(uiFont(pixels));
        for (const QChar c : u("增加项目刷新列表历史记录总项目空闲使用名称状态开始时间长费用最小单位超价分钟元")) {
            // The failure message names the character and the family actually chosen, which shows
            // which substitution is missing.
            QVERIFY2(metrics.inFont(c), qPrintable(QString(c) + QFontInfo(uiFont(pixels)).family()));
        }
    }
}

void TestMainWindow::loadShowsEveryCellAndColour()
{
    m_storage->writeSettings(exampleSettings());
    openWindow();
    const ItemListModel *model = m_window->itemListModel();
    // One row for each section, in the file's order; Id is the 1-based row number.
    QCOMPARE(model->rowCount(), 2);
    const QStringList expected[] = {
        {u("1"), u("S1"), u("使用中"), u("2025/07/04 15:04:05"), u("无"), u("无"), u("30 分钟"), u("20 元")},
        {u("2"), u("S2"), u("空闲中"), u("无"), u("无"), u("无"), u("30 分钟"), u("20 元")},
    };
    // Read before the first refresh pass can have written the running row.
    for (int row = 0; row < 2; ++row) {
        for (int column = 0; column < ItemListModel::ColumnCount; ++column) {
            // Duration and fee of the running row are skipped because a pass may already have
            // filled them in.
            if (row == 0 && (column == ItemListModel::Duration || column == ItemListModel::Fee))
                continue;
            QCOMPARE(model->data(model->index(row, column)).toString(), expected[row][column]);
        }
    }
    // The colorizer holds colours only for cells that have them: the status cells get black text
    // on green or white, and the name cell gets none.
    CellColorizer &colours = m_window->cellColorizer();
    QCOMPARE(colours.cellColors(0, ItemListModel::Status), CellColors({kBlack, kInUseGreen}));
    QCOMPARE(colours.cellColors(1, ItemListModel::Status), CellColors({kBlack, kWhite}));
    QCOMPARE(colours.cellColors(0, ItemListModel::Name), std::nullopt);

    // What the operator sees, drawn by the list.
    m_window->itemListView()->clearSelection();
    // The pixel has to show the in-use green on row 0 and white on row 1.
    QCOMPARE(pixelInCell(m_window->itemListView(), 0, ItemListModel::Status), QColor(179, 225, 157));
    QCOMPARE(pixelInCell(m_window->itemListView(), 1, ItemListModel::Status), QColor(255, 255, 255));
    // Id is aligned left and the other columns, as Name shows, are centred.
    QCOMPARE(model->data(model->index(0, ItemListModel::Id), Qt::TextAlignmentRole).toInt(),
             int(Qt::AlignLeft | Qt::AlignVCenter));
    QCOMPARE(model->data(model->index(0, ItemListModel::Name), Qt::TextAlignmentRole).toInt(),
             int(Qt::AlignCenter));
}

void TestMainWindow::statusColoursFollowTheStoredStatus_data()
{
    // Each row gives the file written after a first load with S1 running, the status text then
    // expected in row 0 and the colours expected for that cell.
    QTest::addColumn<QByteArray>("second");  // the file after the first load
    QTest::addColumn<QString>("statusCell");
    QTest::addColumn<std::optional<CellColors>>("colours");

    const std::optional<CellColors> green = CellColors{kBlack, kInUseGreen};
    const std::optional<CellColors> white = CellColors{kBlack, kWhite};
    // Row 0 was first loaded as a running item (green).
    QTest::newRow("idle") << section("S1", "空闲中", "无") << u("空闲中") << white;
    QTest::newRow("running") << section("S1", "使用中", "2025/07/04 15:04:05") << u("使用中") << green;
    // Only a known status recolours the cell; an unknown or missing one leaves the colours the
    // index had, even when another item now takes that row.
    QTest::newRow("unknown keeps the colours of its index")
        << section("S1", "维修中", "无") << u("维修中") << green;
    QTest::newRow("missing shows idle but keeps the colours")
        << section("S1", nullptr, "无") << u("空闲中") << green;
    QTest::newRow("another item at that index keeps them too")
        << section("X", "维修中", "无") << u("维修中") << green;
}

void TestMainWindow::statusColoursFollowTheStoredStatus()
{
    QFETCH(QByteArray, second);
    QFETCH(QString, statusCell);
    QFETCH(std::optional<CellColors>, colours);
    m_storage->writeSettings(section("S1", "使用中", "2025/07/04 15:04:05"));
    openWindow();
    m_storage->writeSettings(second);
    // reloadItemList is called directly so the check does not depend on the file watch's timing.
    m_window->reloadItemList();
    QCOMPARE(gbkToUnicode(cell(0, ItemListModel::Status)), statusCell);
    QCOMPARE(m_window->cellColorizer().cellColors(0, ItemListModel::Status), colours);
}

void TestMainWindow::refreshButtonRereadsTheFile()
{
    // One hour after kS1Start, so the first pass writes a duration of 1 hour 0 minutes.
    setFixedCurrentDateTime(kS1Start + 1.0 / 24);
    m_storage->writeSettings(exampleSettings());
    openWindow();
    QTRY_COMPARE(gbkToUnicode(cell(0, ItemListModel::Duration)), u("1 时 0 分"));
    // The new version changes S1's tariff and replaces S2 with S3, so each of the checks below can
    // only pass after a reread.
    m_storage->writeSettings(section("S1", "使用中", "2025/07/04 15:04:05", "15", "40")
                             + section("S3", "空闲中", "无"));
    const auto buttons = m_window->findChildren<QPushButton *>();
    const auto refresh = std::find_if(buttons.begin(), buttons.end(),
                                      [](QPushButton *b) { return b->text() == u("刷新列表"); });
    // Right after the reread the running row's duration and fee read as none again; only the next
    // pass fills them in.
    QTest::mouseClick(*refresh, Qt::LeftButton);
    QCOMPARE(gbkToUnicode(cell(0, ItemListModel::MinimumUnit)), u("15 分钟"));
    QCOMPARE(gbkToUnicode(cell(0, ItemListModel::OvertimePrice)), u("40 元"));
    QCOMPARE(gbkToUnicode(cell(0, ItemListModel::Duration)), u("无"));
    QCOMPARE(gbkToUnicode(cell(0, ItemListModel::Fee)), u("无"));
    QCOMPARE(cell(1, ItemListModel::Name), QByteArray("S3"));
}

void TestMainWindow::menuEnabledStates_data()
{
    QTest::addColumn<QByteArray>("settings");
    // After the last popup the five commands are checked in MenuCommand order, so each bool list
    // reads start, checkout, switch, modify, delete.
    QTest::addColumn<QList<int>>("popups");  // rows right-clicked in turn
    // start, checkout, switch, modify, delete after the last popup
    QTest::addColumn<QList<bool>>("enabled");

    const QByteArray three = section("Idle", "空闲中", "无")
                             + section("Busy", "使用中", "2025/07/04 15:04:05")
                             + section("Odd", "维修中", "无");
    QTest::newRow("idle") << three << QList<int>{0} << QList<bool>{true, false, false, true, true};
    QTest::newRow("running") << three << QList<int>{1} << QList<bool>{false, true, true, false, false};
    // An unknown status enables every command when no known status came before it; after a known
    // status it keeps the states that status left.
    QTest::newRow("unknown first: all enabled") << three << QList<int>{2}
                                                << QList<bool>{true, true, true, true, true};
    QTest::newRow("unknown after running keeps running's")
        << three << QList<int>{1, 2} << QList<bool>{false, true, true, false, false};
    QTest::newRow("unknown after idle keeps idle's")
        << three << QList<int>{1, 0, 2} << QList<bool>{true, false, false, true, true};
}

void TestMainWindow::menuEnabledStates()
{
    QFETCH(QByteArray, settings);
    QFETCH(QList<int>, popups);
    QFETCH(QList<bool>, enabled);
    m_storage->writeSettings(settings);
    openWindow();
    for (int row : popups) {
        m_window->itemListView()->selectRow(row);
        // The popup is closed before the next row so that each pass of the loop opens the menu
        // again, which is when the states are set.
        m_window->popUpListMenu(m_window->mapToGlobal(QPoint(100, 100)));
        QTRY_VERIFY(m_window->listMenu()->isVisible());
        m_window->listMenu()->close();
    }
    for (int command = 0; command < MainWindow::MenuCommandCount; ++command) {
        QCOMPARE(m_window->menuAction(MainWindow::MenuCommand(command))->isEnabled(),
                 enabled[command]);
    }
}

void TestMainWindow::noMenuWithoutSelection()
{
    m_storage->writeSettings(exampleSettings());
    openWindow();
    m_window->itemListView()->clearSelection();
    // Through the list's own right-click as well as directly.
    QTest::mouseClick(m_window->itemListView()->viewport(), Qt::RightButton, {}, QPoint(400, 450));
    m_window->popUpListMenu(m_window->mapToGlobal(QPoint(100, 100)));
    // A short wait gives a popup the chance to appear before the check.
    QTest::qWait(50);
    QVERIFY(!m_window->listMenu()->isVisible());
}

void TestMainWindow::commandsWithoutSelectionChangeNothing()
{
    m_storage->writeSettings(exampleSettings());
    openWindow();
    m_window->itemListView()->clearSelection();
    // Every command runs with no row selected; afterwards the file must be byte for byte the same
    // and no dialog left open.
    m_window->startTiming();
    m_window->deleteItem();
    m_window->openCheckout();
    m_window->openSwitch();
    m_window->openEditorForModify();
    QCOMPARE(m_storage->settingsBytes(), exampleSettings());
    QVERIFY(QApplication::activeModalWidget() == nullptr);
}

void TestMainWindow::deleteAsksAndObeys_data()
{
    QTest::addColumn<bool>("confirm");
    QTest::newRow("OK") << true;
    QTest::newRow("Cancel") << false;
}

void TestMainWindow::deleteAsksAndObeys()
{
    QFETCH(bool, confirm);
    // Three items, so deleting the middle one shows that the rows after it move up and take new
    // Ids.
    m_storage->writeSettings(exampleSettings() + section("S3", "空闲中", "无"));
    openWindow();
    m_window->itemListView()->selectRow(1);
    // The box shows the name of the selected item; OK deletes it from the file and the list,
    // Cancel leaves both unchanged.
    BoxAnswers answers({confirm});
    m_window->deleteItem();
    QCOMPARE(answers.seen(), 1);
    QCOMPARE(answers.texts[0], u("是否删除 [ S2 ] 项目"));
    QCOMPARE(answers.titles[0], u("操作警告："));
    const QList<QByteArray> names = listSectionNames(m_storage->settingsPath());
    if (confirm) {
        QCOMPARE(names, QList<QByteArray>({"S1", "S3"}));
        QCOMPARE(m_window->itemListModel()->rowCount(), 2);
        // S3 moves to row 1 and takes Id 2, since Id is the row number.
        QCOMPARE(cell(1, ItemListModel::Id), QByteArray("2"));
        QCOMPARE(cell(1, ItemListModel::Name), QByteArray("S3"));
    } else {
        QCOMPARE(m_storage->settingsBytes(), exampleSettings() + section("S3", "空闲中", "无"));
        QCOMPARE(m_window->itemListModel()->rowCount(), 3);
        QCOMPARE(cell(1, ItemListModel::Name), QByteArray("S2"));
    }
}

void TestMainWindow::deleteFailureIsTold()
{
    m_storage->writeSettings(exampleSettings());
    openWindow();
    const QString path = platformPath(m_storage->settingsPath());
    // A folder with the settings file's name means no write can succeed.
    QVERIFY(QFile::remove(path));
    QVERIFY(QDir().mkpath(path));
    m_window->itemListView()->selectRow(1);
    // Two boxes are answered: the confirmation, then the error, whose text must name the settings
    // file.
    BoxAnswers answers({true, true});
    m_window->deleteItem();
    QCOMPARE(answers.seen(), 2);
    QVERIFY2(answers.texts[1].contains(u("ROOMSETTING.ini")), qPrintable(answers.texts[1]));
}

void TestMainWindow::startTimingShowsAndStoresAtOnce_data()
{
    QTest::addColumn<CalendarFields>("now");
    QTest::addColumn<QByteArray>("startText");
    // Two clock times twelve hours apart, both expected in the stored and shown text with a
    // two-digit hour.
    QTest::newRow("morning") << CalendarFields{2025, 7, 4, 9, 5, 3} << QByteArray("2025/07/04 09:05:03");
    QTest::newRow("evening") << CalendarFields{2025, 7, 4, 21, 5, 3} << QByteArray("2025/07/04 21:05:03");
}

void TestMainWindow::startTimingShowsAndStoresAtOnce()
{
    QFETCH(CalendarFields, now);
    QFETCH(QByteArray, startText);
    // The clock is pinned, so the start time written and shown is exactly this moment.
    setFixedCurrentDateTime(*dateTimeFromFields(now));
    m_storage->writeSettings(exampleSettings());
    openWindow();
    m_window->itemListView()->selectRow(1);
    m_window->startTiming();

    // At once, before any refresh pass.
    QCOMPARE(cell(1, ItemListModel::Status), QByteArray(storedtext::kInUse));
    QCOMPARE(cell(1, ItemListModel::StartTime), startText);
    QCOMPARE(cell(1, ItemListModel::Duration), QByteArray(storedtext::kNone));
    QCOMPARE(m_window->cellColorizer().cellColors(1, ItemListModel::Status),
             CellColors({kBlack, kInUseGreen}));
    const QByteArray path = m_storage->settingsPath();
    // The same status and start time are also in S2's section of the file when the command
    // returns.
    QCOMPARE(readIniValue(path, "S2", storedtext::kStatusKey), QByteArray(storedtext::kInUse));
    QCOMPARE(readIniValue(path, "S2", storedtext::kStartTimeKey), startText);
    // The next pass starts counting from there.
    QTRY_COMPARE(gbkToUnicode(cell(1, ItemListModel::Duration)), u("0 秒 "));
    QTRY_COMPARE(m_window->statusPart(3)->text(), u("0"));
}

void TestMainWindow::startTimingFailureIsToldAndNotShownRunning()
{
    m_storage->writeSettings(exampleSettings());
    openWindow();
    // The settings file is replaced by a folder of the same name: no write
    // can succeed.
    const QString path = platformPath(m_storage->settingsPath());
    QVERIFY(QFile::remove(path));
    QVERIFY(QDir().mkpath(path));
    m_window->itemListView()->selectRow(1);
    BoxAnswers answers({true});
    // Only the error box is answered here, so startTiming shows no confirmation first.
    m_window->startTiming();
    QCOMPARE(answers.seen(), 1);
    QVERIFY2(answers.texts[0].contains(u("ROOMSETTING.ini")), qPrintable(answers.texts[0]));
    // The file cannot be read back: the list keeps the rows it showed, the
    // item still idle, so no one takes it for timed.
    QCOMPARE(m_window->itemListModel()->rowCount(), 2);
    // Both rows stay and S2 keeps its idle status, even though the write was attempted.
    QCOMPARE(cell(1, ItemListModel::Status), QByteArray(storedtext::kIdle));
}

// Nothing can be recorded while the folder cannot be written: the status bar
// says so for as long as it lasts, beside the counts, which stay as they are.
void TestMainWindow::aReadOnlyDataFolderIsNotedWhileItLasts()
{
    // No row runs: the passes show nothing new, and still look.
    m_storage->writeSettings(section("S1", "空闲中", "无") + section("S2", "空闲中", "无"));
    openWindow();
    QLabel *note = m_window->readOnlyNote();
    QVERIFY(!note->isVisible());
    // The list is read before the folder turns unreadable to the test's user.
    QTRY_COMPARE(m_window->statusPart(1)->text(), u("2"));
    {
        UnwritableFolder readOnly(m_storage->folder());
        if (!readOnly.inForce())
            QSKIP("the folder cannot be made unwritable here");
        // The note appears on its own while the folder stays unwritable, without any command being
        // run.
        QTRY_VERIFY(note->isVisible());
        QCOMPARE(note->text(), u("数据文件夹只读：不能记录"));
        QVERIFY2(note->toolTip().contains(u("在它可以写入之前，什么都不能记录")), qPrintable(note->toolTip()));
        QCOMPARE(m_window->statusPart(1)->text(), u("2"));
        QCOMPARE(m_window->statusPart(5)->text(), u("0"));
        // The counts keep their places; the note takes the free space.
        QCOMPARE(m_window->statusPart(5)->geometry().width(), 50);
        QVERIFY(note->geometry().left() >= m_window->statusPart(5)->geometry().right());
    }
    // When the folder is writable again after the scope ends, the note disappears.
    QTRY_VERIFY(!note->isVisible());
}

void TestMainWindow::checkoutTurnsTheRowIdleAndWhite()
{
    // Five minutes after kS1Start, so the checkout dialog has a duration to bill.
    setFixedCurrentDateTime(kS1Start + 300 / 86400.0);
    m_storage->writeSettings(exampleSettings());
    openWindow();
    m_window->itemListView()->selectRow(0);
    QTimer confirm;
    // The timer clicks the checkout dialog's confirm button once a modal widget appears, then
    // stops; openCheckout returns after the dialog closes.
    QObject::connect(&confirm, &QTimer::timeout, [&] {
        QWidget *dialog = QApplication::activeModalWidget();
        if (!dialog)
            return;
        confirm.stop();
        for (QPushButton *button : dialog->findChildren<QPushButton *>()) {
            if (button->text() == u("确定结账"))
                button->click();
        }
    });
    confirm.start(10);
    m_window->openCheckout();
    // The checked-out item stays selected, its row turns idle with white colours, and the history
    // file has received something.
    QCOMPARE(selectedItemName(), QByteArray("S1"));
    QCOMPARE(cell(0, ItemListModel::Status), QByteArray(storedtext::kIdle));
    QCOMPARE(m_window->cellColorizer().cellColors(0, ItemListModel::Status),
             CellColors({kBlack, kWhite}));
    QVERIFY(!readFileBytes(m_storage->historyPath()).isEmpty());
}

void TestMainWindow::refreshShowsDurationAndFee_data()
{
    QTest::addColumn<int>("elapsedSeconds");
    QTest::addColumn<QString>("duration");
    QTest::addColumn<QString>("fee");
    // With the tariff of section(), 240 minutes within the initial fee of 70, units of 30 and 20
    // per unit price, the rows fit: 4 h 0 min 59 s is still 70; 4 h 1 min is one minute past 240,
    // one unit of 30, 10, so 80; 25 h 3 min is 1263 minutes past 240, 43 started units, 430, plus
    // 70 gives 500.
    QTest::newRow("59 s") << 59 << u("59 秒 ") << u("70");
    // Under an hour the duration reads minutes and seconds; from an hour on it reads hours and
    // minutes, and seconds are dropped.
    QTest::newRow("60 s") << 60 << u("1 分0 秒 ") << u("70");
    QTest::newRow("4 h 0 min 59 s") << 4 * 3600 + 59 << u("4 时 0 分") << u("70");
    QTest::newRow("4 h 1 min") << 4 * 3600 + 60 << u("4 时 1 分") << u("80");
    QTest::newRow("25 h 3 min") << 25 * 3600 + 180 << u("25 时 3 分") << u("500");
}

void TestMainWindow::refreshShowsDurationAndFee()
{
    QFETCH(int, elapsedSeconds);
    QFETCH(QString, duration);
    QFETCH(QString, fee);
    // The elapsed seconds are turned into a fraction of a day, the unit DateTime arithmetic uses
    // here.
    setFixedCurrentDateTime(kS1Start + elapsedSeconds / 86400.0);
    m_storage->writeSettings(exampleSettings());
    openWindow();
    QTRY_COMPARE(gbkToUnicode(cell(0, ItemListModel::Duration)), duration);
    QCOMPARE(gbkToUnicode(cell(0, ItemListModel::Fee)), fee);
    // The idle row keeps its texts.
    QCOMPARE(gbkToUnicode(cell(1, ItemListModel::Duration)), u("无"));
    QCOMPARE(gbkToUnicode(cell(1, ItemListModel::Fee)), u("无"));
}

void TestMainWindow::refreshCounts_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<QStringList>("counts");
    // Empty file: no rows, all counts 0.
    QTest::newRow("empty") << QByteArray() << QStringList{u("0"), u("0"), u("0")};
    // The counts are all items, idle, in use: the unknown status is not counted as idle, so it
    // ends up with the running one under in use, 3, 1, 2.
    QTest::newRow("idle, running, other")
        << section("A", "空闲中", "无") + section("B", "使用中", "2025/07/04 15:04:05")
               + section("C", "维修中", "2025/07/04 15:04:05")
        << QStringList{u("3"), u("1"), u("2")};
}

void TestMainWindow::refreshCounts()
{
    QFETCH(QByteArray, settings);
    QFETCH(QStringList, counts);
    setFixedCurrentDateTime(kS1Start + 600 / 86400.0);
    m_storage->writeSettings(settings);
    openWindow();
    // Blanking the count first makes QTRY wait for a pass to write it, even when the expected text
    // is "0", which the window shows from the start.
    m_window->statusPart(1)->setText({});
    QTRY_COMPARE(m_window->statusPart(1)->text(), counts[0]);
    QCOMPARE(m_window->statusPart(3)->text(), counts[1]);
    QCOMPARE(m_window->statusPart(5)->text(), counts[2]);
    // An unknown status is counted, but its cells are left alone.
    if (m_window->itemListModel()->rowCount() == 3)
        QCOMPARE(gbkToUnicode(cell(2, ItemListModel::Duration)), u("无"));
}

void TestMainWindow::outsideChangesReloadKeepingTheSelection_data()
{
    // True replaces the file by removing it and renaming a new one over it; false rewrites the
    // same file.
    QTest::addColumn<bool>("replace");  // by rename, else rewritten in place
    QTest::newRow("replaced") << true;
    QTest::newRow("in place") << false;
}

void TestMainWindow::outsideChangesReloadKeepingTheSelection()
{
    QFETCH(bool, replace);
    m_storage->writeSettings(exampleSettings());
    openWindow();
    m_window->itemListView()->selectRow(1);
    // Another program puts a new item first: S2 moves down and stays selected.
    const QByteArray changed = section("S0", "空闲中", "无") + exampleSettings();
    if (replace) {
        const QString path = platformPath(m_storage->settingsPath());
        // The new version is written beside the file and renamed over it, so the settings path
        // becomes a new file.
        writeFileBytes(m_storage->settingsPath() + ".new", changed);
        QVERIFY(QFile::remove(path));
        QVERIFY(QFile::rename(path + QStringLiteral(".new"), path));
    } else {
        m_storage->writeSettings(changed);
    }
    QTRY_COMPARE(m_window->itemListModel()->rowCount(), 3);
    QCOMPARE(cell(0, ItemListModel::Name), QByteArray("S0"));
    QCOMPARE(m_window->selectedRow(), 2);
    QCOMPARE(cell(2, ItemListModel::Id), QByteArray("3"));
    // The watch goes on after a replace: the next change shows as well.
    m_storage->writeSettings(exampleSettings());
    QTRY_COMPARE(m_window->itemListModel()->rowCount(), 2);
    QCOMPARE(m_window->selectedRow(), 1);
}

void TestMainWindow::ownWritesAreNotReloadedTwice()
{
    // Idle items only: no refresh pass writes into the list.
    m_storage->writeSettings(section("S1", "空闲中", "无") + section("S2", "空闲中", "无")
                             + section("S3", "空闲中", "无"));
    openWindow();
    m_window->itemListView()->selectRow(1);
    BoxAnswers answers({true});
    ItemListModel *model = m_window->itemListModel();
    // The spies count what the model announces, so a reload caused by the window's own write would
    // show as a second removal or as further data changes.
    QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
    QSignalSpy removed(model, &QAbstractItemModel::rowsRemoved);
    m_window->deleteItem();
    QCOMPARE(removed.size(), 1);
    const qsizetype changesByTheCommand = changed.size();
    // generation changes with every reload and not with passes, so an unchanged generation proves
    // no reload happened.
    const std::uint64_t afterDelete = model->generation();
    // Long enough for the watch to have reported the write.
    QTest::qWait(FileChangeWatch::kSettleMs * 6);
    QCOMPARE(removed.size(), 1);
    QCOMPARE(changed.size(), changesByTheCommand);
    QCOMPARE(model->generation(), afterDelete);

    // Start timing writes the file without a reload: no reload follows
    // either (every reload starts a new generation of rows; passes do not).
    m_window->itemListView()->selectRow(0);
    m_window->startTiming();
    const std::uint64_t generation = model->generation();
    QTest::qWait(FileChangeWatch::kSettleMs * 6);
    QCOMPARE(model->generation(), generation);
}

void TestMainWindow::outsideChangesNeverBlankTheRunningFigures()
{
    // Ten minutes after kS1Start, so S1 shows a duration and the fee of 70 before any change.
    setFixedCurrentDateTime(kS1Start + 600 / 86400.0);
    m_storage->writeSettings(exampleSettings());
    openWindow();
    ItemListModel *model = m_window->itemListModel();
    QTRY_COMPARE(gbkToUnicode(cell(0, ItemListModel::Fee)), u("70"));
    // Whatever the list announces, at the moment it does, no running row
    // reads "无".
    QStringList blanks;
    // Runs at each announcement: any running row whose duration or fee reads none at that moment
    // is recorded by name.
    const auto lookForBlanks = [&] {
        for (int row = 0; row < model->rowCount(); ++row) {
            if (cell(row, ItemListModel::Status) != storedtext::kInUse)
                continue;
            for (ItemListModel::Column column : {ItemListModel::Duration, ItemListModel::Fee}) {
                if (cell(row, column) == storedtext::kNone)
                    blanks.append(gbkToUnicode(cell(row, ItemListModel::Name)));
            }
        }
    };
    connect(model, &QAbstractItemModel::dataChanged, this, lookForBlanks);
    connect(model, &QAbstractItemModel::rowsInserted, this, lookForBlanks);
    connect(model, &QAbstractItemModel::modelReset, this, lookForBlanks);

    // Another desk changes S2's tariff (S1's section stays as it was), then
    // starts timing S2 and adds a running S3: kept, changed and new rows.
    const QList<QByteArray> rewrites{
        section("S1", "使用中", "2025/07/04 15:04:05") + section("S2", "空闲中", "无", "15", "30"),
        section("S1", "使用中", "2025/07/04 15:04:05") + section("S2", "使用中", "2025/07/04 15:09:05", "15", "30")
            + section("S3", "使用中", "2025/07/04 14:04:05"),
    };
    for (const QByteArray &rewrite : rewrites) {
        const std::uint64_t before = model->generation();
        m_storage->writeSettings(rewrite);
        // Waits until the watch has reloaded the list, then requires that nothing was blank at any
        // moment during that reload.
        QTRY_VERIFY(model->generation() != before);
        QVERIFY2(blanks.isEmpty(), qPrintable(blanks.join(u(", "))));
    }
    // Right after the reload, not only after the next pass.
    QCOMPARE(gbkToUnicode(cell(0, ItemListModel::Duration)), u("10 分0 秒 "));
    QCOMPARE(gbkToUnicode(cell(1, ItemListModel::Duration)), u("5 分0 秒 "));
    QCOMPARE(gbkToUnicode(cell(2, ItemListModel::Duration)), u("1 时 10 分"));
    QCOMPARE(gbkToUnicode(cell(2, ItemListModel::Fee)), u("70"));
    // All three items now run, so the in-use count is 3.
    QCOMPARE(m_window->statusPart(5)->text(), u("3"));
}

void TestMainWindow::reloadKeepsTheScrollPosition()
{
    QByteArray settings;
    // 100 rows, enough that row 60 at the top means the list has scrolled.
    for (int i = 0; i < 100; ++i)
        settings += section(("R" + QByteArray::number(i)).constData(), "空闲中", "无");
    m_storage->writeSettings(settings);
    openWindow();
    QTableView *list = m_window->itemListView();
    list->selectRow(60);
    list->scrollTo(list->model()->index(60, 0), QAbstractItemView::PositionAtTop);
    const int scrolled = list->verticalScrollBar()->value();
    QVERIFY(scrolled > 0);
    m_window->reloadItemList();
    // The reload must give back both the scroll bar's value and the selection on row 60.
    QCOMPARE(list->verticalScrollBar()->value(), scrolled);
    QCOMPARE(m_window->selectedRow(), 60);
}

void TestMainWindow::unreadableFileIsToldAndKeepsTheRows()
{
    // At start-up: the message comes once the window stands.
    const QString path = platformPath(m_storage->settingsPath());
    // A folder with the settings file's name makes the file unreadable from the first load.
    QVERIFY(QDir().mkpath(path));
    {
        BoxAnswers answers({true});
        openWindow();
        // The message comes after the window is shown, so QTRY waits for the box; the list then
        // starts empty.
        QTRY_COMPARE(answers.seen(), 1);
        QVERIFY2(answers.texts[0].contains(u("ROOMSETTING.ini")), qPrintable(answers.texts[0]));
        QVERIFY2(answers.texts[0].contains(u("无法读取")), qPrintable(answers.texts[0]));
        QCOMPARE(m_window->itemListModel()->rowCount(), 0);
    }
    // Readable again: the list shows it; unreadable once more: "刷新列表"
    // tells so and keeps the rows.
    QVERIFY(QDir().rmdir(path));
    m_storage->writeSettings(exampleSettings());
    m_window->reloadItemList();
    QCOMPARE(m_window->itemListModel()->rowCount(), 2);
    // The file becomes a folder again; a refresh then tells so and keeps S1 and S2 as they were.
    QVERIFY(QFile::remove(path));
    QVERIFY(QDir().mkpath(path));
    const auto buttons = m_window->findChildren<QPushButton *>();
    const auto refresh = std::find_if(buttons.begin(), buttons.end(),
                                      [](QPushButton *b) { return b->text() == u("刷新列表"); });
    BoxAnswers answers({true});
    QTest::mouseClick(*refresh, Qt::LeftButton);
    QCOMPARE(answers.seen(), 1);
    QVERIFY2(answers.texts[0].contains(u("ROOMSETTING.ini")), qPrintable(answers.texts[0]));
    QCOMPARE(m_window->itemListModel()->rowCount(), 2);
    QCOMPARE(cell(1, ItemListModel::Name), QByteArray("S2"));
}

void TestMainWindow::fileWithoutSectionsIsAnEmptyStore()
{
    // Text without any section header is read as an empty store, not as an error: no box, no rows.
    m_storage->writeSettings("no section here\r\nkey=value\r\n");
    BoxAnswers answers({true});
    openWindow();
    const auto buttons = m_window->findChildren<QPushButton *>();
    const auto refresh = std::find_if(buttons.begin(), buttons.end(),
                                      [](QPushButton *b) { return b->text() == u("刷新列表"); });
    QTest::mouseClick(*refresh, Qt::LeftButton);
    // Gives a message box the time to appear before the check that none came.
    QTest::qWait(100);
    QCOMPARE(answers.seen(), 0);
    QCOMPARE(m_window->itemListModel()->rowCount(), 0);
}

void TestMainWindow::neverShowsAHalfWrittenFile()
{
    // Two whole versions of 100 items: all running at a fee of 70, or the
    // first 50 running at 90 and the rest idle. A cut read would show fewer
    // rows, a running item as idle ("状态" cut off) or a fee of 0 (tariff
    // cut off).
    setFixedCurrentDateTime(kS1Start + 600 / 86400.0);
    // Both versions are built from the same 100 names, so a whole read always gives 100 rows with
    // one of two fees, 70 or 90.
    QByteArray allRunning;
    QByteArray halfRunning;
    for (int i = 0; i < 100; ++i) {
        const QByteArray name = "R" + QByteArray::number(i);
        allRunning += section(name.constData(), "使用中", "2025/07/04 15:04:05");
        QByteArray other = section(name.constData(), i < 50 ? "使用中" : "空闲中",
                                   i < 50 ? "2025/07/04 15:04:05" : "无");
        // Only the initial fee differs, so a fee of 0 would mean the tariff part of a section was
        // cut off.
        halfRunning += other.replace(gbk("初始费用=70"), gbk("初始费用=90"));
    }
    m_storage->writeSettings(allRunning);
    openWindow();
    // Whole versions give idle counts of 0 or 50 only.
    const QStringList idleCounts = {u("0"), u("50")};
    // Both versions have been shown whole at some time.
    bool shownAll = false;
    bool shownHalf = false;
    // Row 99 tells the versions apart: idle only in the half-running version, running in the
    // other.
    const auto shownBoth = [&](MainWindow *window) {
        const QByteArray last = window->itemListModel()->cellText(99, ItemListModel::Status);
        (last == storedtext::kIdle ? shownHalf : shownAll) = true;
        return shownAll && shownHalf;
    };
    int passesSeen = 0;
    {
        // The writer keeps rewriting the file in place with the two versions while the loop
        // reloads and checks the list.
        InPlaceWriter writer(m_storage->settingsPath(), {halfRunning, allRunning}, 400);
        QElapsedTimer running;
        running.start();
        // Goes on until at least 12 rewrites, 3 checked passes and both versions shown, with a
        // limit of 60 seconds.
        while (writer.rewrites() < 12 || passesSeen < 3 || !shownBoth(m_window.get())) {
            m_window->reloadItemList();
            QTest::qWait(15);
            const ItemListModel *model = m_window->itemListModel();
            QCOMPARE(model->rowCount(), 100);
            for (int r = 0; r < 100; ++r) {
                // A cut read would show a row of the first half as idle or, with the status line
                // cut off, a status outside the two.
                const QByteArray status = cell(r, ItemListModel::Status);
                QVERIFY2(status == storedtext::kInUse || (r >= 50 && status == storedtext::kIdle),
                         qPrintable(QString::number(r)));
                const QByteArray fee = cell(r, ItemListModel::Fee);
                QVERIFY2(fee == storedtext::kNone || fee == "70" || fee == "90", fee.constData());
            }
            const QString items = m_window->statusPart(1)->text();
            // A count of all items other than "0" means a pass has written the counts; it must
            // then be 100, with an idle count matching one whole version.
            if (items != u("0")) {
                QCOMPARE(items, u("100"));
                QVERIFY(idleCounts.contains(m_window->statusPart(3)->text()));
                ++passesSeen;
            }
            QVERIFY(running.elapsed() < 60000);
        }
    }
}

void TestMainWindow::closingEndsPromptlyAtAnyMoment()
{
    // Enough running items that a pass takes a while, so closes land before,
    // inside and after passes.
    QByteArray settings;
    // 300 running items make each pass long enough that closes can come before, during and after
    // one.
    for (int i = 0; i < 300; ++i)
        settings += section(("R" + QByteArray::number(i)).constData(), "使用中", "2025/07/04 15:04:05");
    m_storage->writeSettings(settings);
    for (int moment = 0; moment < 24; ++moment) {
        openWindow();
        // The waits spread over 0 to 1149 ms: 0, 53, 106 and so on up to 1113, then 1166 and 1219
        // wrap to 16 and 69.
        QTest::qWait((moment * 53) % 1150);
        // A close that waited for the loop without serving it would hang.
        QVERIFY(m_window->close());
        QVERIFY(!m_window->isVisible());
        m_window.reset();
    }
}

void TestMainWindow::closingClosesTheHistoryWindows()
{
    m_storage->writeSettings(exampleSettings());
    openWindow();
    m_window->openHistory();
    QWidget *history = nullptr;
    // The history window is taken to be the visible top-level widget that is neither the main
    // window nor a menu.
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget != m_window.get() && widget->isVisible() && !qobject_cast<QMenu *>(widget))
            history = widget;
    }
    QVERIFY(history);
    // Null once the history window is destroyed, which the last check waits for.
    QPointer<QWidget> watched = history;
    // The program's own event loop, closed by the operator: it has to end
    // by itself, with the history window gone.
    bool hung = false;
    // The close comes 200 ms into the event loop, so it is the window's own close ending the loop,
    // as the operator's would.
    QTimer::singleShot(200, m_window.get(), [this] { m_window->close(); });
    // After 20 seconds the loop is ended by force and hung set, so a loop that does not end fails
    // instead of blocking the run.
    QTimer::singleShot(20000, qApp, [&hung] {
        hung = true;
        QApplication::quit();
    });
    // The test application's own loop; it must return because closing the main window ends it.
    QApplication::exec();
    QVERIFY(!hung);
    QVERIFY(!m_window->isVisible());
    // The history window must have been destroyed, not just hidden.
    QTRY_VERIFY(watched.isNull());
}

QTEST_MAIN(TestMainWindow)
#include "tst_main_window.moc"
