/*
 * Drives ItemEditorWindow through its add and modify modes against a TestStorage that holds a copy
 * of the settings fixture. The global targetItemName() picks the mode: empty gives an empty form
 * that adds an item, while an item's name shows that item's stored tariff with the name box
 * locked. Each test sets it through openEditor, fills the five boxes through typeForm or
 * enterText, and clicks confirm. It then checks the itemStoreChanged signal count, whether the
 * window is still visible, the message boxes a MessageBoxCatcher caught or the tooltip on screen,
 * and the raw bytes of the settings file. init and cleanup give every test fresh storage and a new
 * window.
 */
#include "items/item_editor_window.h"

#include "foundation/ini.h"
#include "foundation/item_store.h"
#include "foundation/storage_paths.h"
#include "foundation/stored_texts.h"
#include "tests/items/gui_test_helpers.h"
#include "tests/support/test_support.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>

#include <memory>

class TestItemEditorWindow : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void addModeOpensWithAnEmptyForm();
    void modifyModeShowsTheStoredTariffOfTheItem();
    void defaultsThenConfirmAddAnIdleItem();
    void anEmptyBoxKeepsTheWindowOpenWithoutAWord_data();
    void anEmptyBoxKeepsTheWindowOpenWithoutAWord();
    void tariffBoxesIgnoreTypedCharactersOtherThanDigitsAndMinus();
    void tariffBoxesTakeIntegersAndExplainARefusal_data();
    void tariffBoxesTakeIntegersAndExplainARefusal();
    void refusedInputIsExplainedAndWritesNothing_data();
    void refusedInputIsExplainedAndWritesNothing();
    void modifyRewritesTheTariffOfTheItem();
    void closingChangesNothingAndTheNextOpeningAdds();
    void aFailedWriteIsReportedAndTheWindowStaysOpen();

private:
    std::unique_ptr<ItemEditorWindow> openEditor(const QByteArray &target = {});
    QLineEdit *box(const char *name) const;
    QPushButton *button(const char *name) const;
    void typeForm(const QString &name, const QStringList &tariff);

    std::unique_ptr<TestStorage> m_storage;
    std::unique_ptr<ItemEditorWindow> m_editor;
};

std::unique_ptr<ItemEditorWindow> TestItemEditorWindow::openEditor(const QByteArray &target)
{
    // Set before the window is built, because the window takes its mode and form contents from it
    // as it opens. The tests also expect the window to leave it empty after a confirm or a close.
    targetItemName() = target;
    auto editor = std::make_unique<ItemEditorWindow>(m_storage->store());
    editor->show();
    return editor;
}

QLineEdit *TestItemEditorWindow::box(const char *name) const
{
    // Boxes are found by object name; a missing name gives null.
    return m_editor->findChild<QLineEdit *>(QString::fromLatin1(name));
}

QPushButton *TestItemEditorWindow::button(const char *name) const
{
    return m_editor->findChild<QPushButton *>(QString::fromLatin1(name));
}

void TestItemEditorWindow::typeForm(const QString &name, const QStringList &tariff)
{
    // The tariff list is read in this box order. QStringList::value gives an empty string past the
    // end, so a short list leaves the later boxes empty.
    const char *boxes[] = {"initialPeriodEdit", "initialFeeEdit", "minimumUnitEdit", "overtimePriceEdit"};
    typeText(box("nameEdit"), name);
    for (int i = 0; i < 4; ++i)
        typeText(box(boxes[i]), tariff.value(i));
}

void TestItemEditorWindow::init()
{
    m_storage = std::make_unique<TestStorage>();
    // Each test starts from the fixture settings file, which the modify tests read and the refusal
    // tests compare against.
    m_storage->copySettingsFixture();
}

void TestItemEditorWindow::cleanup()
{
    // A refusal tip left on screen would make the next row's shownTip() check see the old tip.
    QToolTip::hideText();
    // The window uses the storage's store, so it is destroyed first.
    m_editor.reset();
    m_storage.reset();
}

