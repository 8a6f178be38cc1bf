#include "cli/batch_runner.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <mutex>
#include <ostream>
#include <utility>

#include "app/batch_session.h"
#include "cli/interrupt.h"
#include "cli/progress_display.h"
#include "media/binding/engine_log.h"
#include "media/engine/convert_task.h"
#include "platform/main_thread.h"
#include "platform/open_file_limit.h"

namespace cli {
namespace {

// Single key presses from a terminal on standard input, without echo.
class KeyReader {
 public:
  KeyReader() {
    if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &saved_) != 0) return;
    termios raw = saved_;
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    active_ = tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0;
  }
  ~KeyReader() {
    if (active_) tcsetattr(STDIN_FILENO, TCSANOW, &saved_);
  }
  bool Active() const { return active_; }
  // The next key pressed, or 0.
  char Poll() const {
    if (!active_) return 0;
    pollfd fd{STDIN_FILENO, POLLIN, 0};
    if (poll(&fd, 1, 0) <= 0) return 0;
    char key = 0;
    return read(STDIN_FILENO, &key, 1) == 1 ? key : 0;
  }

 private:
  termios saved_{};
  bool active_ = false;
};

// The error lines of the libraries, per thread, handed to the task whose
// failure followed them on that thread: a failure that says "Please check
// error log message" gets the lines it means printed with it.
class TaskErrorLines {
 public:
  explicit TaskErrorLines(media::TMediaConverter& converter) : converter_(converter) {
    previous_ = media::EngineLog().OnLog();
    media::EngineLog().SetOnLog([this](media::TMediaComponent* sender, uint32_t thread,
                                       media::TLogLevel level, const std::string& message) {
      if (previous_) previous_(sender, thread, level, message);
      if (level > media::llError) return;
      std::lock_guard<std::mutex> lock(mutex_);
      auto* task = dynamic_cast<media::TConvertTask*>(sender);
      if (task == nullptr) {
        auto& lines = recent_[thread];
        lines.push_back(message);
        if (lines.size() > 20) lines.erase(lines.begin());
      } else if (level == media::llQuiet) {  // the task's failure
        byTask_[converter_.IndexOfTask(task)] = std::move(recent_[thread]);
        recent_.erase(thread);
      }
    });
  }
  ~TaskErrorLines() { media::EngineLog().SetOnLog(previous_); }
  std::vector<std::string> For(int taskIndex) {
    std::lock_guard<std::mutex> lock(mutex_);
    return byTask_[taskIndex];
  }

 private:
  media::TMediaConverter& converter_;
  media::TLogEvent previous_;
  std::mutex mutex_;
  std::map<uint32_t, std::vector<std::string>> recent_;
  std::map<int, std::vector<std::string>> byTask_;
};

int TerminalWidth() {
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 20) return size.ws_col;
  return 100;
}

TaskOutcome SummaryOutcome(app::TTaskOutcome outcome) {
  switch (outcome) {
    case app::TTaskOutcome::Finished:
      return TaskOutcome::Finished;
    case app::TTaskOutcome::Stopped:
      return TaskOutcome::Stopped;
    case app::TTaskOutcome::Failed:
      return TaskOutcome::Failed;
    case app::TTaskOutcome::Incomplete:
      return TaskOutcome::Incomplete;
    default:
      return TaskOutcome::NotRun;
  }
}

}  // namespace

void TaskLines::Post(std::string line) {
  std::lock_guard<std::mutex> lock(mutex_);
  lines_.push_back(std::move(line));
}

std::vector<std::string> TaskLines::Take() {
  std::lock_guard<std::mutex> lock(mutex_);
  return std::exchange(lines_, {});
}

