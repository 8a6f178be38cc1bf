// Progress texts of the command line: one report of a running task as a
// bar (for a terminal) or as a plain line (for logs and pipes), and the
// end-of-batch summary. Pure formatting; cli/batch_runner.* drives it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace cli {

// What one report says, with the wall-clock seconds the task has run.
struct TaskProgress {
  int TaskIndex = 0;
  int TaskCount = 1;
  std::string Name;             // the task's input file
  int64_t CurrentDuration = 0;  // microseconds converted
  int64_t TotalDuration = -1;   // microseconds in all; 0 or -1 unknown
  int64_t CurrentSize = 0;      // bytes written
  double WallSeconds = 0;       // since the task started
  // Microseconds of media the job's later passes still convert (a first
  // pass of two: its second's); counted in the time left at this speed.
  int64_t LaterDuration = 0;
};

// Media seconds per wall second; 0 before any time has passed.
double ProgressSpeed(const TaskProgress& progress);
// Seconds still to go at the current speed; -1 when it cannot be told.
double SecondsLeft(const TaskProgress& progress);
// "01:02:03" (hours not limited), or "--:--:--" for a negative value.
std::string ClockText(double seconds);
// "512 B", "1.5 kB", "12.3 MB", "1.20 GB" (1000-based).
std::string SizeText(int64_t bytes);

// "[1/3] clip.mp4 [######----------]  37%  00:00:11/00:00:30  1.2 MB  3.4x  left 00:00:05",
// fitted to `width` columns by shortening the name.
std::string ProgressBarLine(const TaskProgress& progress, int width);
// "[1/3] clip.mp4: 37% time=00:00:11/00:00:30 size=1.2 MB speed=3.4x left=00:00:05"
std::string ProgressPlainLine(const TaskProgress& progress);

// Incomplete: ran to its end, but its input ended early (Message says where).
enum class TaskOutcome { Finished, Stopped, Failed, NotRun, Incomplete };

struct TaskSummary {
  std::string Name;
  TaskOutcome Outcome = TaskOutcome::NotRun;
  std::string Message;  // the error of a failed task, where an incomplete one's input ended
  // The file the task left when it is not the planned one: a stopped
  // task's readable part, or the next free name a finished task was
  // written under because the planned one was taken while it ran.
  std::string KeptAs;
};

// One line per task ("[1/2] a.mp4 -> a.avi: finished", "...: stopped; the
// readable part is kept as a.partial.avi", "...: incomplete: the input
// ended at 13.4 s of 60 s"), then a count line ("2 finished, 0 stopped, 0
// failed", with ", 1 incomplete" when there are any).
std::string SummaryText(const std::vector<TaskSummary>& tasks);

}  // namespace cli
