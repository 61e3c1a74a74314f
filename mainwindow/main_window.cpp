#include "mainwindow/main_window.h"

#include "billing/refresh_loop.h"
#include "foundation/codepage.h"
#include "foundation/data_folder_access.h"
#include "foundation/datetime.h"
#include "foundation/datetime_format.h"
#include "foundation/file_change_watch.h"
#include "foundation/ini.h"
#include "foundation/item_store.h"
#include "foundation/storage_paths.h"
#include "foundation/stored_texts.h"
#include "mainwindow/cut_text_tips.h"
#include "mainwindow/item_alerts.h"
#include "mainwindow/item_list_model.h"
#include "mainwindow/item_list_rows.h"
#include "mainwindow/stretching_column.h"
#include "preferences/preferences.h"
#include "preferences/window_layout.h"
#include "store/item_commands.h"
#include "store/store.h"
#include "widgets/anchor_layout.h"
#include "widgets/app_icon.h"
#include "widgets/empty_list_note.h"
#include "widgets/prompts.h"
#include "widgets/ui_fonts.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>
#include <QTimer>
#include <QWindow>

#include <algorithm>

// Resources of a static library are only linked in when referenced.
static void initMainWindowResources()
{
    Q_INIT_RESOURCE(icons);
}

namespace {

constexpr QPoint kWindowPosition(50, 50);
constexpr QSize kWindowOuterSize(866, 604);
constexpr int kButtonFontPixels = 12;
constexpr int kListFontPixels = 14;
constexpr QSize kIconSize(20, 20);
constexpr int kStatusBarHeight = 20;

struct ButtonPlace {
    const char *text;
    QRect geometry;
    const char *icon;  // empty for the hidden buttons
};

// The form's places at the default size; a larger window moves or grows the
// controls anchored to its right and bottom edges.
const ButtonPlace kAddButton{"增加项目", {5, 5, 85, 30}, ":/mainwindow/icons/add.png"};
const ButtonPlace kRefreshButton{"刷新列表", {95, 5, 85, 30}, ":/mainwindow/icons/refresh.png"};
const ButtonPlace kHistoryButton{"历史记录", {770, 5, 85, 30}, ":/mainwindow/icons/history.png"};
// In the free space left of 历史记录.
const QRect kPreferencesButtonGeometry(710, 5, 55, 30);
// Further left in the same free space, when goods are offered.
const QRect kGoodsButtonGeometry(590, 5, 55, 30);
const QRect kCounterSaleButtonGeometry(650, 5, 55, 30);
// Further left in the same free space, while shifts are on.
const QRect kShiftsButtonGeometry(530, 5, 55, 30);
// Kept on the form, hidden and without action: their commands are given
// through the context menu.
const ButtonPlace kHiddenDeleteButton{"删除项目", {185, 5, 85, 30}, ""};
const ButtonPlace kHiddenModifyButton{"修改项目", {275, 5, 85, 30}, ""};
const QRect kHiddenLabelGeometry(620, 5, 85, 30);

const QRect kListGeometry(5, 40, 850, 508);
const int kColumnWidths[ItemListModel::ColumnCount] = {35, 100, 80, 180, 120, 100, 80, 80};

struct StatusPart {
    int width;
    const char *text;
    const char *description;  // what a screen reader says with a count
};
const StatusPart kStatusParts[] = {
    {50, "总项目：", ""}, {50, "0", "项目总数"}, {40, "空闲：", ""}, {50, "0", "空闲项目数"},
    {50, "使用：", ""},   {50, "0", "使用中项目数"},
};
constexpr int kItemCountPart = 1;
constexpr int kIdleCountPart = 3;
constexpr int kInUseCountPart = 5;

const char *const kMenuTexts[MainWindow::MenuCommandCount] = {
    "开始计时", "结束记账", "切换项目", "修改项目", "删除项目",
};

QString fromUtf8(const char *text)
{
    return QString::fromUtf8(text);
}

QPushButton *addButton(QWidget *parent, const ButtonPlace &place)
{
    auto *button = new QPushButton(fromUtf8(place.text), parent);
    button->setGeometry(place.geometry);
    button->setFont(uiFont(kButtonFontPixels));
    if (*place.icon) {
        button->setIcon(sharpIcon(fromUtf8(place.icon)));
        button->setIconSize(kIconSize);
    } else {
        button->hide();
    }
    return button;
}

} // namespace