std::vector<app::TTaskState> RunTasks(media::TMediaConverter& converter, const BatchRun& run,
                                      std::ostream& out) {
  const int count = converter.TaskCount();
  const bool terminal = isatty(STDOUT_FILENO) == 1;
  KeyReader keys;
  TaskErrorLines errorLines(converter);

  // Outcomes, start times and paused time: the batch session keeps them
  // (terminate reports come from other threads).
  std::vector<std::string> names(static_cast<size_t>(count));
  for (int i = 0; i < count && i < static_cast<int>(run.TaskNames.size()); ++i)
    names[static_cast<size_t>(i)] = run.TaskNames[static_cast<size_t>(i)];
  app::TBatchSession session(names, {});

  // Progress arrives in this (the main) thread; the bars of the running
  // tasks are redrawn as one block.
  std::map<int, TaskProgress> running;
  const int parallel = std::max(run.Parallel, 1);
  int drawnLines = 0;
  auto redraw = [&] {
    if (!terminal) return;
    if (drawnLines > 0) out << "\x1b[" << drawnLines << "F";
    const int width = TerminalWidth() - 1;
    for (const auto& [index, progress] : running)
      out << "\x1b[2K" << ProgressBarLine(progress, width) << "\n";
    for (int i = static_cast<int>(running.size()); i < drawnLines; ++i) out << "\x1b[2K\n";
    drawnLines = std::max(drawnLines, static_cast<int>(running.size()));
    out.flush();
  };
  auto clearBars = [&] {
    if (!terminal || drawnLines == 0) return;
    out << "\x1b[" << drawnLines << "F";
    for (int i = 0; i < drawnLines; ++i) out << "\x1b[2K\n";
    out << "\x1b[" << drawnLines << "F";
    drawnLines = 0;
  };

  converter.SetTriggerEventInMainThread(true);
  converter.OnProgress = [&](media::TCustomMediaConverter*, media::PProgressInfo info) {
    const int index = info->TaskIndex;
    if (index < 0 || index >= count) return;
    session.NoteProgress(*info);
    TaskProgress& p = running[index];
    p.TaskIndex = index;
    p.TaskCount = count;
    p.Name = names[static_cast<size_t>(index)];
    p.CurrentDuration = info->CurrentDuration;
    p.TotalDuration = info->TotalDuration;
    p.CurrentSize = info->CurrentSize;
    p.WallSeconds = session.TaskRunSeconds(index);
    const bool firstPass = index < static_cast<int>(run.FirstPasses.size()) &&
                           run.FirstPasses[static_cast<size_t>(index)];
    p.LaterDuration = firstPass ? info->TotalDuration : 0;
    if (terminal)
      redraw();
    else
      out << ProgressPlainLine(p) << "\n" << std::flush;
  };
  converter.OnTerminate = [&](media::TCustomMediaConverter*, const media::TTerminateInfo& info) {
    // A task stopped by the user while it was stuck may end with an error
    // from being cut off; it still counts as stopped.
    media::TTerminateInfo noted = info;
    if (noted.TaskIndex >= 0 && noted.Exception && !noted.Finished && Interrupted())
      noted.Exception = false;
    session.NoteTerminate(noted);
    // Wake the main loop now rather than at its next poll.
    if (info.TaskIndex < 0) platform::CallInMainThread([] {});
  };

  // A task holds its input open until it has run unless its files are
  // deferred to its start (plus a few files of the program itself and of
  // the running tasks).
  int holding = 0;
  for (int i = 0; i < count; ++i)
    if (converter.Task(i) != nullptr && converter.Task(i)->DeferredFiles() == nullptr) ++holding;
  const long openFileLimit = platform::RaiseOpenFileLimit();
  if (openFileLimit > 0 && holding + 64L > openFileLimit)
    out << "note: " << holding << " tasks keep their input files open and the limit of open files "
        << "is " << openFileLimit << " (ulimit -n): tasks past it fail with \"Too many open "
        << "files\"\n";
  if (keys.Active() && terminal) out << "(p: pause, r: resume, Ctrl-C: stop)\n";
  session.Start(parallel);
  converter.StartTask(parallel);
  bool paused = false, stopping = false;
  auto printPosted = [&] {
    if (run.Lines == nullptr) return;
    const std::vector<std::string> lines = run.Lines->Take();
    if (lines.empty()) return;
    clearBars();
    for (const std::string& line : lines) out << line << "\n";
    out.flush();
    redraw();
  };
  // Every report wakes the loop; the whole batch's state (a copy of every
  // task's) is looked at no more than every 50 ms, so a batch of thousands
  // does not copy thousands of states for each report.
  auto lastLook = std::chrono::steady_clock::time_point{};
  for (;;) {
    platform::WaitAndProcessMessages(std::chrono::milliseconds(50));
    printPosted();
    if (session.AllDone()) break;
    const auto now = std::chrono::steady_clock::now();
    if (now - lastLook >= std::chrono::milliseconds(50)) {
      lastLook = now;
      // A task that has ended leaves the bar block.
      const app::TBatchState state = session.Snapshot();
      if (run.OnState) run.OnState(state);
      for (int i = 0; i < count; ++i) {
        const app::TTaskOutcome outcome = state.Tasks[static_cast<size_t>(i)].Outcome;
        if (outcome != app::TTaskOutcome::NotRun && outcome != app::TTaskOutcome::Running)
          running.erase(i);
      }
    }
    if (Interrupted() && !stopping) {
      stopping = true;
      clearBars();
      out << "stopping...\n" << std::flush;
      session.StopRequested();
      converter.Resume();
      converter.Stop(true);
      continue;
    }
    const char key = keys.Poll();
    if ((key == 'p' || key == 'P') && !paused) {
      session.Pause();
      converter.Pause();
      paused = true;
      clearBars();
      out << "paused (r: resume)\n" << std::flush;
    } else if ((key == 'r' || key == 'R') && paused) {
      converter.Resume();
      session.Resume();
      paused = false;
      out << "resumed\n" << std::flush;
    }
  }
  printPosted();
  clearBars();
  // Clearing waits for the last report's thread; only then may the
  // handlers, which refer to this function's state, go.
  converter.ClearTasks();
  converter.OnProgress = nullptr;
  converter.OnTerminate = nullptr;
  if (run.OnState) run.OnState(session.Snapshot());

  std::vector<app::TTaskState> tasks = session.Snapshot().Tasks;
  for (size_t i = 0; i < tasks.size(); ++i) {
    app::TTaskState& t = tasks[i];
    if (t.Outcome != app::TTaskOutcome::Failed ||
        t.Message.find("Please check error log message") == std::string::npos)
      continue;
    for (const std::string& line : errorLines.For(static_cast<int>(i)))
      t.Message += "\n    " + line;
  }
  return tasks;
}

int ReportTasks(const std::vector<app::TTaskState>& tasks,
                const std::vector<std::string>& outputNames, std::ostream& out) {
  std::vector<TaskSummary> result;
  for (const app::TTaskState& task : tasks) {
    const size_t index = result.size();
    const bool planned = index < outputNames.size() && task.OutputFile == outputNames[index];
    result.push_back({task.Name, SummaryOutcome(task.Outcome), task.Message,
                      planned ? std::string() : task.OutputFile});
  }
  out << SummaryText(result) << std::flush;
  if (Interrupted()) return 130;
  bool incomplete = false;
  for (const auto& t : result) {
    if (t.Outcome == TaskOutcome::Incomplete)
      incomplete = true;
    else if (t.Outcome != TaskOutcome::Finished)
      return 1;
  }
  return incomplete ? 2 : 0;
}

int RunBatch(media::TMediaConverter& converter, const BatchRun& run, std::ostream& out) {
  return ReportTasks(RunTasks(converter, run, out), run.OutputNames, out);
}

}  // namespace cli
