#pragma once

#include "app/command_line.h"
#include "preferences/preferences.h"

#include <QString>

// Where the program keeps its data: the database named by --store when the
// command line gives one, else the one chosen in "设置", else (empty) the
// files of the data folder. The composer makes the store from it; a URI
// that no longer reads (a hand-edited preferences file) is given back as it
// is, so that opening it shows the operator why.
QString chosenStoreUri(const CommandLineRequest &request, const Preferences &preferences);
