/*
 * Turns the program's arguments into a CommandLineRequest that the start-up acts on, without
 * touching the disk. parseCommandLine reads the options with QCommandLineParser and hands
 * --data-dir to runIn and --store to runOn for checking. A Run whose folder is missing then goes
 * through settleDataFolder, which asks the operator and makes it. withoutWindowingOptions and
 * displayMayBeThere let the arguments be read before the windowing system is up. Any request other
 * than Run ends in finishCommandLine, which prints its text and gives the exit status.
 */
#include "app/command_line.h"

#include "database/database_uri.h"
#include "foundation/codepage.h"
#include "foundation/storage_paths.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>

#include <cstdio>

namespace {

// Status for Refuse and RefuseFolder; help, version and Decline end with 0.
constexpr int kRefusedExitCode = 2;

CommandLineRequest refuseFolder(const QString &reason)
{
    // Fields in the struct's order: action, text, dataFolder, dataFolderMissing, storeUri. A
    // folder refusal carries its reason alone, without the usage, since the arguments themselves
    // were read correctly.
    return {CommandLineRequest::RefuseFolder, reason, {}, false, {}};
}

// A refused argument is followed by the usage, so the operator sees at once
// what the program takes.
CommandLineRequest refuseArguments(const QString &reason, const QString &usage)
{
    return {CommandLineRequest::Refuse, reason + QStringLiteral("\n\n") + usage, {}, false, {}};
}

// QCommandLineParser reports option names without dashes; a one-letter name like "x" is shown back
// as "-x", and "storee" as "--storee".
QString asTyped(const QString &optionName)
{
    return (optionName.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + optionName;
}

// The nearest folder or file at or above the path that exists (the root at
// the latest).
QFileInfo nearestExisting(const QString &path)
{
    QString at = path;
    // Climbs one level per pass: for "/a/b/c" where only "/a" exists, it goes "/a/b/c", "/a/b",
    // "/a". At the root path() gives the same path back, which ends the loop even when nothing
    // exists.
    while (!QFileInfo::exists(at)) {
        const QString above = QFileInfo(at).path();
        if (above == at)
            break;
        at = above;
    }
    return QFileInfo(at);
}

// The folder of --data-dir as a GBK storage folder, or a refusal. Only looks:
// a missing folder is marked, made later once the operator agrees.
CommandLineRequest runIn(const QString &argument)
{
    if (argument.trimmed().isEmpty())
        return refuseFolder(QStringLiteral("--data-dir 需要一个文件夹。"));
    // A relative argument is taken from the working directory, and cleanPath removes "." and ".."
    // and any trailing slash: "d/../e" in /home/x becomes "/home/x/e".
    const QString folder = QDir::cleanPath(QDir::current().absoluteFilePath(argument));
    // The data files name their folder in GBK; a path that does not survive
    // the conversion would put them somewhere else.
    if (!isGbkEncodable(folder))
        return refuseFolder(QStringLiteral("数据文件夹“%1”的名称含有 GBK 编码无法表示的字符，请换一个文件夹。")
                                    .arg(folder));
    QByteArray gbkFolder = unicodeToGbk(folder);
    // The separator is added so that the folder ends in it, as CommandLineRequest promises for
    // dataFolder.
    if (!gbkFolder.endsWith('/'))
        gbkFolder += '/';
    const QFileInfo info(folder);
    if (info.exists() && !info.isDir())
        return refuseFolder(QStringLiteral("“%1”不是文件夹，不能用作数据文件夹。").arg(folder));
    // A missing folder is accepted only when its nearest existing ancestor is a folder; under a
    // file it could never be made.
    if (!info.exists() && !nearestExisting(folder).isDir())
        return refuseFolder(QStringLiteral("无法创建数据文件夹“%1”。").arg(folder));
    // dataFolderMissing is set from whether the folder exists, so settleDataFolder can ask before
    // anything is made.
    return {CommandLineRequest::Run, {}, gbkFolder, !info.exists(), {}};
}

// A Run keeping its data in the database of --store.
CommandLineRequest runOn(const QString &argument, const QString &usage)
{
    DatabaseUri uri;
    const Result parsed = parseDatabaseUri(argument.trimmed(), uri);
    if (!parsed)
        return refuseArguments(QStringLiteral("--store：") + parsed.message(), usage);
    // A default request is a Run with an empty dataFolder; only storeUri is set, trimmed the same
    // way as the text that was checked.
    CommandLineRequest request;
    request.storeUri = argument.trimmed();
    return request;
}

bool takesAValue(const QString &qtOption)
{
    // Qt's windowing options that take a value; in the separate form the next argument is that
    // value and must be dropped with it.
    static const QStringList withValue{
            QStringLiteral("platform"), QStringLiteral("platformpluginpath"),
            QStringLiteral("platformtheme"), QStringLiteral("plugin"),
            QStringLiteral("qwindowgeometry"), QStringLiteral("geometry"),
            QStringLiteral("qwindowtitle"), QStringLiteral("title"),
            QStringLiteral("qwindowicon"), QStringLiteral("icon"),
            QStringLiteral("display"), QStringLiteral("name"), QStringLiteral("session"),
            QStringLiteral("style"), QStringLiteral("stylesheet"), QStringLiteral("qmljsdebugger")};
    return withValue.contains(qtOption);
}

bool isFlagOfQt(const QString &qtOption)
{
    // Qt's windowing options that take no value.
    static const QStringList flags{QStringLiteral("reverse"), QStringLiteral("widgetcount"),
                                   QStringLiteral("nograb"), QStringLiteral("dograb"),
                                   QStringLiteral("sync"), QStringLiteral("testability")};
    return flags.contains(qtOption);
}

} // namespace

CommandLineRequest parseCommandLine(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("按使用时间计费的场地项目管理程序。"));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption dataDir(
            QStringLiteral("data-dir"),
            QStringLiteral("把设置文件 ROOMSETTING.ini 和 History 文件夹放在 <文件夹> 中，而不是“文档”文件夹中。"),
            QStringLiteral("文件夹"));
    parser.addOption(dataDir);
    const QCommandLineOption store(
            QStringLiteral("store"),
            QStringLiteral("把项目和结账记录放在 PostgreSQL 数据库中，供多台电脑共用，例如 "
                           "postgresql://前台@服务器:5432/场馆。密码不写在地址里，"
                           "由 ~/.pgpass 或环境变量 PGPASSWORD 提供。不加此选项则使用数据文件夹。"),
            QStringLiteral("地址"));
    parser.addOption(store);

