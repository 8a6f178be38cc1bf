// `vvc-cli info [--json] FILE...`: the probe's description of each file.
// Files that cannot be opened print the probe's error on stderr; the others
// are still shown; the exit code is 1 when any failed.
#pragma once

#include "cli/command_line.h"

namespace cli {

Command AddInfoCommand(CLI::App& app);

}  // namespace cli
