#include "books/takings_models.h"

#include "books/takings_texts.h"
#include "foundation/codepage.h"

namespace {

QString yuanText(std::int64_t yuan)
{
    return QStringLiteral("%1 元").arg(yuan);
}

QString dayLabel(CalendarDay day)
{
    return QStringLiteral("%1/%2/%3")
            .arg(day.year, 4, 10, QLatin1Char('0'))
            .arg(day.month, 2, 10, QLatin1Char('0'))
            .arg(day.day, 2, 10, QLatin1Char('0'));
}

QString monthLabel(CalendarDay month)
{
    return QStringLiteral("%1/%2")
            .arg(month.year, 4, 10, QLatin1Char('0'))
            .arg(month.month, 2, 10, QLatin1Char('0'));
}

// A column title as shown, or for ExportRole with the unit of its plain numbers.
QVariant title(const char *shown, const char *exported, int role)
{
    if (role == Qt::DisplayRole)
        return QString::fromUtf8(shown);
    if (role == takingsrole::ExportRole)
        return QString::fromUtf8(exported);
    return {};
}

} // namespace

PeriodTakingsModel::PeriodTakingsModel(QObject *parent) : QAbstractTableModel(parent) {}

void PeriodTakingsModel::setDays(const QList<DayTakings> &days)
{
    QList<Row> rows;
    rows.reserve(days.size());
    for (const DayTakings &day : days)
        rows.append(Row{dayLabel(day.day), day.takings});
    setRows(std::move(rows), false);
}

void PeriodTakingsModel::setMonths(const QList<MonthTakings> &months)
{
    QList<Row> rows;
    rows.reserve(months.size());
    for (const MonthTakings &month : months)
        rows.append(Row{monthLabel(month.month), month.takings});
    setRows(std::move(rows), true);
}

void PeriodTakingsModel::setRows(QList<Row> rows, bool byMonth)
{
    beginResetModel();
    m_rows = std::move(rows);
    m_byMonth = byMonth;
    endResetModel();
    emit headerDataChanged(Qt::Horizontal, Period, Period);
}

int PeriodTakingsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int PeriodTakingsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant PeriodTakingsModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const Row &row = m_rows.at(index.row());
    if (role == Qt::TextAlignmentRole && index.column() != Period)
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole && role != takingsrole::ExportRole && role != takingsrole::SortRole)
        return {};
    switch (Column(index.column())) {
    case Period:
        return row.label;
    case Checkouts:
        return role == takingsrole::SortRole ? QVariant(qlonglong(row.takings.checkouts))
                                             : QVariant(QString::number(row.takings.checkouts));
    case Revenue:
        if (role == takingsrole::SortRole)
            return qlonglong(row.takings.revenue);
        return role == Qt::DisplayRole ? yuanText(row.takings.revenue)
                                       : QString::number(row.takings.revenue);
    case ColumnCount:
        break;
    }
    return {};
}

QVariant PeriodTakingsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (Column(section)) {
    case Period:
        return m_byMonth ? title("月份", "月份", role) : title("日期", "日期", role);
    case Checkouts:
        return title("结账次数", "结账次数", role);
    case Revenue:
        return title("营业额", "营业额(元)", role);
    case ColumnCount:
        break;
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

ItemTakingsModel::ItemTakingsModel(QObject *parent) : QAbstractTableModel(parent) {}

void ItemTakingsModel::setItems(const QList<ItemTakings> &items, std::int64_t totalRevenue)
{
    beginResetModel();
    m_items = items;
    m_totalRevenue = totalRevenue;
    endResetModel();
}

int ItemTakingsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_items.size());
}

int ItemTakingsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant ItemTakingsModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const ItemTakings &item = m_items.at(index.row());
    if (role == Qt::TextAlignmentRole && index.column() != ItemName)
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole && role != takingsrole::ExportRole && role != takingsrole::SortRole)
        return {};
    const bool sorting = role == takingsrole::SortRole;
    const bool shown = role == Qt::DisplayRole;
    switch (Column(index.column())) {
    case ItemName:
        return gbkToUnicode(item.itemName);
    case Checkouts:
        return sorting ? QVariant(qlonglong(item.takings.checkouts))
                       : QVariant(QString::number(item.takings.checkouts));
    case UsedTime:
        if (sorting)
            return qlonglong(item.takings.usedSeconds);
        return gbkToUnicode(shown ? hoursAndMinutesText(item.takings.usedSeconds)
                                  : decimalHoursText(item.takings.usedSeconds));
    case Revenue:
        if (sorting)
            return qlonglong(item.takings.revenue);
        return shown ? yuanText(item.takings.revenue) : QString::number(item.takings.revenue);
    case Share: {
        const std::int64_t permille = sharePermille(item.takings.revenue, m_totalRevenue);
        if (sorting)
            return qlonglong(permille);
        const QString number = QString::fromLatin1(permilleText(permille));
        return shown ? number + u'%' : number;
    }
    case ColumnCount:
        break;
    }
    return {};
}

QVariant ItemTakingsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (Column(section)) {
    case ItemName:
        return title("项目名称", "项目名称", role);
    case Checkouts:
        return title("结账次数", "结账次数", role);
    case UsedTime:
        return title("使用时长", "使用时长(小时)", role);
    case Revenue:
        return title("营业额", "营业额(元)", role);
    case Share:
        return title("占比", "占比(%)", role);
    case ColumnCount:
        break;
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}
