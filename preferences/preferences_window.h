#pragma once

#include "preferences/preferences.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QSpinBox;

// The "设置" window: the venue name, footer and paper width of receipts,
// whether 打印小票 prints without a preview, the warning before an initial
// period ends, the shared database the data lives in (taken at the next
// start), and, below those, whether shifts are kept and the hour the business
// day starts. It fits the screen it opens on. Shows the preferences as read
// when it is built; "确定" saves them all at once and closes the window, or,
// when they cannot be saved, tells the operator why and stays open with
// everything typed. "取消" and closing change nothing.
class PreferencesWindow : public QDialog {
    Q_OBJECT
public:
    explicit PreferencesWindow(QWidget *owner = nullptr);

    // What the controls hold now.
    Preferences shownPreferences() const;

signals:
    // Saved; the preferences now in effect.
    void preferencesSaved(const Preferences &preferences);

private:
    void buildLayout();
    void showPreferences(const Preferences &preferences);
    void confirm();

    QLineEdit *m_venueEdit = nullptr;
    QLineEdit *m_footerEdit = nullptr;
    QComboBox *m_paperBox = nullptr;
    QCheckBox *m_directPrintBox = nullptr;
    QCheckBox *m_alertBox = nullptr;
    QSpinBox *m_leadBox = nullptr;
    QLineEdit *m_storeEdit = nullptr;
    QCheckBox *m_shiftsBox = nullptr;
    QSpinBox *m_dayStartBox = nullptr;
};
