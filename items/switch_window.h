#pragma once

#include "store/item_commands.h"

#include <QByteArray>
#include <QDialog>

#include <functional>

class QComboBox;
class QPushButton;
class Store;

// Moves a running use from the item named by targetItemName() to an idle item
// chosen in the list: the target takes over tariff, status and start time, the
// source takes the target's former tariff and goes back to idle. The button
// is disabled until an item is chosen. targetItemName() is empty after every
// way out of the window. A failed write is shown to the operator.
class SwitchWindow : public QDialog {
    Q_OBJECT
public:
    // The command that moves the use; the composer hands one that carries
    // what else belongs to the use along (null: Store::switchItem).
    using SwitchCommand = std::function<Result(const SeenItem &source, const QByteArray &target)>;

    SwitchWindow(Store &store, QWidget *owner, const SwitchCommand &switchCommand = {});
    ~SwitchWindow() override;

    void done(int result) override;

signals:
    // The settings file was changed; the item list should be read again.
    void itemStoreChanged();
    // The use moved from source to target, and their tariffs were exchanged.
    void switched(const QByteArray &source, const QByteArray &target);

private:
    void buildLayout();
    void fillIdleItems(const QByteArray &settingsContent);
    void confirm();

    Store &m_store;
    SwitchCommand m_switchCommand;
    SeenItem m_source;  // the running item as the window found it
    QComboBox *m_targetCombo = nullptr;
    QPushButton *m_confirmButton = nullptr;
};
