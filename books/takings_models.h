#pragma once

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

// The takings of a period by day, or by month for a year.
class PeriodTakingsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Period, Checkouts, Revenue, ColumnCount };

    explicit PeriodTakingsModel(QObject *parent = nullptr);

    // Rows by day ("yyyy/MM/dd", title "日期") or by month ("yyyy/MM", title
    // "月份").
    void setDays(const QList<DayTakings> &days);
    void setMonths(const QList<MonthTakings> &months);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    struct Row {
        QString label;
        Takings takings;
    };
    void setRows(QList<Row> rows, bool byMonth);

    QList<Row> m_rows;
    bool m_byMonth = false;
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
