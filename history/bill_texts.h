#pragma once

// The fixed words and units with which the bill writes its texts, and by
// which the books read them back from the history records, as GBK bytes. The
// Chinese beside each is the same text in this source file's own encoding.

namespace billtext {

inline constexpr char kHoursWord[] = " \xca\xb1 ";                          // " 时 "
inline constexpr char kMinutesWord[] = " \xb7\xd6";                         // " 分"
inline constexpr char kSecondsWord[] = " \xc3\xeb";                         // " 秒"
inline constexpr char kPeriodHoursWord[] = " \xd0\xa1\xca\xb1 ";            // " 小时 "
inline constexpr char kPeriodSuffix[] = " \xd0\xa1\xca\xb1 0 \xb7\xd6";     // " 小时 0 分"
inline constexpr char kMinuteUnitSuffix[] = " \xb7\xd6\xd6\xd3";            // " 分钟"
inline constexpr char kHourlyPriceSuffix[] = " \xd4\xaa / \xd0\xa1\xca\xb1"; // " 元 / 小时"
inline constexpr char kYuanSuffix[] = " \xd4\xaa";                          // " 元"
inline constexpr char kYuanSign[] = "\xa3\xa4";                             // "￥"
inline constexpr char kNoOvertime[] = "\xce\xb4\xb3\xac\xca\xb1";           // "未超时"

} // namespace billtext
