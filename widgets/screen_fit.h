#pragma once

#include <QSize>

class QWidget;

// Gives a shown top-level window its preferred size when that fits, frame
// included, in the available area of its screen (without panels and docks),
// and otherwise the largest size that does; then moves it, if need be, so
// that the whole window lies inside that area. The window's minimum size is
// lowered where it would not fit. Call once the window is shown, when the
// platform reports its frame.
void fitIntoScreen(QWidget *window, QSize preferredSize);

// Fits the window into its screen, as fitIntoScreen, each time it is shown
// (a dialog run again may open on another screen), just after it has placed
// itself: to `preferredSize`, or, when that is invalid, to the size the
// window is shown with. For windows whose showing the caller does not see,
// such as dialogs Qt builds.
void fitIntoScreenWhenShown(QWidget *window, QSize preferredSize = QSize());
