// The files one Add could not take, each with the reason, and the one
// report the main window shows for them (never a box per file).
#pragma once

#include <string>
#include <vector>

namespace app {

struct TSkippedFile {
  std::string Path;
  std::string Reason;
};

// Reasons an added path is skipped for.
inline constexpr const char* kSkipMissing = "it does not exist";
inline constexpr const char* kSkipUnreadable = "it cannot be read";
inline constexpr const char* kSkipNotMedia = "it is not a media file that can be converted";
inline constexpr const char* kSkipNoMediaInFolder = "the folder holds no supported media files";
inline constexpr const char* kSkipDuplicate = "it is in the list already";
inline constexpr const char* kSkipNoLibraries = "the media libraries could not be loaded";

// "2 files were not added:" and one line per file, "name: reason (folder)",
// at most `maxLines` of them and then "... and N more"; "" for none.
std::string SkippedFilesText(const std::vector<TSkippedFile>& skipped, size_t maxLines = 6);

}  // namespace app
