// The files of a batch's tasks that are kept as records until the tasks
// start (deferred files), found by device and inode and by path: a new
// task's files are checked against a batch of thousands without walking
// every task. The match rule is SameFile's (device and inode when both
// files exist, else the absolute path).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

#include "media/engine/file_identity.h"

namespace media {

class TBatchFileIndex {
 public:
  // One recorded file that is the same file as the one asked about.
  struct TMatch {
    std::string Name;  // as the task names it
    bool Output = false;
  };

  // Records a file of `task`; files recorded earlier come first in Find
  // (record a task's inputs before its outputs).
  void Add(const void* task, const TFileIdentity& identity, const std::string& name, bool output);
  // Forgets every file of `task`.
  void Remove(const void* task);
  void Clear();
  bool Empty() const { return byPath_.empty(); }

  // The first recorded file (in the order they were added) that is the
  // same file as `identity`, of a task `counts` accepts; with
  // `outputsOnly` only outputs count.
  std::optional<TMatch> Find(const TFileIdentity& identity, bool outputsOnly,
                             const std::function<bool(const void* task)>& counts) const;

 private:
  struct TEntry {
    const void* Task = nullptr;
    uint64_t Order = 0;
    TFileIdentity Identity;
    std::string Name;
    bool Output = false;
  };
  uint64_t next_ = 0;
  std::unordered_multimap<std::string, TEntry> byPath_;
  std::multimap<std::pair<dev_t, ino_t>, const TEntry*> byInode_;
};

}  // namespace media
