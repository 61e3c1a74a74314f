#pragma once

#include "ledger/ledger.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

// "开班": opens a shift with the operator's name and the cash in the drawer
// (yuan, up to two decimals). "开班" is enabled once both read; the ledger
// refuses a second open shift, and its message is shown while the window
// stays open with everything typed. Accepted once the shift is open.
class OpenShiftWindow : public QDialog {
    Q_OBJECT
public:
    // The ledger must outlive the window.
    explicit OpenShiftWindow(Ledger &ledger, QWidget *owner = nullptr);

    // The shift opened; valid once the window is accepted.
    const Shift &openedShift() const { return m_opened; }

private:
    void buildLayout();
    void enableConfirm();
    void confirm();

    Ledger &m_ledger;
    QLineEdit *m_operatorEdit = nullptr;
    QLineEdit *m_cashEdit = nullptr;
    QPushButton *m_confirmButton = nullptr;
    Shift m_opened;
};

// What the checkout asks for when shifts are on: true when a shift is open,
// after opening one through OpenShiftWindow over `owner` when none is; false
// when the operator gives up or the ledger cannot be read (told in a message
// box).
bool ensureShiftOpen(Ledger &ledger, QWidget *owner);
