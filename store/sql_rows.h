#pragma once

#include "foundation/codepage.h"
#include "foundation/result.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>
#include <cstdint>
#include <optional>

// The typed rows a database keeps for the two data files, and the exact bytes
// of the files rendered from them. Pure: no connection, no file.
//
// Texts are Unicode in the rows and GBK in the bytes; a text is put in a row
// only when it converts back to the very same bytes, so rendering the rows of
// content read here gives back exactly the bytes the files store wrote.

// ---- The settings file ---------------------------------------------------------

// The number of tariff values of an item, in the order of their keys.
inline constexpr int kTariffValueCount = 4;

// One tariff value: the whole number when the file holds it as the program
// writes it (plain digits, no leading zero, 0..99,999), otherwise the text
// the file held (a hand edit: "070", "1e3", "70元"), kept as it was.
struct TariffValueRow {
    std::optional<int> value;
    std::optional<QString> text;
    bool operator==(const TariffValueRow &) const = default;
};

// One item. Its status and start time are those of the running use in
// SettingsRows::uses when it has one, else idle ("空闲中", "无"); any other
// pair of texts (a hand edit, a start time that does not read) is kept as
// statusText and startText, both set.
struct ItemRow {
    QString name;
    int displayOrder = 0;  // 0, 1, 2, ... in file order
    std::array<TariffValueRow, kTariffValueCount> tariff;
    std::optional<QString> statusText;
    std::optional<QString> startText;
    bool operator==(const ItemRow &) const = default;
};

// A running use: the item is "使用中" since start (local time).
struct UseRow {
    QString item;
    QDateTime start;
    QByteArray startText;  // the start as the settings file shows it
    bool operator==(const UseRow &) const = default;
};

struct SettingsRows {
    QList<ItemRow> items;  // in display order
    QList<UseRow> uses;
    // Sections that the reader never reaches because an earlier one has the
    // same name (without regard to ASCII case): not taken, counted here.
    QStringList repeatedNames;
};

// The rows of settings content: every item that listSectionNames lists, with
// the values the reader reads for it. Refused, naming the item, when a name or
// a kept text is not GBK that converts back to the same bytes.
Result settingsToRows(const QByteArray &content, SettingsRows &rows);

// The settings content of the rows, as the files store writes it: for every
// item in order its header line and the six keys in the item editor's order,
// each line ended by CR LF. A kept text that the reader would trim (blanks
// around it, enclosing quotes) is written in quotes, so it reads back whole;
// a name ending in a lead byte without its trail byte (a hand edit) gets a
// blank before its "]", so the header reads back as that name.
QByteArray renderSettings(const QList<ItemRow> &items, const QList<UseRow> &uses);

// The same content put together one item at a time, straight into GBK bytes,
// for a reader that takes the items from a query row by row: the bytes are
// those renderSettings gives for the same items and uses. Not to be shared
// between threads.
class SettingsContentWriter {
public:
    // expectedItems only sizes the buffer.
    explicit SettingsContentWriter(qsizetype expectedItems = 0);
    // runningSince: the start text of the item's running use, if it has one.
    void appendItem(const ItemRow &item, std::optional<QStringView> runningSince);
    // The content so far; the writer is empty afterwards.
    QByteArray take();

private:
    void appendHeader(const QString &name);
    void appendKeyLine(const QByteArray &key, QStringView value);
    void appendKeyLine(const QByteArray &key, QByteArrayView gbkValue);
    void appendNumberLine(const QByteArray &key, int value);

    QByteArray m_content;
    GbkAppender m_gbk;
};

// The status and start-time texts (GBK) of an item of the rows.
struct ItemState {
    QByteArray status;
    QByteArray startTime;
};
// runningSince: the start text of the item's running use, if it has one.
ItemState itemStateOf(const ItemRow &item, const std::optional<QByteArray> &runningSince);

// The tariff value row of a tariff text (GBK) as settingsToRows would take it;
// nullopt when the text is not GBK that converts back to itself.
std::optional<TariffValueRow> tariffValueRowOf(const QByteArray &text);

// ---- The month files -------------------------------------------------------------

// A month as the tables number it (yyyyMM) and as the history names it
// ("202507.WD", the month file's base name). A name that is not of that
// form, or names no month 1..12 of a year 1000..9999, gives 0.
int monthOfName(const QByteArray &name);
QByteArray monthNameOf(int month);

// The start and end time form of the records and the settings,
// 'yyyy/MM/dd hh:mm:ss', as a local date-time; nullopt for any other text
// and for a wall-clock time the local zone skips.
std::optional<QDateTime> dateTimeOfText(const QByteArray &text);
// The text of a local date-time in that form.
QByteArray textOfDateTime(const QDateTime &value);

// One line of a month file. A readable line is a record of eleven texts (an
// item name holding "@" takes the fields beyond the last ten) whose start
// and end times read, ended by CR LF; it is kept typed. Any other line (a zero
// byte, a time that does not read, text that is not GBK, a last line without
// its line end) is kept as its bytes, with the line end when it had one.
struct RecordRow {
    QStringList texts;  // the eleven texts as the bill showed them
    QDateTime start;
    QDateTime end;
    // The amounts as the books read them; empty when the text does not read.
    std::optional<std::int64_t> usedSeconds;
    std::optional<std::int64_t> initialPeriodSeconds;
    std::optional<std::int64_t> overtimeSeconds;
    std::optional<std::int64_t> minimumUnitSeconds;
    std::optional<std::int64_t> overtimePriceYuan;
    std::optional<std::int64_t> initialFee;
    std::optional<std::int64_t> overtimeFee;
    std::optional<std::int64_t> totalFee;

    std::optional<QByteArray> keptLine;  // set for a line that cannot be read

    bool isKept() const { return keptLine.has_value(); }
    QString itemName() const { return texts.value(0); }
    bool operator==(const RecordRow &) const = default;
};

// The rows of a month file's bytes, one per line, in file order.
QList<RecordRow> monthToRows(const QByteArray &bytes);

// The typed row of a record (a checkout's bill); nullopt when its texts do
// not make a readable line.
std::optional<RecordRow> recordRowOf(const QList<QByteArray> &fields);

// The line of a typed row, GBK, without line end.
QByteArray recordLineOf(const RecordRow &row);

// The month file's bytes of the rows: each typed row's line and CR LF, each
// kept line as it was; a kept last line without line end gets CR LF before a
// row after it, as an append to the file would.
QByteArray renderMonth(const QList<RecordRow> &rows);
