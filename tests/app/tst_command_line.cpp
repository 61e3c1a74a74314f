#include "app/command_line.h"
#include "app/store_choice.h"
#include "foundation/codepage.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

// Registers the action enum so QTest data columns and QFETCH can carry it.
Q_DECLARE_METATYPE(CommandLineRequest::Action)

namespace {

// Builds a QStringList from UTF-8 literals, for the rows that list many plain arguments.
QStringList words(std::initializer_list<const char *> texts)
{
    QStringList list;
    for (const char *text : texts)
        list.append(QString::fromUtf8(text));
    return list;
}

} // namespace

// Data-driven Qt test; each _data slot supplies the rows for the slot of the same name.
class TestCommandLine : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    // Restores the working folder after every test function, because several of them change it to
    // the temporary folder.
    void cleanup() { QDir::setCurrent(m_startFolder); }

    void actions_data();
    void actions();
    void dataDirBecomesTheStorageFolder_data();
    void dataDirBecomesTheStorageFolder();
    void storeNamesTheDatabase();
    void textOnlyRequestsNeedNoDisplay_data();
    void textOnlyRequestsNeedNoDisplay();
    void windowingOptionsAreLeftToQt_data();
    void windowingOptionsAreLeftToQt();

private:
    QTemporaryDir m_dir;
    // Taken when the object is built, before any test changes the working folder.
    QString m_startFolder = QDir::currentPath();
};

void TestCommandLine::initTestCase()
{
    // Name and version set here are what the version rows expect as "Koravel 1.2\n".
    QCoreApplication::setApplicationName(QStringLiteral("Koravel"));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.2"));
    QVERIFY(m_dir.isValid());
}

void TestCommandLine::actions_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<CommandLineRequest::Action>("action");
    QTest::addColumn<QString>("textPart");

    // No arguments means Run; an empty textPart matches any text, including an empty one.
    QTest::newRow("nothing runs") << QStringList() << CommandLineRequest::Run << QString();
    QTest::newRow("help") << QStringList{QStringLiteral("--help")} << CommandLineRequest::ShowHelp
                          << QStringLiteral("--data-dir <");
    QTest::newRow("-h") << QStringList{QStringLiteral("-h")} << CommandLineRequest::ShowHelp
                        << QStringLiteral("--version");
    QTest::newRow("version") << QStringList{QStringLiteral("--version")} << CommandLineRequest::ShowVersion
                             << QStringLiteral("Koravel 1.2\n");
    QTest::newRow("-v") << QStringList{QStringLiteral("-v")} << CommandLineRequest::ShowVersion
                        << QStringLiteral("Koravel 1.2\n");
    QTest::newRow("unknown option") << QStringList{QStringLiteral("--bogus")} << CommandLineRequest::Refuse
                                    << QStringLiteral("未知选项：--bogus");
    QTest::newRow("unknown short option") << QStringList{QStringLiteral("-x")} << CommandLineRequest::Refuse
                                          << QStringLiteral("未知选项：-x");
    QTest::newRow("stray argument") << QStringList{QStringLiteral("ROOMSETTING.ini")}
                                    << CommandLineRequest::Refuse << QStringLiteral("ROOMSETTING.ini");
    // A missing value is refused as a bad argument (with usage), while an empty value below is
    // refused as a bad folder (without usage).
    QTest::newRow("data-dir without a folder") << QStringList{QStringLiteral("--data-dir")}
                                               << CommandLineRequest::Refuse << QStringLiteral("data-dir");
    QTest::newRow("data-dir empty") << QStringList{QStringLiteral("--data-dir="), }
                                    << CommandLineRequest::RefuseFolder << QStringLiteral("需要一个文件夹");
    // An existing non-folder path is refused as not a folder, not as uncreatable.
    QTest::newRow("data-dir a file") << QStringList{QStringLiteral("--data-dir"), QStringLiteral("/dev/null")}
                                     << CommandLineRequest::RefuseFolder << QStringLiteral("不是文件夹");
    // A path below a file cannot be made at all, so it is refused while parsing instead of being
    // asked about.
    QTest::newRow("data-dir below a file")
        << QStringList{QStringLiteral("--data-dir"), QStringLiteral("/dev/null/venue")}
        << CommandLineRequest::RefuseFolder << QStringLiteral("无法创建");
    // Stored as GBK, such a folder would be another one.
    QTest::newRow("store with a password")
        << QStringList{QStringLiteral("--store"), QStringLiteral("postgresql://desk:secret@db/venue")}
        << CommandLineRequest::Refuse << QStringLiteral("不能含密码");
    QTest::newRow("store not a URI") << QStringList{QStringLiteral("--store"), QStringLiteral("db/venue")}
                                     << CommandLineRequest::Refuse << QStringLiteral("postgresql://");
    QTest::newRow("store and data-dir")
        << QStringList{QStringLiteral("--store"), QStringLiteral("postgresql://db/venue"),
                       QStringLiteral("--data-dir"), QStringLiteral(".")}
        << CommandLineRequest::Refuse << QStringLiteral("不能同时使用");
    QTest::newRow("help names store") << QStringList{QStringLiteral("--help")} << CommandLineRequest::ShowHelp
                                      << QStringLiteral("--store <");
    // The emoji has no GBK form, so the folder is refused; actions() also checks that no such
    // folder was made.
    QTest::newRow("data-dir not GBK") << QStringList{QStringLiteral("--data-dir"), QStringLiteral("场地😀")}
                                      << CommandLineRequest::RefuseFolder << QStringLiteral("GBK");
}

