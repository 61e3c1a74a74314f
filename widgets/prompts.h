#pragma once

class QWidget;
class QString;

// An OK / Cancel question to the operator, buttons "确定" and "取消", no icon,
// modal. True only when OK closes it; Cancel, Esc and the close box give false.
bool confirmBox(const QString &message, const QString &caption, QWidget *owner);

// A warning to the operator with the one button "确定", modal to the owner.
// Returns when it is closed.
void warningBox(const QString &message, const QString &caption, QWidget *owner);
// The same for a notice that is no warning.
void informationBox(const QString &message, const QString &caption, QWidget *owner);

// A failure that may pass, with the buttons "重试" (the default) and "退出",
// a warning icon, modal. True only when 重试 closes it; 退出, Esc and the
// close box give false.
bool retryBox(const QString &message, const QString &caption, QWidget *owner);