void TestItemEditorWindow::addModeOpensWithAnEmptyForm()
{
    m_editor = openEditor();

    QCOMPARE(m_editor->windowTitle(), QStringLiteral("添加项目"));
    QCOMPARE(button("confirmButton")->text(), QStringLiteral("添加项目"));
    QCOMPARE(button("defaultsButton")->text(), QStringLiteral("默认"));
    QVERIFY(box("nameEdit")->isEnabled());
    for (const char *name : {"nameEdit", "initialPeriodEdit", "initialFeeEdit", "minimumUnitEdit",
                             "overtimePriceEdit"})
        QVERIFY2(box(name)->text().isEmpty(), name);
}

void TestItemEditorWindow::modifyModeShowsTheStoredTariffOfTheItem()
{
    m_editor = openEditor(gbk("包间-豪华"));

    QCOMPARE(m_editor->windowTitle(), QStringLiteral("正在修改 【包间-豪华】"));
    QCOMPARE(button("confirmButton")->text(), QStringLiteral("确定修改"));
    QCOMPARE(box("nameEdit")->text(), QStringLiteral("包间-豪华"));
    QVERIFY(!box("nameEdit")->isEnabled());
    QCOMPARE(box("initialPeriodEdit")->text(), QStringLiteral("120"));
    QCOMPARE(box("initialFeeEdit")->text(), QStringLiteral("50"));
    QCOMPARE(box("minimumUnitEdit")->text(), QStringLiteral("15"));
    QCOMPARE(box("overtimePriceEdit")->text(), QStringLiteral("40"));
}

void TestItemEditorWindow::defaultsThenConfirmAddAnIdleItem()
{
    m_editor = openEditor();
    QSignalSpy changed(m_editor.get(), &ItemEditorWindow::itemStoreChanged);
    // The 999 here must be overwritten by the defaults button, while the name typed after it is
    // kept.
    typeText(box("initialPeriodEdit"), QStringLiteral("999"));

    typeText(box("nameEdit"), QStringLiteral("雅座7"));
    QTest::mouseClick(button("defaultsButton"), Qt::LeftButton);
    QCOMPARE(box("initialPeriodEdit")->text(), QStringLiteral("240"));
    QCOMPARE(box("nameEdit")->text(), QStringLiteral("雅座7"));
    QTest::mouseClick(button("confirmButton"), Qt::LeftButton);

    // One confirm gives one signal, and the window then closes as accepted.
    QCOMPARE(changed.count(), 1);
    QVERIFY(!m_editor->isVisible());
    QCOMPARE(m_editor->result(), int(QDialog::Accepted));
    // The window clears the target name when it is done.
    QVERIFY(targetItemName().isEmpty());
    // The new item is appended as the file's last section, in GBK with CRLF line ends: the four
    // default figures, an idle status and no start time.
    QVERIFY(m_storage->settingsBytes().endsWith(gbk("[雅座7]\r\n初始时段=240\r\n初始费用=70\r\n最小单位=30\r\n"
                                                    "超时单价=20\r\n状态=空闲中\r\n开始时间=无\r\n")));
}

void TestItemEditorWindow::anEmptyBoxKeepsTheWindowOpenWithoutAWord_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("tariff");
    QTest::newRow("no name") << QString() << QStringList{QStringLiteral("240"), QStringLiteral("70"), QStringLiteral("30"), QStringLiteral("20")};
    QTest::newRow("no initial period") << QStringLiteral("N1") << QStringList{QStringLiteral(""), QStringLiteral("70"), QStringLiteral("30"), QStringLiteral("20")};
    QTest::newRow("no initial fee") << QStringLiteral("N1") << QStringList{QStringLiteral("240"), QStringLiteral(""), QStringLiteral("30"), QStringLiteral("20")};
    QTest::newRow("no minimum unit") << QStringLiteral("N1") << QStringList{QStringLiteral("240"), QStringLiteral("70"), QStringLiteral(""), QStringLiteral("20")};
    QTest::newRow("no overtime price") << QStringLiteral("N1") << QStringList{QStringLiteral("240"), QStringLiteral("70"), QStringLiteral("30"), QStringLiteral("")};
}