    // Unknown options are listed as typed; any other parse error, such as an option missing its
    // value, uses the parser's own text.
    if (!parser.parse(arguments)) {
        QStringList unknown;
        for (const QString &name : parser.unknownOptionNames())
            unknown.append(asTyped(name));
        if (!unknown.isEmpty())
            return refuseArguments(QStringLiteral("未知选项：%1").arg(unknown.join(QLatin1Char(' '))),
                                   parser.helpText());
        return refuseArguments(parser.errorText(), parser.helpText());
    }
    // The program takes no positional arguments, so any left over, including those after "--", are
    // refused.
    if (!parser.positionalArguments().isEmpty())
        return refuseArguments(QStringLiteral("无法识别的参数：%1")
                                       .arg(parser.positionalArguments().join(QLatin1Char(' '))),
                               parser.helpText());
    // Help and version are checked before the --store and --data-dir rules, so "--help --store x
    // --data-dir y" still shows the help.
    if (parser.isSet(help))
        return {CommandLineRequest::ShowHelp, parser.helpText(), {}, false, {}};
    if (parser.isSet(version)) {
        return {CommandLineRequest::ShowVersion,
                QCoreApplication::applicationName() + QLatin1Char(' ')
                        + QCoreApplication::applicationVersion() + QLatin1Char('\n'),
                {}, false, {}};
    }
    if (parser.isSet(store) && parser.isSet(dataDir))
        return refuseArguments(QStringLiteral("--store 与 --data-dir 不能同时使用：数据要么在数据库中，要么在数据文件夹中。"),
                               parser.helpText());
    if (parser.isSet(store))
        return runOn(parser.value(store), parser.helpText());
    if (parser.isSet(dataDir))
        return runIn(parser.value(dataDir));
    // No option given: a Run with the default storage folder and no database.
    return {};
}

QString missingFolderQuestion(const QString &folder)
{
    return QStringLiteral("数据文件夹“%1”不存在。\n\n"
                          "如果您的项目保存在别的文件夹（例如 U 盘），请先接上它，或检查 --data-dir 后的路径。\n"
                          "要新建这个文件夹，并从空的项目列表开始吗？")
            .arg(folder);
}

