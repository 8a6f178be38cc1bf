/*
 * Keeps each task's timing, progress and outcome, and the batch's, under one mutex. The
 * constructor sets names and estimates, and Start opens the first `parallel` tasks. NoteProgress
 * and NoteTerminate update one task, and a terminate starts the next waiting one. Snapshot turns
 * it all into counts, percentages and times left. Pauses are stored as steady-clock intervals, and
 * ActiveSeconds subtracts their overlap from any span, so run times and throughput leave paused
 * time out. The private helpers expect the lock to be held already.
 */
#include "app/batch_session.h"

#include <algorithm>

#include "app/batch_progress.h"

namespace app {

TBatchSession::TBatchSession(std::vector<std::string> names, std::vector<int64_t> estimates,
                             TClock clock)
    : count_(static_cast<int>(names.size())),
      clock_(clock ? std::move(clock) : TClock(&std::chrono::steady_clock::now)),
      tasks_(names.size()) {
  for (size_t i = 0; i < tasks_.size(); ++i) {
    tasks_[i].State.Name = std::move(names[i]);
    // A missing estimate leaves the total unknown (-1); the estimate stands as TotalDuration until
    // a report brings a positive total.
    tasks_[i].Estimate = i < estimates.size() ? estimates[i] : -1;
    tasks_[i].State.TotalDuration = tasks_[i].Estimate;
  }
}

void TBatchSession::StartTask(TTask& task, TTime at) {
  // Idempotent: a task first seen through a report or a terminate keeps the first start time it
  // was given.
  if (task.Started) return;
  task.Started = true;
  task.StartTime = at;
  task.State.Outcome = TTaskOutcome::Running;
}

void TBatchSession::Start(int parallel) {
  std::lock_guard<std::mutex> lock(mutex_);
  started_ = true;
  parallel_ = std::max(parallel, 1);
  batchStart_ = clock_();
  // Only min(parallel_, count_) tasks start here; parallel 0 counts as 1, and 4 workers over 2
  // tasks start both.
  for (int i = 0; i < std::min(parallel_, count_); ++i) StartTask(tasks_[i], batchStart_);
}

void TBatchSession::Pause() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (paused_) return;
  paused_ = true;
  const TTime now = clock_();
  // The pause opens with its end equal to its start; ActiveSeconds treats the last interval as
  // reaching `to` while paused_ is set.
  pauses_.emplace_back(now, now);
}

void TBatchSession::Resume() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!paused_) return;
  paused_ = false;
  // paused_ being set guarantees there is an open interval to close.
  pauses_.back().second = clock_();
}

void TBatchSession::StopRequested() {
  std::lock_guard<std::mutex> lock(mutex_);
  stopping_ = true;
}

double TBatchSession::ActiveSeconds(TTime from, TTime to) const {
  if (to <= from) return 0;
  auto paused = std::chrono::steady_clock::duration::zero();
  for (size_t i = 0; i < pauses_.size(); ++i) {
    const TTime end = (paused_ && i + 1 == pauses_.size()) ? to : pauses_[i].second;
    // Only each pause's overlap with [from, to] is removed: a span from 10 s to 30 s with a pause
    // from 25 s to 40 s loses 5 s, leaving 15 s.
    const TTime a = std::max(from, pauses_[i].first), b = std::min(to, end);
    if (b > a) paused += b - a;
  }
  return std::chrono::duration<double>(to - from - paused).count();
}

void TBatchSession::NoteProgress(const media::TProgressInfo& info) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (info.TaskIndex < 0 || info.TaskIndex >= count_) return;
  TTask& task = tasks_[info.TaskIndex];
  if (task.Ended) return;
  StartTask(task, batchStart_);  // a report before its start was seen
  task.State.CurrentDuration = info.CurrentDuration;
  task.State.CurrentSize = info.CurrentSize;
  if (info.TotalDuration > 0) {
    task.State.TotalDuration = info.TotalDuration;
    task.Reported = true;
  }
  // The percentage uses the report's own total, so a report without a known total shows 0 even
  // when an estimate exists.
  task.State.Percent = ProgressPercent(info.CurrentDuration, info.TotalDuration);
  currentTask_ = info.TaskIndex;
}

