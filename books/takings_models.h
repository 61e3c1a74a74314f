#pragma once

#include "books/goods_books.h"
#include "books/takings.h"

#include <QAbstractTableModel>
#include <QList>

// The statistics window's tables as models. Cells show their figures with
// units; ExportRole gives the plain number that a CSV file takes (and that
// headerData gives the title of, with its unit), SortRole the value the
// column sorts by.

namespace takingsrole {
inline constexpr int ExportRole = Qt::UserRole + 1;
inline constexpr int SortRole = Qt::UserRole + 2;
}

// The takings of a period by day, or by month for a year. With goods, the
// time fees' column is titled "台费" and "商品" (fen as yuan with two
// decimals) and "合计" follow it.
class PeriodTakingsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Period, Checkouts, Revenue, Goods, Total };

    explicit PeriodTakingsModel(QObject *parent = nullptr);

    // Rows by day ("yyyy/MM/dd", title "日期") or by month ("yyyy/MM", title
    // "月份").
    void setDays(const QList<DayTakings> &days);
    void setMonths(const QList<MonthTakings> &months);
    // The same with goods (splitByDay, splitByMonth).
    void setSplitDays(const QList<SplitTakings> &days);
    void setSplitMonths(const QList<SplitTakings> &months);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    struct Row {
        QString label;
        Takings takings;
        Fen goods = 0;
    };
    void setRows(QList<Row> rows, bool byMonth, bool withGoods);
    QVariant goodsData(const Row &row, Column column, int role) const;

    QList<Row> m_rows;
    bool m_byMonth = false;
    bool m_withGoods = false;
};

// The takings of a period by item, with each item's share of the revenue.
class ItemTakingsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { ItemName, Checkouts, UsedTime, Revenue, Share, ColumnCount };

    explicit ItemTakingsModel(QObject *parent = nullptr);

    void setItems(const QList<ItemTakings> &items, std::int64_t totalRevenue);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    QList<ItemTakings> m_items;
    std::int64_t m_totalRevenue = 0;
};

// The goods sold in a period: name as sold, quantity, takings (fen as yuan
// with two decimals), in the order given.
class GoodsSoldModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { GoodName, Quantity, Takings, ColumnCount };

    explicit GoodsSoldModel(QObject *parent = nullptr);

    void setGoods(const QList<GoodsSold> &goods);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    QList<GoodsSold> m_goods;
};
