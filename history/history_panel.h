#pragma once

#include <QByteArray>
#include <QWidget>

// A panel that another feature puts under the history window's month list
// (the books: search, statistics, export). The composer makes it over the
// window's table; it puts itself between the table and its model and tells
// how many rows it lets through.
class HistoryPanel : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

    // The month whose records the table shows, as the history source names
    // it ("202507.WD").
    virtual void setMonth(const QByteArray &month) = 0;

signals:
    // The number of rows shown changed (filter, new month).
    void shownRowCountChanged(int count);
};
