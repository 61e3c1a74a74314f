#pragma once

#include <QSortFilterProxyModel>
#include <QString>
#include <QTimer>

#include <optional>
#include <vector>

// Stands between the history list and the records of a month (a model of the
// eleven history columns, one record per row, texts as DisplayRole): shows
// the rows whose item name, start time or end time contains the filter text,
// and sorts them by a column in that column's own order (recordSortKey) or
// in file order. Reads the source only through its public interface; what it
// learns of the rows is kept until the source changes. The searched texts of
// new rows are learnt in short slices while the event loop is idle, so that
// neither a new month nor the first keystroke holds the GUI thread for long.
class RecordsProxyModel : public QSortFilterProxyModel {
    Q_OBJECT
public:
    explicit RecordsProxyModel(QObject *parent = nullptr);

    void setSourceModel(QAbstractItemModel *source) override;

    // Shows only the rows containing the text (ASCII letters without regard
    // to case); empty text shows every row.
    void setFilterText(const QString &text);
    QString filterText() const { return m_filterText; }

    // A click on the column's title: ascending first, then descending, then
    // file order again. Another column starts over with ascending.
    void cycleSortByColumn(int column);

    // True once the searched texts of every row are learnt.
    bool hasLearntSearchTexts() const;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;

private:
    // What a row is compared by in one column.
    struct SortKey {
        std::optional<double> number;
        QString text;
    };

    void forgetRows();
    void learnLater();
    // Learns the searched texts of further rows, all of them or until the
    // time is up (a negative limit: no limit).
    void learnSearchTexts(qint64 timeLimitMs) const;
    const std::vector<SortKey> &sortKeys(int column) const;

    QString m_filterText;
    mutable std::vector<QString> m_searchTexts;  // per source row, from the first on
    QTimer m_learning;
    mutable int m_keyColumn = -1;
    mutable std::vector<SortKey> m_sortKeys;     // per source row, of m_keyColumn
};
