// vvc-cli formats: the output format catalogue by category, with each
// entry's code and name, marking the entries the loaded media libraries
// cannot produce.
#pragma once

#include "cli/command_line.h"

namespace cli {

Command AddFormatsCommand(CLI::App& app);

}  // namespace cli
