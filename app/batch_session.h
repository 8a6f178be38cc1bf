// The bookkeeping of a running batch, shared by the progress window and the
// command line: which tasks run, how each ended (finished, stopped, failed
// with the engine's message), when each started, the last progress of
// each, time not counted while paused, and whether the batch is over. A
// snapshot of all of it can be taken at any time, from any thread.
//
// The converter's events feed it: progress reports (main thread) and
// terminate reports (a thread of their own). Every call takes one short
// lock and never waits for anything else, so a terminate handler may call
// it before posting to the user interface.
//
// Time left comes from measured throughput: media time converted per
// second of running, paused time left out. For the batch, tasks not yet
// started count with their estimate (a job's length, or its trim length)
// until their own first report gives the exact total.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "media/engine/converter_options.h"

namespace app {

// Incomplete: the task ran to its end but its input ended early (the
// output is kept; Message says where the input ended).
enum class TTaskOutcome { NotRun, Running, Finished, Stopped, Failed, Incomplete };

struct TTaskState {
  std::string Name;
  TTaskOutcome Outcome = TTaskOutcome::NotRun;
  std::string Message;  // the engine's text of a failed or incomplete task
  // The file the task left (its first output kept): the planned name, the
  // next free one when that was taken while it ran, or the partial name of
  // a stopped task; "" when none was kept.
  std::string OutputFile;
  int64_t CurrentDuration = 0;  // microseconds converted
  int64_t TotalDuration = -1;   // microseconds in all: reported, else the estimate; -1 unknown
  int64_t CurrentSize = 0;      // bytes written
  int Percent = 0;              // 0 .. 100
  double RunSeconds = 0;        // since its start, paused time left out
  double SecondsLeft = -1;      // -1 while it cannot be told
};

struct TBatchState {
  std::vector<TTaskState> Tasks;
  int CurrentTask = -1;  // the running task that reported last; -1 none
  int Finished = 0, Stopped = 0, Failed = 0, Incomplete = 0;
  bool Paused = false;
  bool AllDone = false;  // the converter reported the batch's end
  int Percent = 0;       // of the whole batch's media time
  double RunSeconds = 0;
  double SecondsLeft = -1;
};

class TBatchSession {
 public:
  using TClock = std::function<std::chrono::steady_clock::time_point()>;

  // One name and one estimate (microseconds, -1 unknown) per task, in task
  // order. The clock is the steady clock unless a test gives its own.
  TBatchSession(std::vector<std::string> names, std::vector<int64_t> estimates, TClock clock = {});

  int TaskCount() const { return count_; }
  // The last task of the batch (the last one prepared); -1 for none.
  int LastTask() const { return count_ - 1; }

  // The batch was started with `parallel` worker threads: tasks below that
  // number start now, each later one when an earlier one ends.
  void Start(int parallel);
  void Pause();
  void Resume();
  // The user asked to stop: a task that ends with an error from being cut
  // off counts as stopped.
  void StopRequested();

  void NoteProgress(const media::TProgressInfo& info);
  // A task's end (TaskIndex 0 or more) or the batch's (below 0). Returns
  // the outcome recorded for the task (NotRun for the batch's end or an
  // index out of range).
  TTaskOutcome NoteTerminate(const media::TTerminateInfo& info);

  bool AllDone() const;
  TBatchState Snapshot() const;
  // One task's RunSeconds as Snapshot gives it, without copying every
  // task's state (a progress report of a batch of thousands asks it often);
  // 0 for an index out of range.
  double TaskRunSeconds(int index) const;

 private:
  using TTime = std::chrono::steady_clock::time_point;
  struct TTask {
    TTaskState State;
    int64_t Estimate = -1;
    bool Reported = false;  // TotalDuration came from a report
    TTime StartTime{}, EndTime{};
    bool Started = false, Ended = false;
  };
  double ActiveSeconds(TTime from, TTime to) const;  // lock held
  void StartTask(TTask& task, TTime at);             // lock held

  const int count_;
  TClock clock_;
  mutable std::mutex mutex_;
  std::vector<TTask> tasks_;
  int parallel_ = 1;
  int endedCount_ = 0;
  int currentTask_ = -1;
  bool started_ = false, paused_ = false, stopping_ = false, allDone_ = false;
  TTime batchStart_{}, batchEnd_{};
  std::vector<std::pair<TTime, TTime>> pauses_;  // the last is open while paused
};

}  // namespace app
