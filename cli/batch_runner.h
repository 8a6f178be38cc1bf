// Runs a prepared batch of the converter component from the command line:
// starts it with N worker threads, shows each running task's progress (a
// bar per task on a terminal, a plain line per report otherwise), lets
// "p" pause and "r" resume on a terminal, stops with waiting on Ctrl-C or
// SIGTERM (cli/interrupt.h; every output still gets its trailer), and
// prints the summary.
#pragma once

#include <functional>
#include <iosfwd>
#include <mutex>
#include <string>
#include <vector>

#include "app/batch_session.h"
#include "media/engine/media_converter.h"

namespace cli {

// Lines the tasks post from their own threads (what a task was set up as
// when it starts), printed by the batch's loop above the progress bars.
class TaskLines {
 public:
  void Post(std::string line);
  std::vector<std::string> Take();

 private:
  std::mutex mutex_;
  std::vector<std::string> lines_;
};

struct BatchRun {
  // Shown for each task, in task order (normally "input -> output").
  std::vector<std::string> TaskNames;
  // The output file each task is meant to write, in task order: the
  // summary names the file a task left when it is another one.
  std::vector<std::string> OutputNames;
  int Parallel = 1;            // worker threads (StartTask); at least 1
  TaskLines* Lines = nullptr;  // printed as they come, when given
  // Told the batch's state on the main thread after each wait for events,
  // and once more when the batch has ended (a saved list follows it).
  std::function<void(const app::TBatchState&)> OnState;
  // Tasks that are the first of a job's two passes (none when empty): their
  // time left counts the second pass as well.
  std::vector<bool> FirstPasses;
};

// Runs the tasks with progress, pause, resume and stopping, and returns how
// each ended, in task order (failures that point to the error log carry its
// lines); no summary. The converter's tasks are cleared at the end.
std::vector<app::TTaskState> RunTasks(media::TMediaConverter& converter, const BatchRun& run,
                                      std::ostream& out);

// The summary of `tasks` to `out`. Exit code: 0 when every task finished,
// 130 when interrupted by a signal, 1 when a task failed or did not run,
// else 2 when a task is incomplete (its input ended early).
int ReportTasks(const std::vector<app::TTaskState>& tasks,
                const std::vector<std::string>& outputNames, std::ostream& out);

// RunTasks, then ReportTasks; progress and summary go to `out`.
int RunBatch(media::TMediaConverter& converter, const BatchRun& run, std::ostream& out);

}  // namespace cli
