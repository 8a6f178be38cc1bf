/*
 * Ties a saved job list to a batch run. Open takes the list's lock and restores its rows, Save
 * writes the list after preparation, and Note copies each task's outcome into its row and saves
 * again. Save and Note use the keeper that Open creates, so Open must be called first; the format
 * code that was read or last saved is reused by Note.
 */
#include "cli/job_queue.h"

#include <filesystem>

namespace cli {

bool TJobQueue::Open(const std::string& path, app::TJobList& jobs, std::string* error) {
  keeper_ = std::make_unique<app::TJobListKeeper>(path);
  // The lock is taken before the file is looked at, so a list held by another program is reported
  // as owned.
  if (!keeper_->Own()) {
    *error = "the job list " + path + " is owned by another program (" + keeper_->LockPath() +
             " is locked)";
    return false;
  }
  std::error_code ignored;
  // symlink_status makes a dangling link count as present; any error from the call reads as
  // absent.
  if (!std::filesystem::exists(std::filesystem::symlink_status(path, ignored))) {
    *error = "no job list " + path;
    return false;
  }
  const app::TLoadedJobList loaded = keeper_->Restore(jobs);
  if (!loaded.Message.empty()) {
    *error = loaded.Message;
    return false;
  }
  formatCode_ = loaded.List.FormatCode;
  return true;
}

std::string TJobQueue::Save(const app::TJobList& jobs, int formatCode) {
  formatCode_ = formatCode;
  return keeper_->Save(jobs, formatCode_);
}

std::string TJobQueue::Note(app::TJobList& jobs, const app::TBatchPlan& plan,
                            const app::TBatchState& state) {
  // Task k of the plan and task k of the state are the same task, and Row maps it to its job row.
  // The loop stops at the shorter of the two lists.
  for (size_t k = 0; k < plan.Tasks.size() && k < state.Tasks.size(); ++k) {
    const int row = plan.Tasks[k].Row;
    const app::TTaskState& task = state.Tasks[k];
    const app::TJobStatus status = jobs.Job(row).Status;
    switch (task.Outcome) {
      case app::TTaskOutcome::NotRun:
        break;
      case app::TTaskOutcome::Running:
        // Each case skips its setter when the row already has that status, so repeated Note calls
        // do not redo a change.
        if (status != app::TJobStatus::Converting) jobs.SetProgress(row, task.Percent);
        break;
      case app::TTaskOutcome::Finished:
        if (status == app::TJobStatus::Done) break;
        if (!task.OutputFile.empty()) jobs.SetOutputFile(row, task.OutputFile);
        jobs.SetDone(row);
        break;
      case app::TTaskOutcome::Failed:
        if (status != app::TJobStatus::Failed) jobs.SetFailed(row, task.Message);
        break;
      case app::TTaskOutcome::Stopped:
        if (status != app::TJobStatus::Stopped) jobs.SetStopped(row);
        break;
      case app::TTaskOutcome::Incomplete:
        if (status == app::TJobStatus::Incomplete) break;
        if (!task.OutputFile.empty()) jobs.SetOutputFile(row, task.OutputFile);
        jobs.SetIncomplete(row, task.Message);
        break;
    }
  }
  // keeper_->Save is called on every Note, whether or not a row changed.
  return keeper_->Save(jobs, formatCode_);
}

}  // namespace cli
