#pragma once

#include "billing/refresh_pass.h"

#include <QAbstractTableModel>
#include <QByteArray>
#include <QColor>
#include <QHash>
#include <QList>
#include <QPair>

#include <array>
#include <cstdint>

// The rows of the main window's item list: one row per item, eight GBK cell
// texts each, shown as Unicode. Only reload() replaces the rows (a reset);
// update() changes them row by row, applyRefresh() announces the span of
// rows whose duration or fee changed, and a single cell change is announced
// for that cell alone. GUI thread only.
class ItemListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column {
        Id,
        Name,
        Status,
        StartTime,
        Duration,
        Fee,
        MinimumUnit,
        OvertimePrice,
        ColumnCount
    };
    using RowTexts = std::array<QByteArray, ColumnCount>;
    // A tip per use, by the use's name and start-time cells (GBK).
    using UseTips = QHash<QPair<QByteArray, QByteArray>, QString>;

    explicit ItemListModel(QObject *parent = nullptr);

    // Replaces all rows and starts a new generation.
    void reload(QList<RowTexts> rows);
    // Makes the rows equal to `rows` and starts a new generation, changing
    // only what differs: rows are matched by name from both ends of the
    // list; matched rows whose texts differ are announced with dataChanged,
    // the unmatched middle as removals and insertions (rows in place whose
    // name changed count as changed). Selections and the scroll position of
    // views follow the rows that stay. Into or out of an empty list it is a
    // reload().
    void update(QList<RowTexts> rows);
    // Changes with every reload(); results computed from older rows are stale.
    std::uint64_t generation() const { return m_generation; }

    // Empty text outside the rows.
    QByteArray cellText(int row, Column column) const;
    // Every row's texts, as shown.
    const QList<RowTexts> &rows() const { return m_rows; }
    // Does nothing outside the rows or when the text is unchanged.
    void setCellText(int row, Column column, const QByteArray &text);
    // The rows whose texts setCellText() changed since the last reload() or
    // update(), in the order written.
    const QList<int> &rowsWrittenInPlace() const { return m_writtenInPlace; }

    // Name, status and start time of every row, for a refresh pass.
    RefreshRows refreshRows() const;
    // The same of rows not shown yet.
    static QList<RefreshRow> refreshRowsOf(const QList<RowTexts> &rows);
    // Writes the duration and fee of the running rows, announced as one
    // dataChanged over the rows that changed, with the fee cell's tooltip
    // (when the fee next changes) and ToolTipRole when one of those changed;
    // and the name cell's tooltip of a row with an alert phase ("还剩 N 分钟"
    // / "已超时 N 分钟"), announced for the name cells whose tip changed.
    // Returns false, writing nothing, when the rows were reloaded since the
    // snapshot was taken.
    bool applyRefresh(std::uint64_t generation, const RefreshPassResult &result);

    // The tips of uses (the goods on them): a running row whose name and
    // start time match shows its use's tip on every cell, below the cell's
    // own tip where it has one. The tips follow the rows through reloads and
    // updates; rows whose tip changed are announced with dataChanged
    // (ToolTipRole).
    void setUseTips(UseTips tips);
    // The row's use tip, empty for none.
    QString useTip(int row) const;

    // Greyed out: every cell's text is drawn grey (ForegroundRole), for rows
    // that may no longer be what the store holds (the store cannot be
    // reached); the rows and their texts stay as they are. Announced as one
    // dataChanged over every cell when it changes.
    void setGreyedOut(bool greyed);
    bool isGreyedOut() const { return m_greyedOut; }
    static QColor greyedOutTextColor();

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    // Each row's tooltips as the last pass gave them.
    struct RowHints {
        QByteArray fee;
        QByteArray alert;
    };
    QVariant toolTip(int row, Column column) const;
    // Stores the row's hint; true when it differs from the one before.
    static bool replaceHint(QByteArray &current, const QByteArray &hint);

    QList<RowTexts> m_rows;
    UseTips m_useTips;
    QList<RowHints> m_hints;  // one per row; empty until a pass gives them
    QList<int> m_writtenInPlace;
    std::uint64_t m_generation = 0;
    bool m_greyedOut = false;
};
