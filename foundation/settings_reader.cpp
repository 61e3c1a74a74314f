#include "foundation/settings_reader.h"

#include "foundation/stable_read.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

// About a thousand items.
constexpr qsizetype kTrimAboveBytes = 128 * 1024;

} // namespace

Result SettingsReader::update(const QByteArray &path)
{
    return apply(readStableFile(path, m_content));
}

Result SettingsReader::apply(StableRead read)
{
    m_changed = false;
    m_unsettled = false;
    switch (read.outcome) {
    case StableRead::Outcome::Unreadable:
        return Result::failure(read.failure);
    case StableRead::Outcome::Unsettled:
        m_unsettled = true;
        return Result::success();
    case StableRead::Outcome::Missing:
    case StableRead::Outcome::Read:
        break;
    }
    // Compared whole: time stamps are too coarse on some file systems to
    // tell two versions of the file apart.
    const bool same = read.outcome == StableRead::Outcome::Missing ? m_content.isEmpty()
                                                                     : read.sameAsKnown;
    if (m_hasRead && same)
        return Result::success();
    m_content = std::move(read.content);
    m_snapshot.reset();
    m_changed = true;
    m_hasRead = true;
    return Result::success();
}

void SettingsReader::shareBytesWith(const QByteArray &other)
{
    if (m_content.isSharedWith(other) || m_content != other)
        return;
    // A parse kept from before holds the old copy until it is dropped.
    m_content = other;
}

const SettingsSnapshot &SettingsReader::snapshot()
{
    if (!m_snapshot)
        m_snapshot = settingsSnapshotFromContent(m_content);
    return *m_snapshot;
}

void SettingsReader::dropSnapshot()
{
    if (!m_snapshot)
        return;
    m_snapshot.reset();
#ifdef __GLIBC__
    // The parse of a large file leaves megabytes of freed small blocks that
    // the allocator keeps for the process unless asked to give them back;
    // a list that stays on screen for days should not hold them.
    if (m_content.size() >= kTrimAboveBytes)
        malloc_trim(0);
#endif
}
