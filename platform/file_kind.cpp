/*
 * Classifies a name with stat() and builds the refusal texts for names that are not regular files
 * or cannot be read.
 */
#include "platform/file_kind.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {

std::string NonRegularKind(const std::string& fileName) {
  struct stat st {};
  // stat follows links, so a link to a regular file counts as regular. A failed stat also gives
  // "".
  if (::stat(fileName.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return "";
  if (S_ISFIFO(st.st_mode)) return "a named pipe";
  if (S_ISCHR(st.st_mode)) return "a character device";
  if (S_ISBLK(st.st_mode)) return "a block device";
  if (S_ISSOCK(st.st_mode)) return "a socket";
  if (S_ISDIR(st.st_mode)) return "a folder";
  return "an unknown kind of file";
}

std::string NotRegularFileText(const std::string& fileName) {
  const std::string kind = NonRegularKind(fileName);
  return kind.empty() ? "" : fileName + ": not a regular file (" + kind + ")";
}

std::string UnreadableFileText(const std::string& fileName) {
  struct stat st {};
  if (::stat(fileName.c_str(), &st) == 0 && ::access(fileName.c_str(), R_OK) == 0) return "";
  // errno comes from whichever of stat() or access() failed just before.
  return fileName + ": " + std::strerror(errno);
}

}  // namespace platform
