#include "media/engine/partial_output.h"

#include <filesystem>

namespace media {
namespace {

// The name with `insert` put before its extension (at the end when it has
// none: "movie", ".hidden").
std::string InsertBeforeExtension(const std::string& fileName, const std::string& insert) {
  const std::filesystem::path path(fileName);
  std::filesystem::path result = path.parent_path() / path.stem();
  result += insert;
  result += path.extension();
  return result.string();
}

}  // namespace

std::string PartialOutputName(const std::string& fileName) {
  return InsertBeforeExtension(fileName, ".partial");
}

std::string NumberedOutputName(const std::string& fileName, int n) {
  return InsertBeforeExtension(fileName, "." + std::to_string(n));
}

}  // namespace media
