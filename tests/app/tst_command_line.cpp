#include "app/command_line.h"
#include "foundation/codepage.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

Q_DECLARE_METATYPE(CommandLineRequest::Action)

class TestCommandLine : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup() { QDir::setCurrent(m_startFolder); }

    void actions_data();
    void actions();
    void dataDirBecomesTheStorageFolder_data();
    void dataDirBecomesTheStorageFolder();
    void textOnlyRequestsNeedNoDisplay_data();
    void textOnlyRequestsNeedNoDisplay();

private:
    QTemporaryDir m_dir;
    QString m_startFolder = QDir::currentPath();
};

void TestCommandLine::initTestCase()
{
    QCoreApplication::setApplicationName(QStringLiteral("Koravel"));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.2"));
    QVERIFY(m_dir.isValid());
}

void TestCommandLine::actions_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<CommandLineRequest::Action>("action");
    QTest::addColumn<QString>("textPart");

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
                                    << QStringLiteral("bogus");
    QTest::newRow("stray argument") << QStringList{QStringLiteral("ROOMSETTING.ini")}
                                    << CommandLineRequest::Refuse << QStringLiteral("ROOMSETTING.ini");
    QTest::newRow("data-dir without a folder") << QStringList{QStringLiteral("--data-dir")}
                                               << CommandLineRequest::Refuse << QStringLiteral("data-dir");
    QTest::newRow("data-dir empty") << QStringList{QStringLiteral("--data-dir="), }
                                    << CommandLineRequest::Refuse << QStringLiteral("需要一个文件夹");
    QTest::newRow("data-dir a file") << QStringList{QStringLiteral("--data-dir"), QStringLiteral("/dev/null")}
                                     << CommandLineRequest::Refuse << QStringLiteral("不是文件夹");
    QTest::newRow("data-dir below a file")
        << QStringList{QStringLiteral("--data-dir"), QStringLiteral("/dev/null/venue")}
        << CommandLineRequest::Refuse << QStringLiteral("无法创建");
    // Stored as GBK, such a folder would be another one.
    QTest::newRow("data-dir not GBK") << QStringList{QStringLiteral("--data-dir"), QStringLiteral("场地😀")}
                                      << CommandLineRequest::Refuse << QStringLiteral("GBK");
}

void TestCommandLine::actions()
{
    QFETCH(QStringList, arguments);
    QFETCH(CommandLineRequest::Action, action);
    QFETCH(QString, textPart);
    QVERIFY(QDir::setCurrent(m_dir.path()));
    const CommandLineRequest request = parseCommandLine(QStringList{QStringLiteral("koravel")} + arguments);
    QCOMPARE(request.action, action);
    QVERIFY2(request.text.contains(textPart), qPrintable(request.text));
    QVERIFY(request.dataFolder.isEmpty());
    QVERIFY(!QFileInfo::exists(m_dir.path() + QStringLiteral("/场地😀")));
}

void TestCommandLine::dataDirBecomesTheStorageFolder_data()
{
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QString>("folder");  // relative to the temporary folder
    QTest::newRow("existing") << QStringLiteral("$TMP") << QString();
    QTest::newRow("missing, made with its parents") << QStringLiteral("$TMP/U盘/第二场地") << QStringLiteral("U盘/第二场地");
    QTest::newRow("relative") << QStringLiteral("venue2") << QStringLiteral("venue2");
    QTest::newRow("trailing separator and dots") << QStringLiteral("$TMP/a/../b/") << QStringLiteral("b");
}

void TestCommandLine::dataDirBecomesTheStorageFolder()
{
    QFETCH(QString, argument);
    QFETCH(QString, folder);
    QVERIFY(QDir::setCurrent(m_dir.path()));
    argument.replace(QStringLiteral("$TMP"), m_dir.path());
    const CommandLineRequest request = parseCommandLine(
            {QStringLiteral("koravel"), QStringLiteral("--data-dir"), argument});
    QCOMPARE(request.action, CommandLineRequest::Run);
    const QString expected = QDir::cleanPath(m_dir.path() + QLatin1Char('/') + folder) + QLatin1Char('/');
    QCOMPARE(gbkToUnicode(request.dataFolder), expected);
    QVERIFY(QFileInfo(expected).isDir());
}

void TestCommandLine::textOnlyRequestsNeedNoDisplay_data()
{
    QTest::addColumn<QList<QByteArray>>("arguments");
    QTest::addColumn<bool>("textOnly");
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
    QList<const char *> argv{"koravel"};
    for (const QByteArray &argument : arguments)
        argv.append(argument.constData());
    QCOMPARE(asksForTextOnly(int(argv.size()), argv.data()), textOnly);
}

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_command_line.moc"