TTaskOutcome TBatchSession::NoteTerminate(const media::TTerminateInfo& info) {
  std::lock_guard<std::mutex> lock(mutex_);
  const TTime now = clock_();
  // A negative index is the batch's end: it fixes batchEnd_ and closes a pause still open, so
  // later snapshots stop counting time.
  if (info.TaskIndex < 0) {
    allDone_ = true;
    batchEnd_ = now;
    if (paused_) {
      paused_ = false;
      pauses_.back().second = now;
    }
    return TTaskOutcome::NotRun;
  }
  if (info.TaskIndex >= count_) return TTaskOutcome::NotRun;
  TTask& task = tasks_[info.TaskIndex];
  StartTask(task, batchStart_);
  task.Ended = true;
  task.EndTime = now;
  TTaskOutcome outcome = TTaskOutcome::Stopped;
  // Finished without an exception is Finished; an exception is Failed unless a stop was requested
  // and the task did not finish; every other case is Stopped.
  if (info.Finished && !info.Exception)
    outcome = TTaskOutcome::Finished;
  else if (info.Exception && !(stopping_ && !info.Finished))
    outcome = TTaskOutcome::Failed;
  if (outcome == TTaskOutcome::Finished && !info.Incomplete.empty())
    outcome = TTaskOutcome::Incomplete;
  task.State.Outcome = outcome;
  task.State.Message = outcome == TTaskOutcome::Incomplete ? info.Incomplete : info.ExceptionMsg;
  // Only the first non-empty output name is kept.
  for (const std::string& file : info.OutputFiles)
    if (!file.empty()) {
      task.State.OutputFile = file;
      break;
    }
  if (outcome == TTaskOutcome::Finished) task.State.Percent = 100;
  if (currentTask_ == info.TaskIndex) currentTask_ = -1;
  // The component starts the next waiting task from the thread of the one
  // that ended: the (n + parallel)-th task starts at the n-th end.
  const int next = parallel_ + endedCount_++;
  // With 2 workers, the first end (endedCount_ 0) starts task 2 and the second end starts task 3;
  // before Start, started_ keeps ends from starting anything.
  if (started_ && next < count_) StartTask(tasks_[next], now);
  return outcome;
}

bool TBatchSession::AllDone() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return allDone_;
}

double TBatchSession::TaskRunSeconds(int index) const {
  std::lock_guard<std::mutex> lock(mutex_);
  if (index < 0 || index >= static_cast<int>(tasks_.size())) return 0;
  const TTask& task = tasks_[static_cast<size_t>(index)];
  // RunSeconds is only filled in on snapshot copies, so a task that never started gives the stored
  // 0.
  if (!task.Started) return task.State.RunSeconds;
  return ActiveSeconds(task.StartTime, task.Ended ? task.EndTime : clock_());
}

TBatchState TBatchSession::Snapshot() const {
  std::lock_guard<std::mutex> lock(mutex_);
  const TTime now = clock_();
  TBatchState state;
  state.Tasks.reserve(tasks_.size());
  state.CurrentTask = currentTask_;
  state.Paused = paused_;
  state.AllDone = allDone_;
  // After the batch's end the run time stops at batchEnd_; before Start it is 0.
  state.RunSeconds = started_ ? ActiveSeconds(batchStart_, allDone_ ? batchEnd_ : now) : 0;

  int64_t converted = 0;  // media time done by every task
  int64_t total = 0;      // of the whole batch, as far as known
  int64_t remaining = 0;  // of the tasks still to finish
  bool remainingKnown = true;
  int percentSum = 0;  // by task: 100 for each ended one
  for (const TTask& task : tasks_) {
    TTaskState s = task.State;
    if (task.Started) s.RunSeconds = ActiveSeconds(task.StartTime, task.Ended ? task.EndTime : now);
    converted += s.CurrentDuration;
    if (task.Ended) {
      // An ended task counts as done in full, whatever its outcome.
      const int64_t length = std::max(s.TotalDuration, s.CurrentDuration);
      total += std::max<int64_t>(length, 0);
      s.SecondsLeft = 0;
      percentSum += 100;
    } else if (s.TotalDuration > 0) {
      total += s.TotalDuration;
      const int64_t left = std::max<int64_t>(s.TotalDuration - s.CurrentDuration, 0);
      remaining += left;
      if (s.CurrentDuration > 0 && s.RunSeconds > 0 && task.Reported)
        s.SecondsLeft = left / (s.CurrentDuration / s.RunSeconds);
    } else {
      // One task that has not ended and has no total makes the batch's remaining time unknown.
      remainingKnown = false;
    }
    // Ended tasks already added their 100 above.
    if (!task.Ended) percentSum += s.Percent;
    switch (s.Outcome) {
      case TTaskOutcome::Finished:
        ++state.Finished;
        break;
      case TTaskOutcome::Stopped:
        ++state.Stopped;
        break;
      case TTaskOutcome::Failed:
        ++state.Failed;
        break;
      case TTaskOutcome::Incomplete:
        ++state.Incomplete;
        break;
      default:
        break;
    }
    state.Tasks.push_back(std::move(s));
  }
  if (allDone_) {
    state.Percent = 100;
    state.SecondsLeft = 0;
  } else if (remainingKnown && total > 0) {
    // A total of 100 s with 40 s remaining gives 60.
    state.Percent = ProgressPercent(total - remaining, total);
    // The batch rate is all converted time over the batch's run time, while tasks not yet started
    // still count with their estimates.
    if (converted > 0 && state.RunSeconds > 0)
      state.SecondsLeft = remaining / (converted / state.RunSeconds);
  } else if (count_ > 0) {
    // Some length is unknown: each task weighs the same.
    state.Percent = percentSum / count_;
  }
  return state;
}

}  // namespace app
