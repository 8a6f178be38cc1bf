/*
 * Loads the converter library set and then the player set from the given folder. It then prints
 * one row for each library in the player set, giving its label, the file name the loader reports
 * and whether it is loaded. The table prints even when loading failed; the loader's last error
 * then follows on stderr and the exit code is 1.
 */
#include "cli/command_libraries.h"

#include <cstdio>
#include <iostream>

#include "cli/media_libraries.h"
#include "media/binding/library_loader.h"

namespace cli {
namespace {

// Short labels for the table; an id no case matches falls through to "?".
const char* LibraryLabel(media::TLibraryId id) {
  switch (id) {
    case media::libAVCodec:
      return "avcodec";
    case media::libAVDevice:
      return "avdevice";
    case media::libAVFilter:
      return "avfilter";
    case media::libAVFormat:
      return "avformat";
    case media::libAVUtil:
      return "avutil";
    case media::libSwScale:
      return "swscale";
    case media::libSwResample:
      return "swresample";
    case media::libC:
      return "c";
    case media::libSDL:
      return "sdl";
  }
  return "?";
}

// Default folder: "LibAV" beside the program; libraries missing there come
// from the system search order.
int RunLibraries(const std::string& folder) {
  auto& loader = media::LibraryLoader();
  loader.SetLibraryPath(folder);
  // && stops at the first failure, so the player set is not tried when the converter set fails to
  // load.
  bool ok = loader.LoadLibs(media::ConverterLibraries) && loader.LoadLibs(media::PlayerLibraries);
  std::printf("library folder: %s\n", folder.c_str());
  // Walks every id as an int and keeps only those in the player set.
  for (int i = 0; i < media::kLibraryCount; ++i) {
    auto id = static_cast<media::TLibraryId>(i);
    if (!media::PlayerLibraries.Contains(id)) continue;
    std::printf("  %-11s %-22s %s\n", LibraryLabel(id), loader.GetLibraryFileName(id).c_str(),
                loader.LibLoaded(id) ? "loaded" : "not loaded");
  }
  if (!ok) {
    // Flushed first so the table is out before the error.
    std::fflush(stdout);
    std::cerr << loader.GetLastErrMsg() << "\n";
    return 1;
  }
  return 0;
}

}  // namespace

Command AddLibrariesCommand(CLI::App& app) {
  return AddLibraryFolderCommand(app, "libraries", "load the media libraries and show each one",
                                 RunLibraries);
}

}  // namespace cli
