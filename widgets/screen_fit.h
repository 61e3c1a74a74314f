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
