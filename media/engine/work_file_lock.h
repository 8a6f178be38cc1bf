// Temporary output files ("<folder>/.<name>.<6 letters>.part", see
// output_files.cpp) are locked (flock) by the task that writes them for as
// long as it writes; a file of that pattern nobody holds was left by a
// process that was killed or crashed. The start of a batch removes those in
// its output folders.
#pragma once

#include <string>

namespace media {

// Holds an exclusive advisory lock on one file while it lives.
class TWorkFileLock {
 public:
  TWorkFileLock() = default;
  ~TWorkFileLock() { Release(); }
  TWorkFileLock(TWorkFileLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  TWorkFileLock& operator=(TWorkFileLock&& other) noexcept;
  TWorkFileLock(const TWorkFileLock&) = delete;
  TWorkFileLock& operator=(const TWorkFileLock&) = delete;

  // Locks the file `path` was just created as (it must not block: false
  // when another process holds it, or when the name no longer refers to
  // the file that was locked, i.e. a clean-up removed it in between).
  bool Acquire(const std::string& path);
  void Release();
  bool Held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// True for a name of the temporary-file pattern (name only, no folder).
bool IsWorkFileName(const std::string& name);

// Removes the temporary files in `folder` that no process holds; returns
// how many were removed. Files of other names, and files that are not
// regular files, are never touched.
int RemoveStaleWorkFiles(const std::string& folder);

}  // namespace media
