#pragma once

#include <QByteArray>
#include <QList>

#include <atomic>
#include <thread>

// Another program at work on a file: rewrites it in place, over and over,
// with each of the versions in turn, as a careless script does (truncate,
// then write in 4 KB pieces with a short pause between them). After every
// other version it rests for restMs, long enough or not for readers to find
// the file quiet. Starts with the object, stops with it.
class InPlaceWriter {
public:
    InPlaceWriter(QByteArray path, QList<QByteArray> versions, int restMs);
    ~InPlaceWriter();
    InPlaceWriter(const InPlaceWriter &) = delete;
    InPlaceWriter &operator=(const InPlaceWriter &) = delete;

    // Whole versions written so far.
    int rewrites() const { return m_rewrites.load(); }

private:
    void run();

    QByteArray m_path;
    QList<QByteArray> m_versions;
    int m_restMs;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_rewrites{0};
    std::thread m_thread;
};
