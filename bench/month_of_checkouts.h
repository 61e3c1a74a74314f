#pragma once

// A busy month of checkouts in the bill's own texts, for the benchmarks of
// the books.

#include "billing/fee.h"
#include "foundation/codepage.h"
#include "foundation/datetime.h"
#include "foundation/datetime_format.h"

#include <QByteArray>

namespace bench {

inline QByteArray timeText(DateTime t)
{
    return formatDateTime(t, QByteArrayLiteral("yyyy/MM/dd"), QByteArrayLiteral(" hh:mm:ss"), true);
}

// A month of checkouts in the bill's own texts: 60 items, uses from ten
// minutes to nine hours spread over the days, the default tariff. With
// distinctUses, every use starts at a second of its own (a store that bills a
// use once takes each as a record of its own), all ending by the 27th.
inline QByteArray monthOfCheckouts(int year, int month, int count, bool distinctUses = false)
{
    const Tariff tariff{240, 70, 30, 20};
    const DateTime first = *dateTimeFromFields({year, month, 1, 0, 0, 0});
    QByteArray bytes;
    bytes.reserve(qsizetype(count) * 160);
    for (int i = 0; i < count; ++i) {
        const int seconds = 600 + int((i * 7919LL) % 32400);
        const DateTime start = distinctUses
                ? first + double(qint64(i) * 2'160'000 / count) / 86400.0
                : first + (i % 28) + (8 + i % 12) / 24.0 + (i % 60) / 1440.0;
        const DateTime end = start + seconds / 86400.0;
        const int minutes = seconds / 60;
        const Fee fee = feeFor(tariff, minutes);
        bytes += gbkFromUtf8("包间") + QByteArray::number(i % 60) + '@' + timeText(start) + '@'
                 + timeText(end) + '@' + QByteArray::number(seconds / 3600) + gbkFromUtf8(" 时 ")
                 + QByteArray::number(seconds / 60 % 60) + gbkFromUtf8(" 分 ")
                 + QByteArray::number(seconds % 60) + gbkFromUtf8(" 秒@4 小时 0 分@")
                 + (minutes > 240 ? QByteArray::number((minutes - 240) / 60) + gbkFromUtf8(" 时 ")
                                            + QByteArray::number(minutes % 60) + gbkFromUtf8(" 分")
                                  : gbkFromUtf8("未超时"))
                 + gbkFromUtf8("@30 分钟@20 元 / 小时@70 元@") + QByteArray::number(fee.overtime)
                 + gbkFromUtf8(" 元@￥") + QByteArray::number(qint64(fee.total)) + gbkFromUtf8(" 元\r\n");
    }
    return bytes;
}

} // namespace bench
