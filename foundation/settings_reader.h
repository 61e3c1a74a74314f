#pragma once

#include "foundation/item_store.h"
#include "foundation/result.h"

#include <QByteArray>

// The settings file as last read whole, for a reader that looks at it again
// and again (the live refresh, the list reloads): the file is read stably
// (readStableFile) on every update, but parsed again only when its bytes
// differ from those of the current snapshot. One reader per thread.
class SettingsReader {
public:
    // Reads the file. A missing file is an empty store. When the file cannot
    // be read, or kept changing while it was read, the snapshot stays as it
    // was (empty before the first good read): the failure is returned for an
    // unreadable file; an unsettled one succeeds and is simply read again on
    // the next update.
    Result update(const QByteArray &path);
    // True when the last update() replaced the snapshot by a new parse (the
    // first good read always does).
    bool changed() const { return m_changed; }
    // True when the last update() found the file still changing.
    bool unsettled() const { return m_unsettled; }
    // True once any update() has read the file whole.
    bool hasRead() const { return m_hasRead; }
    const SettingsSnapshot &snapshot() const { return m_snapshot; }
    // The bytes the snapshot was parsed from.
    const QByteArray &content() const { return m_content; }

private:
    QByteArray m_content;
    SettingsSnapshot m_snapshot;
    bool m_changed = false;
    bool m_unsettled = false;
    bool m_hasRead = false;
};
