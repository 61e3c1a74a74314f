#include "store/sql_rows.h"

#include "foundation/codepage.h"
#include "foundation/ini.h"
#include "foundation/item_store.h"
#include "foundation/numbers.h"
#include "foundation/stored_texts.h"
#include "history/bill_text_reading.h"
#include "history/history_file.h"

#include <QHash>

#include <charconv>
#include <cstdio>
#include <iterator>
#include <utility>

namespace {

const QByteArray kLineEnd("\r\n");

const std::array<QByteArray, kTariffValueCount> kTariffKeys{
    QByteArray(storedtext::kInitialPeriodKey), QByteArray(storedtext::kInitialFeeKey),
    QByteArray(storedtext::kMinimumUnitKey), QByteArray(storedtext::kOvertimePriceKey)};

constexpr int kHighestTariffValue = 99999;

// A text goes into a row only when it comes back as the same bytes: a byte
// that forms no GBK character would otherwise be lost.
std::optional<QString> faithfulUnicode(const QByteArray &gbk)
{
    QString text = gbkToUnicode(gbk);
    if (unicodeToGbk(text) != gbk)
        return std::nullopt;
    return text;
}

QString shownName(const QByteArray &name)
{
    return QStringLiteral("“") + gbkToUnicode(name) + QStringLiteral("”");
}

Result notConvertible(const QByteArray &name, const QString &what)
{
    return Result::failure(QStringLiteral("设置文件中的项目") + shownName(name) + what
                           + QStringLiteral("含有不是 GBK 字符的字节，无法存入数据库。"));
}

bool isBlankOrTab(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

// The reader removes blanks and tabs around a value and then one pair of
// enclosing quotes; a text those would change is written inside quotes.
bool readerWouldChange(QStringView text)
{
    if (text.isEmpty())
        return false;
    if (isBlankOrTab(text.front()) || isBlankOrTab(text.back()))
        return true;
    const QChar first = text.front();
    return text.size() >= 2 && (first == QLatin1Char('"') || first == QLatin1Char('\'')) && text.back() == first;
}

// Whether the reader reads the header line (with its line end) as the name
// it holds after the "[". A name ending in a lead byte without its trail
// byte would take the "]" for one (a hand-edited file can hold such a name,
// as "[A\xff ]"); a blank before the "]" keeps it apart and is trimmed again
// by the reader, as a blank in the file was.
bool headerReadsBack(QByteArrayView line, qsizetype nameSize)
{
    if (nameSize == 0 || uchar(line[nameSize]) < 0x80)
        return true;
    bool readsBack = false;
    forEachIniLine(line, [&](const IniLine &read) {
        readsBack = read.kind == IniLine::Kind::Header && read.name == line.sliced(1, nameSize);
        return false;
    });
    return readsBack;
}

// Where an item's status and start time come from: its kept texts when it
// has both, else its running use, else it is idle.
enum class StateSource { Kept, Running, Idle };

StateSource stateSourceOf(const ItemRow &item, bool running)
{
    if (item.statusText && item.startText)
        return StateSource::Kept;
    return running ? StateSource::Running : StateSource::Idle;
}

// Whether the name was already taken by a section that the reader finds first.
bool isRepeated(const QList<QByteArray> &taken, const QByteArray &name)
{
    for (const QByteArray &earlier : taken) {
        if (sameIniName(earlier, name))
            return true;
    }
    return false;
}

} // namespace

std::optional<QDateTime> dateTimeOfText(const QByteArray &text)
{
    // Read by hand: the months hold two such texts per record, and Qt's
    // pattern parser is slow for a month of a hundred thousand records.
    static constexpr char kForm[] = "dddd/dd/dd dd:dd:dd";
    if (text.size() != qsizetype(sizeof kForm) - 1)
        return std::nullopt;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const bool isDigit = text[i] >= '0' && text[i] <= '9';
        if (kForm[i] == 'd' ? !isDigit : text[i] != kForm[i])
            return std::nullopt;
    }
    const auto number = [&](qsizetype from, qsizetype digits) {
        return QByteArrayView(text).sliced(from, digits).toInt();
    };
    const QDate date(number(0, 4), number(5, 2), number(8, 2));
    const QTime time(number(11, 2), number(14, 2), number(17, 2));
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    // A wall-clock time that the zone skips comes back shifted.
    const QDateTime value(date, time);
    if (!value.isValid() || value.date() != date || value.time() != time)
        return std::nullopt;
    return value;
}

