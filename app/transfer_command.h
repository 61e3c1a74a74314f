#pragma once

#include "app/command_line.h"

// Carries out an ImportFiles or ExportFiles request on the terminal: a line
// of progress as each file is read or written, the counts at the end on
// standard output; a failure on standard error. Gives the exit status: 0
// when done, 1 when refused or failed (nothing was imported then).
int runFilesTransfer(const CommandLineRequest &request);