MainWindow::MainWindow(Store &store, std::unique_ptr<MainWindowOpeners> openers, QWidget *parent)
    : QMainWindow(parent), m_store(store), m_openers(std::move(openers))
{
    // At thousands of items the first read of the list takes as long as
    // building the widgets (the fonts' set-up above all): the two are done
    // side by side.
    std::future<FirstListRead> firstRead = startFirstListRead(m_store);
    initMainWindowResources();
    setWindowTitle(QStringLiteral("Koravel V1.2"));
    setCentralWidget(new QWidget(this));
    m_formLayout = new AnchorLayout(kWindowOuterSize - QSize(0, kStatusBarHeight), centralWidget());
    buildButtons();
    buildList();
    buildStatusBar();
    buildMenu();
    buildKeyboardCommands();
    nameForScreenReaders();
    move(kWindowPosition);
    resize(kWindowOuterSize);
    m_savedLayout = loadMainWindowLayout();
    m_nameColumn->setGivenWidths(m_savedLayout.columnWidths);

    m_colorizer.setWindows(this, m_list);
    m_colorizer.attach();
    m_alerts = new ItemAlerts(m_colorizer, *m_model, this);
    m_alerts->setSettings(loadPreferences().alerts);
    // Without a tray the tint would be the only sign; the bar has one line.
    connect(m_alerts, &ItemAlerts::noticeUntold, this, [this](QString message) {
        showNotice(message.replace(QLatin1Char('\n'), QLatin1Char(' ')));
    });
    FirstListRead first = firstRead.get();
    m_settings = std::move(first.settings);
    m_rowBuilder = std::move(first.builder);
    if (!first.read)
        m_startUpFailure = first.read.message();
    else if (m_settings.hasRead())
        showSettings(std::move(first.rows));
    showGoodsTips();
    showWhetherRecordable();
    startRefreshLoop();
    m_lookAgain = new QTimer(this);
    m_lookAgain->setSingleShot(true);
    m_lookAgain->setInterval(FileChangeWatch::kSettleMs);
    const auto reloadForChange = [this] {
        (void)reloadFromSettings(ReloadWhen::FileChanged);
        if (m_settings.unsettled() && !m_lookAgain->isActive())
            m_lookAgain->start();
    };
    connect(m_lookAgain, &QTimer::timeout, this, reloadForChange);
    connect(&m_store, &Store::changedElsewhere, this, reloadForChange);
    connect(&m_store, &Store::availabilityChanged, this, [this, reloadForChange] {
        showAvailability();
        if (m_store.unavailableReason().isEmpty())
            reloadForChange();
    });
    showAvailability();
}

MainWindow::~MainWindow()
{
    // The loop takes rows from this window; it must be gone before any part
    // of the window is.
    m_refreshLoop.reset();
    // The list may still draw while it goes; its name column must not reach
    // the colorizer either.
    m_list->setItemDelegateForColumn(ItemListModel::Name, nullptr);
    m_colorizer.destroy();
}

