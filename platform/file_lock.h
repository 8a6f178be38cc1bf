// An exclusive advisory lock (flock) on a lock file, held while the object
// lives: one process at a time owns what the lock file stands for (the
// saved job list). The kernel lets the lock go when the process ends, even
// by SIGKILL, so a lock is never left behind by a crash.
#pragma once

#include <string>

namespace platform {

class TFileLock {
 public:
  TFileLock() = default;
  ~TFileLock() { Release(); }
  TFileLock(const TFileLock&) = delete;
  TFileLock& operator=(const TFileLock&) = delete;

  // Creates `path` when missing and locks it without waiting; false when
  // another open of it (in this process or another) holds the lock, or the
  // file cannot be opened. A held lock is released first.
  bool TryAcquire(const std::string& path);
  void Release();
  bool Held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

}  // namespace platform
