#include "foundation/settings_reader.h"

#include "foundation/stable_read.h"

Result SettingsReader::update(const QByteArray &path)
{
    m_changed = false;
    m_unsettled = false;
    StableRead read = readStableFile(path, m_content);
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
    if (m_hasRead && read.content == m_content)
        return Result::success();
    m_content = std::move(read.content);
    m_snapshot = settingsSnapshotFromContent(m_content);
    m_changed = true;
    m_hasRead = true;
    return Result::success();
}
