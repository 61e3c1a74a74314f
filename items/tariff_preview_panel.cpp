/*
 * Shows what a tariff typed in the item editor would charge for each preview duration. The panel
 * checks the four texts and converts them to a Tariff only when the check passes. It then hands
 * that tariff, or none, to the model and puts either a grey hint or a red fee-inversion warning
 * under the table. The model keeps rows from tariffPreview; setTariff recomputes them and
 * announces only the fee column, while data() hides the fees as long as no tariff is set. The
 * panel's size is fixed once, from the model's row count.
 */
#include "items/tariff_preview_panel.h"

#include "foundation/codepage.h"
#include "foundation/numbers.h"
#include "store/item_commands.h"
#include "widgets/ui_fonts.h"

#include <QHeaderView>
#include <QLabel>
#include <QTableView>

namespace {

constexpr int kFontPixels = 12;
constexpr int kRowHeight = 22;
constexpr int kTableWidth = 200;
constexpr int kDurationColumnWidth = 100;

constexpr char kWarningColour[] = "rgb(220, 0, 0)";
constexpr char kHintColour[] = "rgb(110, 110, 110)";

// Indexed by the model's Column values; sizing the array with ColumnCount keeps the titles in step
// with the columns.
const char *const kColumnTitles[TariffPreviewModel::ColumnCount] = {"使用时长", "收费"};

QString moneyText(Money total)
{
    // The yuan sign and the number are joined in the GBK codepage and only the whole text is
    // turned into Unicode for display.
    return gbkToUnicode(gbkFromUtf8("￥") + realToText(static_cast<double>(total)));
}

} // namespace

TariffPreviewModel::TariffPreviewModel(QObject *parent) : QAbstractTableModel(parent)
{
    // Rows come from a default tariff, so the durations and the row count exist before any tariff
    // is typed; m_hasTariff stays false, so the fees are not shown yet.
    m_rows = tariffPreview(Tariff{});
}

void TariffPreviewModel::setTariff(const std::optional<Tariff> &tariff)
{
    m_hasTariff = tariff.has_value();
    // With no tariff the rows are still computed from a default tariff, which keeps the durations
    // and the row count as they were; only data() hides the fees.
    m_rows = tariffPreview(tariff.value_or(Tariff{}));
    // Only the fee cells, from the first row to the last, are announced; the duration column does
    // not change with the tariff.
    emit dataChanged(index(0, TotalFee), index(int(m_rows.size()) - 1, TotalFee), {Qt::DisplayRole});
}

int TariffPreviewModel::rowCount(const QModelIndex &parent) const
{
    // A flat table: only the invisible root has rows, and no cell has children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int TariffPreviewModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(ColumnCount);
}

QVariant TariffPreviewModel::data(const QModelIndex &index, int role) const
{
    // Indexes of another model, out of range or with a parent give no data.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const PreviewRow &row = m_rows[index.row()];
    switch (role) {
    case Qt::DisplayRole:
        if (index.column() == Duration)
            return gbkToUnicode(previewDurationText(row.minutes));
        // The fee cell stays empty while no valid tariff is set.
        return m_hasTariff ? moneyText(row.total) : QString();
    case Qt::TextAlignmentRole:
        return int(Qt::AlignCenter);
    default:
        return {};
    }
}

QVariant TariffPreviewModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Only the horizontal titles of the two columns; the vertical header is hidden by the panel
    // anyway.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= ColumnCount)
        return {};
    return QString::fromUtf8(kColumnTitles[section]);
}

TariffPreviewPanel::TariffPreviewPanel(QWidget *parent) : QWidget(parent)
{
    m_model = new TariffPreviewModel(this);
    m_table = new QTableView(this);
    m_table->setObjectName(QStringLiteral("tariffPreviewTable"));
    m_table->setModel(m_model);
    m_table->setFont(uiFont(kFontPixels));
    m_table->setFocusPolicy(Qt::NoFocus);
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->verticalHeader()->setDefaultSectionSize(kRowHeight);
    m_table->horizontalHeader()->setFixedHeight(kRowHeight);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->setColumnWidth(TariffPreviewModel::Duration, kDurationColumnWidth);
    // One row of kRowHeight per model row plus the header row, plus the frame at top and bottom;
    // with 5 rows and a 1-pixel frame, 22 × 6 + 2 = 134 pixels.
    const int tableHeight = kRowHeight * (m_model->rowCount() + 1) + 2 * m_table->frameWidth();
    m_table->setGeometry(0, 0, kTableWidth, tableHeight);

    m_warning = new QLabel(this);
    m_warning->setObjectName(QStringLiteral("tariffWarning"));
    m_warning->setFont(uiFont(kFontPixels));
    m_warning->setWordWrap(true);
    m_warning->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The note sits 6 pixels under the table with 110 pixels for wrapped text; the panel's fixed
    // size below adds the same three parts.
    m_warning->setGeometry(0, tableHeight + 6, kTableWidth, 110);
    setFixedSize(kTableWidth, tableHeight + 6 + 110);
}

void TariffPreviewPanel::showTariffTexts(const TariffTexts &texts)
{
    // Refused texts blank the fees and show the grey hint in place of any warning.
    if (!checkTariffTexts(texts)) {
        m_model->setTariff(std::nullopt);
        showNote(QStringLiteral("填好四项整数后显示收费预览。"), kHintColour);
        return;
    }
    const Tariff tariff = tariffFromTexts(texts);
    m_model->setTariff(tariff);
    const std::optional<FeeInversion> inversion = findFeeInversion(tariff);
    // With no inversion the empty text clears the label; the colour is set to red either way,
    // ready for the next warning.
    showNote(inversion ? gbkToUnicode(feeInversionText(*inversion)) : QString(), kWarningColour);
}

void TariffPreviewPanel::showNote(const QString &text, const char *colour)
{
    m_warning->setText(text);
    m_warning->setStyleSheet(QStringLiteral("color: %1;").arg(QLatin1String(colour)));
}

QString TariffPreviewPanel::warningText() const
{
    return m_warning->text();
}
