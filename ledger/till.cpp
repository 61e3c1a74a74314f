#include "ledger/till.h"

#include "foundation/codepage.h"
#include "foundation/datetime.h"
#include "foundation/ini.h"
#include "foundation/stored_texts.h"
#include "history/bill_text_reading.h"
#include "ledger/shift_report.h"
#include "store/store.h"

#include <QSet>

namespace {

// The bill's end time, read as the history reads it; a text the bill never
// writes gives the moment now.
QDateTime endTimeOf(const HistoryRecord &record)
{
    const DateTime end = textToDateTime(record.fields[HistoryRecord::EndTime]);
    return end == MinDateTime ? currentMoment() : momentOf(ZonedDateTime(end));
}

// Settles the use whose record the store holds now. When the pending row is
// gone (another copy's start-up recovery dropped it while this copy's store
// step was under way), the bill is noted again and settled: the record is
// there, so the goods are paid.
Result settleStoredCheckout(Ledger &ledger, const UseKey &use, const QDateTime &at, Fen timeFee,
                            PaymentMethod payment, Settlement &settled)
{
    if (ledger.settleCheckout(use, settled))
        return Result::success();
    if (Result noted = ledger.prepareCheckout(use, at, timeFee, payment); !noted)
        return noted;
    return ledger.settleCheckout(use, settled);
}

bool recordStored(CheckoutStep step)
{
    return step == CheckoutStep::Done || step == CheckoutStep::AlreadyRecorded
        || step == CheckoutStep::RecordStoredItemBusy;
}

QString goodsNotYetSettled(const Result &failure)
{
    return QStringLiteral("账单已记录，但商品未能记入账本：%1\n下次启动程序时会自动补记。").arg(failure.message());
}

using UseBytes = Store::UseTexts;

UseBytes useBytesOf(const UseKey &use)
{
    return {unicodeToGbk(use.itemName), unicodeToGbk(use.startTime)};
}

// The uses among `uses` that have a record where the store keeps them.
QSet<UseBytes> recordedAmong(Store &store, const QList<UseKey> &uses, Result &failure)
{
    QList<UseBytes> asked;
    asked.reserve(uses.size());
    for (const UseKey &use : uses)
        asked.append(useBytesOf(use));
    QSet<UseBytes> found;
    if (asked.isEmpty())
        return found;
    QList<bool> recorded;
    if (failure = store.findRecordedUses(asked, recorded); !failure)
        return found;
    for (qsizetype i = 0; i < asked.size(); ++i) {
        if (recorded[i])
            found.insert(asked[i]);
    }
    return found;
}

bool runsUse(const IniSnapshot &items, const UseKey &use)
{
    const SeenItem now = seenItemIn(items, unicodeToGbk(use.itemName));
    return now.status == storedtext::kInUse && now.startTime == unicodeToGbk(use.startTime);
}

}  // namespace

std::optional<Fen> timeFeeOf(const HistoryRecord &record)
{
    const std::optional<std::int64_t> yuan = parseMoneyText(record.fields[HistoryRecord::TotalFee]);
    if (!yuan)
        return std::nullopt;
    return Fen(*yuan) * 100;
}

UseKey useKeyOf(const SeenItem &seen)
{
    return UseKey{gbkToUnicode(seen.name), gbkToUnicode(seen.startTime)};
}

UseKey useKeyOf(const HistoryRecord &record)
{
    return UseKey{gbkToUnicode(record.fields[HistoryRecord::ItemName]),
                  gbkToUnicode(record.fields[HistoryRecord::StartTime])};
}

CheckoutOutcome checkOutThroughTill(Store &store, Ledger *ledger, const SeenItem &seen, const HistoryRecord &record,
                                    PaymentMethod payment, std::optional<Settlement> &settled)
{
    settled.reset();
    if (!ledger)
        return store.checkOut(seen, record);
    const UseKey use = useKeyOf(seen);
    const std::optional<Fen> timeFee = timeFeeOf(record);
    if (!timeFee) {
        return {CheckoutStep::RecordNotStored,
                checkoutNotDoneOpening(seen.name) + QStringLiteral("账单的应收金额无法读取。")};
    }
    const QDateTime at = endTimeOf(record);
    if (Result noted = ledger->prepareCheckout(use, at, *timeFee, payment); !noted)
        return {CheckoutStep::RecordNotStored, checkoutNotDoneOpening(seen.name) + noted.message()};

    CheckoutOutcome outcome = store.checkOut(seen, record);
    if (!recordStored(outcome.step)) {
        // Left pending when this fails: the start-up drops it, as the store
        // holds no record of the use.
        static_cast<void>(ledger->dropPendingCheckout(use));
        return outcome;
    }
    Settlement settlement;
    if (Result done = settleStoredCheckout(*ledger, use, at, *timeFee, payment, settlement); !done) {
        outcome.message += (outcome.message.isEmpty() ? QString() : QStringLiteral("\n")) + goodsNotYetSettled(done);
        return outcome;
    }
    settled = settlement;
    return outcome;
}

