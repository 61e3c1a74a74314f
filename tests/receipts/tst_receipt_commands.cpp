/*
 * Drives the receipt commands through the real windows: the checkout's buttons and Ctrl+P, the PDF
 * save dialog, printing without a preview, and the history table's context menu. Every dialog here
 * is modal and blocks the call that opens it, so two timer-driven helpers poll for the active
 * window and act on it: DialogHandler acts once, and ModalAnswerer acts on each new modal window.
 * init gives each case fresh storage with the settings fixture and no preferences file; cleanup
 * destroys the window before its storage, then restores the real clock that openCheckout fixes.
 */
#include "app/window_composer.h"
#include "billing/checkout_window.h"
#include "foundation/codepage.h"
#include "foundation/datetime.h"
#include "foundation/storage_paths.h"
#include "history/history_table_model.h"
#include "history/history_window.h"
#include "preferences/preferences.h"
#include "receipts/receipt_menu.h"
#include "tests/support/test_support.h"
#include "widgets/ui_fonts.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

// 2025/07/04 19:25:40, 5 h 22 min 31 s after A01's start in the fixture.
const DateTime kCheckoutTime = *dateTimeFromFields({2025, 7, 4, 19, 25, 40});

// Fields are separated by '@' and the line ends in CRLF; once GBK-encoded, it must equal a stored
// record's text byte for byte.
const char kExampleLine[] = "A01@2025/07/04 14:03:09@2025/07/04 19:25:40@5 时 22 分 31 秒@4 小时 0 分@"
                            "1 时 22 分@30 分钟@20 元 / 小时@70 元@30 元@￥100 元\r\n";

// Runs `handle` on the first modal window or popup that opens, as soon as it
// does, and then lets the caller's step go on.
class DialogHandler {
public:
    // The timer starts at construction, so the handler has to exist before the step that opens the
    // dialog.
    explicit DialogHandler(std::function<void(QWidget *)> handle) : m_handle(std::move(handle))
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { look(); });
        m_timer.start();
    }
    bool handled() const { return m_handled; }

private:
    void look()
    {
        // Popups are checked first, so a context menu is found; otherwise the active modal window
        // is used.
        QWidget *open = QApplication::activePopupWidget();
        if (!open)
            open = QApplication::activeModalWidget();
        if (!open || m_handled)
            return;
        // The handler is marked as done and the timer stopped before `m_handle` runs, so it is
        // called only once even if it processes events itself.
        m_handled = true;
        m_timer.stop();
        m_handle(open);
    }

    QTimer m_timer;
    std::function<void(QWidget *)> m_handle;
    bool m_handled = false;
};

// Answers every modal window as it opens, each once, in turn; keeps going
// while it lives.
class ModalAnswerer {
public:
    explicit ModalAnswerer(std::function<void(QWidget *)> answer) : m_answer(std::move(answer))
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { look(); });
        m_timer.start();
    }
    int answered() const { return m_answered; }

private:
    void look()
    {
        QWidget *open = QApplication::activeModalWidget();
        // The same dialog stays active over many ticks; the comparison skips it. Because QPointer
        // becomes null when the dialog is destroyed, a later dialog created at the same address is
        // still answered.
        if (!open || open == m_last)
            return;
        m_last = open;
        ++m_answered;
        m_answer(open);
    }

    QTimer m_timer;
    std::function<void(QWidget *)> m_answer;
    QPointer<QWidget> m_last;
    int m_answered = 0;
};

// Types the whole path into the save dialog's name field, as an operator
// would, and accepts it.
void saveAs(QFileDialog *dialog, const QString &path)
{
    // "fileNameEdit" is the name of the line edit in Qt's own file dialog; the QVERIFY returns
    // early from this function if the field is missing.
    auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    QVERIFY(name);
    name->setText(path);
    static_cast<QDialog *>(dialog)->accept();  // public in QDialog, overridden
}

} // namespace

class TestReceiptCommands : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void checkoutWindowOffersBothBesideTheConfirmation();
    void printingLeavesTheCheckoutAsItWas();
    void savingProposesTheItemAndEndTimeAndCancellingWritesNothing();
    void savingSaysWhereAndTheNextDialogStartsThere();
    void thePreviewHasALargePrintButton();
    void printingWithoutPreviewGoesToTheDefaultPrinter();
    void aWindowWithoutABillOffersNeither();
    void historyRecordsOfferBothInTheirContextMenu();

