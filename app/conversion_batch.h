// The preparation of a conversion batch: every checked job of the job list
// becomes one task of the converter component, with its input and output
// option records built from the chosen format and the job's edits, and its
// output file named in the output folder. No user interface: the main
// window and the command line both start their batches through this, on
// the one job list class.
//
// Each task is set up with its files to check them, then holds them closed
// until it starts (the converter's DeferTaskFiles), so the queue of a
// large batch holds no open file and little memory. Built at start
// (TBatchOptions::BuildAtStart, the command line's choice) a task is not
// even set up: its source is probed and its options built as it starts.
//
// A job that fits a file size becomes two tasks, its first and its second
// pass, which must run one after the other (one worker).
//
// A job whose source is not a regular file (refused before anything opens
// it), or cannot be opened, or whose task or output file the
// converter refuses, is left out with its error (its row: failed, with the
// reason); the other jobs still become tasks (their rows: waiting, their
// records given the format's zoom). A preset file that holds no number
// where one is needed ends the preparation with EConvertError and leaves no
// task behind.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/edit_record.h"
#include "app/job_list.h"
#include "app/option_builder.h"
#include "app/two_pass_fit.h"
#include "media/engine/media_converter.h"
#include "platform/ini_file.h"

namespace app {

// Shown ("Warning", OK button) when no job is checked.
inline constexpr const char* kNoCheckedFileText = "Please select a file by clicking the check box!";

struct TBatchOptions {
  platform::IniFile Settings;  // "settings" and the user's format sections
  platform::IniFile Presets;   // the format preset file
  TAskQuestion Ask;            // the builder's question; empty: message seam
  // Used instead of `FormatCode` / `OutPutDir` of the settings file (and not
  // stored there); the folder must exist.
  std::optional<int> FormatCode;
  std::optional<std::string> OutputFolder;
  // Replaces parts of the entry's rate control (not stored).
  TRateChoice Rate{};
  // Replaces the user's loudness normalisation (not stored).
  std::optional<int> Loudness{};
  // Set: a job's source is only checked with stat() (a regular file that
  // can be read) and its output named; its options are built when its task
  // starts, on the task's thread, and what would have left the job out here
  // (a source that does not open, options that cannot be built, files the
  // converter refuses) fails the task with the same reason. Only the first
  // sources that open (at most three) are read here, to build the options
  // once: what is wrong with the format or the run's options still ends
  // the preparation. The plan's Build of such a task stays empty and its
  // Output holds only the name and CustomHook.
  bool BuildAtStart = false;
  // With BuildAtStart: told, on the task's thread, what a task's options
  // were built as when it starts.
  std::function<void(int taskIndex, const TBuildResult& build, const media::TOutputOptions& output)>
      Built{};
  // The caller runs the two passes of jobs that fit a file size, and judges
  // their outputs (two_pass_fit.h); otherwise such jobs are left out with
  // kTwoPassUnsupportedText.
  bool TwoPass = false;
};

inline constexpr const char* kTwoPassUnsupportedText =
    "fitting a file size runs in two passes, which this program's batch does not run yet; "
    "use vvc-cli convert";

// A job that became task `TaskIndex`.
struct TPreparedTask {
  int Row = 0;  // index of the job
  int TaskIndex = 0;
  std::string SourceFile;
  std::string OutputFile;
  TBuildResult Build;
  media::TOutputOptions Output;  // as handed to SetOutputFile
  // A job that fits a file size has two tasks in a row: its first pass
  // (Pass 1, writing no file) and its second (Pass 2, writing OutputFile);
  // 0 for a job of one task.
  int Pass = 0;
  media::TInputOptions Input;  // as handed to AddTask
  // Built when it starts (TBatchOptions::BuildAtStart): Build and Input
  // stay empty, Output holds only the name and CustomHook.
  bool BuiltAtStart = false;
  // The format's zoom, which the job's record takes when the batch starts.
  std::string Zoom;
};

// A checked job as the preparation reads it: its row and a copy of its
// record, so that the preparation needs no job list.
struct TBatchJob {
  int Row = 0;
  TlvFilesRecord Record;
};

// A checked job that did not become a task.
struct TSkippedJob {
  int Row = 0;
  std::string SourceFile;
  std::string Error;
};

struct TBatchPlan {
  int CheckedCount = 0;
  int FormatCode = 0;
  // Task k is job TaskRows[k] (the main window's `FTaskRows`).
  std::vector<int> TaskRows;
  std::vector<TPreparedTask> Tasks;
  std::vector<TSkippedJob> Skipped;
  bool Cancelled = false;
  // The statistics of the size-fitting jobs' passes; the folder goes with
  // the last copy of the plan.
  std::shared_ptr<TPassLogFolder> PassLogs;
};

// The converter's thread priority from `priority` of section "settings"
// (0 idle, 1 normal, 2 lower, 3 lowest; any other value leaves it alone).
void ApplyPrioritySetting(const platform::IniFile& settings, media::TMediaConverter& converter);

// Refuses a format that cannot be made: "format 7 \"name\" is unavailable:
// no section Name" when the preset file has no section for it (junk or
// empty), "... unavailable: missing encoder x, muxer y" when the loaded
// media libraries lack what it needs; "" when it can be made. Asked before
// a batch is prepared, by the main window and the command line alike.
std::string FormatUnavailableText(const platform::IniFile& presets, int code);

// How far a preparation has got, for its progress dialog:
// "Preparing the conversion: 12 of 10,000 files".
std::string PreparationProgressText(int done, int count);

// A start with no checked job: sets the priority (as every start does) and
// shows kNoCheckedFileText.
void RefuseEmptyBatch(const platform::IniFile& settings, media::TMediaConverter& converter);

// The checked jobs of the list, in list order, with copies of their records.
std::vector<TBatchJob> CheckedJobs(const TJobList& jobs);

// Start, up to the running of the batch: sets the priority; with no
// checked job shows kNoCheckedFileText and returns a plan with
// CheckedCount 0; otherwise clears the converter's tasks and turns each
// checked job, in list order, into a task. The converter must have loaded
// its libraries.
// `cancelled`, when given, is asked before each job: true ends the
// preparation with no task left and the plan's Cancelled set (a user who
// stopped during set-up). Output names already given to earlier jobs of
// the batch count as taken (the files are only created when tasks run).
// A complete preparation sets the rows (ApplyPlanToRows); a cancelled or
// failed one leaves every row as it was.
TBatchPlan PrepareBatch(media::TMediaConverter& converter, TJobList& jobs,
                        const TBatchOptions& options, const std::function<bool()>& cancelled = {});

// The preparation of `checked` (not empty) alone: reads no job list and
// changes no row, and asks `options.Ask` (or the message seam) only for the
// frame-size question, so a window can run it on a worker thread while the
// list stays with the window; `cancelled` is asked before each job, on
// that thread. The converter is the worker's until it returns.
TBatchPlan PrepareTasks(media::TMediaConverter& converter, const std::vector<TBatchJob>& checked,
                        const TBatchOptions& options, const std::function<bool()>& cancelled = {});

// The rows after a complete preparation: each task's record takes the
// format's zoom and its row waits; each job left out fails with its reason.
void ApplyPlanToRows(TJobList& jobs, const TBatchPlan& plan);

}  // namespace app
