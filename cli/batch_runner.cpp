#include "cli/batch_runner.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <map>
#include <mutex>
#include <ostream>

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

}  // namespace

int RunBatch(media::TMediaConverter& converter, const BatchRun& run, std::ostream& out) {
  const int count = converter.TaskCount();
  const bool terminal = isatty(STDOUT_FILENO) == 1;
  std::mutex mutex;  // terminate reports come from other threads
  SignalScope signals;
  KeyReader keys;

  std::vector<TaskSummary> summary(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i)
    summary[static_cast<size_t>(i)].Name =
        i < static_cast<int>(run.TaskNames.size()) ? run.TaskNames[static_cast<size_t>(i)] : "";
  bool allDone = false;

  // Progress arrives in this (the main) thread; the bars of the running
  // tasks are redrawn as one block.
  std::map<int, TaskProgress> running;
  // Task k starts with the batch when k < Parallel, else when the
  // (k - Parallel)-th task ends: the component starts the next task from
  // the thread of the one that just ended.
  const auto batchStart = std::chrono::steady_clock::now();
  const int parallel = std::max(run.Parallel, 1);
  std::vector<std::chrono::steady_clock::time_point> endTimes;  // guarded by mutex
  auto startOf = [&](int index) {
    if (index < parallel) return batchStart;
    std::lock_guard<std::mutex> lock(mutex);
    const size_t k = static_cast<size_t>(index - parallel);
    return k < endTimes.size() ? endTimes[k] : batchStart;
  };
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
    const auto now = std::chrono::steady_clock::now();
    TaskProgress& p = running[index];
    p.TaskIndex = index;
    p.TaskCount = count;
    p.Name = index < static_cast<int>(run.TaskNames.size())
                 ? run.TaskNames[static_cast<size_t>(index)]
                 : std::string();
    p.CurrentDuration = info->CurrentDuration;
    p.TotalDuration = info->TotalDuration;
    p.CurrentSize = info->CurrentSize;
    p.WallSeconds = std::chrono::duration<double>(now - startOf(index)).count();
    if (terminal)
      redraw();
    else
      out << ProgressPlainLine(p) << "\n" << std::flush;
  };
  converter.OnTerminate = [&](media::TCustomMediaConverter*, const media::TTerminateInfo& info) {
    if (info.TaskIndex < 0) {
      {
        std::lock_guard<std::mutex> lock(mutex);
        allDone = true;
      }
      // Wake the main loop now rather than at its next poll.
      platform::CallInMainThread([] {});
      return;
    }
    std::lock_guard<std::mutex> lock(mutex);
    endTimes.push_back(std::chrono::steady_clock::now());
    if (info.TaskIndex >= count) return;
    TaskSummary& t = summary[static_cast<size_t>(info.TaskIndex)];
    if (info.Exception)
      t.Outcome = TaskOutcome::Failed;
    else
      t.Outcome = info.Finished ? TaskOutcome::Finished : TaskOutcome::Stopped;
    t.Message = info.ExceptionMsg;
  };

  if (keys.Active() && terminal) out << "(p: pause, r: resume, Ctrl-C: stop)\n";
  converter.StartTask(parallel);
  bool paused = false, stopping = false;
  for (;;) {
    platform::WaitAndProcessMessages(std::chrono::milliseconds(50));
    {
      std::lock_guard<std::mutex> lock(mutex);
      if (allDone) break;
      // A task that has ended leaves the bar block.
      for (int i = 0; i < count; ++i)
        if (summary[static_cast<size_t>(i)].Outcome != TaskOutcome::NotRun) running.erase(i);
    }
    if (interrupted && !stopping) {
      stopping = true;
      clearBars();
      out << "stopping...\n" << std::flush;
      converter.Resume();
      converter.Stop(true);
      continue;
    }
    const char key = keys.Poll();
    if ((key == 'p' || key == 'P') && !paused) {
      converter.Pause();
      paused = true;
      clearBars();
      out << "paused (r: resume)\n" << std::flush;
    } else if ((key == 'r' || key == 'R') && paused) {
      converter.Resume();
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
  {
    std::lock_guard<std::mutex> lock(mutex);
    result = summary;
  }
  out << SummaryText(result) << std::flush;
  if (interrupted) return 130;
  for (const auto& t : result)
    if (t.Outcome != TaskOutcome::Finished) return 1;
  return 0;
}

}  // namespace cli
