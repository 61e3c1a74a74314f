#pragma once

#include "foundation/result.h"
#include "history/record_tallies.h"

#include <QByteArray>
#include <QList>

// Where the history window and the books read the checkouts from, without
// knowing where they are kept: the month files of the data folder, or a
// database that renders each month as the bytes its month file would hold.
//
// A month is named as the history window lists it: the base name of its
// file, "202507.WD". The content of a month is read by the reading rules of
// history_file.h / history_records.h, whoever provides it.
//
// Both reads may be called from any thread, also at the same time: the
// history window and the books read months on threads of their own.
class HistorySource {
public:
    virtual ~HistorySource() = default;

    // Every month that holds records (or has a month file), in the order the
    // history window lists them.
    virtual QList<QByteArray> historyMonths() = 0;

    // The month's content, byte for byte as its month file holds it (GBK,
    // CR LF). A month without records gives empty content and succeeds; a
    // failure to read names the place and the reason in Chinese.
    virtual Result readHistoryMonth(const QByteArray &month, QByteArray &content) = 0;

    // The period's records summed where they are kept (record_tallies.h), for
    // a source that can do so faster than the books read its months; nullopt
    // when it cannot (the default: the books read every month then).
    virtual std::optional<RecordTallies> tallyRecords(const TallyDays &days)
    {
        static_cast<void>(days);
        return std::nullopt;
    }
};
