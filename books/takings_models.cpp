/*
 * Three table models feed the statistics tables: takings by day or month (with goods and total
 * columns when goods are shown), takings by item, and goods sold. Each cell answers three roles:
 * Qt::DisplayRole text with its unit, takingsrole::ExportRole plain numbers for the CSV file, and
 * takingsrole::SortRole a value to sort by. Headers likewise give a title on screen and the same
 * title with its unit for export. Every setter replaces all rows in one model reset.
 */
#include "books/takings_models.h"

#include "books/takings_texts.h"
#include "foundation/codepage.h"
#include "ledger/shift_report.h"

#include <limits>

namespace {

QString wholeYuanText(std::int64_t yuan)
{
    // 120 gives "120 元".
    return QStringLiteral("%1 元").arg(yuan);
}

// Fen as shown: "12.50 元".
QString fenText(Fen fen)
{
    return QStringLiteral("%1 元").arg(yuanText(fen));
}

// A sum of fen in a cell: shown with its unit, exported as a plain number,
// sorted by its value; "-" for a sum out of range.
QVariant fenCell(std::optional<Fen> fen, int role)
{
    if (role == takingsrole::SortRole)
        return fen ? QVariant(qlonglong(*fen)) : QVariant(std::numeric_limits<qlonglong>::max());
    if (!fen)
        return QStringLiteral("-");
    // ExportRole gets the number without its unit.
    return role == Qt::DisplayRole ? fenText(*fen) : yuanText(*fen);
}

QString dayLabel(CalendarDay day)
{
    // The fields are zero padded, as in "2024/03/07", so these labels, also returned for SortRole,
    // sort as text in date order.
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
    // Other roles get nothing, leaving the view's defaults.
    return {};
}

} // namespace

PeriodTakingsModel::PeriodTakingsModel(QObject *parent) : QAbstractTableModel(parent) {}

void PeriodTakingsModel::setDays(const QList<DayTakings> &days)
{
    QList<Row> rows;
    rows.reserve(days.size());
    for (const DayTakings &day : days)
        rows.append(Row{dayLabel(day.day), day.takings, 0});
    setRows(std::move(rows), false, false);
}

void PeriodTakingsModel::setMonths(const QList<MonthTakings> &months)
{
    QList<Row> rows;
    rows.reserve(months.size());
    for (const MonthTakings &month : months)
        rows.append(Row{monthLabel(month.month), month.takings, 0});
    setRows(std::move(rows), true, false);
}

void PeriodTakingsModel::setSplitDays(const QList<SplitTakings> &days)
{
    QList<Row> rows;
    rows.reserve(days.size());
    for (const SplitTakings &day : days)
        rows.append(Row{dayLabel(day.when), day.time, day.goods});
    setRows(std::move(rows), false, true);
}

void PeriodTakingsModel::setSplitMonths(const QList<SplitTakings> &months)
{
    QList<Row> rows;
    rows.reserve(months.size());
    for (const SplitTakings &month : months)
        rows.append(Row{monthLabel(month.when), month.time, month.goods});
    setRows(std::move(rows), true, true);
}

void PeriodTakingsModel::setRows(QList<Row> rows, bool byMonth, bool withGoods)
{
    // The reset is needed because the column count depends on withGoods; the titles of the period
    // and revenue columns depend on byMonth and withGoods, hence the header signal over
    // Period..Revenue.
    beginResetModel();
    m_rows = std::move(rows);
    m_byMonth = byMonth;
    m_withGoods = withGoods;
    endResetModel();
    emit headerDataChanged(Qt::Horizontal, Period, Revenue);
}

int PeriodTakingsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int PeriodTakingsModel::columnCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    // Without goods, three columns (Period, Checkouts, Revenue); with them, five.
    return m_withGoods ? Total + 1 : Revenue + 1;
}