QByteArray textOfDateTime(const QDateTime &value)
{
    const QDateTime local = value.toLocalTime();
    const QDate date = local.date();
    const QTime time = local.time();
    char text[32];
    const int size = std::snprintf(text, sizeof text, "%04d/%02d/%02d %02d:%02d:%02d", date.year(),
                                   date.month(), date.day(), time.hour(), time.minute(), time.second());
    return QByteArray(text, size);
}

std::optional<TariffValueRow> tariffValueRowOf(const QByteArray &text)
{
    bool isNumber = false;
    const int value = text.toInt(&isNumber);
    if (isNumber && value >= 0 && value <= kHighestTariffValue && intToText(value) == text)
        return TariffValueRow{value, std::nullopt};
    const std::optional<QString> kept = faithfulUnicode(text);
    if (!kept)
        return std::nullopt;
    return TariffValueRow{std::nullopt, kept};
}

ItemState itemStateOf(const ItemRow &item, const std::optional<QByteArray> &runningSince)
{
    switch (stateSourceOf(item, runningSince.has_value())) {
    case StateSource::Kept:
        return {unicodeToGbk(*item.statusText), unicodeToGbk(*item.startText)};
    case StateSource::Running:
        return {storedtext::kInUse, *runningSince};
    case StateSource::Idle:
        break;
    }
    return {storedtext::kIdle, storedtext::kNone};
}

Result settingsToRows(const QByteArray &content, SettingsRows &rows)
{
    const SettingsSnapshot settings = settingsSnapshotFromContent(content);
    SettingsRows read;
    QList<QByteArray> taken;
    for (const QByteArray &name : settings.itemNames) {
        if (isRepeated(taken, name)) {
            read.repeatedNames.append(gbkToUnicode(name));
            continue;
        }
        taken.append(name);
        ItemRow item;
        const std::optional<QString> unicodeName = faithfulUnicode(name);
        if (!unicodeName)
            return notConvertible(name, QStringLiteral("的名称"));
        item.name = *unicodeName;
        item.displayOrder = int(read.items.size());
        for (int i = 0; i < kTariffValueCount; ++i) {
            const QByteArray key = kTariffKeys[size_t(i)];
            const std::optional<TariffValueRow> value = tariffValueRowOf(settings.values.value(name, key));
            if (!value)
                return notConvertible(name, QStringLiteral("的“") + gbkToUnicode(key) + QStringLiteral("”"));
            item.tariff[size_t(i)] = *value;
        }
        const QByteArray status = settings.values.value(name, storedtext::kStatusKey);
        const QByteArray startTime = settings.values.value(name, storedtext::kStartTimeKey);
        const std::optional<QDateTime> start =
                status == storedtext::kInUse ? dateTimeOfText(startTime) : std::nullopt;
        if (start) {
            read.uses.append({item.name, *start, startTime});
        } else if (status != storedtext::kIdle || startTime != storedtext::kNone) {
            item.statusText = faithfulUnicode(status);
            item.startText = faithfulUnicode(startTime);
            if (!item.statusText || !item.startText)
                return notConvertible(name, QStringLiteral("的状态或开始时间"));
        }
        read.items.append(std::move(item));
    }
    rows = std::move(read);
    return Result::success();
}

QByteArray renderSettings(const QList<ItemRow> &items, const QList<UseRow> &uses)
{
    QHash<QString, QString> running;
    for (const UseRow &use : uses)
        running.insert(use.item, gbkToUnicode(use.startText));
    SettingsContentWriter writer(items.size());
    for (const ItemRow &item : items) {
        const auto use = running.constFind(item.name);
        writer.appendItem(item, use == running.cend() ? std::nullopt : std::optional<QStringView>(*use));
    }
    return writer.take();
}

