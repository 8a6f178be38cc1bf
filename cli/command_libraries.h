// `vvc-cli libraries [--library-dir DIR]`: loads the converter set, then the
// player set, and prints per library its file name and whether it loaded.
#pragma once

#include "cli/command_line.h"

namespace cli {

Command AddLibrariesCommand(CLI::App& app);

}  // namespace cli
