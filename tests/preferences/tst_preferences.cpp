#include "foundation/codepage.h"
#include "preferences/preferences.h"
#include "preferences/preferences_window.h"
#include "tests/items/gui_test_helpers.h"
#include "tests/support/test_support.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTest>

Q_DECLARE_METATYPE(Preferences)

namespace {

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeRaw(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

} // namespace

class TestPreferences : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void aMissingFileGivesTheDefaults();
    void savedPreferencesReadBackAndLiveInTheConfigFolder();
    void unusableValuesReadAsTheirDefaults_data();
    void unusableValuesReadAsTheirDefaults();
    void refusedPreferencesLeaveTheFileAlone();
    void anUnwritableFileIsReported();
    void windowShowsAndSavesThePreferences();
    void windowRefusesTextGbkCannotHold();
    void cancelChangesNothing();
    void shiftControlsLeaveTheOtherControlsInPlace();

private:
    void removePreferencesFile();
};

void TestPreferences::removePreferencesFile()
{
    QFile::remove(preferencesFilePath());
}

void TestPreferences::init()
{
    removePreferencesFile();
}

void TestPreferences::cleanup()
{
    removePreferencesFile();
}

void TestPreferences::aMissingFileGivesTheDefaults()
{
    const Preferences loaded = loadPreferences();
    QCOMPARE(loaded, Preferences{});
    QVERIFY(loaded.venueName.isEmpty());
    QCOMPARE(loaded.paper, ReceiptPaper::Roll58mm);
    QCOMPARE(loaded.alerts, (AlertSettings{true, 10}));
}

void TestPreferences::savedPreferencesReadBackAndLiveInTheConfigFolder()
{
    TestStorage storage;
    storage.copySettingsFixture();
    const QByteArray settingsBefore = storage.settingsBytes();

    const Preferences saved{gbk("星光台球·二店"), gbk("谢谢惠顾 电话 0571-1234567"), ReceiptPaper::A4,
                            AlertSettings{false, 25}, QStringLiteral("postgresql://前台@db.example/场馆"),
                            false, true, 7};
    QVERIFY(savePreferences(saved));
    QCOMPARE(loadPreferences(), saved);

    const QString path = preferencesFilePath();
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    QVERIFY2(path.startsWith(config + QStringLiteral("/")), qPrintable(path));
    // Our own file, UTF-8; the data file stays byte for byte what it was.
    QVERIFY(fileBytes(path).contains(QStringLiteral("星光台球·二店").toUtf8()));
    QCOMPARE(storage.settingsBytes(), settingsBefore);
    QVERIFY(!storage.settingsBytes().contains("venueName"));
    QVERIFY(!storage.settingsBytes().contains("businessDayStartHour"));
}

void TestPreferences::unusableValuesReadAsTheirDefaults_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<Preferences>("expected");
    const Preferences defaults;
    Preferences a4 = defaults;
    a4.paper = ReceiptPaper::A4;
    Preferences lead240 = defaults;
    lead240.alerts.leadMinutes = 240;
    Preferences direct = defaults;
    direct.printWithoutPreview = true;
    Preferences shifts = defaults;
    shifts.shiftsEnabled = true;
    Preferences dayAt23 = defaults;
    dayAt23.businessDayStartHour = 23;
    QTest::newRow("unknown paper") << QByteArray("[receipt]\npaper=57mm\n") << defaults;
    QTest::newRow("known paper") << QByteArray("[receipt]\npaper=A4\n") << a4;
    QTest::newRow("print without preview") << QByteArray("[receipt]\nprintWithoutPreview=true\n") << direct;
    QTest::newRow("print without preview: not a flag")
            << QByteArray("[receipt]\nprintWithoutPreview=soon\n") << defaults;
    QTest::newRow("shifts on") << QByteArray("[shifts]\nenabled=true\n") << shifts;
    QTest::newRow("shifts: not a flag") << QByteArray("[shifts]\nenabled=1\n") << defaults;
    QTest::newRow("day start 23") << QByteArray("[shifts]\nbusinessDayStartHour=23\n") << dayAt23;
    QTest::newRow("day start 24") << QByteArray("[shifts]\nbusinessDayStartHour=24\n") << defaults;
    QTest::newRow("day start -1") << QByteArray("[shifts]\nbusinessDayStartHour=-1\n") << defaults;
    QTest::newRow("day start not a number") << QByteArray("[shifts]\nbusinessDayStartHour=7am\n") << defaults;
    QTest::newRow("lead 0") << QByteArray("[alert]\nleadMinutes=0\n") << defaults;
    QTest::newRow("lead 240") << QByteArray("[alert]\nleadMinutes=240\n") << lead240;
    QTest::newRow("lead 241") << QByteArray("[alert]\nleadMinutes=241\n") << defaults;
    QTest::newRow("lead not a number") << QByteArray("[alert]\nleadMinutes=soon\n") << defaults;
    // A character GBK cannot hold could never reach a receipt as typed.
    QTest::newRow("venue beyond GBK") << QStringLiteral("[receipt]\nvenueName=\U0001F3B1\n").toUtf8()
                                      << defaults;
}

