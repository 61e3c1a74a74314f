#pragma once

#include "billing/alert_phase.h"
#include "foundation/preferences_file.h"
#include "foundation/result.h"

#include <QByteArray>
#include <QString>

// The program's own preferences: what goes on a receipt, how it is printed,
// and when the operator is warned before an initial period ends. They live in
// the program's own preferences file (see foundation/preferences_file.h),
// never in the data files the Windows version reads.

enum class ReceiptPaper {
    Roll58mm,  // 58 mm till roll
    Roll80mm,  // 80 mm till roll
    A4,        // a sheet, the receipt as a centred block
};

struct Preferences {
    QByteArray venueName;      // GBK; empty: no venue line on receipts
    QByteArray receiptFooter;  // GBK; empty: no footer
    ReceiptPaper paper = ReceiptPaper::Roll58mm;
    AlertSettings alerts;
    // The shared database the data lives in (a postgresql:// URI, see
    // database/database_uri.h; never with a password); empty: the files of
    // the data folder. Read as stored; taken at the next start.
    QString storeUri;
    // 打印小票 prints straight on the default printer, without the preview
    // and the printer dialog.
    bool printWithoutPreview = false;
    // 开班/交班: a shift is opened before the first checkout, and the
    // checkout asks how the bill was paid.
    bool shiftsEnabled = false;
    // The hour (0..23) at which the venue's business day starts: a checkout
    // before it counts to the day before, in the books and the shifts' list.
    // 0: the calendar day.
    int businessDayStartHour = 0;
    bool operator==(const Preferences &) const = default;
};

// The range the settings window offers for the alert lead.
inline constexpr std::int32_t kMinAlertLeadMinutes = 1;
inline constexpr std::int32_t kMaxAlertLeadMinutes = 240;

// The hours a business day may start at.
inline constexpr int kMinBusinessDayStartHour = 0;
inline constexpr int kMaxBusinessDayStartHour = 23;

// Reads the preferences file; a missing file, key or unusable value (an
// unknown paper, a lead outside the range, a text GBK cannot hold) gives
// that value's default (an hour outside 0..23 included).
Preferences loadPreferences();

// Writes every preference in one atomic replacement of the file. Refuses
// leads and start hours outside their ranges, texts with line breaks and a store URI that does
// not read (one holding a password included: passwords are never stored);
// the file is then untouched. The URI is kept without surrounding blanks. The message names the file and the reason.
Result savePreferences(const Preferences &preferences);
