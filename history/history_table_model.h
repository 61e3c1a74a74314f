#pragma once

#include "history/history_records.h"

#include <QAbstractTableModel>
#include <QList>

class QFontMetrics;

// The records of one history file as a table: one row per record, column N
// showing field N + 1 under the field's title. Fields beyond the eleventh are
// not shown; a record with fewer fields leaves its last cells empty. Texts are
// converted from GBK only when a cell is drawn, so a month of many records
// fills at once.
class HistoryTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column {
        ItemName,
        StartTime,
        EndTime,
        UsedDuration,
        InitialPeriod,
        OvertimeDuration,
        MinimumUnit,
        OvertimePrice,
        InitialFee,
        OvertimeFee,
        TotalFee,
        ColumnCount
    };

    // The field's stored GBK bytes (QByteArray), empty where the record has
    // no such field.
    static constexpr int RecordTextRole = Qt::UserRole;

    explicit HistoryTableModel(QObject *parent = nullptr);

    // Replaces every row with the records.
    void setRecords(HistoryRecords records);
    // The records shown, as GBK bytes.
    const HistoryRecords &records() const { return m_records; }

    // The width in pixels the column is shown with.
    static int columnWidth(Column column);
    // The widths of all columns for a table `shortfall` pixels narrower than
    // by default. The date columns give up their spare room first, then the
    // others in proportion to theirs, each down to the width in
    // `metrics` of its title and of its longest text among the records shown,
    // plus `cellPadding`; whatever is still missing then stays missing (the
    // table scrolls). A shortfall of zero or less gives the default widths.
    QList<int> narrowedColumnWidths(int shortfall, const QFontMetrics &metrics, int cellPadding) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    void findLongestFields();
    int snugWidth(Column column, const QFontMetrics &metrics, int cellPadding) const;

    HistoryRecords m_records;
    // Per column, the field of the most bytes; views into m_records.
    QList<QByteArrayView> m_longestFields;
};
