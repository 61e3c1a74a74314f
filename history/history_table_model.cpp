#include "history/history_table_model.h"

#include "foundation/codepage.h"

#include <QFontMetrics>

#include <algorithm>
#include <array>

namespace {

struct ColumnInfo {
    const char *title;
    int width;
};

const std::array<ColumnInfo, HistoryTableModel::ColumnCount> kColumns{{
    {"名称", 80},
    {"开始时间", 150},
    {"结束时间", 150},
    {"使用时长", 120},
    {"初始时段", 90},
    {"超时时长", 90},
    {"最小单位", 75},
    {"超时单价", 90},
    {"初始费用", 75},
    {"超时费用", 75},
    {"总费用", 90},
}};

// The columns that give up their spare room first: their texts are about
// 40 px narrower than the columns.
constexpr std::array kDateColumns{HistoryTableModel::StartTime, HistoryTableModel::EndTime};

// Takes up to `wanted` pixels from the columns, from each in proportion to
// the room it has above its snug width; returns what it took.
int narrowColumns(QList<int> &widths, const QList<int> &snug, const QList<int> &columns, int wanted)
{
    int room = 0;
    for (const int column : columns)
        room += widths[column] - snug[column];
    const int taken = std::min(wanted, room);
    if (taken <= 0)
        return 0;
    int left = taken;
    for (const int column : columns) {
        const int share = int(qint64(taken) * (widths[column] - snug[column]) / room);
        widths[column] -= share;
        left -= share;
    }
    // What rounding left over, a pixel at a time from the columns that
    // still have room.
    for (auto column = columns.crbegin(); left > 0 && column != columns.crend(); ++column) {
        const int pixels = std::min(left, widths[*column] - snug[*column]);
        widths[*column] -= pixels;
        left -= pixels;
    }
    return taken;
}

} // namespace

HistoryTableModel::HistoryTableModel(QObject *parent) : QAbstractTableModel(parent) {}

void HistoryTableModel::setRecords(HistoryRecords records)
{
    beginResetModel();
    m_records = std::move(records);
    findLongestFields();
    endResetModel();
}

void HistoryTableModel::findLongestFields()
{
    // By bytes: digits, letters and spaces are about half as wide as the
    // Chinese characters GBK writes in two bytes, so the longest field is
    // the widest or close to it. One pass, without converting any text.
    m_longestFields.fill(QByteArrayView(), ColumnCount);
    for (qsizetype record = 0; record < m_records.count(); ++record) {
        const qsizetype fields = std::min<qsizetype>(m_records.fieldCount(record), ColumnCount);
        for (qsizetype column = 0; column < fields; ++column) {
            const QByteArrayView field = m_records.field(record, column);
            if (field.size() > m_longestFields[column].size())
                m_longestFields[column] = field;
        }
    }
}

int HistoryTableModel::snugWidth(Column column, const QFontMetrics &metrics, int cellPadding) const
{
    const int title = metrics.horizontalAdvance(QString::fromUtf8(kColumns.at(column).title));
    const int text = metrics.horizontalAdvance(gbkToUnicode(m_longestFields.value(column).toByteArray()));
    return std::min(columnWidth(column), std::max(title, text) + cellPadding);
}

int HistoryTableModel::columnWidth(Column column)
{
    return kColumns.at(column).width;
}

QList<int> HistoryTableModel::narrowedColumnWidths(int shortfall, const QFontMetrics &metrics,
                                                   int cellPadding) const
{
    QList<int> widths;
    QList<int> snug;
    QList<int> others;
    for (int column = 0; column < ColumnCount; ++column) {
        widths.append(columnWidth(Column(column)));
        snug.append(snugWidth(Column(column), metrics, cellPadding));
        const bool date = std::find(kDateColumns.begin(), kDateColumns.end(), column) != kDateColumns.end();
        if (!date)
            others.append(column);
    }
    const QList<int> dates(kDateColumns.begin(), kDateColumns.end());
    const int left = shortfall - narrowColumns(widths, snug, dates, shortfall);
    narrowColumns(widths, snug, others, left);
    return widths;
}

int HistoryTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_records.count());
}

int HistoryTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant HistoryTableModel::data(const QModelIndex &index, int role) const
{
    const bool known = role == Qt::DisplayRole || role == RecordTextRole;
    if (!known || !checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    if (index.column() >= m_records.fieldCount(index.row()))
        return role == RecordTextRole ? QVariant(QByteArray()) : QVariant(QString());
    const QByteArray field = m_records.field(index.row(), index.column()).toByteArray();
    if (role == RecordTextRole)
        return field;
    return gbkToUnicode(field);
}

QVariant HistoryTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0
        || section >= ColumnCount)
        return QAbstractTableModel::headerData(section, orientation, role);
    return QString::fromUtf8(kColumns.at(section).title);
}
