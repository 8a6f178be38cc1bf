/*
 * Builds output file names. MakeOutputFileName picks the folder through the write-time folder rule
 * and passes it to MakeOutputFileNameIn, which tries one candidate name after another until it
 * finds a free one. Two small helpers make a display extension and strip the folder from a path.
 */
#include "app/output_naming.h"

#include <filesystem>
#include <system_error>

#include "app/folder_rules.h"
#include "app/settings_keys.h"

namespace app {

std::string MakeOutputFileNameIn(const std::string& folder, const std::string& sourcePath,
                                 const std::string& extension, const TNameReserved& reserved) {
  std::string base = folder;
  if (base.empty() || base.back() != '/') base += '/';
  base += std::filesystem::path(sourcePath).stem().string();
  auto taken = [&reserved](const std::string& name) {
    if (reserved && reserved(name)) return true;
    std::error_code error;
    // symlink_status does not follow links, so a dangling link still takes its name. A probe error
    // other than not-found reports type none, and the name then counts as free.
    const auto status = std::filesystem::symlink_status(name, error);
    return status.type() != std::filesystem::file_type::not_found &&
           status.type() != std::filesystem::file_type::none;
  };
  // For folder "/out", source "/in/clip.avi" and ".mp4": first "/out/clip_(new).mp4", then
  // "/out/clip_(new_1).mp4" and so on, with no upper bound on n.
  std::string candidate = base + "_(new)" + extension;
  for (int n = 1; taken(candidate); ++n)
    candidate = base + "_(new_" + std::to_string(n) + ")" + extension;
  return candidate;
}

std::string MakeOutputFileName(platform::IniFile& settings, const std::string& sourcePath,
                               const std::string& extension, const TNameReserved& reserved) {
  const std::string folder = ApplyWriteTimeFolderRule(settings, settings::Key::OutPutDir);
  return MakeOutputFileNameIn(folder, sourcePath, extension, reserved);
}

std::string DisplayExtension(const std::string& fileExt) {
  return "." + fileExt;
}

std::string FileNamePart(const std::string& path) {
  // Only '/' separates folders: "a/b/c.mp4" gives "c.mp4", a path without '/' comes back whole,
  // and a trailing '/' gives "".
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace app