private:
    void openCheckout(const char *item);
    QPushButton *button(const char *name) const
    {
        // Looks the button up by its object name; a missing name gives null.
        return m_checkout->findChild<QPushButton *>(QString::fromLatin1(name));
    }

    std::unique_ptr<TestStorage> m_storage;
    std::unique_ptr<CheckoutWindow> m_checkout;
};

void TestReceiptCommands::initTestCase()
{
    installFontSubstitutions();
}

void TestReceiptCommands::init()
{
    // Each case starts from default preferences; printingWithoutPreviewGoesToTheDefaultPrinter
    // writes its own file.
    QFile::remove(preferencesFilePath());
    m_storage = std::make_unique<TestStorage>();
    m_storage->copySettingsFixture();
}

void TestReceiptCommands::cleanup()
{
    m_checkout.reset();
    m_storage.reset();
    QFile::remove(preferencesFilePath());
    setFixedCurrentDateTime(std::nullopt);
}

void TestReceiptCommands::openCheckout(const char *item)
{
    // The clock is fixed before the window is built, so the bill ends at kCheckoutTime.
    setFixedCurrentDateTime(kCheckoutTime);
    selectedItemName() = gbk(item);
    m_checkout = std::make_unique<CheckoutWindow>(m_storage->store(), nullptr, checkoutBillButtons());
    m_checkout->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_checkout.get()));
}

void TestReceiptCommands::checkoutWindowOffersBothBesideTheConfirmation()
{
    openCheckout("A01");
    // The three buttons form one row at y 467, each 100 px wide with 10 px between them: 40 + 100
    // + 10 = 150 and 150 + 100 + 10 = 260.
    QCOMPARE(m_checkout->size(), QSize(376, 540));
    QCOMPARE(button("confirmButton")->geometry(), QRect(260, 467, 100, 35));
    QPushButton *print = button("printReceiptButton");
    QPushButton *pdf = button("saveReceiptPdfButton");
    QCOMPARE(print->text(), QStringLiteral("打印小票"));
    QCOMPARE(print->geometry(), QRect(40, 467, 100, 35));
    QCOMPARE(print->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_P));
    QCOMPARE(pdf->text(), QStringLiteral("保存PDF"));
    QCOMPARE(pdf->geometry(), QRect(150, 467, 100, 35));
    QVERIFY(print->isEnabled() && pdf->isEnabled());
}

void TestReceiptCommands::printingLeavesTheCheckoutAsItWas()
{
    openCheckout("A01");
    // A snapshot of the settings, to show that neither printing nor closing the preview writes
    // them.
    const QByteArray settingsBefore = m_storage->settingsBytes();
    QSignalSpy checkedOut(m_checkout.get(), &CheckoutWindow::checkedOut);

    // Ctrl+P opens the preview of the receipt; closing it prints nothing.
    QString opened;
    double paperWidthMm = 0;
    DialogHandler closePreview([&](QWidget *dialog) {
        opened = QString::fromLatin1(dialog->metaObject()->className());
        if (auto *preview = qobject_cast<QPrintPreviewDialog *>(dialog))
            paperWidthMm = preview->printer()->pageLayout().pageSize().size(QPageSize::Millimeter).width();
        dialog->close();
    });
    QTest::keyClick(m_checkout.get(), Qt::Key_P, Qt::ControlModifier);
    QTRY_VERIFY(closePreview.handled());
    QCOMPARE(opened, QStringLiteral("QPrintPreviewDialog"));
    QCOMPARE(paperWidthMm, 58.0);  // the roll of the preferences' default

    QVERIFY(m_checkout->isVisible());
    QCOMPARE(checkedOut.size(), 0);
    QCOMPARE(m_storage->settingsBytes(), settingsBefore);
    // No history file, so the checkout was not completed.
    QVERIFY(!QFileInfo::exists(QString::fromLocal8Bit(m_storage->historyPath())));
}

void TestReceiptCommands::savingProposesTheItemAndEndTimeAndCancellingWritesNothing()
{
    // The writing itself is tst_receipt_output's; here the dialog it goes
    // through, and that cancelling it writes nothing.
    openCheckout("A01");
    const QByteArray settingsBefore = m_storage->settingsBytes();
    QString proposed;
    QString title;
    DialogHandler answer([&](QWidget *dialog) {
        auto *files = qobject_cast<QFileDialog *>(dialog);
        QVERIFY(files);
        // The first selected file is the path the dialog proposes; value(0) gives an empty string
        // if there is none.
        proposed = files->selectedFiles().value(0);
        title = files->windowTitle();
        files->reject();
    });
    QTest::mouseClick(button("saveReceiptPdfButton"), Qt::LeftButton);
    QTRY_VERIFY(answer.handled());
    QCOMPARE(title, QStringLiteral("保存PDF"));
    QCOMPARE(QFileInfo(proposed).fileName(), QStringLiteral("A01-20250704-192540.pdf"));
    QVERIFY(!QFileInfo::exists(proposed));
    QVERIFY(m_checkout->isVisible());
    QCOMPARE(m_storage->settingsBytes(), settingsBefore);
}

