/*
 * Provides a fixed-size dialog that adds an item, or modifies the tariff of an existing one. The
 * mode comes from targetItemName() at construction: empty means add, and the value is cleared
 * again when the dialog finishes or is destroyed. buildLayout places every box at fixed
 * coordinates, and addTariffPreview redraws the preview whenever any of the four tariff boxes
 * changes. In modify mode the boxes and m_seen come from one read of the store. confirm turns the
 * typed texts into GBK, passes them to Store::addItem or Store::modifyItem, and emits
 * itemStoreChanged so the list can reload.
 */
#include "items/item_editor_window.h"

#include "foundation/codepage.h"
#include "foundation/ini.h"
#include "foundation/item_store.h"
#include "foundation/storage_paths.h"
#include "foundation/stored_texts.h"
#include "items/tariff_preview_panel.h"
#include "store/item_commands.h"
#include "store/store.h"
#include "widgets/integer_box.h"
#include "widgets/prompts.h"
#include "widgets/ui_fonts.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

QLabel *addLabel(QWidget *parent, const QString &text, QRect geometry, int pixelSize)
{
    // The label is given the dialog as its parent, so Qt deletes it with the dialog; no pointer to
    // it needs to be kept.
    auto *label = new QLabel(text, parent);
    label->setGeometry(geometry);
    label->setFont(uiFont(pixelSize));
    return label;
}

QLineEdit *addEdit(QWidget *parent, QRect geometry, const QString &objectName)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(objectName);
    edit->setGeometry(geometry);
    edit->setFont(uiFont(14));
    return edit;
}

} // namespace

ItemEditorWindow::ItemEditorWindow(Store &store, QWidget *owner)
    : QDialog(owner), m_store(store), m_itemName(targetItemName())
{
    // The layout must exist first, because both mode functions fill or change the boxes it
    // creates.
    buildLayout();
    if (m_itemName.isEmpty())
        showAddMode();
    else
        showModifyMode();
}

ItemEditorWindow::~ItemEditorWindow()
{
    // The name is cleared both here and in done(), so a later window opens in add mode unless the
    // name is set again; this also holds when the dialog is destroyed without done().
    targetItemName().clear();
}

void ItemEditorWindow::done(int result)
{
    targetItemName().clear();
    QDialog::done(result);
}

void ItemEditorWindow::buildLayout()
{
    setFixedSize(286, 365);
    setWindowTitle(QStringLiteral("添加项目"));

    QLabel *nameCaption = addLabel(this, QStringLiteral("项目名称"), {10, 10, 110, 35}, 14);
    m_nameEdit = addEdit(this, {119, 10, 151, 35}, QStringLiteral("nameEdit"));
    // The caption names its box for screen readers.
    nameCaption->setBuddy(m_nameEdit);

    // edit points at the member pointer, so one loop can create each box and also store it in its
    // member.
    struct TariffRow {
        const char *key;
        QLineEdit **edit;
        const char *objectName;
        int y;
        int hintX;
        const char *hint;
    };
    // Rows are 60 pixels apart: a 35-pixel box, then its hint one pixel below and 20 pixels tall.
    const TariffRow rows[] = {
        {storedtext::kInitialPeriodKey, &m_initialPeriodEdit, "initialPeriodEdit", 50, 10,
         "单位：？分钟；未超出该时长则不算超时"},
        {storedtext::kInitialFeeKey, &m_initialFeeEdit, "initialFeeEdit", 110, 15,
         "单位：？元/时；未满初始时段时最低消费"},
        {storedtext::kMinimumUnitKey, &m_minimumUnitEdit, "minimumUnitEdit", 170, 15,
         "单位：？分钟；最小计费单位"},
        {storedtext::kOvertimePriceKey, &m_overtimePriceEdit, "overtimePriceEdit", 230, 15,
         "单位：？元/时；超时后按此单价收费"},
    };
    for (const TariffRow &row : rows) {
        QLabel *caption = addLabel(this, gbkToUnicode(row.key), {10, row.y, 110, 35}, 14);
        *row.edit = addEdit(this, {119, row.y, 151, 35}, QString::fromLatin1(row.objectName));
        caption->setBuddy(*row.edit);
        (*row.edit)->setAccessibleDescription(QString::fromUtf8(row.hint));
        // Whether the text is a whole number in range is decided on
        // confirmation, where the message names the field.
        makeIntegerBox(*row.edit);
        // A label paints no background of its own, so the hint is transparent.
        addLabel(this, QString::fromUtf8(row.hint), {row.hintX, row.y + 36, 255, 20}, 12);
    }

    auto *defaultsButton = new QPushButton(QStringLiteral("默认"), this);
    defaultsButton->setObjectName(QStringLiteral("defaultsButton"));
    defaultsButton->setGeometry(110, 291, 50, 35);
    defaultsButton->setFont(uiFont(12));
    // With autoDefault off, pressing Enter in a box does not press either button.
    defaultsButton->setAutoDefault(false);
    connect(defaultsButton, &QPushButton::clicked, this, &ItemEditorWindow::fillDefaults);

    m_confirmButton = new QPushButton(QStringLiteral("确定添加"), this);
    m_confirmButton->setObjectName(QStringLiteral("confirmButton"));
    m_confirmButton->setGeometry(170, 291, 100, 35);
    m_confirmButton->setFont(uiFont(14));
    m_confirmButton->setAutoDefault(false);
    connect(m_confirmButton, &QPushButton::clicked, this, &ItemEditorWindow::confirm);

    addTariffPreview();
}

