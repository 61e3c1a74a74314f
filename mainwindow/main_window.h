#pragma once

#include "billing/refresh_pass.h"
#include "colouring/cell_colorizer.h"
#include "foundation/result.h"
#include "foundation/settings_reader.h"
#include "mainwindow/item_list_rows.h"
#include "mainwindow/main_window_openers.h"
#include "preferences/window_layout.h"
#include "store/item_commands.h"

#include <QByteArray>
#include <QList>
#include <QMainWindow>
#include <QPointer>

#include <array>
#include <memory>

class AnchorLayout;
class ItemAlerts;
class ItemListModel;
class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QTableView;
class QTimer;
class RefreshLoop;
class Store;
class StretchingColumn;

// The program's main window: the list of all items with their status,
// running duration and fee, the counts in the status bar, and the commands on
// items. The list shows what the store's items were as of the last
// reloadItemList(); the live refresh writes durations, fees and counts into it
// about once a second from the moment the window is built. The window opens
// where, and as large as, it was closed last, its columns as wide (at their
// defaults at the first start); a window wider than that gives the extra
// width to the names. The other features' windows it opens come from
// `openers`, never null. Closing the window stops the refresh and closes the history
// windows it opened.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    // The store must outlive the window.
    explicit MainWindow(Store &store, std::unique_ptr<MainWindowOpeners> openers, QWidget *parent = nullptr);
    ~MainWindow() override;

    // Rebuilds every row and the status colours from the settings file; the
    // duration and fee cells read "无" until the next refresh pass. When the
    // list reloads by itself for a change made elsewhere, the running rows
    // show their duration and fee at once instead. Only rows
    // that differ change; the selected item stays selected. A file that
    // cannot be read, or keeps changing while it is read, leaves the rows as
    // they were. The list also reloads by itself when the store tells of a
    // change made elsewhere (Store::changedElsewhere); data still changing
    // then is looked at again a moment later.
    void reloadItemList();

    ItemListModel *itemListModel() const { return m_model; }
    // The tints and notifications before an initial period ends.
    ItemAlerts *itemAlerts() const { return m_alerts; }
    QTableView *itemListView() const { return m_list; }
    CellColorizer &cellColorizer() { return m_colorizer; }
    // The context menu "列表操作" and its items, in menu order.
    QMenu *listMenu() const { return m_menu; }
    enum MenuCommand { StartTimingCommand, CheckoutCommand, SwitchCommand, ModifyCommand,
                       DeleteCommand, MenuCommandCount };
    QAction *menuAction(MenuCommand command) const { return m_menuActions[command]; }
    // "添加商品" at the menu's end, enabled for a running item only; null
    // when the window offers no goods (MainWindowOpeners::offersGoods).
    QAction *goodsAction() const { return m_goodsAction; }
    // The status bar's six parts, left to right.
    QLabel *statusPart(int part) const { return m_statusParts[part]; }
    // A line in the status bar's free space right of the six parts, telling
    // what a command just did; it clears itself after kNoticeMilliseconds.
    void showNotice(const QString &text);
    QLabel *noticeLabel() const { return m_notice; }
    static constexpr int kNoticeMilliseconds = 15000;
    // At the status bar's right end while the data folder cannot be written
    // (nothing can be recorded), hidden otherwise; looked at on every pass
    // of the live refresh and whenever a command fails.
    QLabel *readOnlyNote() const { return m_readOnlyNote; }
    // Right of the six parts while the data lives elsewhere than the data
    // folder: where (Store::placeName()); null with the files of the folder,
    // whose status bar stays as it always was.
    QLabel *placeLabel() const { return m_placeLabel; }
    // At the status bar's right end, in red, while the store cannot be
    // reached: why (Store::unavailableReason()); hidden otherwise. The list
    // meanwhile keeps its rows greyed out, durations and fees go on ticking,
    // and the commands are refused with that reason; once the store is back
    // the list reloads.
    QLabel *unavailableNote() const { return m_unavailableNote; }

    // The selected row, or -1.
    int selectedRow() const;
    // Opens the context menu at globalPos when a row is selected, after
    // setting which items are enabled from the row's status.
    void popUpListMenu(const QPoint &globalPos);
    // The same below the selected row, as the Menu key and Shift+F10 do.
    void popUpListMenuAtSelection();
    // Enter on the list: opens the checkout of a running item; nothing on an
    // idle one or without a selection.
    void activateSelectedRow();
    // Delete on the list: deletes an idle item after the usual question;
    // nothing on a running one or without a selection.
    void deleteSelectedIdleItem();

public slots:
    // The commands on the selected row; each does nothing without one.
    void startTiming();
    void openCheckout();
    void openSwitch();
    void openEditorForModify();
    void deleteItem();
    // The commands of the buttons.
    void addItem();
    void openHistory();
    void openPreferences();
    // The goods commands; nothing when the window offers no goods.
    void openGoods();
    void openCounterSale();
    // The goods of the selected running item's use.
    void openGoodsOfUse();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildButtons();
    void buildGoodsButtons();
    void buildList();
    void buildStatusBar();
    void buildMenu();
    void buildKeyboardCommands();
    void nameForScreenReaders();
    void placeWindow();
    void saveLayout();
    void startRefreshLoop();
    enum class ReloadWhen { Always, FileChanged };
    Result reloadFromSettings(ReloadWhen when);
    void showSettings(ItemListRows shown);
    // showSettings() with the running rows' duration and fee already worked
    // out, for a reload that the operator did not ask for.
    void showSettingsWithFigures(ItemListRows shown);
    void reloadAndTellFailure();
    void selectItem(const QByteArray &name);
    void noteOwnWrite();
    void applyRefresh(std::uint64_t generation, const RefreshPassResult &result);
    void enableMenuFor(const QByteArray &status);
    // The goods on the running rows, as tooltips.
    void showGoodsTips();
    QByteArray selectedName() const;
    // The row's item as the list shows it: what a command checks it against.
    SeenItem seenItemOfRow(int row) const;
    void showFailure(const QString &message);
    void showWhetherRecordable();
    void showAvailability();
    // True, after telling the operator why, when the store cannot be reached:
    // for the commands that would open a window on data that cannot be read.
    bool refusedWhileUnavailable();

    Store &m_store;
    std::unique_ptr<MainWindowOpeners> m_openers;
    CellColorizer m_colorizer;
    ItemListModel *m_model = nullptr;
    ItemAlerts *m_alerts = nullptr;
    QTableView *m_list = nullptr;
    QMenu *m_menu = nullptr;
    AnchorLayout *m_formLayout = nullptr;
    std::array<QAction *, MenuCommandCount> m_menuActions{};
    QAction *m_goodsAction = nullptr;
    std::array<QLabel *, 6> m_statusParts{};
    QLabel *m_notice = nullptr;
    QTimer *m_noticeTimer = nullptr;
    QLabel *m_readOnlyNote = nullptr;
    QLabel *m_placeLabel = nullptr;
    QLabel *m_unavailableNote = nullptr;
    QList<QPointer<QWidget>> m_historyWindows;
    std::unique_ptr<RefreshLoop> m_refreshLoop;
    SettingsReader m_settings;
    ItemListRowBuilder m_rowBuilder;  // has built the list's rows
    QTimer *m_lookAgain = nullptr;  // after a look at data still changing
    QString m_startUpFailure;
    bool m_placed = false;
    StretchingColumn *m_nameColumn = nullptr;
    MainWindowLayout m_savedLayout;  // as read at start-up
};
