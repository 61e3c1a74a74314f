/*
 * Holds the item list's rows as GBK byte cells and converts them to Unicode only when a view asks.
 * Rows arrive through reload or update, each of which bumps m_generation and clears the record of
 * in-place writes. refreshRows gives a refresh pass that generation with each row's key cells, and
 * applyRefresh takes the pass's durations, fees and hints only while the generation still matches.
 * Hints sit in m_hints, one per row alongside m_rows, and use tips are looked up by name and start
 * time on each tooltip request. Changes are announced with dataChanged, grouped into runs or spans
 * where the code can.
 */
#include "mainwindow/item_list_model.h"

#include "foundation/codepage.h"
#include "foundation/stored_texts.h"

#include <algorithm>

namespace {

struct ColumnLayout {
    const char *title;
    Qt::Alignment alignment;
};

constexpr Qt::Alignment kCentred = Qt::AlignCenter;

// Titles are UTF-8 literals, converted in headerData; only the ID column is left-aligned.
const ColumnLayout kColumns[ItemListModel::ColumnCount] = {
    {"ID", Qt::AlignLeft | Qt::AlignVCenter},
    {"名称", kCentred},
    {"状态", kCentred},
    {"开始时间", kCentred},
    {"时长", kCentred},
    {"费用", kCentred},
    {"最小单位", kCentred},
    {"超时单价", kCentred},
};

} // namespace

ItemListModel::ItemListModel(QObject *parent) : QAbstractTableModel(parent) {}

void ItemListModel::reload(QList<RowTexts> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    // One empty hint pair per row keeps m_hints as long as m_rows, which applyRefresh and toolTip
    // index by row without a check.
    m_hints = QList<RowHints>(m_rows.size());
    m_writtenInPlace.clear();
    // Any pass computed from the old rows now fails applyRefresh's generation test.
    ++m_generation;
    endResetModel();
}

void ItemListModel::update(QList<RowTexts> rows)
{
    // Into or out of an empty list there is no selection or scroll position
    // to keep, and views take a reset faster than as many row insertions.
    if (m_rows.isEmpty() || rows.isEmpty()) {
        reload(std::move(rows));
        return;
    }
    const qsizetype oldCount = m_rows.size();
    const qsizetype newCount = rows.size();
    // The rows that keep their name at the start and at the end of the list;
    // a command adds, removes or changes items in one place, so whatever lies
    // between is short.
    qsizetype head = 0;
    // Example: old names A B C D and new names A B X C D. head stops at 2, where C meets X; tail
    // then matches D and C, giving 2. inPlace is 4 − 2 − 2 = 0, so the one extra row is inserted
    // at row 2 and takes X.
    while (head < oldCount && head < newCount && m_rows[head][Name] == rows[head][Name])
        ++head;
    qsizetype tail = 0;
    // Bounding tail by count minus head keeps the two ends from overlapping, as with A A against A
    // A A.
    while (tail < oldCount - head && tail < newCount - head
           && m_rows[oldCount - 1 - tail][Name] == rows[newCount - 1 - tail][Name])
        ++tail;
    // In the middle, rows in place are changed and the rest removed or
    // inserted at the middle's end.
    const qsizetype inPlace = std::min(oldCount, newCount) - head - tail;
    const qsizetype middleEnd = head + inPlace;
    if (oldCount > newCount) {
        beginRemoveRows({}, int(middleEnd), int(middleEnd + oldCount - newCount - 1));
        m_rows.remove(middleEnd, oldCount - newCount);
        m_hints.remove(middleEnd, oldCount - newCount);
        endRemoveRows();
    } else if (newCount > oldCount) {
        beginInsertRows({}, int(middleEnd), int(middleEnd + newCount - oldCount - 1));
        // The inserted rows get their final texts before endInsertRows, so the loop below finds
        // them equal and does not announce them again.
        m_rows.insert(middleEnd, newCount - oldCount, RowTexts{});
        m_hints.insert(middleEnd, newCount - oldCount, RowHints{});
        for (qsizetype row = middleEnd; row < middleEnd + newCount - oldCount; ++row)
            m_rows[row] = rows[row];
        endInsertRows();
    }
    // The generation is bumped even though rows were kept, so a pass taken before the update
    // cannot write figures onto rows that have shifted.
    ++m_generation;
    m_writtenInPlace.clear();
    // Every row now stands where it stands in `rows`; announce changed rows
    // in runs, one signal per run.
    qsizetype runStart = -1;
    const auto endRun = [&](qsizetype end) {
        if (runStart >= 0)
            emit dataChanged(index(int(runStart), 0), index(int(end - 1), ColumnCount - 1),
                             {Qt::DisplayRole});
        runStart = -1;
    };
    for (qsizetype row = 0; row < newCount; ++row) {
        // Rows are compared whole, so a row kept by its name still counts as changed when any
        // other cell, such as status or start time, differs.
        if (m_rows[row] == rows[row]) {
            endRun(row);
            continue;
        }
        m_rows[row] = std::move(rows[row]);
        // Hints of the row's former use would be wrong until the next pass.
        m_hints[row] = RowHints{};
        if (runStart < 0)
            runStart = row;
    }
    // Closes a run that reaches the last row.
    endRun(newCount);
}

