#pragma once

class QWidget;

// Esc and Ctrl+W close the window, as they close desktop windows, while the
// focus is anywhere in it.
void closeWithEscapeAndCtrlW(QWidget *window);