void TestItemEditorWindow::anEmptyBoxKeepsTheWindowOpenWithoutAWord()
{
    QFETCH(QString, name);
    QFETCH(QStringList, tariff);
    const QByteArray before = m_storage->settingsBytes();
    m_editor = openEditor();
    QSignalSpy changed(m_editor.get(), &ItemEditorWindow::itemStoreChanged);
    MessageBoxCatcher messages;

    typeForm(name, tariff);
    QTest::mouseClick(button("confirmButton"), Qt::LeftButton);
    // Gives any message box queued by the click time to appear, so an empty list means none was
    // shown, not merely none yet.
    QTest::qWait(20);

    QVERIFY(m_editor->isVisible());
    QVERIFY(messages.texts().isEmpty());
    QCOMPARE(changed.count(), 0);
    QCOMPARE(m_storage->settingsBytes(), before);
    // The typed name stays in the box for the operator to finish the form.
    QCOMPARE(box("nameEdit")->text(), name);
}

void TestItemEditorWindow::tariffBoxesIgnoreTypedCharactersOtherThanDigitsAndMinus()
{
    m_editor = openEditor();

    // Typed key by key, each character other than a digit or minus is dropped, so this leaves
    // "240". A minus is taken anywhere, so "-7-0" stays as typed and is only refused at confirm
    // (see the "minus inside" row). The name box takes every character.
    typeText(box("initialPeriodEdit"), QStringLiteral("2a4 0.元"));
    typeText(box("initialFeeEdit"), QStringLiteral("-7-0"));
    typeText(box("nameEdit"), QStringLiteral("A b.1"));

    QCOMPARE(box("initialPeriodEdit")->text(), QStringLiteral("240"));
    QCOMPARE(box("initialFeeEdit")->text(), QStringLiteral("-7-0"));
    QCOMPARE(box("nameEdit")->text(), QStringLiteral("A b.1"));
    QTest::keyClick(box("initialPeriodEdit"), Qt::Key_Backspace);
    // Backspace still works on the kept text.
    QCOMPARE(box("initialPeriodEdit")->text(), QStringLiteral("24"));
}

namespace {

// How text reaches a box: key by key, as one paste, or as the committed text
// of an input method.
enum class Entry { Typed, Pasted, Composed };

// Pasted replaces the clipboard's contents and sends Ctrl+V, so the text goes in at the cursor as
// one insertion. Composed delivers a QInputMethodEvent whose commit string is inserted as if an
// input method had finished.
void enterText(QLineEdit *box, Entry entry, const QString &text)
{
    switch (entry) {
    case Entry::Typed:
        typeText(box, text);
        break;
    case Entry::Pasted:
        QGuiApplication::clipboard()->setText(text);
        QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
        break;
    case Entry::Composed: {
        QInputMethodEvent composed;
        composed.setCommitString(text);
        QApplication::sendEvent(box, &composed);
        break;
    }
    }
}

// The tooltip window on screen, or null.
QWidget *shownTip()
{
    // Qt shows a tooltip in a top-level widget of its internal class QTipLabel, which is matched
    // here by class name.
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window->inherits("QTipLabel") && window->isVisible())
            return window;
    }
    return nullptr;
}

} // namespace

// QTest columns and QFETCH need Entry registered as a metatype.
Q_DECLARE_METATYPE(Entry)

