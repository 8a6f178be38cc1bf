// vvc-cli convert: converts files to a format of the catalogue the way the
// main window's Start does (one job per file with neutral edits, plus an
// optional trim and crop), with progress and a summary. Exit code 0 only
// when every file was converted to its end.
#pragma once

#include <string>
#include <vector>

namespace cli {

int RunConvertCommand(const std::vector<std::string>& args);

}  // namespace cli