void MainWindow::buildButtons()
{
    QWidget *form = centralWidget();
    connect(addButton(form, kAddButton), &QPushButton::clicked, this, &MainWindow::addItem);
    connect(addButton(form, kRefreshButton), &QPushButton::clicked, this,
            &MainWindow::reloadAndTellFailure);
    QPushButton *historyButton = addButton(form, kHistoryButton);
    connect(historyButton, &QPushButton::clicked, this, &MainWindow::openHistory);
    m_formLayout->addAnchored(historyButton, kHistoryButton.geometry, Qt::TopEdge | Qt::RightEdge);
    auto *preferencesButton = new QPushButton(fromUtf8("设置"), form);
    preferencesButton->setGeometry(kPreferencesButtonGeometry);
    preferencesButton->setFont(uiFont(kButtonFontPixels));
    connect(preferencesButton, &QPushButton::clicked, this, &MainWindow::openPreferences);
    m_formLayout->addAnchored(preferencesButton, kPreferencesButtonGeometry, Qt::TopEdge | Qt::RightEdge);
    m_shiftsButton = new QPushButton(fromUtf8("交班"), form);
    m_shiftsButton->setGeometry(kShiftsButtonGeometry);
    m_shiftsButton->setFont(uiFont(kButtonFontPixels));
    connect(m_shiftsButton, &QPushButton::clicked, this, &MainWindow::openShifts);
    m_formLayout->addAnchored(m_shiftsButton, kShiftsButtonGeometry, Qt::TopEdge | Qt::RightEdge);
    showWhetherShiftsOffered();
    buildGoodsButtons();
    addButton(form, kHiddenDeleteButton);
    addButton(form, kHiddenModifyButton);
    auto *label = new QLabel(fromUtf8("标签"), form);
    label->setGeometry(kHiddenLabelGeometry);
    label->hide();
}

void MainWindow::buildGoodsButtons()
{
    if (!m_openers->offersGoods())
        return;
    QWidget *form = centralWidget();
    const auto add = [&](const char *text, const QRect &geometry, void (MainWindow::*slot)()) {
        auto *button = new QPushButton(fromUtf8(text), form);
        button->setGeometry(geometry);
        button->setFont(uiFont(kButtonFontPixels));
        connect(button, &QPushButton::clicked, this, slot);
        m_formLayout->addAnchored(button, geometry, Qt::TopEdge | Qt::RightEdge);
    };
    add("商品", kGoodsButtonGeometry, &MainWindow::openGoods);
    add("零售", kCounterSaleButtonGeometry, &MainWindow::openCounterSale);
}

void MainWindow::buildList()
{
    m_model = new ItemListModel(this);
    m_list = new QTableView(centralWidget());
    m_formLayout->addAnchored(m_list, kListGeometry,
                              Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge | Qt::BottomEdge);
    m_list->setFont(uiFont(kListFontPixels));
    m_list->setModel(m_model);
    // An empty list on a new data folder says how to begin, rather than
    // looking as if the items were lost.
    new EmptyListNote(QStringLiteral("还没有项目：点击“增加项目”或按 Ctrl+N 添加第一个项目"), m_list);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setShowGrid(false);
    m_list->setWordWrap(false);
    m_list->setCornerButtonEnabled(false);
    m_list->verticalHeader()->hide();
    m_list->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_list->verticalHeader()->setDefaultSectionSize(QFontMetrics(m_list->font()).height() + 6);
    QHeaderView *header = m_list->horizontalHeader();
    header->setHighlightSections(false);
    header->setSectionsClickable(false);
    header->setSectionResizeMode(QHeaderView::Interactive);
    for (int column = 0; column < ItemListModel::ColumnCount; ++column)
        header->resizeSection(column, kColumnWidths[column]);
    // Names are what a wider window is wanted for; the figures fit as they are.
    m_nameColumn = new StretchingColumn(m_list, ItemListModel::Name, kListGeometry.width());
    // A name cut short ("豪华至尊总…") shows whole on hover; its cell keeps
    // the alert tints, which the list's own delegate would draw.
    const auto dressName = [this](QStyleOptionViewItem *option, const QModelIndex &index) {
        m_colorizer.dressCell(option, index);
    };
    m_list->setItemDelegateForColumn(ItemListModel::Name, new CutTextTips(m_list, dressName));
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_list, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        popUpListMenu(m_list->viewport()->mapToGlobal(pos));
    });
}

