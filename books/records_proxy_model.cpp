/*
 * Filters and sorts the rows of the history list over a source model that it reads only through
 * its public interface. The searched texts (item name, start and end time, case folded) are built
 * per source row into m_searchTexts: in slices driven by a zero-interval single-shot timer, or all
 * at once when the filter needs a row not yet learnt. The sort keys of one column are built on the
 * first comparison and kept in m_sortKeys. Each structural change of the source clears both caches
 * on its 'about to' signal, and learning restarts once the change is done.
 */
#include "books/records_proxy_model.h"

#include "books/record_sort_keys.h"
#include "foundation/codepage.h"
#include "history/history_file.h"

#include <QElapsedTimer>

namespace {

// The columns the filter looks into.
constexpr int kSearchedColumns[] = {HistoryRecord::ItemName, HistoryRecord::StartTime,
                                    HistoryRecord::EndTime};

// Reads a source cell's DisplayRole text by row and column at the root, which is all a flat list
// of records needs.
QString displayText(const QAbstractItemModel *model, int row, int column)
{
    return model->index(row, column).data(Qt::DisplayRole).toString();
}

// One slice of learning in idle time: short enough not to be felt.
constexpr qint64 kLearningSliceMs = 4;

} // namespace

RecordsProxyModel::RecordsProxyModel(QObject *parent) : QSortFilterProxyModel(parent)
{
    m_learning.setSingleShot(true);
    m_learning.setInterval(0);
    // Each timeout learns one slice and arms the timer again while rows remain, so the event loop
    // runs between slices.
    connect(&m_learning, &QTimer::timeout, this, [this] {
        learnSearchTexts(kLearningSliceMs);
        learnLater();
    });
}

void RecordsProxyModel::setSourceModel(QAbstractItemModel *source)
{
    // Drops the old source's connections to this proxy, so its signals no longer clear the caches
    // built for the new source.
    if (sourceModel())
        sourceModel()->disconnect(this);
    forgetRows();
    // Connected after the base class, so these run after its own handling of
    // the same signal; the "about to" signals all come before any change, so
    // nothing is read from stale rows.
    QSortFilterProxyModel::setSourceModel(source);
    if (!source)
        return;
    connect(source, &QAbstractItemModel::modelAboutToBeReset, this, &RecordsProxyModel::forgetRows);
    connect(source, &QAbstractItemModel::rowsAboutToBeInserted, this, &RecordsProxyModel::forgetRows);
    connect(source, &QAbstractItemModel::rowsAboutToBeRemoved, this, &RecordsProxyModel::forgetRows);
    connect(source, &QAbstractItemModel::rowsAboutToBeMoved, this, &RecordsProxyModel::forgetRows);
    connect(source, &QAbstractItemModel::layoutAboutToBeChanged, this, &RecordsProxyModel::forgetRows);
    connect(source, &QAbstractItemModel::dataChanged, this, [this] {
        forgetRows();
        // Changed texts may change which rows match, so the filter runs again over the cleared
        // caches.
        invalidate();
    });
    connect(source, &QAbstractItemModel::rowsInserted, this, &RecordsProxyModel::learnLater);
    connect(source, &QAbstractItemModel::rowsRemoved, this, &RecordsProxyModel::learnLater);
    connect(source, &QAbstractItemModel::rowsMoved, this, &RecordsProxyModel::learnLater);
    connect(source, &QAbstractItemModel::modelReset, this, &RecordsProxyModel::learnLater);
    connect(source, &QAbstractItemModel::layoutChanged, this, &RecordsProxyModel::learnLater);
    learnLater();
}

bool RecordsProxyModel::hasLearntSearchTexts() const
{
    // Rows are learnt in order from the first, so a count at least the source's row count means
    // every row has its text; with no source there is nothing to learn.
    return !sourceModel() || m_searchTexts.size() >= size_t(sourceModel()->rowCount());
}

void RecordsProxyModel::learnLater()
{
    if (!hasLearntSearchTexts())
        m_learning.start();
}

void RecordsProxyModel::forgetRows()
{
    m_searchTexts.clear();
    m_sortKeys.clear();
    m_keyColumn = -1;
}

void RecordsProxyModel::setFilterText(const QString &text)
{
    const QString folded = text.toCaseFolded();
    // The comparison is on folded text, so retyping the same filter in another case does nothing.
    if (folded == m_filterText)
        return;
    m_filterText = folded;
    // One layout change rather than the base class's row-by-row removals,
    // which would signal once per gap between shown rows.
    invalidate();
}

void RecordsProxyModel::cycleSortByColumn(int column)
{
    // A column not yet sorted on, or no sort at all (column -1), starts ascending; sort(-1)
    // returns the rows to the source's order.
    if (column != sortColumn() || sortColumn() < 0)
        sort(column, Qt::AscendingOrder);
    else if (sortOrder() == Qt::AscendingOrder)
        sort(column, Qt::DescendingOrder);
    else
        sort(-1);
}

void RecordsProxyModel::learnSearchTexts(qint64 timeLimitMs) const
{
    const int rows = sourceModel()->rowCount();
    m_searchTexts.reserve(size_t(rows));
    QElapsedTimer clock;
    clock.start();
    // Resumes after the last learnt row, so slices add up; the clock is read only every 256 rows,
    // and row 0 counts, so each slice learns at least one row.
    for (int row = int(m_searchTexts.size()); row < rows; ++row) {
        QString text;
        // Each column's text ends with a newline, so a filter without a newline cannot match
        // across two columns.
        for (const int column : kSearchedColumns)
            text += displayText(sourceModel(), row, column) + u'\n';
        m_searchTexts.push_back(text.toCaseFolded());
        if (timeLimitMs >= 0 && row % 256 == 0 && clock.elapsed() >= timeLimitMs)
            break;
    }
}

const std::vector<RecordsProxyModel::SortKey> &RecordsProxyModel::sortKeys(int column) const
{
    const int rows = sourceModel()->rowCount();
    // The cache holds one column only; sorting on another column, or a changed row count, rebuilds
    // it for every row.
    if (m_keyColumn != column || m_sortKeys.size() != size_t(rows)) {
        m_sortKeys.clear();
        m_sortKeys.reserve(size_t(rows));
        const auto field = HistoryRecord::Field(column);
        for (int row = 0; row < rows; ++row) {
            const QString text = displayText(sourceModel(), row, column);
            m_sortKeys.push_back(SortKey{recordSortKey(field, unicodeToGbk(text)), text});
        }
        m_keyColumn = column;
    }
    return m_sortKeys;
}

bool RecordsProxyModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    if (m_filterText.isEmpty() || sourceParent.isValid())
        return true;
    // A row the idle slices have not reached yet makes every remaining row learnt now, with no
    // time limit.
    if (size_t(sourceRow) >= m_searchTexts.size())
        learnSearchTexts(-1);
    return m_searchTexts.at(size_t(sourceRow)).contains(m_filterText);
}

bool RecordsProxyModel::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    const std::vector<SortKey> &keys = sortKeys(left.column());
    const SortKey &a = keys.at(size_t(left.row()));
    const SortKey &b = keys.at(size_t(right.row()));
    // Texts the column's order cannot read come first, among themselves by text.
    if (a.number && b.number)
        return *a.number < *b.number;
    // Exactly one side has a number: the side without one sorts first, so left is less only when
    // right is the one with the number.
    if (a.number || b.number)
        return b.number.has_value();
    return a.text < b.text;
}