SettingsContentWriter::SettingsContentWriter(qsizetype expectedItems)
{
    // An item of the program's own takes about a hundred bytes.
    m_content.reserve(expectedItems * 128);
}

void SettingsContentWriter::appendItem(const ItemRow &item, std::optional<QStringView> runningSince)
{
    appendHeader(item.name);
    for (size_t i = 0; i < kTariffKeys.size(); ++i) {
        const TariffValueRow &value = item.tariff[i];
        if (value.text)
            appendKeyLine(kTariffKeys[i], QStringView(*value.text));
        else
            appendNumberLine(kTariffKeys[i], value.value.value_or(0));
    }
    static const QByteArray statusKey(storedtext::kStatusKey);
    static const QByteArray startKey(storedtext::kStartTimeKey);
    switch (stateSourceOf(item, runningSince.has_value())) {
    case StateSource::Kept:
        appendKeyLine(statusKey, QStringView(*item.statusText));
        appendKeyLine(startKey, QStringView(*item.startText));
        return;
    case StateSource::Running:
        appendKeyLine(statusKey, QByteArrayView(storedtext::kInUse));
        appendKeyLine(startKey, *runningSince);
        return;
    case StateSource::Idle:
        appendKeyLine(statusKey, QByteArrayView(storedtext::kIdle));
        appendKeyLine(startKey, QByteArrayView(storedtext::kNone));
        return;
    }
}

void SettingsContentWriter::appendHeader(const QString &name)
{
    const qsizetype start = m_content.size();
    m_content += '[';
    m_gbk.append(m_content, name);
    const qsizetype nameEnd = m_content.size();
    m_content.append("]\r\n");
    if (!headerReadsBack(QByteArrayView(m_content).sliced(start), nameEnd - start - 1))
        m_content.insert(nameEnd, ' ');
}

QByteArray SettingsContentWriter::take()
{
    return std::exchange(m_content, QByteArray());
}

void SettingsContentWriter::appendKeyLine(const QByteArray &key, QStringView value)
{
    m_content += key;
    m_content += '=';
    const bool quoted = readerWouldChange(value);
    if (quoted)
        m_content += '"';
    m_gbk.append(m_content, value);
    if (quoted)
        m_content += '"';
    m_content += kLineEnd;
}

void SettingsContentWriter::appendKeyLine(const QByteArray &key, QByteArrayView gbkValue)
{
    m_content += key;
    m_content += '=';
    m_content.append(gbkValue);
    m_content += kLineEnd;
}

void SettingsContentWriter::appendNumberLine(const QByteArray &key, int value)
{
    char digits[16];
    const std::to_chars_result written = std::to_chars(std::begin(digits), std::end(digits), value);
    m_content += key;
    m_content += '=';
    m_content.append(digits, written.ptr - digits);
    m_content += kLineEnd;
}

// ---- Month files --------------------------------------------------------------

int monthOfName(const QByteArray &name)
{
    if (name.size() != 9 || !name.endsWith(".WD"))
        return 0;
    for (qsizetype i = 0; i < 6; ++i) {
        if (name[i] < '0' || name[i] > '9')
            return 0;
    }
    const int month = name.left(6).toInt();
    return month >= 100001 && month % 100 >= 1 && month % 100 <= 12 ? month : 0;
}

QByteArray monthNameOf(int month)
{
    return QByteArray::number(month) + ".WD";
}