void MainWindow::buildStatusBar()
{
    QStatusBar *bar = statusBar();
    bar->setFixedHeight(kStatusBarHeight);
    bar->setFont(uiFont(kButtonFontPixels));
    for (std::size_t part = 0; part < m_statusParts.size(); ++part) {
        auto *label = new QLabel(fromUtf8(kStatusParts[part].text), bar);
        label->setFont(uiFont(kButtonFontPixels));
        label->setFixedWidth(kStatusParts[part].width);
        label->setAccessibleDescription(fromUtf8(kStatusParts[part].description));
        bar->addWidget(label);
        m_statusParts[part] = label;
    }
    // Additive, and only for data kept elsewhere than the data folder.
    if (const QString place = m_store.placeName(); !place.isEmpty()) {
        m_placeLabel = new QLabel(place, bar);
        m_placeLabel->setObjectName(QStringLiteral("placeLabel"));
        m_placeLabel->setAccessibleName(QStringLiteral("数据位置"));
        m_placeLabel->setFont(uiFont(kButtonFontPixels));
        m_placeLabel->setToolTip(place);
        bar->addWidget(m_placeLabel);
    }
    // Additive: the six count parts keep their places; the notice takes the
    // rest of the bar and is empty until a command has something to tell.
    m_notice = new QLabel(bar);
    m_notice->setObjectName(QStringLiteral("noticeLabel"));
    m_notice->setAccessibleName(QStringLiteral("操作提示"));
    m_notice->setFont(uiFont(kButtonFontPixels));
    m_notice->setMinimumWidth(0);
    m_notice->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    bar->addWidget(m_notice, 1);
    // Also additive, and hidden while the folder can be written: the bar
    // then looks as it always did.
    m_readOnlyNote = new QLabel(readOnlyDataFolderNote(), bar);
    m_readOnlyNote->setObjectName(QStringLiteral("readOnlyNote"));
    m_readOnlyNote->setFont(uiFont(kButtonFontPixels));
    m_readOnlyNote->setStyleSheet(QStringLiteral("color: #b00000; font-weight: bold;"));
    m_readOnlyNote->setToolTip(readOnlyDataFolderMessage(directoryOfPath(storagePaths().settingsFilePath)));
    m_readOnlyNote->hide();
    bar->addPermanentWidget(m_readOnlyNote);
    m_unavailableNote = new QLabel(bar);
    m_unavailableNote->setObjectName(QStringLiteral("unavailableNote"));
    m_unavailableNote->setAccessibleName(QStringLiteral("数据连接状态"));
    m_unavailableNote->setFont(uiFont(kButtonFontPixels));
    m_unavailableNote->setStyleSheet(QStringLiteral("color: #b00000; font-weight: bold;"));
    m_unavailableNote->hide();
    bar->addPermanentWidget(m_unavailableNote);
    m_noticeTimer = new QTimer(this);
    m_noticeTimer->setSingleShot(true);
    m_noticeTimer->setInterval(kNoticeMilliseconds);
    connect(m_noticeTimer, &QTimer::timeout, this, [this] { showNotice({}); });
}

void MainWindow::showNotice(const QString &text)
{
    m_notice->setText(text);
    // The bar may be narrower than the text: the whole of it on hover.
    m_notice->setToolTip(text);
    if (text.isEmpty())
        m_noticeTimer->stop();
    else
        m_noticeTimer->start();
}

void MainWindow::buildMenu()
{
    m_menu = new QMenu(fromUtf8("列表操作"), this);
    const auto add = [this](MenuCommand command, void (MainWindow::*slot)()) {
        m_menuActions[command] = m_menu->addAction(fromUtf8(kMenuTexts[command]), this, slot);
    };
    add(StartTimingCommand, &MainWindow::startTiming);
    add(CheckoutCommand, &MainWindow::openCheckout);
    m_menu->addSeparator();
    add(SwitchCommand, &MainWindow::openSwitch);
    m_menu->addSeparator();
    add(ModifyCommand, &MainWindow::openEditorForModify);
    add(DeleteCommand, &MainWindow::deleteItem);
    // At the end, so that the other entries keep their places.
    if (m_openers->offersGoods()) {
        m_menu->addSeparator();
        m_goodsAction = m_menu->addAction(fromUtf8("添加商品"), this, &MainWindow::openGoodsOfUse);
    }
}

void MainWindow::startRefreshLoop()
{
    m_refreshLoop = std::make_unique<RefreshLoop>(
        m_store, this,
        [this] {
            // Every second, also when a pass over idle rows shows nothing.
            showWhetherRecordable();
            RefreshRows rows = m_model->refreshRows();
            rows.alerts = m_alerts->settings();
            rows.settingsContent = m_settings.content();
            return rows;
        },
        [this](std::uint64_t generation, const RefreshPassResult &result) {
            applyRefresh(generation, result);
        });
    m_refreshLoop->start();
}