void TestCommandLine::actions()
{
    QFETCH(QStringList, arguments);
    QFETCH(CommandLineRequest::Action, action);
    QFETCH(QString, textPart);
    // Relative arguments and anything accidentally made land in the temporary folder.
    QVERIFY(QDir::setCurrent(m_dir.path()));
    // The program name is prepended because the parser expects it as the first element.
    const CommandLineRequest request = parseCommandLine(QStringList{QStringLiteral("koravel")} + arguments);
    QCOMPARE(request.action, action);
    QVERIFY2(request.text.contains(textPart), qPrintable(request.text));
    // A refused argument comes with the usage; a refused folder names the
    // folder only.
    QCOMPARE(request.text.contains(QStringLiteral("--data-dir <")),
             action == CommandLineRequest::ShowHelp || action == CommandLineRequest::Refuse);
    // No row here yields a data folder; rows that would are covered by
    // dataDirBecomesTheStorageFolder.
    QVERIFY(request.dataFolder.isEmpty());
    // Both kinds of refusal exit with 2; help, version and Run exit with 0.
    QCOMPARE(finishCommandLine(request),
             action == CommandLineRequest::Refuse || action == CommandLineRequest::RefuseFolder ? 2 : 0);
    QVERIFY(!QFileInfo::exists(m_dir.path() + QStringLiteral("/场地😀")));
}

// The database of --store, else the one of the preferences unless a data
// folder is named, else the files.
void TestCommandLine::storeNamesTheDatabase()
{
    const QString uri = QStringLiteral("postgresql://前台@db.example/场馆");
    const CommandLineRequest onDatabase
        = parseCommandLine({QStringLiteral("koravel"), QStringLiteral("--store"), QStringLiteral(" %1 ").arg(uri)});
    QCOMPARE(onDatabase.action, CommandLineRequest::Run);
    QCOMPARE(onDatabase.storeUri, uri);
    QVERIFY(onDatabase.dataFolder.isEmpty());

    Preferences preferences;
    preferences.storeUri = QStringLiteral("postgresql://office/venue");
    // --store wins over the preferences' database.
    QCOMPARE(chosenStoreUri(onDatabase, preferences), uri);
    const CommandLineRequest plain = parseCommandLine({QStringLiteral("koravel")});
    QVERIFY(plain.storeUri.isEmpty());
    QCOMPARE(chosenStoreUri(plain, preferences), preferences.storeUri);
    // With neither a --store nor a stored URI the choice is empty, meaning the data-folder files.
    QCOMPARE(chosenStoreUri(plain, Preferences{}), QString());
    // "." must resolve to the temporary folder, which exists, so the parse does not report it
    // missing.
    QVERIFY(QDir::setCurrent(m_dir.path()));
    const CommandLineRequest inFolder
        = parseCommandLine({QStringLiteral("koravel"), QStringLiteral("--data-dir"), QStringLiteral(".")});
    // Naming a data folder sets aside the preferences' database.
    QCOMPARE(chosenStoreUri(inFolder, preferences), QString());
}

void TestCommandLine::dataDirBecomesTheStorageFolder_data()
{
    QTest::addColumn<QString>("argument");  // none: no --data-dir
    QTest::addColumn<QString>("folder");    // relative to the temporary folder
    // asked is both dataFolderMissing after parsing and whether the callback is called; answer is
    // what the callback returns.
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<CommandLineRequest::Action>("action");
    QTest::newRow("no data-dir, never asked") << QString() << QString() << false << false
                                              << CommandLineRequest::Run;
    QTest::newRow("existing, not asked") << QStringLiteral("$TMP") << QString() << false << false
                                         << CommandLineRequest::Run;
    QTest::newRow("missing, agreed, made with its parents")
        << QStringLiteral("$TMP/U盘/第二场地") << QStringLiteral("U盘/第二场地") << true << true
        << CommandLineRequest::Run;
    QTest::newRow("missing, refused, not made") << QStringLiteral("$TMP/U盘/第三场地")
                                                << QStringLiteral("U盘/第三场地") << true << false
                                                << CommandLineRequest::Decline;
    QTest::newRow("relative") << QStringLiteral("venue2") << QStringLiteral("venue2") << true << true
                              << CommandLineRequest::Run;
    // "a/../b/" is cleaned to "b" before use, so only b is expected to exist.
    QTest::newRow("trailing separator and dots") << QStringLiteral("$TMP/a/../b/") << QStringLiteral("b")
                                                 << true << true << CommandLineRequest::Run;
}

