// vvc-cli convert: converts files to a format of the catalogue the way the
// main window's Start does (one job per file with neutral edits, plus an
// optional trim and crop), with progress and a summary. Exit code 0 only
// when every file was converted to its end.
#pragma once

#include "cli/command_line.h"

namespace cli {

Command AddConvertCommand(CLI::App& app);

}  // namespace cli