std::optional<RecordRow> recordRowOf(const QList<QByteArray> &fields)
{
    if (fields.size() < HistoryRecord::FieldCount)
        return std::nullopt;
    // Converted as one line, once: a converter per field would be most of
    // the time of a large month.
    const QByteArray line = fields.join('@');
    const QString unicode = gbkToUnicode(line);
    if (unicodeToGbk(unicode) != line)
        return std::nullopt;
    QStringList texts = unicode.split(QLatin1Char('@'));
    // An "@" that was the trail byte of a character would shift the fields.
    if (texts.size() != fields.size())
        return std::nullopt;
    // An item name holding "@" takes the fields beyond the last ten, as the
    // books read it.
    const qsizetype nameFields = fields.size() - (HistoryRecord::FieldCount - 1);
    RecordRow row;
    row.texts = QStringList{texts.mid(0, nameFields).join(QLatin1Char('@'))} + texts.mid(nameFields);
    const qsizetype shift = nameFields - 1;
    const auto field = [&](HistoryRecord::Field which) { return fields[shift + which]; };
    const std::optional<QDateTime> start = dateTimeOfText(field(HistoryRecord::StartTime));
    const std::optional<QDateTime> end = dateTimeOfText(field(HistoryRecord::EndTime));
    if (!start || !end)
        return std::nullopt;
    row.start = *start;
    row.end = *end;
    row.usedSeconds = parseDurationText(field(HistoryRecord::UsedDuration));
    row.initialFee = parseMoneyText(field(HistoryRecord::InitialFee));
    row.overtimeFee = parseMoneyText(field(HistoryRecord::OvertimeFee));
    row.totalFee = parseMoneyText(field(HistoryRecord::TotalFee));
    row.initialPeriodSeconds = parsePeriodText(field(HistoryRecord::InitialPeriod));
    row.overtimeSeconds = parseOvertimeText(field(HistoryRecord::OvertimeDuration));
    row.minimumUnitSeconds = parseMinimumUnitText(field(HistoryRecord::MinimumUnit));
    row.overtimePriceYuan = parseHourlyPriceText(field(HistoryRecord::OvertimePrice));
    return row;
}

QByteArray recordLineOf(const RecordRow &row)
{
    return unicodeToGbk(row.texts.join(QLatin1Char('@')));
}

namespace {

RecordRow keptLineRow(QByteArray bytes)
{
    RecordRow row;
    row.keptLine = std::move(bytes);
    return row;
}

// A line is typed only when the row gives back its very bytes. A lone CR or
// LF inside would make a field (a name) that no bill writes.
RecordRow rowOfLine(const QByteArray &line)
{
    const HistoryLine read = readHistoryLine(line);
    if (read.damaged || !read.record || line.contains('\r') || line.contains('\n'))
        return keptLineRow(line + kLineEnd);
    std::optional<RecordRow> row = recordRowOf(*read.record);
    if (!row || recordLineOf(*row) != line)
        return keptLineRow(line + kLineEnd);
    return std::move(*row);
}

} // namespace

QList<RecordRow> monthToRows(const QByteArray &bytes)
{
    // Lines end at CR LF found byte by byte, as the files store reads them.
    QList<RecordRow> rows;
    qsizetype start = 0;
    for (qsizetype end = bytes.indexOf(kLineEnd); end >= 0; end = bytes.indexOf(kLineEnd, start)) {
        rows.append(rowOfLine(bytes.sliced(start, end - start)));
        start = end + kLineEnd.size();
    }
    if (start < bytes.size())
        rows.append(keptLineRow(bytes.sliced(start)));
    return rows;
}

QByteArray renderMonth(const QList<RecordRow> &rows)
{
    // Typed lines are put together as Unicode and converted a run at a time,
    // as renderSettings does.
    QByteArray bytes;
    QString run;
    const auto flushRun = [&] {
        bytes += unicodeToGbk(run);
        run.clear();
    };
    for (const RecordRow &row : rows) {
        if (row.isKept()) {
            flushRun();
            if (!bytes.isEmpty() && !bytes.endsWith(kLineEnd))
                bytes += kLineEnd;
            bytes += *row.keptLine;
            continue;
        }
        if (run.isEmpty() && !bytes.isEmpty() && !bytes.endsWith(kLineEnd))
            bytes += kLineEnd;
        run += row.texts.join(QLatin1Char('@'));
        run += QLatin1String("\r\n");
    }
    flushRun();
    return bytes;
}