void TestPreferences::unusableValuesReadAsTheirDefaults()
{
    QFETCH(QByteArray, content);
    QFETCH(Preferences, expected);
    writeRaw(preferencesFilePath(), content);
    QCOMPARE(loadPreferences(), expected);
}

void TestPreferences::refusedPreferencesLeaveTheFileAlone()
{
    const Preferences first{gbk("A"), {}, ReceiptPaper::Roll80mm, {}, {}};
    QVERIFY(savePreferences(first));
    const QByteArray before = fileBytes(preferencesFilePath());

    Preferences badLead = first;
    badLead.alerts.leadMinutes = 0;
    Preferences twoLines = first;
    twoLines.receiptFooter = "a\nb";
    // A password is never written down, in any of the ways a URI can carry it.
    Preferences password = first;
    password.storeUri = QStringLiteral("postgresql://desk:secret@db.example/venue");
    Preferences passwordInQuery = first;
    passwordInQuery.storeUri = QStringLiteral("postgresql://db.example/venue?password=secret");
    Preferences notAUri = first;
    notAUri.storeUri = QStringLiteral("db.example/venue");
    Preferences dayAt24 = first;
    dayAt24.businessDayStartHour = 24;
    Preferences dayBeforeMidnight = first;
    dayBeforeMidnight.businessDayStartHour = -1;
    for (const Preferences &refused : {badLead, twoLines, password, passwordInQuery, notAUri, dayAt24,
                                       dayBeforeMidnight}) {
        const Result result = savePreferences(refused);
        QVERIFY(!result);
        QVERIFY2(result.message().contains(QStringLiteral("设置未保存")), qPrintable(result.message()));
        QCOMPARE(fileBytes(preferencesFilePath()), before);
    }
}

void TestPreferences::anUnwritableFileIsReported()
{
    // A folder in the file's place cannot be replaced, whatever the rights.
    QVERIFY(QDir().mkpath(preferencesFilePath()));
    Preferences changed;
    changed.venueName = "X";
    const Result result = savePreferences(changed);
    QDir().rmdir(preferencesFilePath());
    QVERIFY(!result);
    QVERIFY2(result.message().contains(preferencesFilePath()), qPrintable(result.message()));
}

void TestPreferences::windowShowsAndSavesThePreferences()
{
    QVERIFY(savePreferences(Preferences{gbk("老地方"), {}, ReceiptPaper::Roll80mm, AlertSettings{true, 15}, {}}));
    PreferencesWindow window;
    window.show();
    QCOMPARE(window.windowTitle(), QStringLiteral("设置"));
    auto *venue = window.findChild<QLineEdit *>(QStringLiteral("venueNameEdit"));
    auto *footer = window.findChild<QLineEdit *>(QStringLiteral("footerEdit"));
    auto *paper = window.findChild<QComboBox *>(QStringLiteral("paperBox"));
    auto *alert = window.findChild<QCheckBox *>(QStringLiteral("alertBox"));
    auto *lead = window.findChild<QSpinBox *>(QStringLiteral("leadBox"));
    auto *direct = window.findChild<QCheckBox *>(QStringLiteral("directPrintBox"));
    QCOMPARE(venue->text(), QStringLiteral("老地方"));
    QVERIFY(!direct->isChecked());
    QCOMPARE(paper->currentText(), QStringLiteral("80 毫米小票纸"));
    QVERIFY(alert->isChecked());
    QCOMPARE(lead->value(), 15);
    auto *shifts = window.findChild<QCheckBox *>(QStringLiteral("shiftsBox"));
    auto *dayStart = window.findChild<QSpinBox *>(QStringLiteral("dayStartBox"));
    QVERIFY(!shifts->isChecked());
    QCOMPARE(dayStart->value(), 0);
    const QString folder = qEnvironmentVariable("KORAVEL_SCREENSHOT_DIR");
    if (!folder.isEmpty())
        QVERIFY(window.grab().save(folder + QStringLiteral("/preferences.png")));

    venue->clear();
    typeText(venue, QStringLiteral("星光"));
    typeText(footer, QStringLiteral("欢迎再来"));
    paper->setCurrentIndex(paper->findText(QStringLiteral("A4 纸")));
    alert->setChecked(false);
    QVERIFY(!lead->isEnabled());
    typeText(window.findChild<QLineEdit *>(QStringLiteral("storeEdit")),
             QStringLiteral(" postgresql://前台@db.example:5433/场馆 "));
    direct->setChecked(true);
    shifts->setChecked(true);
    dayStart->setValue(6);

    QSignalSpy saved(&window, &PreferencesWindow::preferencesSaved);
    QTest::mouseClick(window.findChild<QPushButton *>(QStringLiteral("okButton")), Qt::LeftButton);
    QCOMPARE(saved.size(), 1);
    QCOMPARE(window.result(), int(QDialog::Accepted));
    const Preferences expected{gbk("星光"), gbk("欢迎再来"), ReceiptPaper::A4, AlertSettings{false, 15},
                               QStringLiteral("postgresql://前台@db.example:5433/场馆"), true, true, 6};
    QCOMPARE(saved.first().first().value<Preferences>(), expected);
    QCOMPARE(loadPreferences(), expected);
}

