/*
 * Turns the list of skipped paths into one message, with a line per file in list order.
 */
#include "app/skipped_files.h"

#include <filesystem>

namespace app {

std::string SkippedFilesText(const std::vector<TSkippedFile>& skipped, size_t maxLines) {
  if (skipped.empty()) return {};
  std::string text = skipped.size() == 1
                         ? std::string("1 file was not added:")
                         : std::to_string(skipped.size()) + " files were not added:";
  for (size_t i = 0; i < skipped.size() && i < maxLines; ++i) {
    const std::filesystem::path path(skipped[i].Path);
    std::string name = path.filename().string();
    // A path ending in a separator has no file name, so the name of its last folder is shown
    // instead.
    if (name.empty()) name = path.parent_path().filename().string();  // "folder/"
    text += "\n" + name + ": " + skipped[i].Reason;
    const std::string folder = path.parent_path().string();
    if (!folder.empty()) text += " (" + folder + ")";
  }
  // With 8 skipped files and maxLines 6, six lines are listed and then "... and 2 more".
  if (skipped.size() > maxLines)
    text += "\n... and " + std::to_string(skipped.size() - maxLines) + " more";
  return text;
}

}  // namespace app