QByteArray ItemListModel::cellText(int row, Column column) const
{
    if (row < 0 || row >= m_rows.size() || column < 0 || column >= ColumnCount)
        return {};
    return m_rows[row][column];
}

void ItemListModel::setCellText(int row, Column column, const QByteArray &text)
{
    if (row < 0 || row >= m_rows.size() || column < 0 || column >= ColumnCount)
        return;
    QByteArray &cell = m_rows[row][column];
    if (cell == text)
        return;
    cell = text;
    // Each row is listed once, at its first write.
    if (!m_writtenInPlace.contains(row))
        m_writtenInPlace.append(row);
    const QModelIndex changed = index(row, column);
    emit dataChanged(changed, changed, {Qt::DisplayRole});
}

RefreshRows ItemListModel::refreshRows() const
{
    return RefreshRows{m_generation, refreshRowsOf(m_rows)};
}

QList<RefreshRow> ItemListModel::refreshRowsOf(const QList<RowTexts> &rows)
{
    QList<RefreshRow> taken;
    taken.reserve(rows.size());
    for (const RowTexts &row : rows)
        taken.append({row[Name], row[Status], row[StartTime]});
    return taken;
}

bool ItemListModel::applyRefresh(std::uint64_t generation, const RefreshPassResult &result)
{
    // A size mismatch is refused too, since result.rows is indexed alongside m_rows.
    if (generation != m_generation || result.rows.size() != m_rows.size())
        return false;
    // Every running row changes each second: one signal for the span of
    // rows that changed instead of two per row; a changed tooltip joins it.
    qsizetype first = -1;
    qsizetype last = -1;
    bool hintChanged = false;
    qsizetype firstAlert = -1;
    qsizetype lastAlert = -1;
    for (qsizetype row = 0; row < result.rows.size(); ++row) {
        const RefreshRowTexts &texts = result.rows[row];
        // A row no longer running loses its alert tip with its tint.
        if (replaceHint(m_hints[row].alert, texts.alertHint)) {
            if (firstAlert < 0)
                firstAlert = row;
            lastAlert = row;
        }
        if (!texts.running)
            continue;
        const bool newHint = replaceHint(m_hints[row].fee, texts.feeHint);
        hintChanged = hintChanged || newHint;
        RowTexts &cells = m_rows[row];
        // A row is skipped only when its fee hint, duration and fee all stand; a new fee hint
        // alone is enough to bring the row into the span.
        if (!newHint && cells[Duration] == texts.duration && cells[Fee] == texts.fee)
            continue;
        cells[Duration] = texts.duration;
        cells[Fee] = texts.fee;
        if (first < 0)
            first = row;
        last = row;
    }
    if (firstAlert >= 0)
        emit dataChanged(index(int(firstAlert), Name), index(int(lastAlert), Name), {Qt::ToolTipRole});
    if (first < 0)
        return true;
    QList<int> roles{Qt::DisplayRole};
    if (hintChanged)
        roles.append(Qt::ToolTipRole);
    // One signal covers Duration through Fee for every row from first to last, unchanged rows
    // between included; for example, changes in rows 2 and 7 give one signal over rows 2 to 7.
    emit dataChanged(index(int(first), Duration), index(int(last), Fee), roles);
    return true;
}

