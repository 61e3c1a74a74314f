/*
 * FilesStore serves the Store interface from two paths: the settings file and the month file this
 * copy records checkouts in. Most commands hand both paths, or just the settings path, to the free
 * command function of the same name. The history folder comes from the history path, and a month
 * name becomes a file in it once ".txt" is added. The only other state is a file watch. It is
 * created the first time something connects to changedElsewhere, and its changed signal is passed
 * on to that signal.
 */
#include "store/files_store.h"

#include "foundation/codepage.h"
#include "foundation/file_change_watch.h"
#include "foundation/storage_paths.h"
#include "history/file_search.h"
#include "history/history_records.h"
#include "history/recorded_uses.h"
#include "store/start_timing.h"

#include <QMetaMethod>

#include <utility>

namespace {

// Added to a month's base name ("202507.WD") to give its file name again, matching the "*.WD.txt"
// search.
const QByteArray kMonthFileSuffix(".txt");

} // namespace

FilesStore::FilesStore(QByteArray settingsPath, QByteArray historyPath, QObject *parent)
    : Store(parent), m_settingsPath(std::move(settingsPath)), m_historyPath(std::move(historyPath))
{
}

FilesStore::~FilesStore() = default;

QString FilesStore::placeName() const
{
    return {};
}

QString FilesStore::unavailableReason() const
{
    // A file that cannot be reached fails each command with its own reason.
    return {};
}

Result FilesStore::readItems(QByteArray &content)
{
    return readSettledFile(m_settingsPath, content);
}

StableRead FilesStore::lookAtItems(const QByteArray &known)
{
    return readStableFile(m_settingsPath, known);
}

Result FilesStore::checkNewItem(const QString &name, const TariffTexts &tariff)
{
    return ::checkNewItem(m_settingsPath, name, tariff);
}

Result FilesStore::addItem(const QString &name, const TariffTexts &tariff)
{
    return ::addItem(m_settingsPath, name, tariff);
}

Result FilesStore::modifyItem(const SeenItem &seen, const TariffTexts &tariff)
{
    return ::modifyItem(m_settingsPath, seen, tariff);
}

Result FilesStore::removeItem(const SeenItem &seen)
{
    return ::removeItem(m_settingsPath, seen);
}

Result FilesStore::startTiming(const SeenItem &seen, const QByteArray &startTime)
{
    return recordStartTiming(m_settingsPath, seen, startTime, m_historyPath);
}

Result FilesStore::returnItemToIdle(const SeenItem &seen)
{
    return ::returnItemToIdle(m_settingsPath, seen);
}

Result FilesStore::switchItem(const SeenItem &source, const QByteArray &target)
{
    return ::switchItem(m_settingsPath, source, target, m_historyPath);
}

CheckoutOutcome FilesStore::checkOut(const SeenItem &seen, const HistoryRecord &record)
{
    return checkOutItem(m_settingsPath, m_historyPath, seen, record);
}

RecoveryReport FilesStore::recover()
{
    return recoverStore(m_settingsPath, m_historyPath);
}

Result FilesStore::findRecordedUses(const QList<UseTexts> &uses, QList<bool> &recorded)
{
    // Only the start texts pick which month files are read. The full (item, start) pairs are then
    // matched against the records read from them.
    QList<QByteArray> starts;
    starts.reserve(uses.size());
    for (const UseTexts &use : uses)
        starts.append(use.second);
    recorded = RecordedUses::read(historyFilesOfUses(m_historyPath, starts)).recorded(uses);
    // Always reports success; `recorded` holds whatever the read month files yield.
    return Result::success();
}

QByteArray FilesStore::historyFolder() const
{
    // The folder of the month file this copy writes. Months and month reads both look only here.
    return directoryOfPath(m_historyPath);
}

QList<QByteArray> FilesStore::historyMonths()
{
    QList<QByteArray> paths;
    // The folder holds one small file per month, so the search is quick; it
    // runs without dispatching events, which could otherwise close windows
    // while one is still being built.
    findFiles(historyFolder(), QByteArrayLiteral("*.WD.txt"), paths, /*withFolder=*/false,
              /*sorted=*/true, /*intoSubfolders=*/false);
    QList<QByteArray> months;
    months.reserve(paths.size());
    for (const QByteArray &path : paths)
        months.append(fileBaseName(path));
    return months;
}

Result FilesStore::readHistoryMonth(const QByteArray &month, QByteArray &content)
{
    // Cleared first, so a refused name leaves `content` empty.
    content.clear();
    // A month names a file of the history folder, never one elsewhere.
    if (month.isEmpty() || month.contains('/') || month.contains('\\') || month == "." || month == "..")
        return Result::failure(QStringLiteral("“%1”不是历史记录的月份。").arg(gbkToUnicode(month)));
    // For example, "202507.WD" reads historyFolder() + "202507.WD.txt".
    return readHistoryFileBytes(historyFolder() + month + kMonthFileSuffix, content);
}

void FilesStore::connectNotify(const QMetaMethod &signal)
{
    Store::connectNotify(signal);
    // Only the first connection to changedElsewhere creates the watch. Later connections reuse it,
    // and other signals never create one.
    if (m_watch || signal != QMetaMethod::fromSignal(&Store::changedElsewhere))
        return;
    // Parented to the store, so it is deleted with it.
    m_watch = new FileChangeWatch(m_settingsPath, this);
    connect(m_watch, &FileChangeWatch::changed, this, &Store::changedElsewhere);
}
