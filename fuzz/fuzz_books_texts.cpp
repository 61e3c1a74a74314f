// Feeds arbitrary bytes to the books' readers of record texts (money, used
// durations, end days, sort keys, whole records, the tally): no undefined
// behaviour on any input. And the texts of a bill over any elapsed time and
// tariff read back as exactly the amounts it charged: parse(format(x)) == x
// through computeBill itself.

#include "billing/bill.h"
#include "billing/fee.h"
#include "books/record_amounts.h"
#include "books/record_sort_keys.h"
#include "books/takings.h"
#include "foundation/datetime.h"
#include "foundation/numbers.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

void require(bool condition)
{
    if (!condition)
        std::abort();
}

std::int32_t intAt(const std::uint8_t *data, std::size_t size, std::size_t offset)
{
    std::uint32_t value = 0;
    if (offset < size)
        std::memcpy(&value, data + offset, std::min<std::size_t>(4, size - offset));
    return std::int32_t(value);
}

// The readers never crash, and what they read stays in their ranges.
void readArbitraryText(const QByteArray &text)
{
    if (const std::optional<std::int64_t> yuan = parseMoneyText(text))
        require(*yuan > -1'000'000'000'000'000 && *yuan < 1'000'000'000'000'000);
    if (const std::optional<std::int64_t> seconds = parseDurationText(text))
        require(*seconds > -36'000'000'000'000'000 && *seconds < 36'000'000'000'000'000);
    if (const std::optional<CalendarDay> day = dayOfDateTimeText(text))
        require(day->month >= 1 && day->month <= 12 && day->day >= 1 && day->day <= 31);
    // The end time sorts by the same reader as the start time.
    for (int field = 0; field < HistoryRecord::FieldCount; ++field) {
        if (field != HistoryRecord::EndTime)
            (void)recordSortKey(HistoryRecord::Field(field), text);
    }

    const QList<QByteArray> fields = text.split('@');
    BooksTally tally;
    tally.addRecord(fields);
    tally.addRecord(fields);
    const Books books = tally.result();
    const std::optional<CheckoutAmounts> amounts = readCheckoutAmounts(fields);
    require(books.total.checkouts == (amounts ? 2 : 0));
    require(books.linesLeftOut == (amounts || fields.isEmpty() ? 0 : 2));
    if (amounts)
        require(amounts->initialFee + amounts->overtimeFee == amounts->totalFee);
}

// The bill of the elapsed seconds under the tariff reads back as its amounts.
void readBackBill(std::int32_t seconds, const Tariff &tariff)
{
    const QByteArray start("2000/01/01 00:00:00");
    const DateTime startTime = textToDateTime(start);
    const DateTime now = startTime + double(seconds) / 86400.0;
    const StoredBillTexts stored{start, intToText(tariff.initialPeriod), intToText(tariff.initialFee),
                                 intToText(tariff.minimumUnit), intToText(tariff.overtimePrice)};
    const HistoryRecord bill = computeBill("A01", stored, now);
    // The bill's own reading of the clock.
    const std::int32_t elapsed = realToInt(elapsedSeconds(startTime, now));
    const Fee fee = feeFor(tariff, elapsed / 60);

    const QList<QByteArray> fields(bill.fields.begin(), bill.fields.end());
    const std::optional<CheckoutAmounts> amounts = readCheckoutAmounts(fields);
    require(parseMoneyText(bill.fields[HistoryRecord::InitialFee]) == tariff.initialFee);
    require(parseDurationText(bill.fields[HistoryRecord::UsedDuration]) == elapsed);
    // The bill states a total exactly below 1e13 (realToText's digits), and
    // any fee the books read has at most 15 digits; a bill beyond that (a
    // tariff far outside what the editor accepts) is left out, never misread.
    const bool exact = std::abs(fee.total) < 1e13 && std::abs(double(fee.overtime)) < 1e15;
    require(!exact || amounts.has_value());
    if (!amounts)
        return;
    require(amounts->usedSeconds == elapsed);
    require(amounts->overtimeFee == fee.overtime);
    require(amounts->totalFee == std::int64_t(fee.total));
    require(amounts->initialFee == tariff.initialFee);

    // Every column but the name has an order that reads the bill's text.
    for (int field = HistoryRecord::StartTime; field < HistoryRecord::FieldCount; ++field)
        require(recordSortKey(HistoryRecord::Field(field), bill.fields[field]).has_value());
    require(recordSortKey(HistoryRecord::UsedDuration, bill.fields[HistoryRecord::UsedDuration])
            == double(elapsed));
    require(recordSortKey(HistoryRecord::TotalFee, bill.fields[HistoryRecord::TotalFee]) == fee.total);
}

} // namespace

// An input of even length is a text; one of odd length gives the elapsed
// seconds and the tariff of a bill (five 32-bit numbers, missing bytes 0).
// One check per input keeps the runs per second up.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size % 2 == 0) {
        readArbitraryText(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
        return 0;
    }
    const Tariff tariff{intAt(data, size, 4), intAt(data, size, 8), intAt(data, size, 12),
                        intAt(data, size, 16)};
    readBackBill(intAt(data, size, 0), tariff);
    return 0;
}
