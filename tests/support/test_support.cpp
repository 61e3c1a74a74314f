/*
 * Implements the tests' shared helpers: GBK conversion and a sample record, fixture and raw file
 * access through platform paths, and temporary files and storage folders. It also provides guards
 * that change process-wide settings, the file size limit and the TZ zone, and restore them on
 * destruction. TestStorage runs startUpIn on its folder before making its FilesStore, so
 * storagePaths() already points there.
 */
#include "test_support.h"

#include "foundation/codepage.h"
#include "foundation/files.h"
#include "foundation/ini.h"
#include "foundation/storage_paths.h"

#include <QAbstractItemModel>
#include <QFile>
#include <QFileInfo>

#include <stdexcept>

#include <csignal>
#include <ctime>
#include <sys/resource.h>

QByteArray gbk(const char *utf8)
{
    return gbkFromUtf8(utf8);
}

HistoryRecord exampleHistoryRecord()
{
    // Each UTF-8 text is converted to GBK into the field of the same index, in HistoryRecord's
    // field order.
    const char *fields[] = {"A01", "2025/07/04 14:03:09", "2025/07/04 19:25:40", "5 时 22 分 31 秒",
                            "4 小时 0 分", "1 时 22 分", "30 分钟", "20 元 / 小时", "70 元", "30 元",
                            "￥100 元"};
    HistoryRecord record;
    for (int i = 0; i < HistoryRecord::FieldCount; ++i)
        record.fields[i] = gbk(fields[i]);
    return record;
}

QByteArray fixtureBytes(const char *name)
{
    QFile file(QStringLiteral(KORAVEL_TEST_DATA_DIR "/") + QString::fromUtf8(name));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(std::string("missing fixture ") + name);
    return file.readAll();
}

QByteArray readFileBytes(const QByteArray &gbkPath)
{
    QFile file(platformPath(gbkPath));
    // A file that cannot be opened reads as empty, so callers cannot tell a missing file from an
    // empty one.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

void writeFileBytes(const QByteArray &gbkPath, const QByteArray &bytes)
{
    QFile file(platformPath(gbkPath));
    // A short write counts as failure too, so a full disk or a FileSizeLimit surfaces as an
    // exception.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write test file");
}

ScratchFile::ScratchFile(const char *name)
{
    if (!m_dir.isValid())
        throw std::runtime_error("cannot create a temporary folder");
    // Only the path is built here; the file comes into being on the first write.
    m_path = folder() + kPathSeparator + name;
}

QByteArray ScratchFile::folder() const
{
    return unicodeToGbk(m_dir.path());
}

void ScratchFile::write(const QByteArray &content) const
{
    writeFileBytes(m_path, content);
}

QByteArray ScratchFile::content() const
{
    return readFileBytes(m_path);
}

bool ScratchFile::exists() const
{
    return QFileInfo::exists(platformPath(m_path));
}

TestStorage::TestStorage(DateTime startTime)
{
    if (!m_dir.isValid())
        throw std::runtime_error("cannot create a temporary folder");
    // The folder is given to startUpIn ending in the separator.
    m_folder = unicodeToGbk(m_dir.path()) + kPathSeparator;
    startUpIn(m_folder, startTime);
    // This has to come after startUpIn, since storagePaths() points inside the folder only from
    // then on.
    m_store = std::make_unique<FilesStore>(storagePaths().settingsFilePath, storagePaths().historyFilePath);
}

TestStorage::~TestStorage() = default;

QByteArray TestStorage::settingsPath() const
{
    return storagePaths().settingsFilePath;
}

QByteArray TestStorage::historyPath() const
{
    return storagePaths().historyFilePath;
}

void TestStorage::writeSettings(const QByteArray &bytes) const
{
    writeFileBytes(settingsPath(), bytes);
}

void TestStorage::copySettingsFixture(const char *name) const
{
    writeSettings(fixtureBytes(name));
}

QByteArray TestStorage::settingsBytes() const
{
    return readFileBytes(settingsPath());
}

SeenItem seenNow(const QByteArray &settingsPath, const QByteArray &name)
{
    return seenItemIn(IniSnapshot::read(settingsPath), name);
}

FileSizeLimit::FileSizeLimit(qint64 bytes)
{
    // Without this the write past the limit would end the process.
    ::signal(SIGXFSZ, SIG_IGN);
    // Only the soft limit changes. The old soft value is kept for the destructor, and the hard
    // limit is left as it was.
    rlimit limit {};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    m_before = qint64(limit.rlim_cur);
    limit.rlim_cur = rlim_t(bytes);
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

FileSizeLimit::~FileSizeLimit()
{
    rlimit limit {};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = rlim_t(m_before);
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

LocalTimeZone::LocalTimeZone(const char *zone)
    : m_hadZone(qEnvironmentVariableIsSet("TZ")), m_zoneBefore(qgetenv("TZ"))
{
    qputenv("TZ", zone);
    // tzset makes the C library read TZ again; without it, local time conversions keep the old
    // zone.
    tzset();
}

LocalTimeZone::~LocalTimeZone()
{
    if (m_hadZone)
        qputenv("TZ", m_zoneBefore);
    else
        qunsetenv("TZ");
    tzset();
}

int positiveEnvironmentInt(const char *name, int fallback)
{
    const int wanted = qEnvironmentVariableIntValue(name);
    // qEnvironmentVariableIntValue gives 0 for an unset or unparsable value, so those cases, like
    // zero and negatives, all give the fallback.
    return wanted > 0 ? wanted : fallback;
}

QList<QStringList> rowsOf(const QAbstractItemModel *model)
{
    QList<QStringList> rows;
    // Only top-level rows under the root index are read, and each cell's display text is taken.
    for (int row = 0; row < model->rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < model->columnCount(); ++column)
            cells.append(model->index(row, column).data().toString());
        rows.append(cells);
    }
    return rows;
}
