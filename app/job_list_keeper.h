// The keeping of one saved job list file by the program that owns it: the
// lock beside the file ("<file>.lock", held while the keeper lives, so that
// one process at a time owns the list), the reading of the list at a start
// and its writing after changes (only when the saved text differs from the
// last one written, so progress reports cost no disk writes).
#pragma once

#include <optional>
#include <string>

#include "app/job_list.h"
#include "app/job_list_file.h"
#include "platform/file_lock.h"

namespace app {

class TJobListKeeper {
 public:
  explicit TJobListKeeper(std::string path) : path_(std::move(path)) {}

  const std::string& Path() const { return path_; }
  std::string LockPath() const { return path_ + kJobListLockSuffix; }

  // Takes the lock without waiting; false when another process (or another
  // keeper of this process) owns the list.
  bool Own();
  bool Owned() const { return lock_.Held(); }

  // Reads the list file (see ReadJobListFile) and appends its rows to
  // `jobs` as RestoredJob makes them. An interrupted row's temporary output
  // left by the ended process is removed from its output folder. Returns
  // what was read, with the message when the file was moved aside.
  TLoadedJobList Restore(TJobList& jobs);

  // Writes the list when its text differs from the last one written or
  // read; "" or the reason it could not be written. Refused while the list
  // is not owned.
  std::string Save(const TJobList& jobs, std::optional<int> formatCode);

 private:
  std::string path_;
  platform::TFileLock lock_;
  std::string written_;  // the text on disk as far as this keeper knows
};

}  // namespace app
