/*
 * Decides whether two names lead to one file. IdentifyFile records device and inode when stat
 * succeeds, plus an absolute path in every non-URL case. SameFile compares inodes only when both
 * sides exist and paths otherwise.
 */
#include "media/engine/file_identity.h"

#include <sys/stat.h>

#include <cctype>
#include <filesystem>
#include <system_error>

namespace media {

bool IsUrlName(const std::string& name) {
  const size_t colon = name.find(':');
  // A scheme needs at least two characters, so a name like "c:x" is treated as a file.
  if (colon == std::string::npos || colon < 2) return false;
  for (size_t i = 0; i < colon; ++i) {
    const char c = name[i];
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.')
      return false;
  }
  return true;
}

TFileIdentity IdentifyFile(const std::string& name) {
  TFileIdentity identity;
  if (IsUrlName(name)) {
    identity.Path = name;
    return identity;
  }
  struct stat st {};
  if (!name.empty() && stat(name.c_str(), &st) == 0) {
    identity.Exists = true;
    identity.Device = st.st_dev;
    identity.Inode = st.st_ino;
  }
  std::error_code error;
  const auto path =
      std::filesystem::weakly_canonical(std::filesystem::absolute(name, error), error);
  // If either path step fails, the name is kept exactly as given.
  identity.Path = error ? name : path.string();
  return identity;
}

bool SameFile(const TFileIdentity& a, const TFileIdentity& b) {
  if (a.Exists && b.Exists) return a.Device == b.Device && a.Inode == b.Inode;
  return a.Path == b.Path;
}

}  // namespace media
