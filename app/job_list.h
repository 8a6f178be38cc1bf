// The job list: the one owner of the jobs, their edit records, checked
// state and conversion status. The desktop program shows it through a Qt
// model that only adapts it (gui/job_list_model.h); the command line fills
// one from its file arguments. Both hand it to the batch preparation, which
// writes the format's zoom into the records, and report each job's progress
// and ending back into it.
//
// Threads: the list belongs to the thread that made it (the user-interface
// thread in the desktop program); converter reports reach it only after
// they were posted there.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/edit_record.h"
#include "app/job_list_rules.h"

namespace app {

// Where a job stands. A new job waits; a batch queues it (still waiting),
// moves it to converting with its percentage, and its end to done, failed
// (with the reason), stopped, or incomplete (its input ended early; the
// reason says where). A job that was converting when the program ended
// comes back interrupted, and converts again from its start.
enum class TJobStatus { Waiting, Converting, Done, Failed, Stopped, Incomplete, Interrupted };

// The job list's text of a job that failed, and of one that is incomplete.
inline constexpr const char* kFailedProgressText = "failed";
inline constexpr const char* kIncompleteProgressText = "incomplete";
inline constexpr const char* kInterruptedProgressText = "interrupted";

struct TJob {
  TlvFilesRecord Record;
  std::string Destination;  // the output's file name as the list shows it
  std::string Trimmed;      // the Trimmed Length column, seconds
  bool Checked = true;
  TJobStatus Status = TJobStatus::Waiting;
  bool Queued = false;     // waiting in a batch (not only added)
  int Percent = -1;        // the last progress reported; -1 none yet
  std::string Pass;        // "pass 1/2" while a pass of two runs, else empty
  std::string FailReason;  // why a failed job failed, where an incomplete one's input ended
  bool operator==(const TJob&) const = default;
};

// What an adapter is told of every change: before and after rows come or
// go (a model must announce those on both sides), and after a row changed.
class TJobListObserver {
 public:
  // The parts of a row that can change on their own.
  enum TPart { ptRecord, ptChecked, ptTrimmed, ptStatus };

  virtual ~TJobListObserver() = default;
  virtual void JobsAboutToReset() {}
  virtual void JobsReset() {}
  virtual void JobAboutToBeAdded(int /*row*/) {}
  virtual void JobAdded(int /*row*/) {}
  virtual void JobAboutToBeRemoved(int /*row*/) {}
  virtual void JobRemoved(int /*row*/) {}
  virtual void JobChanged(int /*row*/, TPart /*part*/) {}
};

class TJobList {
 public:
  TJobList() = default;
  TJobList(const TJobList&) = delete;
  TJobList& operator=(const TJobList&) = delete;

  // One observer at a time (nullptr: none); it must outlive its watching.
  void SetObserver(TJobListObserver* observer) { observer_ = observer; }
  // Told after every change, besides the observer (the keeping of the saved
  // list), except a converting job's new percentage, which nothing saved
  // holds; empty: nobody.
  void SetOnChanged(std::function<void()> onChanged) { onChanged_ = std::move(onChanged); }

  int RowCount() const { return static_cast<int>(jobs_.size()); }
  bool Empty() const { return jobs_.empty(); }
  const TJob& Job(int row) const { return jobs_.at(row); }

  // True when a row's source is exactly this path (case-sensitive).
  bool HasSource(const std::string& path) const;

  // Appends a checked, waiting row: its Trimmed Length is the record's
  // length until the trim dialog sets one. Returns its index.
  int AddRow(TlvFilesRecord record, const std::string& destination);
  // Appends a row as it was saved: record, columns, checked state and
  // status as given. Returns its index.
  int AddJob(TJob job);
  // The same at `row` (0 .. RowCount()), the rows from there on moving
  // down one: a removed row put back where it was.
  int InsertJob(int row, TJob job);
  // Removes one row with its record (nothing outside the list).
  void RemoveRow(int row);
  // Removes every row.
  void Clear();

  const TlvFilesRecord& Record(int row) const { return jobs_.at(row).Record; }
  // Replaces a row's record; the source path stays the row's own.
  void SetRecord(int row, const TlvFilesRecord& record);

  bool Checked(int row) const { return jobs_.at(row).Checked; }
  void SetChecked(int row, bool checked);
  std::vector<int> CheckedRows() const;

  // The file the row's conversion writes: the record's output path and the
  // Destination column's name (its file name part). A batch also sets the
  // file a job really wrote when its planned name was taken while it ran
  // (or a stopped job's part).
  void SetOutputFile(int row, const std::string& path);

  // Trimmed Length in whole seconds (the trim dialog).
  void SetTrimmedSeconds(int row, int seconds);
  // Trimmed Length of a length in microseconds: seconds with their
  // milliseconds when there are any ("2.5").
  void SetTrimmedLength(int row, int64_t microseconds);

  // Status as a batch moves a row along.
  void SetWaiting(int row);
  // `pass`: "pass 1/2" / "pass 2/2" for a job converted in two passes.
  void SetProgress(int row, int percent, const std::string& pass = "");
  void SetDone(int row);
  void SetFailed(int row, const std::string& reason);
  // Stopped by the user: the last progress stays in sight.
  void SetStopped(int row);
  // Ran to its end, but the input ended early: `reason` says where.
  void SetIncomplete(int row, const std::string& reason);

  // The text of a column of a row ("" outside the table): the Progress
  // column says "waiting" while queued in a batch, "N%" while converting
  // ("pass 1/2 N%" in a pass of two),
  // "100%" when done, "failed" when failed, "stopped" when stopped,
  // "incomplete" when incomplete, "interrupted" when interrupted, and nothing for a row no batch
  // has taken yet; the Edits column what the editing dialogs changed (EditsText).
  std::string Text(int row, TJobColumn column) const;
  // The Progress cell's tool tip: the reason of a failed or incomplete
  // row, else "".
  std::string ProgressToolTip(int row) const;
  // A cell's tool tip: the whole source and output paths, the failure's
  // (or incompleteness') reason on the Progress cell ("Stopped at N%" for a stopped row that
  // had a report), else the cell's text.
  std::string ToolTip(int row, TJobColumn column) const;

 private:
  void Changed(int row, TJobListObserver::TPart part);
  void Notify() {
    if (onChanged_) onChanged_();
  }

  std::vector<TJob> jobs_;
  TJobListObserver* observer_ = nullptr;
  std::function<void()> onChanged_;
};

}  // namespace app
