#pragma once

#include "foundation/result.h"
#include "modules/desk_module.h"

class QString;
class QWidget;

// The loader of the module carrying the windows that need Qt Charts and Qt
// Print Support (modules/desk_module.h). Only the composer uses it: the
// windows get what they need of the module from it.

// Sets `module` to the table: the one provided in this process, else the
// module file at deskModulePath(), loaded on the first call. A failure (file
// missing or not fitting the program) names the file and the reason and
// leaves `module` as it was; the next call tries again. GUI thread only.
Result deskModule(const DeskModule *&module);

// deskModule() for an operator's command: on failure tells the operator in a
// warning box over `owner` headed `caption` that `failedCommand` (such as
// "无法打开营业统计") and why, and gives null.
const DeskModule *deskModuleFor(const QString &failedCommand, const QString &caption, QWidget *owner);

// The module file the program loads: in its library folder, reached from the
// program's own folder.
QString deskModulePath();

// Loads the module file at `path` and sets `module` to its table, every
// reference of the module to the program bound at once. Failures as for
// deskModule().
Result loadDeskModule(const QString &path, const DeskModule *&module);
