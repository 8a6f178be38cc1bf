// The bookkeeping of a running batch: outcomes of the terminate reports,
// start times of tasks run one or two at a time, paused time left out of
// the throughput, time left and the batch percentage.
#include <gtest/gtest.h>

#include "app/batch_progress.h"
#include "app/batch_session.h"
#include "app/trim_range.h"

namespace {
using namespace std::chrono_literals;

// A clock the test moves by hand.
struct FakeClock {
  std::chrono::steady_clock::time_point now{};
  app::TBatchSession::TClock Function() {
    // The lambda captures this, so the FakeClock must outlive any session it is given to.
    return [this] { return now; };
  }
};

// Durations are in microseconds: 20000000 below is 20 s.
media::TProgressInfo Progress(int task, int64_t current, int64_t total, int64_t size = 0) {
  media::TProgressInfo info;
  info.TaskIndex = task;
  info.CurrentDuration = current;
  info.TotalDuration = total;
  info.CurrentSize = size;
  return info;
}

media::TTerminateInfo Terminate(int task, bool finished, bool exception = false,
                                const std::string& message = "") {
  // Designated initializers must follow the declaration order of TTerminateInfo's fields.
  return {.TaskIndex = task,
          .Finished = finished,
          .Exception = exception,
          .ExceptionMsg = message,
          .OutputFiles = {},
          .Incomplete = {}};
}

// A stop request turns an error into Stopped. An error still fails a task that reports it reached
// its end.
TEST(BatchSession, OutcomesOfTheTerminateReports) {
  struct Row {
    const char* what;
    bool finished, exception, stopRequested;
    app::TTaskOutcome outcome;
  };
  const Row rows[] = {
      {"ran to its end", true, false, false, app::TTaskOutcome::Finished},
      {"stopped", false, false, true, app::TTaskOutcome::Stopped},
      {"failed", false, true, false, app::TTaskOutcome::Failed},
      {"cut off by a stop with an error", false, true, true, app::TTaskOutcome::Stopped},
      {"error at its end", true, true, false, app::TTaskOutcome::Failed},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    app::TBatchSession session({"a", "b"}, {-1, -1});
    // One task at a time, so the end of task 0 starts task 1.
    session.Start(1);
    if (row.stopRequested) session.StopRequested();
    EXPECT_EQ(session.NoteTerminate(Terminate(0, row.finished, row.exception, "Broken input")),
              row.outcome);
    const app::TBatchState state = session.Snapshot();
    EXPECT_EQ(state.Tasks[0].Outcome, row.outcome);
    EXPECT_EQ(state.Tasks[0].Message, "Broken input");
    EXPECT_EQ(state.Tasks[1].Outcome, app::TTaskOutcome::Running);  // started at that end
    EXPECT_FALSE(state.AllDone);
  }
  app::TBatchSession session({"a"}, {-1});
  session.Start(1);
  // A report for an index outside the batch changes nothing and gives NotRun.
  EXPECT_EQ(session.NoteTerminate(Terminate(5, true)), app::TTaskOutcome::NotRun);
  session.NoteTerminate(Terminate(0, true));
  EXPECT_FALSE(session.AllDone());
  // Only the report with task index -1 marks the whole batch done, even after every task has
  // ended.
  session.NoteTerminate(Terminate(-1, false));
  EXPECT_TRUE(session.AllDone());
  const app::TBatchState state = session.Snapshot();
  EXPECT_EQ(state.Finished, 1);
  EXPECT_EQ(state.Percent, 100);
  EXPECT_EQ(session.LastTask(), 0);
}

TEST(BatchSession, AnInputThatEndedEarlyAndTheFilesTheTasksLeft) {
  app::TBatchSession session({"a", "b", "c"}, {-1, -1, -1});
  session.Start(3);
  media::TTerminateInfo incomplete = Terminate(0, true);
  incomplete.Incomplete = "the input ended at 13.4 s of 60.0 s";
  incomplete.OutputFiles = {"/out/a_(new_1).mp4"};
  EXPECT_EQ(session.NoteTerminate(incomplete), app::TTaskOutcome::Incomplete);
  media::TTerminateInfo stopped = Terminate(1, false);
  // Empty names in the output list are passed over.
  stopped.OutputFiles = {"", "/out/b.partial.mp4"};
  session.StopRequested();
  EXPECT_EQ(session.NoteTerminate(stopped), app::TTaskOutcome::Stopped);
  // After a stop, a task that ends unfinished counts as stopped even though it left no file.
  EXPECT_EQ(session.NoteTerminate(Terminate(2, false)), app::TTaskOutcome::Stopped);
  const app::TBatchState state = session.Snapshot();
  EXPECT_EQ(state.Tasks[0].Message, "the input ended at 13.4 s of 60.0 s");
  EXPECT_EQ(state.Tasks[0].OutputFile, "/out/a_(new_1).mp4");
  EXPECT_EQ(state.Tasks[1].OutputFile, "/out/b.partial.mp4");  // the first kept
  EXPECT_EQ(state.Tasks[2].OutputFile, "");
  EXPECT_EQ(state.Incomplete, 1);
  EXPECT_EQ(state.Finished, 0);
  EXPECT_EQ(state.Stopped, 2);
}

TEST(BatchSession, StartTimesFollowTheEndsAndPausesAreNotCounted) {
  FakeClock clock;
  app::TBatchSession session({"a", "b", "c"}, {-1, -1, -1}, clock.Function());
  session.Start(2);  // a and b at 0 s
  clock.now += 10s;
  session.NoteTerminate(Terminate(1, true));  // b ends at 10 s, c starts
  clock.now += 5s;
  session.Pause();
  clock.now += 100s;  // paused
  session.Resume();
  // Traced: a runs 0-15 s and 115-120 s (20 s). b runs 0-10 s. c runs 10-15 s and 115-120 s (10
  // s).
  clock.now += 5s;  // 120 s in all, 20 of them running
  app::TBatchState state = session.Snapshot();
  EXPECT_DOUBLE_EQ(state.RunSeconds, 20);
  EXPECT_DOUBLE_EQ(state.Tasks[0].RunSeconds, 20);
  EXPECT_DOUBLE_EQ(state.Tasks[1].RunSeconds, 10);
  EXPECT_DOUBLE_EQ(state.Tasks[2].RunSeconds, 10);
  // One task's time alone (what a progress report asks) is the same.
  for (int task = 0; task < 3; ++task)
    EXPECT_DOUBLE_EQ(session.TaskRunSeconds(task),
                     state.Tasks[static_cast<size_t>(task)].RunSeconds);
  // An index past the last task gives 0.
  EXPECT_DOUBLE_EQ(session.TaskRunSeconds(3), 0);

  session.Pause();
  clock.now += 30s;
  state = session.Snapshot();  // while paused, the clock of a task stands still
  EXPECT_TRUE(state.Paused);
  EXPECT_DOUBLE_EQ(state.Tasks[2].RunSeconds, 10);
  EXPECT_DOUBLE_EQ(session.TaskRunSeconds(2), 10);
}

TEST(BatchSession, TimeLeftAndPercentFromThroughputWithoutPausedTime) {
  FakeClock clock;
  // b and c are estimated at 60 s each until they report.
  app::TBatchSession session({"a", "b", "c"}, {90000000, 60000000, 60000000}, clock.Function());
  session.Start(1);
  clock.now += 4s;
  session.Pause();
  clock.now += 50s;
  session.Resume();
  clock.now += 6s;
  // a has run 4 + 6 = 10 s, since the 50 s pause is left out. 20 s converted in 10 s is 2x.
  session.NoteProgress(Progress(0, 20000000, 100000000, 4000));  // 20 s of 100 in 10 s run
  app::TBatchState state = session.Snapshot();
  EXPECT_EQ(state.CurrentTask, 0);
  EXPECT_EQ(state.Tasks[0].Percent, 20);
  EXPECT_EQ(state.Tasks[0].CurrentSize, 4000);
  EXPECT_DOUBLE_EQ(state.Tasks[0].SecondsLeft, 40);  // 80 s at 2x
  EXPECT_DOUBLE_EQ(state.SecondsLeft, 100);          // (80 + 60 + 60) s at 2x
  EXPECT_EQ(state.Percent, 9);                       // 20 of 220

  session.NoteTerminate(Terminate(0, false, true, "Broken"));  // fails at 20 s
  clock.now += 10s;
  session.NoteProgress(Progress(1, 30000000, 40000000));  // b's own total: 40 s
  state = session.Snapshot();
  EXPECT_EQ(state.CurrentTask, 1);
  EXPECT_EQ(state.Failed, 1);
  // b converted its own 30 s in 10 s (3x), so its 10 s left take 10/3 s.
  EXPECT_DOUBLE_EQ(state.Tasks[1].SecondsLeft, 10.0 / 3.0);
  // 20 + 30 s converted in 20 s run: 2.5x; 10 + 60 s left.
  EXPECT_DOUBLE_EQ(state.SecondsLeft, 28);
  // a ended, failed, and counts whole: 100 + 30 s done of 100 + 40 + 60 s.
  EXPECT_EQ(state.Percent, (100 + 30) * 100 / 200);

  // A task of unknown length: the tasks weigh the same.
  app::TBatchSession unknown({"a", "b"}, {-1, -1}, clock.Function());
  unknown.Start(1);
  unknown.NoteProgress(Progress(0, 5000000, 10000000));
  EXPECT_EQ(unknown.Snapshot().Percent, 25);
  EXPECT_EQ(unknown.Snapshot().SecondsLeft, -1);
}

TEST(BatchSession, ExpectedDurationOfAJob) {
  struct Row {
    int32_t seconds;
    int64_t trimStart, trimLength, expected;
  };
  // The trim length wins when given. Otherwise the length is the duration less the trim start,
  // clamped at 0. An unknown duration with no length gives -1.
  const Row rows[] = {{30, 0, 0, 30000000},       {30, 5000000, 10000000, 10000000},
                      {30, 5000000, 0, 25000000}, {0, 0, 0, -1},
                      {0, 0, 3000000, 3000000},   {30, 40000000, 0, 0}};
  for (const Row& row : rows) {
    app::TlvFilesRecord record;
    record.DurationSeconds = row.seconds;
    record.TrimStart = row.trimStart;
    record.TrimLength = row.trimLength;
    EXPECT_EQ(app::ExpectedDuration(record), row.expected) << row.seconds << " " << row.trimStart;
  }
}

TEST(BatchSession, TimeLeftTextAndTitle) {
  struct Row {
    double seconds;
    const char* text;
  };
  // Time left is rounded up to whole seconds, and the hours do not wrap. A negative value shows as
  // dashes.
  const Row rows[] = {{-1, "--:--"},   {0, "0:00:00"},    {0.2, "0:00:01"},
                      {65, "0:01:05"}, {3600, "1:00:00"}, {360000.5, "100:00:01"}};
  for (const Row& row : rows) EXPECT_EQ(app::TimeLeftText(row.seconds), row.text) << row.seconds;
  EXPECT_EQ(app::BatchTitle(37, "Progress"), "37% - Progress");
}

}  // namespace
