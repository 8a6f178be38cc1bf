/*
 * Supplies the media library folder for commands: its default, a --library-dir option that writes
 * into a caller's string, a ready-made command built on that option, and loading a library set
 * with failures reported on stderr.
 */
#include "cli/media_libraries.h"

#include <iostream>
#include <memory>
#include <utility>

#include "cli/command_line.h"
#include "platform/folders.h"

namespace cli {

std::string DefaultLibraryFolder() {
  return platform::MediaLibraryFolder();
}

void AddLibraryFolderOption(CLI::App& command, std::string& folder) {
  AddValueOption(command, "--library-dir", "DIR",
                 "folder of the media libraries (default: LibAV beside the program; the "
                 "system's for those missing there)",
                 [&folder](const std::string& value) { folder = value; });
}

Command AddLibraryFolderCommand(CLI::App& app, const std::string& name,
                                const std::string& description,
                                std::function<int(const std::string& folder)> run) {
  CLI::App* command = AddCommand(app, name, "[--library-dir DIR]", description);
  // The folder string is shared by the option's callback and the Run closure, so run receives a
  // --library-dir value parsed later, or the default when none was given.
  auto folder = std::make_shared<std::string>(DefaultLibraryFolder());
  AddLibraryFolderOption(*command, *folder);
  return {.Options = command, .Run = [folder, run = std::move(run)] { return run(*folder); }};
}

bool LoadMediaLibraries(media::TLibrarySet set, const std::string& folder) {
  auto& loader = media::LibraryLoader();
  // The path is set on the shared loader before every load, so the folder given last is the one
  // used.
  loader.SetLibraryPath(folder);
  if (loader.LoadLibs(set)) return true;
  std::cerr << "vvc-cli: " << loader.GetLastErrMsg() << "\n";
  return false;
}

}  // namespace cli