void TestItemEditorWindow::tariffBoxesTakeIntegersAndExplainARefusal_data()
{
    // before is the box's text beforehand, entry and entered are how and what goes in, after is
    // the text expected afterwards, and explained says whether a tooltip must appear.
    QTest::addColumn<QString>("before");
    QTest::addColumn<Entry>("entry");
    QTest::addColumn<QString>("entered");
    QTest::addColumn<QString>("after");
    QTest::addColumn<bool>("explained");
    const QString none;
    QTest::newRow("typed digits and minus") << none << Entry::Typed << QStringLiteral("-7-0") << QStringLiteral("-7-0") << false;
    QTest::newRow("typed point") << QStringLiteral("12") << Entry::Typed << QStringLiteral(".") << QStringLiteral("12") << true;
    QTest::newRow("typed letter") << QStringLiteral("2") << Entry::Typed << QStringLiteral("x") << QStringLiteral("2") << true;
    QTest::newRow("typed blank") << QStringLiteral("24") << Entry::Typed << QStringLiteral(" ") << QStringLiteral("24") << true;
    QTest::newRow("typed Chinese") << QStringLiteral("24") << Entry::Typed << QStringLiteral("元") << QStringLiteral("24") << true;
    QTest::newRow("typed into empty box") << none << Entry::Typed << QStringLiteral("a") << none << true;
    // Full-width digits and minus are taken and stored as their ASCII forms, while the full-width
    // point is refused like the ASCII one.
    QTest::newRow("typed full-width digits") << none << Entry::Typed << QStringLiteral("４５") << QStringLiteral("45") << false;
    QTest::newRow("typed full-width 0 and 9") << none << Entry::Typed << QStringLiteral("０９") << QStringLiteral("09") << false;
    QTest::newRow("typed full-width minus") << none << Entry::Typed << QStringLiteral("－５") << QStringLiteral("-5") << false;
    QTest::newRow("typed full-width point") << QStringLiteral("12") << Entry::Typed << QStringLiteral("．") << QStringLiteral("12") << true;
    // A paste is taken or refused whole: "12.5" never becomes 125.
    QTest::newRow("pasted decimal") << none << Entry::Pasted << QStringLiteral("12.5") << none << true;
    QTest::newRow("pasted decimal after digits") << QStringLiteral("7") << Entry::Pasted << QStringLiteral("12.5") << QStringLiteral("7") << true;
    QTest::newRow("pasted letter inside") << none << Entry::Pasted << QStringLiteral("2x0") << none << true;
    QTest::newRow("pasted with a blank") << none << Entry::Pasted << QStringLiteral(" 30") << none << true;
    QTest::newRow("pasted with a unit") << none << Entry::Pasted << QStringLiteral("20元") << none << true;
    // The box's text is set before the entry, so the cursor is at its end and the paste lands
    // after it: "1" and "20" make "120".
    QTest::newRow("pasted digits after digits") << QStringLiteral("1") << Entry::Pasted << QStringLiteral("20") << QStringLiteral("120") << false;
    QTest::newRow("pasted full-width") << none << Entry::Pasted << QStringLiteral("１２０") << QStringLiteral("120") << false;
    // Committed input-method text is handled like a paste: converted whole or refused whole.
    QTest::newRow("composed full-width") << none << Entry::Composed << QStringLiteral("４５") << QStringLiteral("45") << false;
    QTest::newRow("composed full-width decimal") << none << Entry::Composed << QStringLiteral("１２．５") << none << true;
    QTest::newRow("composed Chinese") << QStringLiteral("30") << Entry::Composed << QStringLiteral("元") << QStringLiteral("30") << true;
}

void TestItemEditorWindow::tariffBoxesTakeIntegersAndExplainARefusal()
{
    QFETCH(QString, before);
    QFETCH(Entry, entry);
    QFETCH(QString, entered);
    QFETCH(QString, after);
    QFETCH(bool, explained);
    m_editor = openEditor();
    // The window is activated and awaited so that the box holds keyboard focus and key clicks
    // reach it.
    m_editor->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_editor.get()));
    QLineEdit *price = box("overtimePriceEdit");
    price->setFocus();
    price->setText(before);
    // Any tip from an earlier step is put away and awaited, so a tip seen after the entry belongs
    // to this entry.
    QToolTip::hideText();
    QTRY_VERIFY(!shownTip());

    enterText(price, entry, entered);

    QCOMPARE(price->text(), after);
    QWidget *tip = shownTip();
    // A tip appears exactly when the row says the entry is refused.
    QCOMPARE(tip != nullptr, explained);
    if (!tip)
        return;
    QCOMPARE(QToolTip::text(), QStringLiteral("只能输入整数"));
    // At the box: just under it, from its left edge.
    const QRect boxArea(price->mapToGlobal(QPoint(0, 0)), price->size());
    // For a box whose global area spans y 100 to 123, the centre is at 111, so the tip's top must
    // be below 111 and no lower than 143. Its left edge must be within 20 pixels of the box's.
    QVERIFY2(tip->y() > boxArea.center().y() && tip->y() <= boxArea.bottom() + 20,
             qPrintable(QStringLiteral("tip at %1, box bottom %2").arg(tip->y()).arg(boxArea.bottom())));
    QVERIFY2(qAbs(tip->x() - boxArea.left()) <= 20,
             qPrintable(QStringLiteral("tip at %1, box left %2").arg(tip->x()).arg(boxArea.left())));
    // The next key the box takes puts the tip away (after a tooltip's short
    // fade, well before the tip's own time is up).
    QTest::keyClick(price, Qt::Key_5);
    QTRY_VERIFY_WITH_TIMEOUT(!shownTip(), 1000);
}

