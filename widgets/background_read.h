#pragma once

#include <QObject>
#include <QProgressBar>
#include <QThread>

#include <functional>

// Long reads of a window (a year's books, a month of many records) run on a
// worker thread so that the window stays responsive. One read at a time: a
// read asked for while another runs waits, and a newer one takes the place of
// one still waiting, so that paging through a list starts no pile of reads.
// Only the result of the latest read asked for reaches the window, on the GUI
// thread. GUI thread only; the destructor waits for the read that runs.
class BackgroundRead : public QObject {
    Q_OBJECT
public:
    // Runs on the worker thread; returns what to do with its result on the
    // GUI thread.
    using Job = std::function<std::function<void()>()>;

    explicit BackgroundRead(QObject *parent = nullptr);
    ~BackgroundRead() override;

    void start(Job job);
    // From the first start() until the result of the latest is handed over.
    bool isBusy() const { return m_busy; }

signals:
    void busyChanged(bool busy);

private:
    void runNext();
    void finish(quint64 read, const std::function<void()> &deliver);

    QThread *m_worker = nullptr;  // the read that runs, if any
    Job m_waiting;
    quint64 m_latest = 0;   // numbers the reads asked for
    quint64 m_running = 0;  // the number of the read that runs
    bool m_busy = false;
};

// An indeterminate progress bar that shows while a background read runs,
// with the busy cursor (the arrow with its hourglass: the window still takes
// input) over its window; hidden, and the cursor given back, when it ends.
class BusyIndicator : public QProgressBar {
    Q_OBJECT
public:
    BusyIndicator(const BackgroundRead &read, QWidget *parent);

private:
    void showBusy(bool busy);
};