void TestReceiptCommands::savingSaysWhereAndTheNextDialogStartsThere()
{
    // Created because the first proposal is expected in the documents folder.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QVERIFY(QDir().mkpath(documents));
    openCheckout("A01");
    // The chosen folder lives under a temporary directory, which is removed at the end of the
    // case.
    const QTemporaryDir folder;
    const QString chosenFolder = folder.filePath(QStringLiteral("小票"));
    QVERIFY(QDir().mkpath(chosenFolder));
    const QString path = chosenFolder + QStringLiteral("/A01.pdf");
    QStringList proposed;
    QStringList messages;
    QList<QMessageBox::Icon> icons;
    ModalAnswerer answer([&](QWidget *dialog) {
        if (auto *files = qobject_cast<QFileDialog *>(dialog)) {
            proposed << files->selectedFiles().value(0);
            QVERIFY(files->testOption(QFileDialog::DontUseNativeDialog));
            // The first file dialog saves to `path`; any later one is cancelled.
            if (proposed.size() == 1)
                saveAs(files, path);
            else
                files->reject();
        } else if (auto *box = qobject_cast<QMessageBox *>(dialog)) {
            messages << box->text();
            icons << box->icon();
            box->accept();
        }
    });

    QTest::mouseClick(button("saveReceiptPdfButton"), Qt::LeftButton);
    QTRY_COMPARE(messages.size(), 1);
    QVERIFY(QFile(path).size() > 0);
    // The message shows the path with the platform's own separators.
    QVERIFY2(messages[0].contains(QDir::toNativeSeparators(path)), qPrintable(messages[0]));
    QCOMPARE(icons[0], QMessageBox::Information);
    QCOMPARE(QFileInfo(proposed[0]).absolutePath(), documents);

    // The next save starts where the last one went; cancelled, it writes
    // and says nothing.
    QTest::mouseClick(button("saveReceiptPdfButton"), Qt::LeftButton);
    QTRY_COMPARE(proposed.size(), 2);
    QCOMPARE(QFileInfo(proposed[1]).absolutePath(), chosenFolder);
    QCOMPARE(QFileInfo(proposed[1]).fileName(), QStringLiteral("A01-20250704-192540.pdf"));
    // Gives any message 50 ms to appear after the cancel; the count must stay at one.
    QTest::qWait(50);
    QCOMPARE(messages.size(), 1);
}

void TestReceiptCommands::thePreviewHasALargePrintButton()
{
    openCheckout("A01");
    QRect screen;
    QRect outer;
    QRect buttonPlace;
    bool buttonVisible = false;
    QString printingDialog;
    ModalAnswerer answer([&](QWidget *dialog) {
        if (auto *preview = qobject_cast<QPrintPreviewDialog *>(dialog)) {
            screen = preview->screen()->availableGeometry();
            outer = preview->frameGeometry();
            auto *print = preview->findChild<QPushButton *>(QStringLiteral("largePrintButton"));
            QVERIFY(print);
            QCOMPARE(print->text(), QStringLiteral("打印"));
            buttonVisible = print->isVisible();
            buttonPlace = QRect(print->mapTo(preview, QPoint(0, 0)), print->size());
            // It does what the toolbar's print action does: asks for the
            // printer (or, with none installed, for a PDF file).
            QTimer::singleShot(0, print, [print] { print->click(); });
        } else {
            printingDialog = QString::fromLatin1(dialog->metaObject()->className());
            // The printing dialog is cancelled, and the preview is closed on the next turn, after
            // the cancel has returned.
            static_cast<QDialog *>(dialog)->reject();
            QTimer::singleShot(0, [] {
                if (QWidget *preview = QApplication::activeModalWidget())
                    preview->close();
            });
        }
    });
    QTest::keyClick(m_checkout.get(), Qt::Key_P, Qt::ControlModifier);
    QTRY_VERIFY(!printingDialog.isEmpty());
    // Waits until no modal window remains, so the case does not end with a dialog still open.
    QTRY_VERIFY(!QApplication::activeModalWidget());
    QVERIFY2(screen.contains(outer), qPrintable(QStringLiteral("%1 x %2").arg(outer.width()).arg(outer.height())));
    QVERIFY(buttonVisible);
    QVERIFY(QRect(QPoint(0, 0), outer.size()).contains(buttonPlace));
    // At least 40 px tall inside the preview.
    QVERIFY(buttonPlace.height() >= 40);
    QVERIFY(printingDialog == QStringLiteral("QPrintDialog") || printingDialog == QStringLiteral("QFileDialog"));
}

