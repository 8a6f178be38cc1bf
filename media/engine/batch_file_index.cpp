/*
 * Indexes the files of deferred tasks by path in an unordered multimap, and by device and inode in
 * a multimap whose values point into the path map's entries. Add gives each entry a rising order
 * number. Find collects candidates from both maps, keeps those that pass outputsOnly, the counts
 * callback and SameFile, and returns the one with the lowest order. Remove clears the inode map
 * before the path map because the inode map's pointers refer to path entries.
 */
#include "media/engine/batch_file_index.h"

#include <iterator>

namespace media {

void TBatchFileIndex::Add(const void* task, const TFileIdentity& identity, const std::string& name,
                          bool output) {
  const uint64_t order = next_++;
  // The pointer kept in byInode_ stays valid across later inserts, since an unordered multimap
  // does not move its elements when it rehashes.
  const auto it = byPath_.emplace(identity.Path, TEntry{task, order, identity, name, output});
  // Only files that exist have a device and inode; the others are found by path alone.
  if (identity.Exists)
    byInode_.emplace(std::make_pair(identity.Device, identity.Inode), &it->second);
}

void TBatchFileIndex::Remove(const void* task) {
  for (auto it = byInode_.begin(); it != byInode_.end();)
    it = it->second->Task == task ? byInode_.erase(it) : std::next(it);
  for (auto it = byPath_.begin(); it != byPath_.end();)
    it = it->second.Task == task ? byPath_.erase(it) : std::next(it);
}

void TBatchFileIndex::Clear() {
  byInode_.clear();
  byPath_.clear();
  next_ = 0;
}

std::optional<TBatchFileIndex::TMatch> TBatchFileIndex::Find(
    const TFileIdentity& identity, bool outputsOnly,
    const std::function<bool(const void* task)>& counts) const {
  const TEntry* first = nullptr;
  auto consider = [&](const TEntry& entry) {
    if (outputsOnly && !entry.Output) return;
    // Entries later than the best match so far are skipped before counts is called. An entry
    // reached through both maps gives the same result twice.
    if (first != nullptr && entry.Order > first->Order) return;
    if (!counts(entry.Task)) return;
    if (SameFile(identity, entry.Identity)) first = &entry;
  };
  const auto [pathFrom, pathTo] = byPath_.equal_range(identity.Path);
  for (auto it = pathFrom; it != pathTo; ++it) consider(it->second);
  if (identity.Exists) {
    const auto [from, to] = byInode_.equal_range({identity.Device, identity.Inode});
    for (auto it = from; it != to; ++it) consider(*it->second);
  }
  if (first == nullptr) return std::nullopt;
  return TMatch{first->Name, first->Output};
}

}  // namespace media
