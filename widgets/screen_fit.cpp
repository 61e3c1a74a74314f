#include "widgets/screen_fit.h"

#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>

void fitIntoScreen(QWidget *window, QSize preferredSize)
{
    const QScreen *screen = window->screen();
    if (!screen)
        return;
    const QMargins frame = window->windowHandle() ? window->windowHandle()->frameMargins() : QMargins();
    const QRect available = screen->availableGeometry();
    const QSize room = available.size().shrunkBy(frame);
    const QSize size = preferredSize.boundedTo(room);
    window->setMinimumSize(window->minimumSize().boundedTo(size));
    window->resize(size);

    // The outer rectangle, kept inside the available area. A window that
    // lies inside already stays where the window manager put it.
    QRect outer(window->pos(), size.grownBy(frame));
    if (available.contains(outer))
        return;
    outer.moveLeft(std::clamp(outer.left(), available.left(), available.right() + 1 - outer.width()));
    outer.moveTop(std::clamp(outer.top(), available.top(), available.bottom() + 1 - outer.height()));
    window->move(outer.topLeft());
}