void TestPreferences::windowRefusesTextGbkCannotHold()
{
    PreferencesWindow window;
    window.show();
    auto *venue = window.findChild<QLineEdit *>(QStringLiteral("venueNameEdit"));
    venue->setText(QStringLiteral("台球\U0001F3B1"));
    MessageBoxCatcher messages;
    QTest::mouseClick(window.findChild<QPushButton *>(QStringLiteral("okButton")), Qt::LeftButton);
    QTRY_COMPARE(messages.texts().size(), 1);
    QVERIFY(messages.texts().first().contains(QStringLiteral("设置未保存")));
    QVERIFY(window.isVisible());
    QCOMPARE(venue->text(), QStringLiteral("台球\U0001F3B1"));
    QVERIFY(!QFile::exists(preferencesFilePath()));
}

void TestPreferences::cancelChangesNothing()
{
    PreferencesWindow window;
    window.show();
    window.findChild<QLineEdit *>(QStringLiteral("venueNameEdit"))->setText(QStringLiteral("X"));
    window.reject();
    QVERIFY(!QFile::exists(preferencesFilePath()));
}

// The shift controls are rows of their own below the others: taking them out
// again leaves every other control where and as large as it was.
void TestPreferences::shiftControlsLeaveTheOtherControlsInPlace()
{
    PreferencesWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QStringList others{QStringLiteral("venueNameEdit"), QStringLiteral("footerEdit"),
                             QStringLiteral("paperBox"),      QStringLiteral("directPrintBox"),
                             QStringLiteral("alertBox"),      QStringLiteral("leadBox"),
                             QStringLiteral("storeEdit"),     QStringLiteral("okButton")};
    QList<QRect> withShifts;
    for (const QString &name : others)
        withShifts.append(window.findChild<QWidget *>(name)->geometry());
    auto *shifts = window.findChild<QWidget *>(QStringLiteral("shiftsBox"));
    auto *dayStart = window.findChild<QWidget *>(QStringLiteral("dayStartBox"));
    const QRect store = withShifts.at(others.indexOf(QStringLiteral("storeEdit")));
    QVERIFY(shifts->geometry().top() > store.bottom());
    QVERIFY(dayStart->geometry().top() > shifts->geometry().bottom());

    auto *form = qobject_cast<QFormLayout *>(window.layout()->itemAt(0)->layout());
    QVERIFY(form);
    form->removeRow(dayStart);
    form->removeRow(shifts);
    window.adjustSize();
    window.layout()->activate();
    const QRect ok = withShifts.takeLast();
    for (qsizetype i = 0; i < withShifts.size(); ++i)
        QCOMPARE(window.findChild<QWidget *>(others.at(i))->geometry(), withShifts.at(i));
    // The buttons move up by the rows taken out, and keep their size.
    QCOMPARE(window.findChild<QWidget *>(QStringLiteral("okButton"))->size(), ok.size());
}

QTEST_MAIN(TestPreferences)
#include "tst_preferences.moc"
