#pragma once

// What the database benchmarks give the store: items as the settings file
// holds them and the bill of a checkout, in the bill's own texts.

#include "foundation/datetime.h"
#include "foundation/datetime_format.h"
#include "foundation/stored_texts.h"
#include "history/history_file.h"
#include "store/item_commands.h"

#include <QByteArray>

namespace bench {

inline QByteArray deskItemName(int i)
{
    return "R" + QByteArray::number(i);
}

// The settings content of `count` idle items R0, R1, ... with the default tariff.
inline QByteArray idleItemsContent(int count)
{
    QByteArray content;
    for (int i = 0; i < count; ++i) {
        content += "[" + deskItemName(i) + "]\r\n";
        content += "\xb3\xf5\xca\xbc\xca\xb1\xb6\xce=240\r\n"        // 初始时段
                   "\xb3\xf5\xca\xbc\xb7\xd1\xd3\xc3=70\r\n"         // 初始费用
                   "\xd7\xee\xd0\xa1\xb5\xa5\xce\xbb=30\r\n"         // 最小单位
                   "\xb3\xac\xca\xb1\xb5\xa5\xbc\xdb=20\r\n"         // 超时单价
                   "\xd7\xb4\xcc\xac=\xbf\xd5\xcf\xd0\xd6\xd0\r\n"   // 状态=空闲中
                   "\xbf\xaa\xca\xbc\xca\xb1\xbc\xe4=\xce\xde\r\n";  // 开始时间=无
    }
    return content;
}

// A start time no other use of the run has: one second after 2025/07/04
// 00:00:00 per use number.
inline QByteArray uniqueStartText(qint64 use)
{
    return startTimeText(45842.0 + double(use) / 86400.0);
}

inline SeenItem seenIdle(const QByteArray &name)
{
    return {name, storedtext::kIdle, storedtext::kNone};
}

inline SeenItem seenRunning(const QByteArray &name, const QByteArray &start)
{
    return {name, storedtext::kInUse, start};
}

// The bill of an hour's use at the default tariff.
inline HistoryRecord hourBill(const QByteArray &name, const QByteArray &start)
{
    HistoryRecord bill;
    bill.fields = {name,
                   start,
                   startTimeText(textToDateTime(start) + 1.0 / 24),
                   "1 \xca\xb1 0 \xb7\xd6 0 \xc3\xeb",      // 1 时 0 分 0 秒
                   "4 \xd0\xa1\xca\xb1 0 \xb7\xd6",         // 4 小时 0 分
                   "\xce\xb4\xb3\xac\xca\xb1",              // 未超时
                   "30 \xb7\xd6\xd6\xd3",                   // 30 分钟
                   "20 \xd4\xaa / \xd0\xa1\xca\xb1",        // 20 元 / 小时
                   "70 \xd4\xaa",                           // 70 元
                   "0 \xd4\xaa",                            // 0 元
                   "\xa3\xa4" "70 \xd4\xaa"};               // ￥70 元
    return bill;
}

} // namespace bench
