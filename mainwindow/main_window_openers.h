#pragma once

#include "billing/alert_phase.h"
#include "mainwindow/item_list_model.h"
#include "store/item_commands.h"

#include <QByteArray>

#include <functional>

class QWidget;

// The other features' windows that the main window opens, handed in by the
// composer: the main window decides when (its commands, buttons and keys) and
// what follows, the composer which windows those are. Each run… shows its
// window modally and returns once it is closed; while it is open,
// `itemStoreChanged` runs whenever the window has changed the item store.
class MainWindowOpeners {
public:
    using ItemStoreChanged = std::function<void()>;
    using Switched = std::function<void(const QByteArray &source, const QByteArray &target)>;

    virtual ~MainWindowOpeners() = default;

    // The checkout of the item selectedItemName() names, over `owner`;
    // `checkedOut` runs once its bill is recorded and the item is idle again.
    virtual void runCheckout(QWidget *owner, const ItemStoreChanged &itemStoreChanged,
                             const std::function<void()> &checkedOut) = 0;
    // Moving the timing of the item targetItemName() names to an idle one,
    // over `owner`; `switched` runs with both names once it has moved.
    virtual void runSwitch(QWidget *owner, const ItemStoreChanged &itemStoreChanged,
                           const Switched &switched) = 0;
    // The item editor, a window of its own: modifies the item
    // targetItemName() names, or adds a new one when it names none.
    virtual void runItemEditor(const ItemStoreChanged &itemStoreChanged) = 0;
    // The program's settings, over `owner`; `alertsSaved` runs with the alert
    // settings once the operator has saved them.
    virtual void runPreferences(QWidget *owner, const std::function<void(const AlertSettings &)> &alertsSaved) = 0;
    // A history window of its own, not yet shown; the main window decides
    // its lifetime.
    virtual QWidget *createHistoryWindow() = 0;

    // ---- Goods (商品, 零售, 添加商品) --------------------------------------
    // The main window offers the goods commands (their buttons and the
    // list's menu entry) only when this is true; the others below are then
    // used. By default a window without goods, as the program was before.
    virtual bool offersGoods() const { return false; }
    // The goods window, over `owner`.
    virtual void runGoods(QWidget *owner) { (void)owner; }
    // The counter sale, over `owner`.
    virtual void runCounterSale(QWidget *owner) { (void)owner; }
    // The goods of the running use `seen`, over `owner`; `goodsChanged`
    // runs whenever lines were put on or taken off.
    virtual void runGoodsOfUse(QWidget *owner, const SeenItem &seen, const std::function<void()> &goodsChanged)
    {
        (void)owner, (void)seen, (void)goodsChanged;
    }
    // The tooltips of the running uses that have goods; empty while there
    // is no ledger.
    virtual ItemListModel::UseTips goodsTips() { return {}; }
};
