/*
 * Builds the history window's books panel: a filter box, a statistics button and an export button.
 * All three work through a RecordsProxyModel placed between the table and its model. The filter
 * text goes straight to the proxy. Every reset, layout change, insertion or removal in the proxy
 * emits the shown row count. setMonth gives the month name that enables export. The same name
 * picks the statistics window's first period and the CSV file's suggested name.
 */
#include "books/history_books_panel.h"

#include "books/books_period.h"
#include "books/csv_export_dialog.h"
#include "books/record_figures.h"
#include "books/records_proxy_model.h"
#include "foundation/codepage.h"
#include "widgets/ui_fonts.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

HistoryBooksPanel::HistoryBooksPanel(QTableView *table, QWidget *parent, const StatisticsWindows &statistics)
    : HistoryPanel(parent), m_table(table), m_proxy(new RecordsProxyModel(this)), m_statisticsWindows(statistics)
{
    // The source must be taken before setModel, since after it the table's model is the proxy
    // itself.
    m_proxy->setSourceModel(table->model());
    table->setModel(m_proxy);
    // Sorting follows the clicks on the titles by the proxy's own cycle.
    table->setSortingEnabled(false);
    QHeaderView *header = table->horizontalHeader();
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(false);
    // Each click moves the proxy's sort on that column one step. The indicator is hidden while the
    // proxy's sort column is below 0, which is file order.
    connect(header, &QHeaderView::sectionClicked, this, [this, header](int column) {
        m_proxy->cycleSortByColumn(column);
        header->setSortIndicatorShown(m_proxy->sortColumn() >= 0);
        header->setSortIndicator(m_proxy->sortColumn(), m_proxy->sortOrder());
    });

    buildLayout();

    connect(m_searchBox, &QLineEdit::textChanged, m_proxy, &RecordsProxyModel::setFilterText);
    connect(m_proxy, &QAbstractItemModel::modelReset, this, &HistoryBooksPanel::reportShownRows);
    connect(m_proxy, &QAbstractItemModel::layoutChanged, this, &HistoryBooksPanel::reportShownRows);
    connect(m_proxy, &QAbstractItemModel::rowsInserted, this, &HistoryBooksPanel::reportShownRows);
    connect(m_proxy, &QAbstractItemModel::rowsRemoved, this, &HistoryBooksPanel::reportShownRows);
    connect(m_statisticsButton, &QPushButton::clicked, this, &HistoryBooksPanel::openStatistics);
    connect(m_exportButton, &QPushButton::clicked, this, &HistoryBooksPanel::exportShownRows);
}

void HistoryBooksPanel::buildLayout()
{
    m_searchBox = new QLineEdit(this);
    m_searchBox->setObjectName(QStringLiteral("searchBox"));
    m_searchBox->setPlaceholderText(QStringLiteral("筛选名称或日期"));
    m_searchBox->setClearButtonEnabled(true);
    m_searchBox->setFont(uiFont(12));
    m_searchBox->setGeometry(0, 6, 140, 28);

    m_statisticsButton = new QPushButton(QStringLiteral("营业统计"), this);
    m_statisticsButton->setObjectName(QStringLiteral("statisticsButton"));
    m_statisticsButton->setFont(uiFont(12));
    m_statisticsButton->setGeometry(0, 44, 140, 30);

    m_exportButton = new QPushButton(QStringLiteral("导出CSV"), this);
    m_exportButton->setObjectName(QStringLiteral("exportButton"));
    m_exportButton->setFont(uiFont(12));
    m_exportButton->setGeometry(0, 82, 140, 30);
    // Stays disabled until setMonth gives a non-empty month.
    m_exportButton->setEnabled(false);
}

void HistoryBooksPanel::setMonth(const QByteArray &month)
{
    m_month = month;
    m_exportButton->setEnabled(!month.isEmpty());
}

void HistoryBooksPanel::reportShownRows()
{
    emit shownRowCountChanged(m_proxy->rowCount());
}

void HistoryBooksPanel::openStatistics()
{
    std::optional<BooksPeriod> chosenMonth;
    // A month name that does not read as yyyyMM.WD leaves chosenMonth empty, so the window opens
    // on its own default.
    if (const std::optional<CalendarDay> month = monthOfHistoryName(m_month))
        chosenMonth = BooksPeriod{BooksPeriod::Kind::Month, *month};
    // One window is kept. m_statistics is a QPointer, so it turns null once the window, deleted on
    // close, is gone, and the next click makes a new one.
    if (!m_statistics) {
        m_statistics = m_statisticsWindows.create(window(), chosenMonth);
        if (!m_statistics)
            return;
        m_statistics->setAttribute(Qt::WA_DeleteOnClose);
    } else if (chosenMonth) {
        m_statisticsWindows.showPeriod(m_statistics, *chosenMonth);
    }
    m_statistics->show();
    m_statistics->raise();
    m_statistics->activateWindow();
}

void HistoryBooksPanel::exportShownRows()
{
    // The proxy's rows, so only the records shown, in the order shown, are exported.
    const QList<QStringList> rows = withRecordFigures(tableRows(*m_proxy, Qt::DisplayRole));
    // The first six bytes are the yyyyMM of the month name, e.g. "202507.WD" suggests
    // "202507-记录.csv".
    const QString month = gbkToUnicode(m_month.left(6));
    exportCsvThroughDialog(window(), month + QStringLiteral("-记录.csv"), rows);
}
