// Loading a library set for a command, from --library-dir or "LibAV" beside
// the program (libraries missing there come from the system).
#pragma once

#include <functional>
#include <string>

#include "cli/command_line.h"
#include "media/binding/library_loader.h"

namespace cli {

std::string DefaultLibraryFolder();

// Declares --library-dir DIR on `command`, storing the folder in `folder`
// (which keeps its value, normally DefaultLibraryFolder(), without it).
void AddLibraryFolderOption(CLI::App& command, std::string& folder);

// Declares command `name` whose one option is --library-dir; `run` gets
// the folder.
Command AddLibraryFolderCommand(CLI::App& app, const std::string& name,
                                const std::string& description,
                                std::function<int(const std::string& folder)> run);

// Loads the set; on failure prints the loader's text on stderr.
bool LoadMediaLibraries(media::TLibrarySet set, const std::string& folder);

}  // namespace cli
