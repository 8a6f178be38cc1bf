#include "cli/batch_runner.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <map>
#include <ostream>

#include "app/batch_session.h"
#include "cli/progress_display.h"
#include "platform/main_thread.h"

namespace cli {
namespace {

volatile std::sig_atomic_t interrupted = 0;

void OnSignal(int) {
  interrupted = 1;
}

// Ctrl-C and SIGTERM ask the batch to stop; the previous handlers come
// back when the batch is over.
class SignalScope {
 public:
  SignalScope() {
    interrupted = 0;
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &oldInt_);
    sigaction(SIGTERM, &action, &oldTerm_);
  }
  ~SignalScope() {
    sigaction(SIGINT, &oldInt_, nullptr);
    sigaction(SIGTERM, &oldTerm_, nullptr);
  }

 private:
  struct sigaction oldInt_ {
  }, oldTerm_{};
};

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
    default:
      return TaskOutcome::NotRun;
  }
}

}  // namespace

int RunBatch(media::TMediaConverter& converter, const BatchRun& run, std::ostream& out) {
  const int count = converter.TaskCount();
  const bool terminal = isatty(STDOUT_FILENO) == 1;
  SignalScope signals;
  KeyReader keys;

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
    p.WallSeconds = session.Snapshot().Tasks[static_cast<size_t>(index)].RunSeconds;
    if (terminal)
      redraw();
    else
      out << ProgressPlainLine(p) << "\n" << std::flush;
  };
  converter.OnTerminate = [&](media::TCustomMediaConverter*, const media::TTerminateInfo& info) {
    session.NoteTerminate(info);
    // Wake the main loop now rather than at its next poll.
    if (info.TaskIndex < 0) platform::CallInMainThread([] {});
  };

  if (keys.Active() && terminal) out << "(p: pause, r: resume, Ctrl-C: stop)\n";
  session.Start(parallel);
  converter.StartTask(parallel);
  bool paused = false, stopping = false;
  for (;;) {
    platform::WaitAndProcessMessages(std::chrono::milliseconds(50));
    if (session.AllDone()) break;
    // A task that has ended leaves the bar block.
    const app::TBatchState state = session.Snapshot();
    for (int i = 0; i < count; ++i) {
      const app::TTaskOutcome outcome = state.Tasks[static_cast<size_t>(i)].Outcome;
      if (outcome != app::TTaskOutcome::NotRun && outcome != app::TTaskOutcome::Running)
        running.erase(i);
    }
    if (interrupted && !stopping) {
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
  clearBars();
  // Clearing waits for the last report's thread; only then may the
  // handlers, which refer to this function's state, go.
  converter.ClearTasks();
  converter.OnProgress = nullptr;
  converter.OnTerminate = nullptr;

  std::vector<TaskSummary> result;
  for (const app::TTaskState& task : session.Snapshot().Tasks)
    result.push_back({task.Name, SummaryOutcome(task.Outcome), task.Message});
  out << SummaryText(result) << std::flush;
  if (interrupted) return 130;
  for (const auto& t : result)
    if (t.Outcome != TaskOutcome::Finished) return 1;
  return 0;
}

}  // namespace cli
