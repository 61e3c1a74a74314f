#pragma once

#include "foundation/result.h"

#include <QByteArray>
#include <QString>

// Reading a whole file that another program may be rewriting in place
// (truncate, then write in pieces) at the same moment, so that the content
// read is one that the file held as a whole, never a cut or mixed one.
//
// A read counts as stable when the file's size and modification and change
// times are the same before and after it, it delivered exactly that size, no
// program holds the file open for writing (where the kernel can tell), and
// either the kernel told that no program did, or the bytes equal `known`
// (content accepted earlier, not empty), or the file is exactly as this
// program last found it whole or left it by an atomic replace (see
// noteWholeFileWritten), or a second look a tenth of a second after the first
// found the same stamp and the same bytes. Only what changes between looks
// decides, never how far the file's time stamps lie from the clock. A read
// that is not stable is tried again, a few milliseconds apart, until a little
// longer than that tenth has passed. The file is opened without following a
// symbolic link at its name: a link is Unreadable.
struct StableRead {
    enum class Outcome {
        Read,        // content holds the whole, stable content
        Missing,     // no file by that name: an empty store
        Unsettled,   // kept changing while it was read; content is empty
        Unreadable,  // exists but cannot be read (a folder, no permission, an I/O error)
    };
    Outcome outcome = Outcome::Missing;
    QByteArray content;
    QString failure;  // Unreadable: a Chinese message naming the file and the reason
    bool sameAsKnown = false;  // Read: content equals `known`
};

StableRead readStableFile(const QByteArray &path, const QByteArray &known = {});

// Records that this program has just replaced the whole file by an atomic
// rename, so that a read finding the file just as it was left needs no wait:
// its content is one whole version. Safe from any thread.
void noteWholeFileWritten(const QByteArray &path);

// The content of a file about to be rewritten, read through readStableFile:
// empty for a missing file; a failure naming the file and the reason when it
// cannot be read, or when it does not settle within about a second (a
// message saying that another program is writing the file), so that a
// rewrite never starts from a cut or mixed file.
Result readSettledFile(const QByteArray &path, QByteArray &content);