void TestItemEditorWindow::refusedInputIsExplainedAndWritesNothing_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("tariff");
    QTest::addColumn<QString>("explained");
    // These are the figures the defaults button fills in, valid on their own, so the rows using
    // them are refused for the name. explained is a part the single message must contain.
    const QStringList defaults{QStringLiteral("240"), QStringLiteral("70"), QStringLiteral("30"), QStringLiteral("20")};
    // Adding over a running item would silently reset it to idle.
    QTest::newRow("running item") << QStringLiteral("A01") << defaults << QStringLiteral("A01");
    // A name matching an existing one in a different case is refused too.
    QTest::newRow("idle item, other case") << QStringLiteral("a01") << defaults << QStringLiteral("a01");
    // "@" separates the fields of a history record, and "]" would end the "[name]" section header
    // of the settings file.
    QTest::newRow("separator") << QStringLiteral("B@2") << defaults << QStringLiteral("“@”");
    QTest::newRow("bracket") << QStringLiteral("B]2") << defaults << QStringLiteral("“]”");
    // Blanks alone and a trailing blank are both refused, and the message names blanks.
    QTest::newRow("blanks only") << QStringLiteral("   ") << defaults << QStringLiteral("空格");
    QTest::newRow("trailing blank") << QStringLiteral("B2 ") << defaults << QStringLiteral("空格");
    // A character with no GBK form cannot be written to the GBK settings file; the message quotes
    // it.
    QTest::newRow("not GBK") << QStringLiteral("B\u0E012") << defaults << QStringLiteral("“\u0E01”");
    // A minus after a digit, or a minus with no digits, is refused at confirm with the field
    // named, even though typing let it in.
    QTest::newRow("minus inside") << QStringLiteral("B2") << QStringList{QStringLiteral("240"), QStringLiteral("70"), QStringLiteral("3-0"), QStringLiteral("20")}
                                  << QStringLiteral("最小单位");
    QTest::newRow("minus alone") << QStringLiteral("B2") << QStringList{QStringLiteral("-"), QStringLiteral("70"), QStringLiteral("30"), QStringLiteral("20")}
                                 << QStringLiteral("初始时段");
    // 4294967316 is 2^32 + 20, which would read as 20 if cut to 32 bits.
    QTest::newRow("beyond 32 bits") << QStringLiteral("B2")
                                    << QStringList{QStringLiteral("240"), QStringLiteral("70"), QStringLiteral("30"), QStringLiteral("4294967316")}
                                    << QStringLiteral("超时单价");
    // The range a venue can mean, named with the field.
    QTest::newRow("negative fee") << QStringLiteral("B2")
                                  << QStringList{QStringLiteral("240"), QStringLiteral("-5"), QStringLiteral("30"), QStringLiteral("20")}
                                  << QStringLiteral("“初始费用”须为 0 到 99999 之间的整数");
    // Both ends of 0 to 99999 are tried from outside: -5 in the row above and 100000 here.
    QTest::newRow("100000 an hour") << QStringLiteral("B2")
                                    << QStringList{QStringLiteral("240"), QStringLiteral("70"), QStringLiteral("30"), QStringLiteral("100000")}
                                    << QStringLiteral("“超时单价”须为 0 到 99999 之间的整数");
}

