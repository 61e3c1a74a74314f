#pragma once

#include <QByteArray>
#include <QList>

// Where the operator left the main window: its place, size and state (as
// QWidget::saveGeometry() gives them) and the widths of the item list's
// columns. Kept in the preferences file (see preferencesFilePath()), never in
// the data files.
struct MainWindowLayout {
    QByteArray geometry;     // empty: never saved, the window opens at its default place and size
    QList<int> columnWidths; // empty: never saved, or unusable
    bool operator==(const MainWindowLayout &) const = default;
};

// What was saved last; an unreadable width list (not numbers, a width below
// 1) reads as empty, so the columns open at their default widths.
MainWindowLayout loadMainWindowLayout();

// Writes the layout in one atomic replacement of the preferences file, the
// other preferences kept. Returns false when the file could not be written.
bool saveMainWindowLayout(const MainWindowLayout &layout);
