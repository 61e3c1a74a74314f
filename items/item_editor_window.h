#pragma once

#include "store/item_commands.h"

#include <QByteArray>
#include <QDialog>

class QLineEdit;
class Store;
class QPushButton;
class TariffPreviewPanel;

// Adds a new item or changes the tariff of an existing one. The mode is taken
// from targetItemName() when the window is built: empty means adding, a name
// means changing that item (its name cannot be edited then). Run with exec().
// targetItemName() is empty after every way out. Every refusal and every
// failed write is shown to the operator; the window then stays open so nothing
// typed is lost. A change is refused when the item changed since the window
// opened, or runs.
class ItemEditorWindow : public QDialog {
    Q_OBJECT
public:
    explicit ItemEditorWindow(Store &store, QWidget *owner = nullptr);
    ~ItemEditorWindow() override;

    void done(int result) override;

signals:
    // The settings file was changed; the item list should be read again.
    void itemStoreChanged();

private:
    void buildLayout();
    void addTariffPreview();
    void showModifyMode();
    void showAddMode();
    void fillDefaults();
    void confirm();
    bool anyBoxEmpty() const;
    TariffTexts typedTariff() const;
    void showFailure(const QString &message);

    Store &m_store;
    QByteArray m_itemName;  // the item being changed; empty when adding
    SeenItem m_seen;        // the item being changed as the window found it
    QLineEdit *m_nameEdit = nullptr;
    QLineEdit *m_initialPeriodEdit = nullptr;
    QLineEdit *m_initialFeeEdit = nullptr;
    QLineEdit *m_minimumUnitEdit = nullptr;
    QLineEdit *m_overtimePriceEdit = nullptr;
    QPushButton *m_confirmButton = nullptr;
    TariffPreviewPanel *m_tariffPreview = nullptr;
};