void TestCommandLine::dataDirBecomesTheStorageFolder()
{
    QFETCH(QString, argument);
    QFETCH(QString, folder);
    QFETCH(bool, asked);
    QFETCH(bool, answer);
    QFETCH(CommandLineRequest::Action, action);
    QVERIFY(QDir::setCurrent(m_dir.path()));
    // $TMP is replaced at run time because the temporary path is only known then.
    argument.replace(QStringLiteral("$TMP"), m_dir.path());
    QStringList arguments{QStringLiteral("koravel")};
    if (!argument.isEmpty())
        arguments << QStringLiteral("--data-dir") << argument;
    const QString expected = QDir::cleanPath(m_dir.path() + QLatin1Char('/') + folder);

    const CommandLineRequest parsed = parseCommandLine(arguments);
    // Reading the command line makes nothing.
    QCOMPARE(parsed.action, CommandLineRequest::Run);
    QCOMPARE(parsed.dataFolderMissing, asked);
    // Parsing alone creates nothing: the expected folder exists exactly when no question is due.
    QCOMPARE(QFileInfo(expected).isDir(), !asked);

    QStringList questions;
    const CommandLineRequest settled = settleDataFolder(parsed, [&](const QString &shown) {
        questions.append(shown);
        return answer;
    });
    QCOMPARE(settled.action, action);
    // The question shows the cleaned absolute path in native separators, exactly once.
    QCOMPARE(questions, asked ? QStringList{QDir::toNativeSeparators(expected)} : QStringList());
    if (argument.isEmpty()) {
        QVERIFY(settled.dataFolder.isEmpty());
        return;
    }
    QCOMPARE(QFileInfo(expected).isDir(), action == CommandLineRequest::Run);
    if (action == CommandLineRequest::Run) {
        // The settled folder is GBK bytes ending in a separator.
        QCOMPARE(gbkToUnicode(settled.dataFolder), expected + QLatin1Char('/'));
        QVERIFY(!settled.dataFolderMissing);
    } else {
        // A declined folder is named in the text and still exits with 0.
        QVERIFY(settled.text.contains(expected));
        QCOMPARE(finishCommandLine(settled), 0);
    }
}

void TestCommandLine::windowingOptionsAreLeftToQt_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("kept");
    // -platform takes the next word as its value, while an unknown option such as --bogus is kept.
    QTest::newRow("platform and its value") << words({"koravel", "-platform", "offscreen", "--bogus"})
                                            << words({"koravel", "--bogus"});
    // Qt options are dropped whether written with one dash or two, with a value attached or
    // separate, or with no value like -reverse.
    QTest::newRow("two dashes, value attached")
        << words({"koravel", "--platform=xcb", "-style", "fusion", "-reverse", "--data-dir", "d"})
        << words({"koravel", "--data-dir", "d"});
    // A word that looks like a Qt option is taken as one even in a value position, leaving
    // --data-dir without its value.
    QTest::newRow("a value like a Qt option goes to Qt, as Qt reads it") << words({"koravel", "--data-dir", "-platform"})
                               << words({"koravel", "--data-dir"});
    // After "--" nothing is treated as an option, so every word is kept.
    QTest::newRow("after --") << words({"koravel", "--", "-platform", "x"})
                              << words({"koravel", "--", "-platform", "x"});
    // Only exact option names count; "--platforms" is kept.
    QTest::newRow("look-alike") << words({"koravel", "--platforms"}) << words({"koravel", "--platforms"});
}

void TestCommandLine::windowingOptionsAreLeftToQt()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, kept);
    QCOMPARE(withoutWindowingOptions(arguments), kept);
}

void TestCommandLine::textOnlyRequestsNeedNoDisplay_data()
{
    QTest::addColumn<QList<QByteArray>>("arguments");
    QTest::addColumn<bool>("textOnly");
    // Help or version anywhere before "--" makes the request text only; "--helpme" and words after
    // "--" do not.
    QTest::newRow("none") << QList<QByteArray>{} << false;
    QTest::newRow("help") << QList<QByteArray>{"--help"} << true;
    QTest::newRow("version after data-dir") << QList<QByteArray>{"--data-dir", "x", "-v"} << true;
    QTest::newRow("data-dir") << QList<QByteArray>{"--data-dir", "x"} << false;
    QTest::newRow("after --") << QList<QByteArray>{"--", "--help"} << false;
    QTest::newRow("help-like value") << QList<QByteArray>{"--helpme"} << false;
}

void TestCommandLine::textOnlyRequestsNeedNoDisplay()
{
    QFETCH(QList<QByteArray>, arguments);
    QFETCH(bool, textOnly);
    // argv points into the QByteArrays of `arguments`, which stay alive for the call, giving the
    // raw argc/argv form the function takes.
    QList<const char *> argv{"koravel"};
    for (const QByteArray &argument : arguments)
        argv.append(argument.constData());
    QCOMPARE(asksForTextOnly(int(argv.size()), argv.data()), textOnly);
}

// Runs with a QCoreApplication only, so no display is needed.
QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_command_line.moc"
