#pragma once

#include "billing/tariff_preview.h"

#include <QAbstractTableModel>
#include <QWidget>

#include <optional>

class QLabel;
class QTableView;

// The fees of the preview durations (kPreviewMinutes) under a tariff, one
// row per duration. Without a tariff the fee cells are empty. Changing the
// tariff announces the fee column as changed; the rows never change.
class TariffPreviewModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Duration, TotalFee, ColumnCount };

    explicit TariffPreviewModel(QObject *parent = nullptr);

    void setTariff(const std::optional<Tariff> &tariff);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    QList<PreviewRow> m_rows;  // empty fees while there is no tariff
    bool m_hasTariff = false;
};

// Beside the item editor's fields: the preview table and, under it in red,
// the warning when the tariff charges more for a shorter use. Both follow
// showTariffTexts. Texts that checkTariffTexts refuses (empty, "-", out of
// range) show no fees and say so instead of a warning.
class TariffPreviewPanel : public QWidget {
    Q_OBJECT
public:
    explicit TariffPreviewPanel(QWidget *parent = nullptr);

    void showTariffTexts(const TariffTexts &texts);

    TariffPreviewModel *model() const { return m_model; }
    // The red warning, or the hint to finish typing; empty when neither.
    QString warningText() const;

private:
    void showNote(const QString &text, const char *colour);

    TariffPreviewModel *m_model = nullptr;
    QTableView *m_table = nullptr;
    QLabel *m_warning = nullptr;
};
