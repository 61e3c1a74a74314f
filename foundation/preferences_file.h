#pragma once

#include <QSettings>
#include <QString>

// The program's own preferences file: UTF-8 INI, Koravel/Koravel.ini under
// QStandardPaths' config location (the user's configuration folder), never
// one of the data files. Each part of the program keeps its own keys in it.

// The path of the file.
QString preferencesFilePath();

// The file opened for reading and writing; sync() replaces it atomically.
QSettings openPreferencesFile();
