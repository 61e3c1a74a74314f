#pragma once

#include <QList>
#include <QObject>

class QTableView;

// Gives one column of a table view the width by which the view is wider than
// at its reference width (the window's default size), so that a maximised
// list fills its width; the other columns keep theirs. At the reference width
// or below, every column has exactly the width it was given. The operator may
// still drag every column: a dragged width counts as given, extra excluded.
class StretchingColumn : public QObject {
    Q_OBJECT
public:
    StretchingColumn(QTableView *view, int column, int referenceWidth);

    // Every column's width as given, the extra not included: what is worth
    // remembering.
    QList<int> givenWidths() const;
    // Gives every column its width, the stretching one with the extra added.
    // A list of another length than the columns is ignored.
    void setGivenWidths(const QList<int> &widths);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    int extraWidth() const;
    void applyExtra();

    QTableView *m_view;
    int m_column;
    int m_referenceWidth;
    int m_extraApplied = 0;  // what the stretching column's width holds beyond its given one
};
