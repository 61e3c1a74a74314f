/*
 * Builds the settings dialog's controls, fills them from loadPreferences when it is constructed,
 * and on 确定 reads them back into a Preferences that goes to savePreferences. The venue name and
 * footer are shown as Unicode and turned back into GBK, the paper choice travels through each
 * combo item's int data, and the store URI is trimmed. Nothing is written until confirm passes the
 * GBK check and the save succeeds. Only then is preferencesSaved emitted and the dialog accepted;
 * otherwise a warning shows and every control keeps what was typed.
 */
#include "preferences/preferences_window.h"

#include "foundation/codepage.h"
#include "widgets/screen_fit.h"
#include "widgets/ui_fonts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include "widgets/prompts.h"
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

constexpr int kFontPixels = 14;
// Caps the venue name and footer at 60 characters; the store URI edit is raised to
// kStoreUriMaxLength after addTextEdit has set this cap.
constexpr int kTextMaxLength = 60;
constexpr int kStoreUriMaxLength = 1000;

struct PaperChoice {
    ReceiptPaper paper;
    const char *text;
};
// The order here is the combo box's order. Each item stores int(paper) as its data, which
// showPreferences finds and shownPreferences casts back, so the list must hold every ReceiptPaper
// value.
const PaperChoice kPaperChoices[] = {
    {ReceiptPaper::Roll58mm, "58 毫米小票纸"},
    {ReceiptPaper::Roll80mm, "80 毫米小票纸"},
    {ReceiptPaper::A4, "A4 纸"},
};

QLineEdit *addTextEdit(QWidget *parent, const QString &objectName, const QString &placeholder)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(objectName);
    edit->setMaxLength(kTextMaxLength);
    edit->setPlaceholderText(placeholder);
    return edit;
}

} // namespace

PreferencesWindow::PreferencesWindow(QWidget *owner) : QDialog(owner)
{
    // buildLayout must run first: showPreferences dereferences the controls it creates, which are
    // null until then.
    buildLayout();
    showPreferences(loadPreferences());
}

void PreferencesWindow::buildLayout()
{
    setWindowTitle(QStringLiteral("设置"));
    setFont(uiFont(kFontPixels));

    m_venueEdit = addTextEdit(this, QStringLiteral("venueNameEdit"), QStringLiteral("印在小票顶部，可留空"));
    m_footerEdit = addTextEdit(this, QStringLiteral("footerEdit"), QStringLiteral("如：谢谢惠顾 电话 …"));
    m_paperBox = new QComboBox(this);
    m_paperBox->setObjectName(QStringLiteral("paperBox"));
    for (const PaperChoice &choice : kPaperChoices)
        m_paperBox->addItem(QString::fromUtf8(choice.text), int(choice.paper));

    m_directPrintBox = new QCheckBox(QStringLiteral("打印小票时不预览，直接用默认打印机打印"), this);
    m_directPrintBox->setObjectName(QStringLiteral("directPrintBox"));

    m_alertBox = new QCheckBox(QStringLiteral("初始时段结束前提醒"), this);
    m_alertBox->setObjectName(QStringLiteral("alertBox"));
    m_leadBox = new QSpinBox(this);
    m_leadBox->setObjectName(QStringLiteral("leadBox"));
    // These are the same limits savePreferences checks for the lead, so the spin box cannot offer
    // a lead the save would refuse.
    m_leadBox->setRange(kMinAlertLeadMinutes, kMaxAlertLeadMinutes);
    m_leadBox->setSuffix(QStringLiteral(" 分钟"));
    // The lead can be edited only while the alert is on.
    connect(m_alertBox, &QCheckBox::toggled, m_leadBox, &QWidget::setEnabled);

    m_storeEdit = addTextEdit(this, QStringLiteral("storeEdit"),
                              QStringLiteral("留空则使用数据文件夹"));
    m_storeEdit->setMaxLength(kStoreUriMaxLength);
    m_storeEdit->setToolTip(QStringLiteral(
        "多台电脑共用一个 PostgreSQL 数据库时填写，如 postgresql://前台@服务器/场馆；"
        "重新启动本程序后生效。\n"
        "密码不写在这里：请放在 ~/.pgpass 或环境变量 PGPASSWORD 中。"));

    m_shiftsBox = new QCheckBox(QStringLiteral("开班/交班（结账时选择付款方式）"), this);
    m_shiftsBox->setObjectName(QStringLiteral("shiftsBox"));
    m_dayStartBox = new QSpinBox(this);
    m_dayStartBox->setObjectName(QStringLiteral("dayStartBox"));
    m_dayStartBox->setRange(kMinBusinessDayStartHour, kMaxBusinessDayStartHour);
    m_dayStartBox->setSuffix(QStringLiteral(" 点"));
    m_dayStartBox->setToolTip(QStringLiteral(
        "营业到午夜以后的场所可设为如 7 点：7 点以前的结账算作前一天的营业额；0 点即按日历日。"));

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("场所名称"), m_venueEdit);
    form->addRow(QStringLiteral("小票页脚"), m_footerEdit);
    form->addRow(QStringLiteral("小票纸宽"), m_paperBox);
    form->addRow(QString(), m_directPrintBox);
    form->addRow(QString(), m_alertBox);
    form->addRow(QStringLiteral("提前提醒"), m_leadBox);
    form->addRow(QStringLiteral("共用数据库"), m_storeEdit);
    // Below the rows above, which keep their places.
    form->addRow(QString(), m_shiftsBox);
    form->addRow(QStringLiteral("营业日开始"), m_dayStartBox);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("okButton"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    connect(buttons, &QDialogButtonBox::accepted, this, &PreferencesWindow::confirm);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    setMinimumWidth(360);
    fitIntoScreenWhenShown(this);
}

