#pragma once

#include "billing/alert_phase.h"
#include "foundation/datetime.h"
#include "foundation/ini.h"
#include "foundation/item_store.h"
#include "foundation/settings_reader.h"

#include <QByteArray>
#include <QList>

#include <cstdint>

// One pass of the live refresh, without any window: from what the item list
// shows and the settings file, the texts of the running rows and the counts.

// What a pass reads of one row of the item list (GBK texts).
struct RefreshRow {
    QByteArray name;
    QByteArray status;
    QByteArray startTime;
};

// The rows a pass works from, tagged with the generation of the list they
// were taken from (the list changes it whenever it replaces its rows).
struct RefreshRows {
    std::uint64_t generation = 0;
    QList<RefreshRow> rows;
    AlertSettings alerts = {};  // how the pass judges the alert phase
    QByteArray settingsContent = {};  // the bytes the rows were read from, to share
};

// What a pass writes into one row. A row that is not running keeps its
// duration and fee cells as they are.
struct RefreshRowTexts {
    bool running = false;
    QByteArray duration;  // listDurationText of the elapsed time
    QByteArray fee;       // total fee of the elapsed whole minutes
    QByteArray feeHint = {};  // nextFeeChangeText; empty without a readable start time
    AlertPhase alertPhase = AlertPhase::None;
    QByteArray alertHint = {};  // alertHintText of the phase; empty for None
    bool operator==(const RefreshRowTexts &) const = default;
};

struct RefreshPassResult {
    QList<RefreshRowTexts> rows;  // one per row read, in the same order
    QByteArray itemCount;         // number of rows
    QByteArray idleCount;         // rows whose status is idle
    QByteArray inUseCount;        // all the other rows, unknown statuses included
};

// What one pass hands to the next, so that a pass over unchanged rows and
// settings does not read the same start times and tariffs again: per row of
// the last pass, its name, start-time text, start, tariff and last fee. A row
// is reused only while its name and start-time text are the same; clear() it
// whenever the settings change.
class RefreshMemo {
public:
    void clear() { m_rows.clear(); }
    // True when every running row of `rows` is remembered, so that a pass
    // over them reads nothing from the settings.
    bool covers(const QList<RefreshRow> &rows) const;

private:
    friend RefreshPassResult computeRefreshPass(const QList<RefreshRow> &, const IniSnapshot &,
                                                const ZonedDateTime &, RefreshMemo &,
                                                const AlertSettings &);
    struct Row {
        bool filled = false;
        QByteArray name;
        QByteArray startText;
        ZonedDateTime start;
        Tariff tariff;
        bool hasFee = false;
        std::int32_t minutes = 0;
        QByteArray fee;      // of `minutes`
        QByteArray feeHint;  // of `minutes`
        AlertPhase alertPhase = AlertPhase::None;
        std::int64_t alertMinutes = 0;
        QByteArray alertHint;  // of alertPhase and alertMinutes
        bool remembers(const RefreshRow &row) const
        {
            return filled && name == row.name && startText == row.startTime;
        }
    };
    QList<Row> m_rows;
};

// A row is running when its status is "使用中" byte for byte; its elapsed
// time runs from the moment its start-time text denotes (by the local zone's
// rules, see utcOffsetOfLocal) to `now`. When that text does not read
// as a date-time, duration and fee both read "无法识别". Duration and fee
// describe the same moment: the fee is that of the elapsed whole minutes.
// The tariff of each running row is read from `settings` by the row's name,
// once for the fee, its hint and the alert phase (alertPhaseFor under
// `alerts`; None without a readable start time).
RefreshPassResult computeRefreshPass(const QList<RefreshRow> &rows, const IniSnapshot &settings,
                                     const ZonedDateTime &now, const AlertSettings &alerts = {});
// The same, reusing and refilling what the memo holds from the last pass;
// the results are those of the pass without memo.
RefreshPassResult computeRefreshPass(const QList<RefreshRow> &rows, const IniSnapshot &settings,
                                     const ZonedDateTime &now, RefreshMemo &memo, const AlertSettings &alerts = {});
// The same with the settings as the reader last read them (after its
// update()): the memo is cleared when they changed, the content is parsed
// only when the memo cannot answer every look-up, and the parse is dropped
// afterwards, so that between passes only the file's bytes are held.
RefreshPassResult computeRefreshPass(const QList<RefreshRow> &rows, SettingsReader &settings,
                                     const ZonedDateTime &now, RefreshMemo &memo, const AlertSettings &alerts = {});
