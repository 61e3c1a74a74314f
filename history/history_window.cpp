#include "history/history_window.h"

#include "foundation/codepage.h"
#include "history/history_panel.h"
#include "history/history_records.h"
#include "history/history_source.h"
#include "history/history_table_model.h"
#include "widgets/anchor_layout.h"
#include "widgets/background_read.h"
#include "widgets/screen_fit.h"
#include "widgets/ui_fonts.h"
#include "widgets/window_keys.h"

#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QStyle>
#include <QTableView>

namespace {

constexpr QSize kDefaultSize(1276, 669);
constexpr QRect kTablePlace(157, 10, 1103, 621);
// Room for the column on the left down to the record count, and a table.
constexpr QSize kSmallestSize(480, 640);

QString recordCountText(qsizetype count)
{
    return QStringLiteral("共 %1 条记录").arg(count);
}

// What the operator needs to know about the reading beyond the records;
// empty for a file read whole.
QString readingNote(const HistoryRecords &records, const QString &failure)
{
    if (!failure.isEmpty())
        return failure;
    if (records.unreadableLines() > 0)
        return QStringLiteral("另有 %1 行无法读取").arg(records.unreadableLines());
    return {};
}

} // namespace

HistoryWindow::HistoryWindow(HistorySource &source, const HistoryWindowParts &parts, QWidget *parent)
    : QWidget(parent), m_source(source)
{
    buildLayout(parts);
    fillMonthList();
    closeWithEscapeAndCtrlW(this);
}

void HistoryWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_fitted) {
        m_fitted = true;
        fitIntoScreen(this, kDefaultSize);
    }
}

bool HistoryWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_table && event->type() == QEvent::Resize)
        fitColumnsToWidth();
    return QWidget::eventFilter(watched, event);
}

void HistoryWindow::fitColumnsToWidth()
{
    const int shortfall = kTablePlace.width() - m_table->width();
    // At the default width and above the columns are the operator's, as
    // they were set or dragged.
    if (shortfall <= 0 && !m_columnsNarrowed)
        return;
    m_columnsNarrowed = shortfall > 0;
    const int textMargin = m_table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_table) + 1;
    // Both sides' margins, and a pixel for rounding in the metrics.
    const int cellPadding = 2 * textMargin + 1;
    const QList<int> widths = m_model->narrowedColumnWidths(shortfall, m_table->fontMetrics(), cellPadding);
    for (int column = 0; column < widths.size(); ++column)
        m_table->setColumnWidth(column, widths[column]);
}

HistoryWindow::~HistoryWindow()
{
    // A read still running posts its result to this window; it must end
    // before the window goes.
    delete m_reads;
}

void HistoryWindow::buildLayout(const HistoryWindowParts &parts)
{
    setWindowTitle(QStringLiteral("历史记录"));
    // Only the table follows the window's size; the column on the left keeps
    // its places.
    auto *layout = new AnchorLayout(kDefaultSize, this);
    layout->setSmallestSize(kSmallestSize);
    resize(kDefaultSize);

    m_monthList = new QListWidget(this);
    m_monthList->setObjectName(QStringLiteral("monthList"));
    m_monthList->setAccessibleName(QStringLiteral("月份"));
    m_monthList->setGeometry(9, 10, 140, 370);
    m_monthList->setFont(uiFont(14));

    m_model = new HistoryTableModel(this);
    m_table = new QTableView(this);
    m_table->setObjectName(QStringLiteral("recordTable"));
    m_table->setAccessibleName(QStringLiteral("历史记录"));
    layout->addAnchored(m_table, kTablePlace,
                        Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge | Qt::BottomEdge);
    m_table->setFont(uiFont(12));
    m_table->setModel(m_model);
    // Narrowed columns follow the table's width and the texts of the month
    // shown.
    m_table->installEventFilter(this);
    connect(m_model, &QAbstractItemModel::modelReset, this, &HistoryWindow::fitColumnsToWidth);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setWordWrap(false);
    m_table->setShowGrid(false);
    m_table->verticalHeader()->hide();
    // Fixed row heights keep a month of many records from being measured row
    // by row.
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->verticalHeader()->setDefaultSectionSize(m_table->fontMetrics().height() + 8);
    m_table->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    for (int column = 0; column < HistoryTableModel::ColumnCount; ++column)
        m_table->setColumnWidth(column, HistoryTableModel::columnWidth(HistoryTableModel::Column(column)));

    parts.offerRecordCommands(m_table, HistoryTableModel::RecordTextRole);

    m_countLabel = new QLabel(recordCountText(0), this);
    m_countLabel->setObjectName(QStringLiteral("countLabel"));
    m_countLabel->setGeometry(10, 600, 140, 30);
    m_countLabel->setFont(uiFont(12));
    m_countLabel->setAlignment(Qt::AlignCenter);

    // Below the count, in the margin under the table; shown only for a
    // damaged file, so an intact one looks as it always did.
    m_unreadableLabel = new QLabel(this);
    m_unreadableLabel->setObjectName(QStringLiteral("unreadableLabel"));
    layout->addAnchored(m_unreadableLabel, QRect(10, 634, 1250, 30),
                        Qt::LeftEdge | Qt::RightEdge | Qt::BottomEdge);
    m_unreadableLabel->setFont(uiFont(12));
    m_unreadableLabel->hide();

    // Where the note goes, while a month is being read.
    m_reads = new BackgroundRead(this);
    auto *busy = new BusyIndicator(*m_reads, this);
    layout->addAnchored(busy, QRect(10, 638, 140, 22), Qt::LeftEdge | Qt::BottomEdge);

    // Search, statistics and export in the free space under the month list;
    // the count shows the rows the search lets through.
    m_books = parts.makePanel(m_table, this);
    m_books->setGeometry(9, 385, 140, 210);
    connect(m_books, &HistoryPanel::shownRowCountChanged, m_countLabel,
            [this](int count) { m_countLabel->setText(recordCountText(count)); });

    // Selection, not the current row: the list makes its first row current
    // when it takes the focus, and that must not count as a choice.
    connect(m_monthList, &QListWidget::itemSelectionChanged, this, &HistoryWindow::showChosenMonth);
}

void HistoryWindow::fillMonthList()
{
    for (const QByteArray &month : m_source.historyMonths()) {
        auto *entry = new QListWidgetItem(gbkToUnicode(month), m_monthList);
        entry->setData(Qt::UserRole, month);
    }
}

void HistoryWindow::showChosenMonth()
{
    const QList<QListWidgetItem *> chosen = m_monthList->selectedItems();
    if (chosen.isEmpty())
        return;
    const QByteArray month = chosen.first()->data(Qt::UserRole).toByteArray();
    m_books->setMonth(month);
    // The note of the month shown would sit under the busy bar.
    m_unreadableLabel->hide();
    // A month of a hundred thousand records, or a file on a slow disk, takes
    // a noticeable time to read; only the latest choice is shown.
    m_reads->start([this, month]() -> std::function<void()> {
        QByteArray bytes;
        const Result read = m_source.readHistoryMonth(month, bytes);
        HistoryRecords records = read ? HistoryRecords::fromBytes(std::move(bytes)) : HistoryRecords();
        QString failure = read.message();
        return [this, records = std::move(records), failure = std::move(failure)] { showRecords(records, failure); };
    });
}

void HistoryWindow::showRecords(const HistoryRecords &records, const QString &failure)
{
    const QString note = readingNote(records, failure);
    m_unreadableLabel->setText(note);
    m_unreadableLabel->setVisible(!note.isEmpty());
    // The count follows the rows shown, through the books panel.
    m_model->setRecords(records);
}
