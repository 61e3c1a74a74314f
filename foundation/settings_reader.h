#pragma once

#include "foundation/item_store.h"
#include "foundation/result.h"
#include "foundation/stable_read.h"

#include <QByteArray>

#include <optional>

// The settings file as last read whole, for a reader that looks at it again
// and again (the live refresh, the list reloads): the file is read stably
// (readStableFile) on every update, and its bytes are compared with those
// last read. The parse of the content is made when first asked for and may
// be dropped between uses, so that a reader keeps only the bytes while the
// file stays the same. One reader per thread.
class SettingsReader {
public:
    // Reads the file. A missing file is an empty store. When the file cannot
    // be read, or kept changing while it was read, the content stays as it
    // was (empty before the first good read): the failure is returned for an
    // unreadable file; an unsettled one succeeds and is simply read again on
    // the next update.
    Result update(const QByteArray &path);
    // The same for a look taken elsewhere (a store's lookAtItems), which was
    // given content() as what it knows.
    Result apply(StableRead read);
    // True when the last update() found other bytes than before (the first
    // good read always does).
    bool changed() const { return m_changed; }
    // True when the last update() found the file still changing.
    bool unsettled() const { return m_unsettled; }
    // True once any update() has read the file whole.
    bool hasRead() const { return m_hasRead; }
    // The parse of the content, made now unless kept from an earlier call.
    const SettingsSnapshot &snapshot();
    // Frees the parse; the next snapshot() makes it again.
    void dropSnapshot();
    // The bytes last read whole.
    const QByteArray &content() const { return m_content; }
    // When `other` holds the bytes last read, keeps other's copy of them
    // instead of its own: two readers of one file (the list and the live
    // refresh) then hold one copy between them.
    void shareBytesWith(const QByteArray &other);

private:
    QByteArray m_content;
    std::optional<SettingsSnapshot> m_snapshot;
    bool m_changed = false;
    bool m_unsettled = false;
    bool m_hasRead = false;
};