void MainWindow::applyRefresh(std::uint64_t generation, const RefreshPassResult &result)
{
    // Counts taken from rows that have been replaced since would be as stale
    // as their fees; the next pass brings both.
    if (!m_model->applyRefresh(generation, result))
        return;
    m_alerts->applyPass(result);
    m_statusParts[kItemCountPart]->setText(gbkToUnicode(result.itemCount));
    m_statusParts[kIdleCountPart]->setText(gbkToUnicode(result.idleCount));
    m_statusParts[kInUseCountPart]->setText(gbkToUnicode(result.inUseCount));
}

void MainWindow::showWhetherRecordable()
{
    // Data kept elsewhere (placeName) is recorded whatever the folder allows.
    m_readOnlyNote->setVisible(m_store.placeName().isEmpty() && !dataFolderTakesWrites(storagePaths()));
}

void MainWindow::showAvailability()
{
    const QString reason = m_store.unavailableReason();
    m_unavailableNote->setText(reason);
    m_unavailableNote->setToolTip(reason);
    m_unavailableNote->setVisible(!reason.isEmpty());
    // The rows stay, so that the operator still sees what was running; grey
    // says they may be out of date.
    m_model->setGreyedOut(!reason.isEmpty());
}

bool MainWindow::refusedWhileUnavailable()
{
    const QString reason = m_store.unavailableReason();
    if (reason.isEmpty())
        return false;
    showFailure(reason);
    return true;
}

void MainWindow::reloadItemList()
{
    // Commands report their own failures; their reload only keeps the rows.
    (void)reloadFromSettings(ReloadWhen::Always);
}

void MainWindow::reloadAndTellFailure()
{
    if (const Result reloaded = reloadFromSettings(ReloadWhen::Always); !reloaded)
        showFailure(reloaded.message());
}

Result MainWindow::reloadFromSettings(ReloadWhen when)
{
    const Result read = m_settings.apply(m_store.lookAtItems(m_settings.content()));
    // Rows shown before stay when the file cannot be read whole.
    if (!read || !m_settings.hasRead())
        return read;
    // A change noticed in the folder may be our own write, already shown.
    if (when == ReloadWhen::FileChanged && !m_settings.changed())
        return read;
    const QByteArray selected = selectedName();
    ItemListRows rows = m_rowBuilder.rowsFor(m_settings.content(), m_model->rows(), m_model->rowsWrittenInPlace());
    if (when == ReloadWhen::FileChanged) {
        showSettingsWithFigures(std::move(rows));
    } else {
        showSettings(std::move(rows));
    }
    if (!selected.isEmpty())
        selectItem(selected);
    showGoodsTips();
    return read;
}

void MainWindow::showSettingsWithFigures(ItemListRows shown)
{
    // Another program may rewrite the file every second: rows that waited
    // for the next pass would show "无" most of the time. The pass over the
    // new rows is made here, on the rows before they are shown, so each
    // running row goes straight from its old figures to its new ones.
    const QList<RefreshRow> taken = ItemListModel::refreshRowsOf(shown.rows);
    // Tariffs are looked up for running rows only: without one the file
    // need not be parsed.
    const bool anyRunning = std::any_of(taken.cbegin(), taken.cend(),
                                        [](const RefreshRow &row) { return row.status == storedtext::kInUse; });
    static const IniSnapshot kNothingToLookUp;
    const RefreshPassResult figures =
        computeRefreshPass(taken, anyRunning ? m_settings.snapshot().values : kNothingToLookUp,
                           currentZonedDateTime(), m_alerts->settings());
    m_settings.dropSnapshot();
    writeRunningFigures(shown.rows, figures);
    showSettings(std::move(shown));
    // The hints, alert phases and counts of the same pass.
    applyRefresh(m_model->generation(), figures);
}

