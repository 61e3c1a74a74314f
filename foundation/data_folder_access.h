#pragma once

#include "foundation/storage_paths.h"

#include <QByteArray>
#include <QString>

// Whether the program can record in its data folder at all: a folder the
// operator may read but not write (a read-only disk, a share mounted
// read-only, a folder of another user) shows the list, but every command
// that records fails.

// True when this process may make files in the settings file's folder and,
// where it exists, in the history file's folder (as its own effective user:
// what the writes themselves will be allowed). Asks the file system only,
// writes nothing, so it can be asked every second without touching the
// folder that the list watches.
bool dataFolderTakesWrites(const StoragePaths &paths);

// What the operator is told while the folder cannot be written: at start-up
// in a warning, in the main window as the tooltip of its lasting note.
QString readOnlyDataFolderMessage(const QByteArray &folder);

// The lasting note's own short text.
QString readOnlyDataFolderNote();
