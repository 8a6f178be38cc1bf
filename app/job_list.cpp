/*
 * Keeps the job rows and reports each change twice. The observer gets before and after calls
 * around every insertion, removal and reset, and the onChanged callback is called through Notify.
 * Mutators that take a row index use at(), so an index outside the list throws std::out_of_range,
 * while the text and tool-tip readers return an empty text instead. Status setters move a row
 * through waiting, converting and its ending, and Text turns that state into the Progress column's
 * words.
 */
#include "app/job_list.h"

#include <algorithm>

#include "app/clock_text.h"
#include "app/output_naming.h"

namespace app {

bool TJobList::HasSource(const std::string& path) const {
  for (const TJob& job : jobs_)
    if (job.Record.FileName == path) return true;
  return false;
}

int TJobList::AddRow(TlvFilesRecord record, const std::string& destination) {
  TJob job;
  // Taken from the record before the record is moved into the job.
  job.Trimmed = std::to_string(record.DurationSeconds);
  job.Destination = destination;
  job.Record = std::move(record);
  return AddJob(std::move(job));
}

int TJobList::AddJob(TJob job) {
  return InsertJob(RowCount(), std::move(job));
}

int TJobList::InsertJob(int row, TJob job) {
  // Out-of-range rows are pulled into 0 .. RowCount(): with 3 rows, 10 appends at 3 and -1 inserts
  // at 0.
  row = std::clamp(row, 0, RowCount());
  if (observer_) observer_->JobAboutToBeAdded(row);
  jobs_.insert(jobs_.begin() + row, std::move(job));
  if (observer_) observer_->JobAdded(row);
  Notify();
  return row;
}

void TJobList::RemoveRow(int row) {
  // A row outside the list is ignored, with no notification.
  if (row < 0 || row >= RowCount()) return;
  if (observer_) observer_->JobAboutToBeRemoved(row);
  jobs_.erase(jobs_.begin() + row);
  if (observer_) observer_->JobRemoved(row);
  Notify();
}

void TJobList::Clear() {
  // An empty list sends no reset and no change.
  if (jobs_.empty()) return;
  if (observer_) observer_->JobsAboutToReset();
  jobs_.clear();
  if (observer_) observer_->JobsReset();
  Notify();
}

void TJobList::SetRecord(int row, const TlvFilesRecord& record) {
  TJob& job = jobs_.at(row);
  // The source is copied out before the assignment overwrites it, then put back.
  const std::string source = job.Record.FileName;
  job.Record = record;
  job.Record.FileName = source;
  Changed(row, TJobListObserver::ptRecord);
}

void TJobList::SetChecked(int row, bool checked) {
  // No notification is sent when the state is unchanged.
  if (jobs_.at(row).Checked == checked) return;
  jobs_[row].Checked = checked;
  Changed(row, TJobListObserver::ptChecked);
}

std::vector<int> TJobList::CheckedRows() const {
  std::vector<int> checked;
  for (int row = 0; row < RowCount(); ++row)
    if (jobs_[row].Checked) checked.push_back(row);
  return checked;
}

void TJobList::SetOutputFile(int row, const std::string& path) {
  TJob& job = jobs_.at(row);
  job.Record.OutputFile = path;
  job.Destination = FileNamePart(path);
  Changed(row, TJobListObserver::ptRecord);
}

void TJobList::SetTrimmedSeconds(int row, int seconds) {
  jobs_.at(row).Trimmed = std::to_string(seconds);
  Changed(row, TJobListObserver::ptTrimmed);
}

void TJobList::SetTrimmedLength(int row, int64_t microseconds) {
  jobs_.at(row).Trimmed = SecondsText(microseconds);
  Changed(row, TJobListObserver::ptTrimmed);
}

void TJobList::SetWaiting(int row) {
  TJob& job = jobs_.at(row);
  job.Status = TJobStatus::Waiting;
  job.Queued = true;
  // Earlier progress, pass and reason are dropped, so Text shows only "waiting" while Queued
  // holds.
  job.Percent = -1;
  job.Pass.clear();
  job.FailReason.clear();
  Changed(row, TJobListObserver::ptStatus);
}

void TJobList::SetProgress(int row, int percent, const std::string& pass) {
  TJob& job = jobs_.at(row);
  // Only the first report of a conversion goes through Changed. Later percentages reach the
  // observer but not onChanged, since the saved list omits a converting job's percentage.
  const bool started = job.Status != TJobStatus::Converting;
  job.Status = TJobStatus::Converting;
  job.Percent = percent;
  job.Pass = pass;
  if (started) {
    Changed(row, TJobListObserver::ptStatus);
  } else if (observer_) {
    observer_->JobChanged(row, TJobListObserver::ptStatus);
  }
}

void TJobList::SetDone(int row) {
  TJob& job = jobs_.at(row);
  job.Status = TJobStatus::Done;
  job.Percent = 100;
  Changed(row, TJobListObserver::ptStatus);
}

void TJobList::SetFailed(int row, const std::string& reason) {
  TJob& job = jobs_.at(row);
  job.Status = TJobStatus::Failed;
  job.FailReason = reason;
  Changed(row, TJobListObserver::ptStatus);
}

void TJobList::SetStopped(int row) {
  // Percent stays as last reported, and ToolTip shows it as "Stopped at N%".
  jobs_.at(row).Status = TJobStatus::Stopped;
  Changed(row, TJobListObserver::ptStatus);
}

void TJobList::SetIncomplete(int row, const std::string& reason) {
  TJob& job = jobs_.at(row);
  job.Status = TJobStatus::Incomplete;
  job.FailReason = reason;
  Changed(row, TJobListObserver::ptStatus);
}

std::string TJobList::Text(int row, TJobColumn column) const {
  if (row < 0 || row >= RowCount()) return {};
  const TJob& job = jobs_[row];
  switch (column) {
    case jcSource:
      return job.Record.FileName;
    case jcLength:
      return std::to_string(job.Record.DurationSeconds);
    case jcTrimmedLength:
      return job.Trimmed;
    case jcDestination:
      return job.Destination;
    case jcEdits:
      return EditsText(job.Record);
    case jcProgress:
      switch (job.Status) {
        case TJobStatus::Waiting:
          // A waiting row that no batch has queued shows nothing.
          return job.Queued ? "waiting" : std::string();
        case TJobStatus::Converting:
          // Before any percentage only the pass shows (empty when there is none). With a
          // percentage the text is "pass 1/2 40%" or plain "40%".
          if (job.Percent < 0) return job.Pass;
          return (job.Pass.empty() ? "" : job.Pass + " ") + std::to_string(job.Percent) + "%";
        case TJobStatus::Stopped:
          return "stopped";
        case TJobStatus::Done:
          return "100%";
        case TJobStatus::Failed:
          return kFailedProgressText;
        case TJobStatus::Incomplete:
          return kIncompleteProgressText;
        case TJobStatus::Interrupted:
          return kInterruptedProgressText;
      }
      return {};
    case jcCount:
      break;
  }
  return {};
}

std::string TJobList::ProgressToolTip(int row) const {
  if (row < 0 || row >= RowCount()) return {};
  const TJob& job = jobs_[row];
  return job.Status == TJobStatus::Failed || job.Status == TJobStatus::Incomplete ? job.FailReason
                                                                                  : std::string();
}

std::string TJobList::ToolTip(int row, TJobColumn column) const {
  if (row < 0 || row >= RowCount()) return {};
  const TJob& job = jobs_[row];
  // The destination cell shows only the file name, so its tool tip gives the whole output path
  // when one is set.
  if (column == jcDestination && !job.Record.OutputFile.empty()) return job.Record.OutputFile;
  if (column == jcProgress) {
    std::string reason = ProgressToolTip(row);
    if (!reason.empty()) return reason;
    // Percent is -1 for a row stopped before any report, and that row falls through to its plain
    // text.
    if (job.Status == TJobStatus::Stopped && job.Percent >= 0)
      return "Stopped at " + std::to_string(job.Percent) + "%";
    if (job.Status == TJobStatus::Interrupted)
      return "Interrupted when the program ended; Start converts it again from the beginning";
  }
  return Text(row, column);
}

void TJobList::Changed(int row, TJobListObserver::TPart part) {
  if (observer_) observer_->JobChanged(row, part);
  Notify();
}

}  // namespace app
