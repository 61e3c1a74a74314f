/*
 * Runs one read at a time on a fresh QThread and hands only the newest request's result to the GUI
 * thread. start() numbers each request in m_latest and keeps only the newest job in m_waiting.
 * When a job's thread ends, finish() either starts the waiting job, if its own number is stale, or
 * clears busy and runs the job's deliver callback.
 */
#include "widgets/background_read.h"

BackgroundRead::BackgroundRead(QObject *parent) : QObject(parent) {}

BackgroundRead::~BackgroundRead()
{
    // The read posts its result to this object; it must end before this goes.
    if (m_worker) {
        m_worker->wait();
        delete m_worker;
    }
}

void BackgroundRead::start(Job job)
{
    // For example: A runs as number 1; B (2) and then C (3) are asked for, so C replaces B in
    // m_waiting; A finishes with 1 ≠ 3, so C runs; C finishes with 3 = 3, so its result is
    // delivered.
    ++m_latest;
    m_waiting = std::move(job);
    if (!m_busy) {
        m_busy = true;
        emit busyChanged(true);
    }
    // While a worker exists, the job waits until finish() picks it up.
    if (!m_worker)
        runNext();
}

void BackgroundRead::runNext()
{
    Job job = std::move(m_waiting);
    m_waiting = nullptr;
    m_running = m_latest;
    m_worker = QThread::create([this, job = std::move(job), read = m_running] {
        std::function<void()> deliver = job();
        // Queued, so finish runs on this object's thread after the worker has posted its result.
        QMetaObject::invokeMethod(
                this, [this, read, deliver = std::move(deliver)] { finish(read, deliver); }, Qt::QueuedConnection);
    });
    m_worker->start();
}

void BackgroundRead::finish(quint64 read, const std::function<void()> &deliver)
{
    // The thread may still be unwinding after posting, so it is joined before deletion.
    m_worker->wait();
    delete m_worker;
    m_worker = nullptr;
    // A newer read was asked for meanwhile: this result is stale.
    if (read != m_latest) {
        runNext();
        return;
    }
    m_busy = false;
    emit busyChanged(false);
    // A job may return no callback; then nothing is delivered.
    if (deliver)
        deliver();
}

BusyIndicator::BusyIndicator(const BackgroundRead &read, QWidget *parent) : QProgressBar(parent)
{
    setObjectName(QStringLiteral("busyIndicator"));
    setAccessibleName(QStringLiteral("正在读取"));
    // A range of 0 to 0 makes an indeterminate, moving bar.
    setRange(0, 0);
    setTextVisible(false);
    setVisible(read.isBusy());
    connect(&read, &BackgroundRead::busyChanged, this, &BusyIndicator::showBusy);
    // setVisible alone sets no cursor, so a read already running needs the full showBusy.
    if (read.isBusy())
        showBusy(true);
}

void BusyIndicator::showBusy(bool busy)
{
    setVisible(busy);
    if (busy)
        window()->setCursor(Qt::BusyCursor);
    else
        window()->unsetCursor();
}