void MainWindow::showSettings(ItemListRows shown)
{
    m_model->update(std::move(shown.rows));
    // Read without a default: a missing status shows as idle but is neither
    // state, so like any unknown status it leaves the cell's colours alone.
    for (int row = 0; row < shown.storedStatuses.size(); ++row) {
        const QByteArray &status = shown.storedStatuses[row];
        if (status == storedtext::kInUse)
            m_colorizer.setCellColors(row, ItemListModel::Status, kBlack, kInUseGreen);
        if (status == storedtext::kIdle)
            m_colorizer.setCellColors(row, ItemListModel::Status, kBlack, kWhite);
    }
    m_alerts->retint();
}

void MainWindow::selectItem(const QByteArray &name)
{
    if (selectedName() == name)
        return;
    for (int row = 0; row < m_model->rowCount(); ++row) {
        if (m_model->cellText(row, ItemListModel::Name) == name) {
            m_list->selectRow(row);
            return;
        }
    }
}

int MainWindow::selectedRow() const
{
    const QModelIndexList rows = m_list->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

QByteArray MainWindow::selectedName() const
{
    return m_model->cellText(selectedRow(), ItemListModel::Name);
}

SeenItem MainWindow::seenItemOfRow(int row) const
{
    return {m_model->cellText(row, ItemListModel::Name), m_model->cellText(row, ItemListModel::Status),
            m_model->cellText(row, ItemListModel::StartTime)};
}

void MainWindow::popUpListMenu(const QPoint &globalPos)
{
    const int row = selectedRow();
    if (row < 0)
        return;
    enableMenuFor(m_model->cellText(row, ItemListModel::Status));
    m_menu->popup(globalPos);
}

void MainWindow::enableMenuFor(const QByteArray &status)
{
    // Goods go on a running use only, whatever the status is otherwise.
    if (m_goodsAction)
        m_goodsAction->setEnabled(status == storedtext::kInUse);
    const bool idle = status == storedtext::kIdle;
    // Any other status leaves the items as the last popup set them.
    if (!idle && status != storedtext::kInUse)
        return;
    m_menuActions[StartTimingCommand]->setEnabled(idle);
    m_menuActions[CheckoutCommand]->setEnabled(!idle);
    m_menuActions[SwitchCommand]->setEnabled(!idle);
    m_menuActions[ModifyCommand]->setEnabled(idle);
    m_menuActions[DeleteCommand]->setEnabled(idle);
}

void MainWindow::startTiming()
{
    const int row = selectedRow();
    if (row < 0)
        return;
    const SeenItem seen = seenItemOfRow(row);
    const QByteArray startTime = startTimeText(currentDateTime());
    const Result recorded = m_store.startTiming(seen, startTime);
    if (!recorded) {
        // Show what the file holds, so no one takes the item for timed.
        reloadItemList();
        showFailure(recorded.message());
        return;
    }
    m_model->setCellText(row, ItemListModel::Status, storedtext::kInUse);
    m_model->setCellText(row, ItemListModel::StartTime, startTime);
    m_colorizer.setCellColors(row, ItemListModel::Status, kBlack, kInUseGreen);
    noteOwnWrite();
}

void MainWindow::noteOwnWrite()
{
    // The cells already show what was written. Knowing the new bytes keeps
    // the watch from reloading the list for them, which would blank every
    // running row's duration and fee.
    (void)m_settings.apply(m_store.lookAtItems(m_settings.content()));
}

void MainWindow::openCheckout()
{
    const int row = selectedRow();
    if (row < 0)
        return;
    if (refusedWhileUnavailable())
        return;
    selectedItemName() = selectedName();
    m_openers->runCheckout(this, [this] { reloadItemList(); }, [this, row] {
        m_colorizer.removeCellColors(row, ItemListModel::Status);
        reloadItemList();
    });
}

void MainWindow::openSwitch()
{
    if (selectedRow() < 0)
        return;
    if (refusedWhileUnavailable())
        return;
    targetItemName() = selectedName();
    // The switch also exchanges the two items' tariffs, by design: say so,
    // so that a room does not keep a table's price unnoticed.
    m_openers->runSwitch(this, [this] { reloadItemList(); },
                         [this](const QByteArray &source, const QByteArray &target) {
        showNotice(QStringLiteral("已把【%1】的计时移到【%2】；两个项目的收费标准已互换")
                           .arg(gbkToUnicode(source), gbkToUnicode(target)));
    });
}

void MainWindow::openEditorForModify()
{
    if (selectedRow() < 0)
        return;
    if (refusedWhileUnavailable())
        return;
    targetItemName() = selectedName();
    m_openers->runItemEditor([this] { reloadItemList(); });
}

void MainWindow::addItem()
{
    if (refusedWhileUnavailable())
        return;
    m_openers->runItemEditor([this] { reloadItemList(); });
}

void MainWindow::deleteItem()
{
    if (selectedRow() < 0)
        return;
    if (refusedWhileUnavailable())
        return;
    const SeenItem seen = seenItemOfRow(selectedRow());
    const QString question = fromUtf8("是否删除 [ ") + gbkToUnicode(seen.name) + fromUtf8(" ] 项目");
    if (!confirmBox(question, fromUtf8("操作警告："), this))
        return;
    const Result removed = m_store.removeItem(seen);
    reloadItemList();
    if (!removed)
        showFailure(removed.message());
}

void MainWindow::openHistory()
{
    m_historyWindows.removeAll(nullptr);
    QWidget *window = m_openers->createHistoryWindow();
    window->setAttribute(Qt::WA_DeleteOnClose);
    m_historyWindows.append(window);
    window->show();
}

void MainWindow::openPreferences()
{
    m_openers->runPreferences(this, [this](const AlertSettings &saved) { m_alerts->setSettings(saved); });
    showWhetherShiftsOffered();
}

void MainWindow::showWhetherShiftsOffered()
{
    m_shiftsButton->setVisible(m_openers->offersShifts());
}

void MainWindow::openShifts()
{
    if (m_openers->offersShifts())
        m_openers->runShifts(this);
}

void MainWindow::openGoods()
{
    if (!m_openers->offersGoods())
        return;
    m_openers->runGoods(this);
}

void MainWindow::openCounterSale()
{
    if (!m_openers->offersGoods())
        return;
    m_openers->runCounterSale(this);
}

void MainWindow::openGoodsOfUse()
{
    const int row = selectedRow();
    if (row < 0 || !m_openers->offersGoods())
        return;
    const SeenItem seen = seenItemOfRow(row);
    if (seen.status != storedtext::kInUse)
        return;
    if (refusedWhileUnavailable())
        return;
    m_openers->runGoodsOfUse(this, seen, [this] { showGoodsTips(); });
    showGoodsTips();
}

void MainWindow::showGoodsTips()
{
    if (m_openers->offersGoods())
        m_model->setUseTips(m_openers->goodsTips());
}

void MainWindow::showFailure(const QString &message)
{
    // A command that failed may have found the folder read-only.
    showWhetherRecordable();
    warningBox(message, windowTitle(), this);
}

void MainWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (!m_placed) {
        m_placed = true;
        placeWindow();
        // Told once the window stands, so the operator sees which list it is.
        if (!m_startUpFailure.isEmpty())
            QTimer::singleShot(0, this, [this] { showFailure(m_startUpFailure); });
    }
}

void MainWindow::placeWindow()
{
    // The outer size includes the frame, which the platform only reports
    // once the window exists. The default size is also the smallest.
    const QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
    const QSize defaultSize = kWindowOuterSize.shrunkBy(frame);
    m_formLayout->setReferenceSize(defaultSize - QSize(0, kStatusBarHeight));
    setMinimumSize(defaultSize);
    resize(defaultSize);
    move(kWindowPosition);
    // Where the operator left it, when it was left anywhere; the platform
    // keeps a saved place on the screens there are now.
    if (!m_savedLayout.geometry.isEmpty())
        restoreGeometry(m_savedLayout.geometry);
}

void MainWindow::saveLayout()
{
    // A place that cannot be remembered is no reason to keep the window open.
    (void)saveMainWindowLayout({saveGeometry(), m_nameColumn->givenWidths()});
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    saveLayout();
    m_refreshLoop->stopAndWait();
    for (const QPointer<QWidget> &window : std::as_const(m_historyWindows)) {
        if (window)
            window->close();
    }
    QMainWindow::closeEvent(event);
}