void TestReceiptCommands::printingWithoutPreviewGoesToTheDefaultPrinter()
{
    // Without the skip, the case would send a page to a real printer.
    if (!QPrinterInfo::defaultPrinter().isNull())
        QSKIP("a default printer is set up here; the test would print on it");
    Preferences preferences;
    preferences.printWithoutPreview = true;
    // Saved before the window opens and before Ctrl+P, so the print command finds the option set.
    QVERIFY(savePreferences(preferences));
    openCheckout("A01");
    QStringList opened;
    QString message;
    ModalAnswerer answer([&](QWidget *dialog) {
        opened << QString::fromLatin1(dialog->metaObject()->className());
        if (auto *box = qobject_cast<QMessageBox *>(dialog))
            message = box->text();
        dialog->close();
    });
    QTest::keyClick(m_checkout.get(), Qt::Key_P, Qt::ControlModifier);
    // Waits for the first window; the comparison then shows it was the only one and a message box.
    QTRY_COMPARE(opened.size(), 1);
    // No preview, no printer dialog: without a default printer only the
    // reason it did not print.
    QCOMPARE(opened, QStringList(QStringLiteral("QMessageBox")));
    QVERIFY2(message.contains(QStringLiteral("没有默认打印机")), qPrintable(message));
    QVERIFY(m_checkout->isVisible());
}

void TestReceiptCommands::aWindowWithoutABillOffersNeither()
{
    // The settings are replaced with a single item, B1, whose start time field holds no time, so
    // the window has no bill to print.
    m_storage->writeSettings(gbk("[B1]\r\n初始时段=240\r\n初始费用=70\r\n最小单位=30\r\n超时单价=20\r\n"
                                 "状态=使用中\r\n开始时间=无\r\n"));
    openCheckout("B1");
    QVERIFY(!button("printReceiptButton")->isEnabled());
    QVERIFY(!button("saveReceiptPdfButton")->isEnabled());
}

void TestReceiptCommands::historyRecordsOfferBothInTheirContextMenu()
{
    // One record in the month file for 2025/07, written next to the history file.
    writeFileBytes(directoryOfPath(storagePaths().historyFilePath) + "202507.WD.txt", gbk(kExampleLine));
    HistoryWindow window(m_storage->store(), historyWindowParts(m_storage->store()));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Selecting the first month loads its records into the table.
    window.findChild<QListWidget *>(QStringLiteral("monthList"))->setCurrentRow(0);
    auto *table = window.findChild<QTableView *>(QStringLiteral("recordTable"));
    QTRY_COMPARE(table->model()->rowCount(), 1);

    // The receipt is laid out from the record's stored texts, byte for byte.
    const HistoryRecord record = recordAt(table->model()->index(0, 3), HistoryTableModel::RecordTextRole);
    QCOMPARE(record.toLine() + "\r\n", gbk(kExampleLine));

    QStringList offered;
    DialogHandler readMenu([&](QWidget *popup) {
        if (auto *menu = qobject_cast<QMenu *>(popup)) {
            for (QAction *action : menu->actions())
                offered << action->text();
        }
        popup->close();
    });
    const QPoint onRecord = table->visualRect(table->model()->index(0, 0)).center();
    // The signal is emitted directly at the centre of the first row, instead of a right click.
    emit table->customContextMenuRequested(onRecord);
    QTRY_VERIFY(readMenu.handled());
    QCOMPARE(offered, QStringList({QStringLiteral("打印小票"), QStringLiteral("保存PDF")}));

    // Below the last record there is nothing to print.
    DialogHandler none([](QWidget *popup) { popup->close(); });
    // A point 5 px above the viewport's bottom lies below the only row.
    emit table->customContextMenuRequested(QPoint(5, table->viewport()->height() - 5));
    // Waits 50 ms, enough time for a menu to open if one were going to.
    QTest::qWait(50);
    QVERIFY(!none.handled());
}

QTEST_MAIN(TestReceiptCommands)
#include "tst_receipt_commands.moc"
