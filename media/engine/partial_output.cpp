#include "media/engine/partial_output.h"

#include <filesystem>

namespace media {

std::string PartialOutputName(const std::string& fileName) {
  const std::filesystem::path path(fileName);
  // A name without an extension ("movie", ".hidden") gets ".partial" at the end.
  std::filesystem::path result = path.parent_path() / path.stem();
  result += ".partial";
  result += path.extension();
  return result.string();
}

}  // namespace media
