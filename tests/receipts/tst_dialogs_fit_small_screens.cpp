// The print preview and the settings window on screens smaller than they
// would like: each fits the screen it opens on, and the preview's own print
// button stays in view.

#include "foundation/datetime.h"
#include "preferences/preferences_window.h"
#include "receipts/receipt_output.h"
#include "tests/support/test_support.h"
#include "widgets/ui_fonts.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPrintPreviewDialog>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

namespace {

// Scans the screens the platform reports and returns the first whose name matches, or null when
// none does, which each caller checks with QVERIFY before using it.
QScreen *screenNamed(const QString &name)
{
    for (QScreen *screen : QGuiApplication::screens()) {
        if (screen->name() == name)
            return screen;
    }
    return nullptr;
}

// Formats a size for failure messages; QSize(800, 480) gives "800 x 480".
QString sizeText(QSize size)
{
    return QStringLiteral("%1 x %2").arg(size.width()).arg(size.height());
}

} // namespace

class TestDialogsFitSmallScreens : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void thePreviewFits_data();
    void thePreviewFits();
    void theSettingsWindowFits_data();
    void theSettingsWindowFits();
};

void TestDialogsFitSmallScreens::initTestCase()
{
    installFontSubstitutions();
    // The three screens come from the configuration file that main writes before the application
    // starts, so running without it fails here, before any case runs.
    QCOMPARE(QGuiApplication::screens().size(), 3);
}

void TestDialogsFitSmallScreens::thePreviewFits_data()
{
    QTest::addColumn<QString>("screen");
    // Each row tag is the screen's size and each value is the screen name as written in main.
    QTest::newRow("1024 x 768") << QStringLiteral("xga");
    QTest::newRow("800 x 480") << QStringLiteral("small");
    QTest::newRow("400 x 300") << QStringLiteral("tiny");
}

void TestDialogsFitSmallScreens::thePreviewFits()
{
    // The preview is modal and blocks inside printReceiptWithPreview, so a polling timer records
    // the geometry and closes the window, which lets that call return to the checks below.
    QFETCH(QString, screen);
    QScreen *target = screenNamed(screen);
    QVERIFY(target);
    TestStorage storage;
    // A fixed clock keeps the receipt's printed time the same on every run.
    setFixedCurrentDateTime(*dateTimeFromFields({2025, 7, 4, 19, 25, 40}));
    // The preview opens centred over its owner, here in the middle of the
    // screen.
    QWidget owner;
    QRect ownerPlace(QPoint(), QSize(200, 100));
    // The owner is centred on the target screen so that the preview opens there; for "small",
    // QRect(1024, 0, 800, 480).center() is (1423, 239).
    ownerPlace.moveCenter(target->geometry().center());
    owner.setGeometry(ownerPlace);
    owner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&owner));

    QRect available;
    QRect outer;
    QRect button;
    QTimer look;
    // Every 20 ms until the preview is up.
    look.setInterval(20);
    QObject::connect(&look, &QTimer::timeout, [&] {
        auto *preview = qobject_cast<QPrintPreviewDialog *>(QApplication::activeModalWidget());
        // Nothing is modal yet, or the dialog is not shown yet; the timer keeps polling.
        if (!preview || !preview->isVisible())
            return;
        // Stopping here schedules the delayed read only once.
        look.stop();
        // Once the window has taken its fitted size.
        QTimer::singleShot(100, preview, [&, preview] {
            available = preview->screen()->availableGeometry();
            outer = preview->frameGeometry();
            // If the button is not found, `button` stays empty and the check below fails.
            if (auto *print = preview->findChild<QPushButton *>(QStringLiteral("largePrintButton")))
                button = QRect(print->mapTo(preview, QPoint(0, 0)), print->size());
            preview->close();
        });
    });
    look.start();
    printReceiptWithPreview(&owner, exampleHistoryRecord());
    // Reset before the checks, since a failing QVERIFY returns early and would otherwise leave the
    // fixed clock for later cases.
    setFixedCurrentDateTime(std::nullopt);

    // The frame geometry includes the window margins that the configuration turns on.
    QVERIFY2(available.contains(outer), qPrintable(sizeText(outer.size())));
    // Confirms the preview really opened on the target screen.
    QCOMPARE(available, target->availableGeometry());
    QVERIFY(!button.isEmpty());
    // The button's rectangle in the preview's coordinates must fall within a rectangle of the
    // frame's size placed at the origin.
    QVERIFY2(QRect(QPoint(0, 0), outer.size()).contains(button), qPrintable(sizeText(outer.size())));
}

void TestDialogsFitSmallScreens::theSettingsWindowFits_data()
{
    QTest::addColumn<QString>("screen");
    QTest::addColumn<bool>("asItWants");  // the screen has room for its own size
    QTest::newRow("1024 x 768") << QStringLiteral("xga") << true;
    QTest::newRow("400 x 300") << QStringLiteral("tiny") << false;
}

void TestDialogsFitSmallScreens::theSettingsWindowFits()
{
    QFETCH(QString, screen);
    QFETCH(bool, asItWants);
    QScreen *target = screenNamed(screen);
    QVERIFY(target);
    PreferencesWindow window;
    // Read before showing, as the size the window asks for.
    const QSize wanted = window.sizeHint();
    // An offset of 100 px from the screen's top-left corner keeps the window's position inside the
    // target screen.
    window.move(target->geometry().topLeft() + QPoint(100, 100));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.screen(), target);
    // Retried, because the window may be fitted to the screen only after it is first exposed.
    QTRY_VERIFY2(target->availableGeometry().contains(window.frameGeometry()),
                 qPrintable(sizeText(window.frameGeometry().size())));
    // On "xga" the window keeps its hint; on "tiny", 400 x 300, it must have been shrunk, so the
    // sizes differ.
    QCOMPARE(window.size() == wanted, asItWants);
}

// Three screens side by side, as the offscreen platform reads them from a file.
int main(int argc, char *argv[])
{
    // The process id in the name keeps runs that happen at the same time from sharing one file.
    const QString config = QDir::temp().filePath(QStringLiteral("koravel-dialog-screens-%1.json")
                                                         .arg(QCoreApplication::applicationPid()));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly))
        return 1;
    // Side by side: "small" starts at 1024, the width of "xga", and "tiny" starts at 1024 + 800 =
    // 1824.
    file.write(R"({"windowFrameMargins": true, "screens": [
        {"name": "xga", "x": 0, "y": 0, "width": 1024, "height": 768},
        {"name": "small", "x": 1024, "y": 0, "width": 800, "height": 480},
        {"name": "tiny", "x": 1824, "y": 0, "width": 400, "height": 300}]})");
    file.close();
    // Set before QApplication is constructed, because the platform plugin and its configuration
    // are read at construction.
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(config));
    QApplication app(argc, argv);
    TestDialogsFitSmallScreens test;
    const int failures = QTest::qExec(&test, argc, argv);
    // Removed only after every case has run.
    QFile::remove(config);
    return failures;
}

#include "tst_dialogs_fit_small_screens.moc"
