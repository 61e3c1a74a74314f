/*
 * Opens a shift through a small form, and gates the checkout on an open shift. The constructor
 * builds the form and sets the confirm button's state; each change of either text sets it again.
 * confirm checks the texts once more, asks the ledger to open the shift into m_opened, and accepts
 * only on success. ensureShiftOpen shows the window only when the ledger reads and has no open
 * shift.
 */
#include "shifts/open_shift_window.h"

#include "ledger/shift_report.h"
#include "widgets/prompts.h"
#include "widgets/screen_fit.h"
#include "widgets/ui_fonts.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kFontPixels = 14;
constexpr int kNameMaxLength = 20;
constexpr int kCashMaxLength = 12;

// Trimmed, so a name of spaces alone counts as empty.
QString operatorNameOf(const QLineEdit *edit)
{
    return edit->text().trimmed();
}

} // namespace

OpenShiftWindow::OpenShiftWindow(Ledger &ledger, QWidget *owner) : QDialog(owner), m_ledger(ledger)
{
    buildLayout();
    // Run once after the build, so the button starts disabled while both fields are empty.
    enableConfirm();
}

void OpenShiftWindow::buildLayout()
{
    setWindowTitle(QStringLiteral("开班"));
    setFont(uiFont(kFontPixels));
    m_operatorEdit = new QLineEdit(this);
    m_operatorEdit->setObjectName(QStringLiteral("operatorEdit"));
    m_operatorEdit->setMaxLength(kNameMaxLength);
    m_cashEdit = new QLineEdit(this);
    m_cashEdit->setObjectName(QStringLiteral("openingCashEdit"));
    m_cashEdit->setMaxLength(kCashMaxLength);
    m_cashEdit->setPlaceholderText(QStringLiteral("如 200 或 200.50"));

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("操作员"), m_operatorEdit);
    form->addRow(QStringLiteral("备用金（元）"), m_cashEdit);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_confirmButton = buttons->button(QDialogButtonBox::Ok);
    m_confirmButton->setText(QStringLiteral("开班"));
    m_confirmButton->setObjectName(QStringLiteral("openShiftButton"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    connect(buttons, &QDialogButtonBox::accepted, this, &OpenShiftWindow::confirm);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_operatorEdit, &QLineEdit::textChanged, this, &OpenShiftWindow::enableConfirm);
    connect(m_cashEdit, &QLineEdit::textChanged, this, &OpenShiftWindow::enableConfirm);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    setMinimumWidth(300);
    fitIntoScreenWhenShown(this);
}

void OpenShiftWindow::enableConfirm()
{
    Fen cash = 0;
    // The amount is parsed only to learn whether it reads; `cash` is thrown away.
    m_confirmButton->setEnabled(!operatorNameOf(m_operatorEdit).isEmpty()
                                && readYuan(m_cashEdit->text().trimmed(), cash));
}

void OpenShiftWindow::confirm()
{
    Fen cash = 0;
    // Checked again, so a shift is never opened from texts that do not read, whatever triggered
    // confirm.
    if (!readYuan(m_cashEdit->text().trimmed(), cash) || operatorNameOf(m_operatorEdit).isEmpty())
        return;
    const Result opened = m_ledger.openShift(operatorNameOf(m_operatorEdit), cash, m_opened);
    if (!opened) {
        // On a refusal the window stays open with everything typed, so the operator can correct
        // and retry.
        warningBox(opened.message(), windowTitle(), this);
        return;
    }
    accept();
}

bool ensureShiftOpen(Ledger &ledger, QWidget *owner)
{
    std::optional<Shift> current;
    // A ledger that cannot be read gives false without showing the window.
    if (const Result read = ledger.currentShift(current); !read) {
        warningBox(read.message(), QStringLiteral("开班"), owner);
        return false;
    }
    if (current)
        return true;
    OpenShiftWindow window(ledger, owner);
    return window.exec() == QDialog::Accepted;
}
