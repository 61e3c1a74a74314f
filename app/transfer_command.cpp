/*
 * Runs an import or export of the files store against the database named by storeUri, from a
 * terminal and without a window. It reports each step on standard output, and a bad address or
 * failed transfer on standard error with status 1.
 */
#include "app/transfer_command.h"

#include "database/database_uri.h"
#include "store/files_transfer.h"

#include <cstdio>

namespace {

void printLine(std::FILE *stream, const QString &line)
{
    std::fputs(line.toLocal8Bit().constData(), stream);
    std::fputc('\n', stream);
    std::fflush(stream);
}

} // namespace

int runFilesTransfer(const CommandLineRequest &request)
{
    DatabaseUri uri;
    if (const Result parsed = parseDatabaseUri(request.storeUri, uri); !parsed) {
        printLine(stderr, parsed.message());
        return 1;
    }
    // Each progress line is flushed at once, so the operator sees a long transfer go on.
    const auto progress = [](const QString &line) { printLine(stdout, line); };
    TransferCounts counts;
    const bool importing = request.action == CommandLineRequest::ImportFiles;
    const Result done = importing ? importFilesStore(uri, request.transferFolder, progress, counts)
                                  : exportFilesStore(uri, request.transferFolder, progress, counts);
    if (!done) {
        printLine(stderr, (importing ? QStringLiteral("导入失败：") : QStringLiteral("导出失败：")) + done.message());
        return 1;
    }
    printLine(stdout, (importing ? QStringLiteral("导入完成：") : QStringLiteral("导出完成：")) + transferSummary(counts));
    return 0;
}
