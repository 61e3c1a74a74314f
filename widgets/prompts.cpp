#include "widgets/prompts.h"

#include <QMessageBox>
#include <QPushButton>

namespace {

// The texts and icon of a box; its buttons are the caller's.
void describeBox(QMessageBox &box, QMessageBox::Icon icon, const QString &message, const QString &caption)
{
    box.setIcon(icon);
    box.setWindowTitle(caption);
    box.setText(message);
}

// A question with two answers of our own: true when the first was chosen.
// Esc and the close box both press the second, so neither can be taken for
// the first.
bool askOperator(QMessageBox::Icon icon, const QString &message, const QString &caption, QWidget *owner,
                 const QString &yes, const QString &no)
{
    QMessageBox box(owner);
    describeBox(box, icon, message, caption);
    QPushButton *yesButton = box.addButton(yes, QMessageBox::AcceptRole);
    QPushButton *noButton = box.addButton(no, QMessageBox::RejectRole);
    box.setDefaultButton(yesButton);
    box.setEscapeButton(noButton);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
    return box.clickedButton() == yesButton;
}

// A box with the one button "确定" of our own: the standard one reads "OK"
// wherever Qt's Chinese translations are missing.
void tellOperator(QMessageBox::Icon icon, const QString &message, const QString &caption, QWidget *owner)
{
    QMessageBox box(owner);
    describeBox(box, icon, message, caption);
    QPushButton *ok = box.addButton(QStringLiteral("确定"), QMessageBox::AcceptRole);
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    box.exec();
}

} // namespace

bool confirmBox(const QString &message, const QString &caption, QWidget *owner)
{
    return askOperator(QMessageBox::NoIcon, message, caption, owner, QStringLiteral("确定"), QStringLiteral("取消"));
}

void warningBox(const QString &message, const QString &caption, QWidget *owner)
{
    tellOperator(QMessageBox::Warning, message, caption, owner);
}

void informationBox(const QString &message, const QString &caption, QWidget *owner)
{
    tellOperator(QMessageBox::Information, message, caption, owner);
}

bool retryBox(const QString &message, const QString &caption, QWidget *owner)
{
    return askOperator(QMessageBox::Warning, message, caption, owner, QStringLiteral("重试"), QStringLiteral("退出"));
}
