#include "media/engine/work_file_lock.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <memory>

namespace media {
namespace {

bool SameInode(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Locks the open file `fd` without waiting, then checks that `path` still
// names it (a clean-up may remove the name between the opening and the
// lock; it only removes a name while it holds the lock itself).
bool LockIfStillNamed(int fd, const std::string& path) {
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) return false;
  struct stat opened {
  }, named{};
  return fstat(fd, &opened) == 0 && lstat(path.c_str(), &named) == 0 && SameInode(opened, named);
}

}  // namespace

TWorkFileLock& TWorkFileLock::operator=(TWorkFileLock&& other) noexcept {
  if (this != &other) {
    Release();
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

bool TWorkFileLock::Acquire(const std::string& path) {
  Release();
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return false;
  if (!LockIfStillNamed(fd, path)) {
    close(fd);
    return false;
  }
  fd_ = fd;
  return true;
}

void TWorkFileLock::Release() {
  if (fd_ >= 0) close(fd_);  // closing the last descriptor releases the lock
  fd_ = -1;
}

bool IsWorkFileName(const std::string& name) {
  // "." + at least one character + "." + 6 of [a-z0-9] + ".part"
  static const std::string kSuffix = ".part";
  constexpr size_t kRandom = 6;
  if (name.size() < 1 + 1 + 1 + kRandom + kSuffix.size() || name[0] != '.') return false;
  if (name.compare(name.size() - kSuffix.size(), kSuffix.size(), kSuffix) != 0) return false;
  const size_t random = name.size() - kSuffix.size() - kRandom;
  if (name[random - 1] != '.') return false;
  for (size_t i = random; i < random + kRandom; ++i) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    if (!std::islower(c) && !std::isdigit(c)) return false;
  }
  return true;
}

int RemoveStaleWorkFiles(const std::string& folder) {
  std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.c_str()), closedir);
  if (!dir) return 0;
  int removed = 0;
  while (const dirent* entry = readdir(dir.get())) {
    const std::string name = entry->d_name;
    if (!IsWorkFileName(name)) continue;
    const std::string path = folder + "/" + name;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) continue;
    struct stat st {};
    // Held by a running task (or gone meanwhile): left alone. The name is
    // removed while the lock is held, so a writer that locks afterwards
    // sees that its name is gone and makes another.
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && LockIfStillNamed(fd, path) &&
        unlink(path.c_str()) == 0)
      ++removed;
    close(fd);
  }
  return removed;
}

}  // namespace media
