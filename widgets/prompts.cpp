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

} // namespace

bool confirmBox(const QString &message, const QString &caption, QWidget *owner)
{
    QMessageBox box(owner);
    describeBox(box, QMessageBox::NoIcon, message, caption);
    QPushButton *ok = box.addButton(QStringLiteral("确定"), QMessageBox::AcceptRole);
    QPushButton *cancel = box.addButton(QStringLiteral("取消"), QMessageBox::RejectRole);
    box.setDefaultButton(ok);
    // Esc and the close box both press the escape button, so neither can
    // be taken for a confirmation.
    box.setEscapeButton(cancel);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
    return box.clickedButton() == ok;
}

namespace {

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
    QMessageBox box(owner);
    describeBox(box, QMessageBox::Warning, message, caption);
    QPushButton *retry = box.addButton(QStringLiteral("重试"), QMessageBox::AcceptRole);
    QPushButton *quit = box.addButton(QStringLiteral("退出"), QMessageBox::RejectRole);
    box.setDefaultButton(retry);
    box.setEscapeButton(quit);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
    return box.clickedButton() == retry;
}