CommandLineRequest settleDataFolder(const CommandLineRequest &request,
                                    const std::function<bool(const QString &)> &agreesToMake)
{
    // Only a Run whose folder is missing asks the operator; every other request comes back
    // unchanged.
    if (request.action != CommandLineRequest::Run || !request.dataFolderMissing)
        return request;
    QString shown = gbkToUnicode(request.dataFolder);
    // The trailing separator is dropped for display, except when the path is the root "/" alone.
    if (shown.size() > 1 && shown.endsWith(QLatin1Char('/')))
        shown.chop(1);
    if (!agreesToMake(QDir::toNativeSeparators(shown)))
        return {CommandLineRequest::Decline,
                QStringLiteral("数据文件夹“%1”不存在，没有新建；程序没有启动。").arg(shown), {}, false, {}};
    // The folder is made under its GBK name, the same bytes the storage paths will use.
    if (!ensureDirectory(request.dataFolder))
        return refuseFolder(QStringLiteral("无法创建数据文件夹“%1”。").arg(shown));
    CommandLineRequest made = request;
    made.dataFolderMissing = false;
    return made;
}

QStringList withoutWindowingOptions(const QStringList &arguments)
{
    QStringList kept;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        // "--" ends the options: it and everything after it are kept, and the parser then treats
        // them as positional arguments. Index 0 is the program's name and is never taken as "--".
        if (i > 0 && argument == QStringLiteral("--")) {
            kept.append(arguments.mid(i));  // everything after it is no option
            break;
        }
        if (i == 0 || !argument.startsWith(QLatin1Char('-'))) {
            kept.append(argument);
            continue;
        }
        // For "--style=fusion" the name becomes "style=fusion", then "style" with valueAttached
        // set, and the argument is dropped on its own. For "-style fusion" both arguments are
        // dropped.
        QString name = argument.mid(argument.startsWith(QStringLiteral("--")) ? 2 : 1);
        const qsizetype equals = name.indexOf(QLatin1Char('='));
        const bool valueAttached = equals >= 0;
        if (valueAttached)
            name.truncate(equals);
        // A Qt flag written with "=value" is not Qt's form; it is kept so that the parser refuses
        // it.
        if (isFlagOfQt(name) && !valueAttached)
            continue;
        if (takesAValue(name)) {
            if (!valueAttached)
                ++i;  // its value
            continue;
        }
        // Every other option, the program's own or an unknown one, is left for parseCommandLine.
        kept.append(argument);
    }
    return kept;
}

bool displayMayBeThere(const QStringList &arguments)
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN) && !defined(Q_OS_ANDROID)
    // Any of these means a display or a chosen platform plugin can be there.
    if (!qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        || !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        return true;
    for (const QString &argument : arguments) {
        if (argument == QStringLiteral("-platform") || argument == QStringLiteral("--platform")
            || argument.startsWith(QStringLiteral("-platform="))
            || argument.startsWith(QStringLiteral("--platform=")))
            return true;
    }
    return false;
#else
    // On other systems a display is assumed.
    Q_UNUSED(arguments);
    return true;
#endif
}

bool asksForTextOnly(int argc, const char *const argv[])
{
    // Scans from argv[1]; "--" ends the scan, so in "-- --help" the help is not asked for.
    for (int i = 1; i < argc; ++i) {
        const QByteArray argument(argv[i]);
        if (argument == "--")
            return false;
        // Only exact matches count: "-hv" or "--help=x" go through the full parse instead.
        for (const char *option : {"-h", "--help", "-?", "--help-all", "-v", "--version"}) {
            if (argument == option)
                return true;
        }
    }
    return false;
}

int finishCommandLine(const CommandLineRequest &request)
{
    const bool refused = request.action == CommandLineRequest::Refuse
            || request.action == CommandLineRequest::RefuseFolder;
    QString text = request.text;
    // Every text ends with a newline, so the shell's prompt starts on a line of its own.
    if (!text.endsWith(QLatin1Char('\n')))
        text += QLatin1Char('\n');
    // The local 8-bit encoding is the one the terminal reads.
    std::fputs(text.toLocal8Bit().constData(), refused ? stderr : stdout);
    return refused ? kRefusedExitCode : 0;
}
