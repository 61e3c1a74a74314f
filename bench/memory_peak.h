#pragma once

// Peak resident memory over a stretch of work, for benchmarks that compare
// it with the size of the data. Linux only: the high-water mark of
// /proc/self/status, which writing 5 to /proc/self/clear_refs resets.

#include <QFile>
#include <QtGlobal>

#include <malloc.h>

class MemoryPeak {
public:
    // Starts the stretch: hands freed heap memory back to the system, so it
    // does not hide new use, then resets the mark and notes the memory in use.
    // Large blocks are kept out of the heap from then on (a fixed threshold
    // stops glibc from raising it after each free), so freeing one returns it
    // to the system at once and the next stretch starts from a true figure.
    MemoryPeak()
    {
        mallopt(M_MMAP_THRESHOLD, 128 * 1024);
        malloc_trim(0);
        QFile reset(QStringLiteral("/proc/self/clear_refs"));
        m_valid = reset.open(QIODevice::WriteOnly) && reset.write("5") == 1;
        reset.close();
        m_start = statusKilobytes("VmRSS:");
    }

    // Bytes by which the peak since the start exceeded the memory in use at
    // the start; -1 when the system does not tell.
    qint64 growth() const
    {
        const qint64 peak = statusKilobytes("VmHWM:");
        return m_valid && peak >= 0 && m_start >= 0 ? (peak - m_start) * 1024 : -1;
    }

private:
    static qint64 statusKilobytes(const char *field)
    {
        QFile status(QStringLiteral("/proc/self/status"));
        if (!status.open(QIODevice::ReadOnly))
            return -1;
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith(field))
                return line.mid(qsizetype(qstrlen(field))).trimmed().split(' ').first().toLongLong();
        }
        return -1;
    }

    bool m_valid = false;
    qint64 m_start = -1;
};