Result switchThroughTill(Store &store, Ledger *ledger, const SeenItem &source, const QByteArray &target)
{
    if (!ledger)
        return store.switchItem(source, target);
    const UseKey from = useKeyOf(source);
    const UseKey to{gbkToUnicode(target), from.startTime};
    if (Result noted = ledger->prepareMove(from, to); !noted)
        return itemNotSaved(switchLabel(source.name, target), noted);
    if (Result switched = store.switchItem(source, target); !switched) {
        // Left pending when this fails: the start-up drops it, as the
        // source still runs the use.
        static_cast<void>(ledger->dropMove(from));
        return switched;
    }
    // Noted again before completing, in case another copy's start-up
    // dropped the note while the store's switch was under way.
    Result moved = ledger->prepareMove(from, to);
    if (moved)
        moved = ledger->completeMove(from);
    if (!moved) {
        return Result::failure(switchLabel(source.name, target)
                               + QStringLiteral("已完成，但商品未能随之移动：%1\n下次启动程序时会自动补移。")
                                     .arg(moved.message()));
    }
    return Result::success();
}

Result returnToIdleThroughTill(Store &store, Ledger *ledger, const SeenItem &seen)
{
    if (!ledger)
        return store.returnItemToIdle(seen);
    QList<GoodsLine> lines;
    if (Result read = ledger->linesOfUse(useKeyOf(seen), lines); !read)
        return itemNotSaved(itemLabel(seen.name), read);
    if (!lines.isEmpty()) {
        return Result::failure(itemLabel(seen.name)
                               + QStringLiteral("上还有 %1 项商品（合计 %2 元），不能不结账就结束：请先取消这些商品，或者结账。")
                                     .arg(lines.size())
                                     .arg(yuanText(sumOfLines(lines))));
    }
    return store.returnItemToIdle(seen);
}

TillRecovery recoverTill(Store &store, Ledger &ledger)
{
    TillRecovery recovery;
    QList<UseKey> checkouts;
    QList<QPair<UseKey, UseKey>> moves;
    if (recovery.result = ledger.pendingCheckouts(checkouts); !recovery.result)
        return recovery;
    if (recovery.result = ledger.pendingMoves(moves); !recovery.result)
        return recovery;
    if (checkouts.isEmpty() && moves.isEmpty())
        return recovery;

    // A use is billed when the store holds its record; a move is done when
    // the target runs the use, or has its record (billed since).
    QList<UseKey> asked = checkouts;
    for (const auto &move : std::as_const(moves))
        asked.append(move.second);
    const QSet<UseBytes> recorded = recordedAmong(store, asked, recovery.result);
    if (!recovery.result)
        return recovery;
    const auto hasRecord = [&](const UseKey &use) {
        return recorded.contains(useBytesOf(use));
    };

    for (const UseKey &use : std::as_const(checkouts)) {
        if (hasRecord(use)) {
            Settlement settled;
            if (recovery.result = ledger.settleCheckout(use, settled); !recovery.result)
                return recovery;
            ++recovery.checkoutsSettled;
        } else {
            if (recovery.result = ledger.dropPendingCheckout(use); !recovery.result)
                return recovery;
            ++recovery.checkoutsDropped;
        }
    }
    if (moves.isEmpty())
        return recovery;
    QByteArray content;
    if (recovery.result = store.readItems(content); !recovery.result)
        return recovery;
    const IniSnapshot items = IniSnapshot::fromContent(content);
    for (const auto &[from, to] : std::as_const(moves)) {
        if (runsUse(items, to) || hasRecord(to)) {
            if (recovery.result = ledger.completeMove(from); !recovery.result)
                return recovery;
            ++recovery.movesCompleted;
        } else {
            if (recovery.result = ledger.dropMove(from); !recovery.result)
                return recovery;
            ++recovery.movesDropped;
        }
    }
    return recovery;
}