void ItemEditorWindow::addTariffPreview()
{
    // The window grows to the right; everything left of x = 285 stays put.
    setFixedSize(495, 365);
    m_tariffPreview = new TariffPreviewPanel(this);
    m_tariffPreview->move(285, 10);
    // Each change sends all four typed texts, so the preview always shows the whole tariff rather
    // than a single field.
    for (QLineEdit *edit : {m_initialPeriodEdit, m_initialFeeEdit, m_minimumUnitEdit, m_overtimePriceEdit}) {
        connect(edit, &QLineEdit::textChanged, this,
                [this] { m_tariffPreview->showTariffTexts(typedTariff()); });
    }
    // This first call shows the boxes as they start. The setText calls in showModifyMode and
    // fillDefaults later update the preview through textChanged.
    m_tariffPreview->showTariffTexts(typedTariff());
}

void ItemEditorWindow::showModifyMode()
{
    const QString name = gbkToUnicode(m_itemName);
    m_nameEdit->setText(name);
    // The name cannot be changed here, because a modify works on the item the window was opened
    // for.
    m_nameEdit->setEnabled(false);

    // A failed read shows empty boxes; the change is then refused, as the
    // item is no longer as the window found it.
    QByteArray content;
    (void)m_store.readItems(content);
    const IniSnapshot settings = IniSnapshot::fromContent(content);
    // m_seen comes from the same content as the values shown, so it describes exactly what the
    // operator started from.
    m_seen = seenItemIn(settings, m_itemName);
    m_initialPeriodEdit->setText(gbkToUnicode(settings.value(m_itemName, storedtext::kInitialPeriodKey)));
    m_initialFeeEdit->setText(gbkToUnicode(settings.value(m_itemName, storedtext::kInitialFeeKey)));
    m_minimumUnitEdit->setText(gbkToUnicode(settings.value(m_itemName, storedtext::kMinimumUnitKey)));
    m_overtimePriceEdit->setText(gbkToUnicode(settings.value(m_itemName, storedtext::kOvertimePriceKey)));

    m_confirmButton->setText(QStringLiteral("确定修改"));
    setWindowTitle(QStringLiteral("正在修改 【") + name + QStringLiteral("】"));
}

void ItemEditorWindow::showAddMode()
{
    // The title repeats what buildLayout set; only the button text differs from the layout's
    // default.
    m_nameEdit->setEnabled(true);
    m_confirmButton->setText(QStringLiteral("添加项目"));
    setWindowTitle(QStringLiteral("添加项目"));
}

void ItemEditorWindow::fillDefaults()
{
    // Each setText fires textChanged, so the preview follows the defaults.
    m_initialPeriodEdit->setText(QString::number(kDefaultTariff.initialPeriod));
    m_initialFeeEdit->setText(QString::number(kDefaultTariff.initialFee));
    m_minimumUnitEdit->setText(QString::number(kDefaultTariff.minimumUnit));
    m_overtimePriceEdit->setText(QString::number(kDefaultTariff.overtimePrice));
}

bool ItemEditorWindow::anyBoxEmpty() const
{
    // The name box counts too; in modify mode it is already filled from the item.
    for (const QLineEdit *edit : {m_nameEdit, m_initialPeriodEdit, m_initialFeeEdit,
                                  m_minimumUnitEdit, m_overtimePriceEdit}) {
        if (edit->text().isEmpty())
            return true;
    }
    return false;
}

TariffTexts ItemEditorWindow::typedTariff() const
{
    return {unicodeToGbk(m_initialPeriodEdit->text()), unicodeToGbk(m_initialFeeEdit->text()),
            unicodeToGbk(m_minimumUnitEdit->text()), unicodeToGbk(m_overtimePriceEdit->text())};
}

void ItemEditorWindow::confirm()
{
    // An unfinished form is not an error: the operator is still typing.
    if (anyBoxEmpty())
        return;

    const TariffTexts tariff = typedTariff();
    // Adding passes the typed name as Unicode; modifying passes m_seen, not the name, so the store
    // can compare it with the file.
    const Result written = m_itemName.isEmpty() ? m_store.addItem(m_nameEdit->text(), tariff)
                                                : m_store.modifyItem(m_seen, tariff);
    if (!written) {
        // A modify may be refused because the item changed elsewhere since
        // the window opened: the list shows what the file holds now.
        if (!m_itemName.isEmpty())
            emit itemStoreChanged();
        showFailure(written.message());
        return;
    }
    // accept() leads to done(), which clears the target name.
    emit itemStoreChanged();
    accept();
}

void ItemEditorWindow::showFailure(const QString &message)
{
    // The window title serves as the box title, so in modify mode the warning names the item.
    warningBox(message, windowTitle(), this);
}
