#include "widgets/screen_fit.h"

#include <QEvent>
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

namespace {

// Lives as the window's child and watches it being shown.
class ShowFitter : public QObject {
public:
    ShowFitter(QWidget *window, QSize preferredSize) : QObject(window), m_preferredSize(preferredSize)
    {
        window->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && watched == parent()) {
            // After the window's own handling of the event: a dialog places
            // itself over its owner there, and so on the owner's screen.
            QMetaObject::invokeMethod(this, &ShowFitter::fit, Qt::QueuedConnection);
        }
        return false;
    }

private:
    void fit()
    {
        auto *window = static_cast<QWidget *>(parent());
        if (window->isVisible())
            fitIntoScreen(window, m_preferredSize.isValid() ? m_preferredSize : window->size());
    }

    QSize m_preferredSize;
};

} // namespace

void fitIntoScreenWhenShown(QWidget *window, QSize preferredSize)
{
    new ShowFitter(window, preferredSize);
}