void PreferencesWindow::showPreferences(const Preferences &preferences)
{
    m_venueEdit->setText(gbkToUnicode(preferences.venueName));
    m_footerEdit->setText(gbkToUnicode(preferences.receiptFooter));
    // findData looks for the int stored on the combo item, and kPaperChoices holds every paper, so
    // a matching index is found.
    m_paperBox->setCurrentIndex(m_paperBox->findData(int(preferences.paper)));
    m_directPrintBox->setChecked(preferences.printWithoutPreview);
    m_alertBox->setChecked(preferences.alerts.enabled);
    // This is set directly because setChecked emits toggled only when the state changes. An alert
    // that stays off from the default would otherwise leave the lead box enabled.
    m_leadBox->setEnabled(preferences.alerts.enabled);
    m_leadBox->setValue(preferences.alerts.leadMinutes);
    m_storeEdit->setText(preferences.storeUri);
    m_shiftsBox->setChecked(preferences.shiftsEnabled);
    m_dayStartBox->setValue(preferences.businessDayStartHour);
}

Preferences PreferencesWindow::shownPreferences() const
{
    Preferences preferences;
    preferences.venueName = unicodeToGbk(m_venueEdit->text());
    preferences.receiptFooter = unicodeToGbk(m_footerEdit->text());
    preferences.paper = ReceiptPaper(m_paperBox->currentData().toInt());
    preferences.printWithoutPreview = m_directPrintBox->isChecked();
    preferences.alerts.enabled = m_alertBox->isChecked();
    preferences.alerts.leadMinutes = m_leadBox->value();
    // Blanks around the URI are dropped here, matching how savePreferences keeps it.
    preferences.storeUri = m_storeEdit->text().trimmed();
    preferences.shiftsEnabled = m_shiftsBox->isChecked();
    preferences.businessDayStartHour = m_dayStartBox->value();
    return preferences;
}

void PreferencesWindow::confirm()
{
    // Only the two GBK texts are checked here, so the warning can quote the offending text; the
    // store URI is left to savePreferences.
    for (const QLineEdit *edit : {m_venueEdit, m_footerEdit}) {
        if (!isGbkEncodable(edit->text())) {
            warningBox(QStringLiteral("“%1”含有无法保存的字符，请改用常用汉字、字母或数字。设置未保存。")
                               .arg(edit->text()),
                       windowTitle(), this);
            return;
        }
    }
    const Preferences preferences = shownPreferences();
    const Result saved = savePreferences(preferences);
    if (!saved) {
        warningBox(saved.message(), windowTitle(), this);
        return;
    }
    // Carries the Preferences just saved, not a fresh read of the controls.
    emit preferencesSaved(preferences);
    accept();
}
