/*
 * Runs a thread that keeps rewriting one file in place, cycling through the given versions. Each
 * turn truncates the file, writes the version in 4096-byte pieces 200 µs apart, closes it and
 * counts one rewrite. The constructor starts the thread and the destructor stops and joins it, so
 * the loop ends after its current turn.
 */
#include "tests/support/in_place_writer.h"

#include "foundation/files.h"

#include <QFile>

#include <chrono>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr qsizetype kPieceSize = 4096;

} // namespace

// m_thread is declared after every field run() reads, so those fields are already built when the
// thread starts.
InPlaceWriter::InPlaceWriter(QByteArray path, QList<QByteArray> versions, int restMs)
    : m_path(std::move(path)), m_versions(std::move(versions)), m_restMs(restMs),
      m_thread([this] { run(); })
{
}

InPlaceWriter::~InPlaceWriter()
{
    m_stop = true;
    m_thread.join();
}

void InPlaceWriter::run()
{
    const QByteArray nativePath = QFile::encodeName(platformPath(m_path));
    for (qsizetype turn = 0; !m_stop; ++turn) {
        const QByteArray &version = m_versions[turn % m_versions.size()];
        const int fd = ::open(nativePath.constData(), O_WRONLY | O_TRUNC | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0)
            return;
        for (qsizetype at = 0; at < version.size(); at += kPieceSize) {
            const auto piece = size_t(std::min(kPieceSize, version.size() - at));
            if (::write(fd, version.constData() + at, piece) != ssize_t(piece))
                break;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        ::close(fd);
        ++m_rewrites;
        // Even turns pause 3 ms and odd turns pause restMs. With two versions, the first is
        // followed by a short pause and the second by the long rest.
        std::this_thread::sleep_for(std::chrono::milliseconds(turn % 2 ? m_restMs : 3));
    }
}
