/*
 * Own takes the lock beside the file, Restore moves the saved rows into a list and records the
 * text on disk, and Save refuses without the lock and writes only changed text.
 */
#include "app/job_list_keeper.h"

#include <filesystem>
#include <set>

#include "media/engine/work_file_lock.h"

namespace app {

bool TJobListKeeper::Own() {
  // A keeper that already holds the lock does not try again, so repeated calls stay true.
  return lock_.Held() || lock_.TryAcquire(LockPath());
}

TLoadedJobList TJobListKeeper::Restore(TJobList& jobs) {
  TLoadedJobList loaded = ReadJobListFile(path_);
  std::set<std::string> folders;
  for (const TJob& saved : loaded.List.Jobs) {
    TJob job = RestoredJob(saved);
    if (job.Status == TJobStatus::Interrupted && !job.Record.OutputFile.empty())
      folders.insert(std::filesystem::path(job.Record.OutputFile).parent_path().string());
    jobs.AddJob(std::move(job));
  }
  // The ended process held nothing any more: its temporary outputs are
  // unlocked and go; those of a batch still running elsewhere stay.
  for (const std::string& folder : folders)
    if (!folder.empty()) media::RemoveStaleWorkFiles(folder);
  // A moved-aside or unusable file leaves written_ empty, so the first Save writes a fresh file
  // even for an empty list.
  if (loaded.MovedAside.empty() && loaded.Message.empty())
    written_ = JobListJson(jobs, loaded.List.FormatCode);
  return loaded;
}

std::string TJobListKeeper::Save(const TJobList& jobs, std::optional<int> formatCode) {
  if (!Owned()) return "the list " + path_ + " is owned by another program";
  std::string text = JobListJson(jobs, formatCode);
  // Unchanged text costs no write, such as after a progress report that changes nothing saved.
  if (text == written_) return {};
  std::string error = WriteJobListFile(path_, text);
  if (error.empty()) written_ = std::move(text);
  return error;
}

}  // namespace app
