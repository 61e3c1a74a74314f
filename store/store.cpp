/*
 * Answers which uses have a history record by reading the month files newest first, stopping at
 * the first read failure or once every distinct use is found.
 */
#include "store/store.h"

#include <QHash>

Result Store::findRecordedUses(const QList<UseTexts> &uses, QList<bool> &recorded)
{
    recorded.clear();
    QHash<UseTexts, qsizetype> wanted;  // a use and its first place in `uses`
    // QHash::insert replaces an existing value, so a use listed twice maps to the index of its
    // last occurrence, and only that slot in `found` is set while reading.
    for (qsizetype i = 0; i < uses.size(); ++i)
        wanted.insert(uses[i], i);
    QList<bool> found(uses.size(), false);
    qsizetype left = wanted.size();
    QList<QByteArray> months = historyMonths();
    // Newest first: the uses asked about are mostly recent ones.
    for (auto month = months.crbegin(); month != months.crend() && left > 0; ++month) {
        QByteArray content;
        if (Result read = readHistoryMonth(*month, content); !read)
            return read;
        for (const QList<QByteArray> &fields : readHistoryBytes(content).records) {
            // A record too short to hold a start time cannot name a use and is skipped.
            if (fields.size() <= HistoryRecord::StartTime)
                continue;
            const auto use = wanted.constFind({fields[HistoryRecord::ItemName], fields[HistoryRecord::StartTime]});
            if (use != wanted.cend() && !found[*use]) {
                found[*use] = true;
                --left;
            }
        }
    }
    // Copies each duplicate's answer from its shared slot: for uses [(A,t1),(B,t2),(A,t1)], A maps
    // to 2, so found[0] takes found[2].
    for (qsizetype i = 0; i < uses.size(); ++i)
        found[i] = found[wanted.value(uses[i])];
    recorded = found;
    return Result::success();
}