QVariant PeriodTakingsModel::data(const QModelIndex &index, int role) const
{
    // An invalid or out-of-range index gets no data.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const Row &row = m_rows.at(index.row());
    // Alignment is answered before the role filter below; only the label column is left-aligned.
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
        // 120 shows as "120 元" and exports as "120".
        return role == Qt::DisplayRole ? wholeYuanText(row.takings.revenue)
                                       : QString::number(row.takings.revenue);
    case Goods:
    case Total:
        return goodsData(row, Column(index.column()), role);
    }
    return {};
}

QVariant PeriodTakingsModel::goodsData(const Row &row, Column column, int role) const
{
    if (column == Goods)
        return fenCell(row.goods, role);
    // The total combines the whole-yuan time fees with the goods through takingsInFen, and fenCell
    // shows an empty result as "-".
    return fenCell(takingsInFen(row.takings.revenue, row.goods), role);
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
        // With goods, this column holds only the time fees, so it is retitled 台费.
        return m_withGoods ? title("台费", "台费(元)", role) : title("营业额", "营业额(元)", role);
    case Goods:
        return title("商品", "商品(元)", role);
    case Total:
        return title("合计", "合计(元)", role);
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

ItemTakingsModel::ItemTakingsModel(QObject *parent) : QAbstractTableModel(parent) {}

void ItemTakingsModel::setItems(const QList<ItemTakings> &items, std::int64_t totalRevenue)
{
    beginResetModel();
    m_items = items;
    // Kept for the share column, which divides each item's revenue by it.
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
        // Item names are recorded in GBK and converted for every role, so sorting is by the
        // converted text.
        return gbkToUnicode(item.itemName);
    case Checkouts:
        return sorting ? QVariant(qlonglong(item.takings.checkouts))
                       : QVariant(QString::number(item.takings.checkouts));
    case UsedTime:
        if (sorting)
            return qlonglong(item.takings.usedSeconds);
        // Shown as hours and minutes, exported as decimal hours; sorted by seconds above.
        return gbkToUnicode(shown ? hoursAndMinutesText(item.takings.usedSeconds)
                                  : decimalHoursText(item.takings.usedSeconds));
    case Revenue:
        if (sorting)
            return qlonglong(item.takings.revenue);
        return shown ? wholeYuanText(item.takings.revenue) : QString::number(item.takings.revenue);
    case Share: {
        // 1 yuan of 3 gives 333; it sorts as 333, and permilleText's figure is shown with '%'
        // appended and exported without it.
        const std::int64_t permille = sharePermille(item.takings.revenue, m_totalRevenue);
        if (sorting)
            return qlonglong(permille);
        const QString number = QString::fromLatin1(permilleText(permille));
        return shown ? number + u'%' : number;
    }
    // Not a real column; falls through to an empty value.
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

GoodsSoldModel::GoodsSoldModel(QObject *parent) : QAbstractTableModel(parent) {}

void GoodsSoldModel::setGoods(const QList<GoodsSold> &goods)
{
    beginResetModel();
    m_goods = goods;
    endResetModel();
}

int GoodsSoldModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_goods.size());
}

int GoodsSoldModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant GoodsSoldModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const GoodsSold &good = m_goods.at(index.row());
    if (role == Qt::TextAlignmentRole && index.column() != GoodName)
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole && role != takingsrole::ExportRole && role != takingsrole::SortRole)
        return {};
    switch (Column(index.column())) {
    case GoodName:
        // The name is returned for SortRole as well, so the column sorts by text.
        return good.goodName;
    case Quantity:
        return role == takingsrole::SortRole ? QVariant(qlonglong(good.quantity))
                                             : QVariant(QString::number(good.quantity));
    case Takings:
        // Takings out of range show "-" and sort last, as in the period table.
        return fenCell(good.takings, role);
    case ColumnCount:
        break;
    }
    return {};
}

QVariant GoodsSoldModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (Column(section)) {
    case GoodName:
        return title("商品名称", "商品名称", role);
    case Quantity:
        return title("数量", "数量", role);
    case Takings:
        return title("销售额", "销售额(元)", role);
    case ColumnCount:
        break;
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}