void TestItemEditorWindow::refusedInputIsExplainedAndWritesNothing()
{
    QFETCH(QString, name);
    QFETCH(QStringList, tariff);
    QFETCH(QString, explained);
    const QByteArray before = m_storage->settingsBytes();
    m_editor = openEditor();
    QSignalSpy changed(m_editor.get(), &ItemEditorWindow::itemStoreChanged);
    MessageBoxCatcher messages;

    typeForm(name, tariff);
    QTest::mouseClick(button("confirmButton"), Qt::LeftButton);

    // Each refusal shows exactly one message.
    QCOMPARE(messages.texts().size(), 1);
    QVERIFY2(messages.texts().first().contains(explained), qPrintable(messages.texts().first()));
    QVERIFY(m_editor->isVisible());
    QCOMPARE(changed.count(), 0);
    // The settings file is compared byte for byte with its state before the window opened.
    QCOMPARE(m_storage->settingsBytes(), before);
}

void TestItemEditorWindow::modifyRewritesTheTariffOfTheItem()
{
    m_editor = openEditor(gbk("包间-豪华"));
    QSignalSpy changed(m_editor.get(), &ItemEditorWindow::itemStoreChanged);

    // The box is emptied first, since typing appends to the stored 40.
    box("overtimePriceEdit")->clear();
    typeText(box("overtimePriceEdit"), QStringLiteral("45"));
    QTest::mouseClick(button("confirmButton"), Qt::LeftButton);

    QCOMPARE(changed.count(), 1);
    QVERIFY(!m_editor->isVisible());
    // Only the overtime line differs from the fixture; every other byte of the file is kept on
    // rewrite.
    const QByteArray expected = fixtureBytes("ROOMSETTING.ini").replace(gbk("超时单价=40"), gbk("超时单价=45"));
    QCOMPARE(m_storage->settingsBytes(), expected);
    QVERIFY(targetItemName().isEmpty());
}

void TestItemEditorWindow::closingChangesNothingAndTheNextOpeningAdds()
{
    const QByteArray before = m_storage->settingsBytes();
    m_editor = openEditor(gbk("大厅1号"));
    // The typed 5 goes after the stored fee; the close must drop it.
    typeText(box("initialFeeEdit"), QStringLiteral("5"));

    // close() returns true when the window accepted closing.
    QVERIFY(m_editor->close());

    QCOMPARE(m_storage->settingsBytes(), before);
    QVERIFY(targetItemName().isEmpty());
    // The target name is now empty, so this opening is in add mode.
    m_editor = openEditor(targetItemName());
    QCOMPARE(m_editor->windowTitle(), QStringLiteral("添加项目"));
    QVERIFY(box("nameEdit")->isEnabled());
}

void TestItemEditorWindow::aFailedWriteIsReportedAndTheWindowStaysOpen()
{
    // A folder in the settings file's place: no rewrite can replace it.
    QFile::remove(QString::fromUtf8(m_storage->settingsPath()));
    // mkpath on the settings file's path leaves a folder there.
    QVERIFY(QDir().mkpath(QString::fromUtf8(m_storage->settingsPath())));
    m_editor = openEditor();
    QSignalSpy changed(m_editor.get(), &ItemEditorWindow::itemStoreChanged);
    MessageBoxCatcher messages;

    typeForm(QStringLiteral("B2"), {QStringLiteral("240"), QStringLiteral("70"), QStringLiteral("30"), QStringLiteral("20")});
    QTest::mouseClick(button("confirmButton"), Qt::LeftButton);

    // The one message names the settings file.
    QCOMPARE(messages.texts().size(), 1);
    QVERIFY2(messages.texts().first().contains(QStringLiteral("ROOMSETTING.ini")), qPrintable(messages.texts().first()));
    QVERIFY(m_editor->isVisible());
    // The form keeps what was typed, so the operator can try again.
    QCOMPARE(box("nameEdit")->text(), QStringLiteral("B2"));
}

QTEST_MAIN(TestItemEditorWindow)
#include "tst_item_editor_window.moc"
