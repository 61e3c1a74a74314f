/*
 * Turns a bill's history record, or any list of rows, into a Receipt of GBK texts and proposes a
 * PDF file name for it. composeReceipt copies the bill's ten shown fields in kRowCaptions order
 * and its total fee as stored. receiptPdfFileName cleans the item name byte by byte and appends
 * the end time when that time parses.
 */
#include "receipts/receipt.h"

#include "foundation/codepage.h"
#include "foundation/datetime_format.h"

namespace {

struct RowCaption {
    HistoryRecord::Field field;
    const char *caption;
};

// As the checkout window names them.
const RowCaption kRowCaptions[] = {
    {HistoryRecord::ItemName, "项目名称"},
    {HistoryRecord::StartTime, "开始时间"},
    {HistoryRecord::EndTime, "结束时间"},
    {HistoryRecord::UsedDuration, "使用时长"},
    {HistoryRecord::InitialPeriod, "初始时段"},
    {HistoryRecord::OvertimeDuration, "超时时长"},
    {HistoryRecord::MinimumUnit, "最小计费单位"},
    {HistoryRecord::OvertimePrice, "超时单价"},
    {HistoryRecord::InitialFee, "初始费用"},
    {HistoryRecord::OvertimeFee, "超时费用"},
};

bool isForbiddenInFileName(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    // Matches control bytes below 0x20, DEL and the listed characters; a byte of 0x80 or above
    // never matches.
    return byte < 0x20 || byte == 0x7f || QByteArrayView("/\\:*?\"<>|").contains(c);
}

// Replaces single-byte characters only: a trail byte of a GBK character may
// equal "\\" or "|" and must stay with its lead byte.
QByteArray safeFileNamePart(const QByteArray &name)
{
    QByteArray safe;
    safe.reserve(name.size());
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char c = name[i];
        // A byte of 0x81 or above that has a byte after it is copied together with that byte as
        // one character. A lone high byte at the end falls through and is kept. For example, "A:B"
        // becomes "A_B".
        const bool lead = static_cast<unsigned char>(c) >= 0x81 && i + 1 < name.size();
        if (lead) {
            safe.append(c).append(name[++i]);
            continue;
        }
        safe.append(isForbiddenInFileName(c) ? '_' : c);
    }
    // An empty result also counts as dot-only (0 dots in 0 bytes), so an empty item name becomes
    // 小票 as well.
    const bool onlyDots = safe.count('.') == safe.size();
    return onlyDots ? gbkFromUtf8("小票") : safe;
}

} // namespace

Receipt composeReceipt(const HistoryRecord &bill, const QByteArray &venueName,
                       const QByteArray &footer, DateTime printedAt)
{
    Receipt receipt;
    receipt.venueName = venueName;
    receipt.title = gbkFromUtf8("结账单");
    for (const RowCaption &row : kRowCaptions)
        receipt.rows.append(ReceiptRow{gbkFromUtf8(row.caption), bill.fields[row.field]});
    receipt.total = ReceiptRow{gbkFromUtf8("总费用"), bill.fields[HistoryRecord::TotalFee]};
    receipt.footer = footer;
    receipt.printedAt = printedAtText(printedAt);
    return receipt;
}

Receipt composeRowsReceipt(const QByteArray &title, QList<ReceiptRow> rows, const QByteArray &venueName,
                           const QByteArray &footer, DateTime printedAt)
{
    Receipt receipt;
    receipt.venueName = venueName;
    receipt.title = title;
    if (!rows.isEmpty())
        receipt.total = rows.takeLast();
    receipt.rows = std::move(rows);
    receipt.footer = footer;
    receipt.printedAt = printedAtText(printedAt);
    return receipt;
}

QByteArray printedAtText(DateTime printedAt)
{
    return gbkFromUtf8("打印时间：") + startTimeText(printedAt);
}

ReceiptSource receiptSourceOf(const HistoryRecord &bill)
{
    return {[bill](const QByteArray &venueName, const QByteArray &footer, DateTime printedAt) {
                return composeReceipt(bill, venueName, footer, printedAt);
            },
            receiptPdfFileName(bill)};
}

HistoryRecord recordFromFields(const QList<QByteArray> &fields)
{
    HistoryRecord record;
    // Fields past FieldCount are dropped, and missing ones stay empty.
    for (qsizetype i = 0; i < fields.size() && i < HistoryRecord::FieldCount; ++i)
        record.fields[std::size_t(i)] = fields[i];
    return record;
}

QByteArray receiptPdfFileName(const HistoryRecord &bill)
{
    const QByteArray name = safeFileNamePart(bill.fields[HistoryRecord::ItemName]);
    const DateTime end = textToDateTime(bill.fields[HistoryRecord::EndTime]);
    // A result of MinDateTime is taken as an unreadable end time, so the name then has no time
    // part.
    if (end == MinDateTime)
        return name + ".pdf";
    return name + '-'
            + formatDateTime(end, QByteArrayLiteral("yyyyMMdd"), QByteArrayLiteral("-hhmmss"), true)
            + ".pdf";
}
