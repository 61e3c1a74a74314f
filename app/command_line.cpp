#include "app/command_line.h"

#include "foundation/codepage.h"
#include "foundation/storage_paths.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>

#include <cstdio>

namespace {

constexpr int kRefusedExitCode = 2;

CommandLineRequest refuse(const QString &reason)
{
    return {CommandLineRequest::Refuse, reason, {}};
}

// The folder of --data-dir as a GBK storage folder, or a refusal.
CommandLineRequest runIn(const QString &argument)
{
    if (argument.trimmed().isEmpty())
        return refuse(QStringLiteral("--data-dir 需要一个文件夹。"));
    const QString folder = QDir::cleanPath(QDir::current().absoluteFilePath(argument));
    // The data files name their folder in GBK; a path that does not survive
    // the conversion would put them somewhere else.
    if (!isGbkEncodable(folder))
        return refuse(QStringLiteral("数据文件夹“%1”的名称含有 GBK 编码无法表示的字符，请换一个文件夹。")
                              .arg(folder));
    QByteArray gbkFolder = unicodeToGbk(folder);
    if (!gbkFolder.endsWith('/'))
        gbkFolder += '/';
    if (QFileInfo(folder).exists() && !QFileInfo(folder).isDir())
        return refuse(QStringLiteral("“%1”不是文件夹，不能用作数据文件夹。").arg(folder));
    if (!ensureDirectory(gbkFolder))
        return refuse(QStringLiteral("无法创建数据文件夹“%1”。").arg(folder));
    return {CommandLineRequest::Run, {}, gbkFolder};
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

    if (!parser.parse(arguments))
        return refuse(parser.errorText());
    if (!parser.positionalArguments().isEmpty())
        return refuse(QStringLiteral("无法识别的参数：%1").arg(parser.positionalArguments().join(QLatin1Char(' '))));
    if (parser.isSet(help))
        return {CommandLineRequest::ShowHelp, parser.helpText(), {}};
    if (parser.isSet(version)) {
        return {CommandLineRequest::ShowVersion,
                QCoreApplication::applicationName() + QLatin1Char(' ')
                        + QCoreApplication::applicationVersion() + QLatin1Char('\n'),
                {}};
    }
    if (parser.isSet(dataDir))
        return runIn(parser.value(dataDir));
    return {};
}

bool asksForTextOnly(int argc, const char *const argv[])
{
    for (int i = 1; i < argc; ++i) {
        const QByteArray argument(argv[i]);
        if (argument == "--")
            return false;
        for (const char *option : {"-h", "--help", "-?", "--help-all", "-v", "--version"}) {
            if (argument == option)
                return true;
        }
    }
    return false;
}

int finishCommandLine(const CommandLineRequest &request)
{
    const bool refused = request.action == CommandLineRequest::Refuse;
    QString text = request.text;
    if (!text.endsWith(QLatin1Char('\n')))
        text += QLatin1Char('\n');
    std::fputs(text.toLocal8Bit().constData(), refused ? stderr : stdout);
    return refused ? kRefusedExitCode : 0;
}