bool ItemListModel::replaceHint(QByteArray &current, const QByteArray &hint)
{
    if (current == hint)
        return false;
    current = hint;
    return true;
}

void ItemListModel::setUseTips(UseTips tips)
{
    if (tips == m_useTips)
        return;
    // The tips shown before the swap are kept, so only rows whose visible tip really changes are
    // announced; a new entry for an idle row's use stays silent.
    QList<QString> before;
    before.reserve(m_rows.size());
    for (int row = 0; row < m_rows.size(); ++row)
        before.append(useTip(row));
    m_useTips = std::move(tips);
    for (int row = 0; row < m_rows.size(); ++row) {
        if (useTip(row) != before[row])
            emit dataChanged(index(row, 0), index(row, ColumnCount - 1), {Qt::ToolTipRole});
    }
}

QString ItemListModel::useTip(int row) const
{
    if (m_useTips.isEmpty() || row < 0 || row >= m_rows.size())
        return {};
    const RowTexts &cells = m_rows[row];
    // An idle row's start time is no use, whatever the cell holds.
    if (cells[Status] != storedtext::kInUse)
        return {};
    // A use with no entry gets an empty string from value.
    return m_useTips.value({cells[Name], cells[StartTime]});
}

int ItemListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int ItemListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(ColumnCount);
}

void ItemListModel::setGreyedOut(bool greyed)
{
    if (m_greyedOut == greyed)
        return;
    m_greyedOut = greyed;
    // An empty model has no index to span, so nothing is emitted.
    if (!m_rows.isEmpty())
        emit dataChanged(index(0, 0), index(int(m_rows.size()) - 1, ColumnCount - 1), {Qt::ForegroundRole});
}

QColor ItemListModel::greyedOutTextColor()
{
    return QColor(0x99, 0x99, 0x99);
}

QVariant ItemListModel::data(const QModelIndex &index, int role) const
{
    // Indexes from another model, or with a parent, are rejected here, so the row and column below
    // can index m_rows and kColumns directly.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return gbkToUnicode(m_rows[index.row()][index.column()]);
    case Qt::TextAlignmentRole:
        return int(kColumns[index.column()].alignment);
    case Qt::ForegroundRole:
        // An invalid variant leaves the view's own text colour.
        return m_greyedOut ? QVariant(greyedOutTextColor()) : QVariant();
    case Qt::ToolTipRole:
        return toolTip(index.row(), Column(index.column()));
    default:
        return {};
    }
}

QVariant ItemListModel::toolTip(int row, Column column) const
{
    QString own;
    // Only the fee and name cells have tips of their own; any cell of a running row can carry the
    // use tip.
    if (column == Fee)
        own = gbkToUnicode(m_hints[row].fee);
    else if (column == Name)
        own = gbkToUnicode(m_hints[row].alert);
    const QString use = useTip(row);
    // An invalid QVariant, rather than an empty string, makes the view show no tooltip.
    if (use.isEmpty())
        return own.isEmpty() ? QVariant() : QVariant(own);
    return own.isEmpty() ? use : own + QLatin1Char('\n') + use;
}

QVariant ItemListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers and sections out of range get no data.
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return QString::fromUtf8(kColumns[section].title);
    case Qt::TextAlignmentRole:
        return int(kColumns[section].alignment);
    default:
        return {};
    }
}
