/*
 * Formats progress reports and the batch summary as text. Speed is media time divided by wall
 * time, and the time left is the media still to convert, including later passes, divided by that
 * speed. Both feed the bar and plain lines together with the clock and size texts. The bar line
 * gives its spare width to the task name, which is shortened from the front. SummaryText writes
 * one line per task, then a count line.
 */
#include "cli/progress_display.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/batch_progress.h"

namespace cli {

double ProgressSpeed(const TaskProgress& progress) {
  if (progress.WallSeconds <= 0) return 0;
  // CurrentDuration is in microseconds: 30,000,000 after 10 s of wall time gives 3.0.
  return static_cast<double>(progress.CurrentDuration) / 1e6 / progress.WallSeconds;
}

double SecondsLeft(const TaskProgress& progress) {
  const double speed = ProgressSpeed(progress);
  if (progress.TotalDuration <= 0 || speed <= 0) return -1;
  // Example: a total of 60 s, 30 s done, a later pass of 60 s and a speed of 3.0 give (60-30+60)/3
  // = 30 s. A negative LaterDuration counts as 0, and the max below covers a position past the
  // total.
  const double left = static_cast<double>(progress.TotalDuration - progress.CurrentDuration +
                                          std::max<int64_t>(progress.LaterDuration, 0)) /
                      1e6 / speed;
  return std::max(left, 0.0);
}

std::string ClockText(double seconds) {
  if (seconds < 0 || !std::isfinite(seconds)) return "--:--:--";
  // Fractions are cut, not rounded: 3725.9 s gives 01:02:05. Hours grow past 99 without a limit.
  const auto whole = static_cast<long long>(seconds);
  char text[32];
  std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", whole / 3600, whole / 60 % 60,
                whole % 60);
  return text;
}

std::string SizeText(int64_t bytes) {
  char text[32];
  const double b = static_cast<double>(std::max<int64_t>(bytes, 0));
  // A negative count shows as 0 B. The unit is chosen from the raw value, so 999999 prints as
  // 1000.0 kB.
  if (b < 1000)
    std::snprintf(text, sizeof text, "%.0f B", b);
  else if (b < 1e6)
    std::snprintf(text, sizeof text, "%.1f kB", b / 1e3);
  else if (b < 1e9)
    std::snprintf(text, sizeof text, "%.1f MB", b / 1e6);
  else
    std::snprintf(text, sizeof text, "%.2f GB", b / 1e9);
  return text;
}

namespace {

std::string Prefix(const TaskProgress& p) {
  return app::TaskCounterText(p.TaskIndex, p.TaskCount) + " ";
}

std::string TimesText(const TaskProgress& p) {
  std::string text = ClockText(static_cast<double>(p.CurrentDuration) / 1e6);
  if (p.TotalDuration > 0) text += "/" + ClockText(static_cast<double>(p.TotalDuration) / 1e6);
  return text;
}

std::string SpeedText(const TaskProgress& p) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1fx", ProgressSpeed(p));
  return text;
}

// Keeps the end of a long name (the file name matters most).
std::string Shorten(const std::string& name, size_t room) {
  if (name.size() <= room) return name;
  if (room <= 3) return name.substr(name.size() - room);
  // 'clip.mp4' in 6 columns gives '...mp4'; with 3 or fewer columns no ellipsis fits, so only the
  // last characters remain.
  return "..." + name.substr(name.size() - (room - 3));
}

}  // namespace

std::string ProgressBarLine(const TaskProgress& p, int width) {
  const int percent = app::ProgressPercent(p.CurrentDuration, p.TotalDuration);
  constexpr int kBar = 20;
  // Integer division: 37% of 20 cells gives 7 '#' signs.
  const int filled = percent * kBar / 100;
  char pct[8];
  std::snprintf(pct, sizeof pct, "%3d%%", percent);
  const std::string bar =
      " [" + std::string(filled, '#') + std::string(kBar - filled, '-') + "] " + pct;
  const std::string tail = "  " + TimesText(p) + "  " + SizeText(p.CurrentSize) + "  " +
                           SpeedText(p) + "  left " + ClockText(SecondsLeft(p));
  const std::string prefix = Prefix(p);
  const int fixed = static_cast<int>(prefix.size() + bar.size() + tail.size());
  // The name gets whatever width the fixed parts leave, but at least 8 columns, so on a narrow
  // terminal the line can still be too long and is cut below.
  const size_t room = static_cast<size_t>(std::max(width - fixed, 8));
  std::string line = prefix + Shorten(p.Name, room) + bar + tail;
  // A width of 0 or less turns the cut off.
  if (width > 0 && static_cast<int>(line.size()) > width) line.resize(static_cast<size_t>(width));
  return line;
}

std::string ProgressPlainLine(const TaskProgress& p) {
  return Prefix(p) + p.Name + ": " +
         std::to_string(app::ProgressPercent(p.CurrentDuration, p.TotalDuration)) +
         "% time=" + TimesText(p) + " size=" + SizeText(p.CurrentSize) + " speed=" + SpeedText(p) +
         " left=" + ClockText(SecondsLeft(p));
}

std::string SummaryText(const std::vector<TaskSummary>& tasks) {
  std::string text;
  int finished = 0, stopped = 0, failed = 0, incomplete = 0;
  const std::string count = std::to_string(tasks.size());
  for (size_t i = 0; i < tasks.size(); ++i) {
    const TaskSummary& t = tasks[i];
    text += "[" + std::to_string(i + 1) + "/" + count + "] " + t.Name + ": ";
    switch (t.Outcome) {
      case TaskOutcome::Finished:
        text += "finished";
        if (!t.KeptAs.empty())
          text += "; written as " + t.KeptAs + " (the planned name was taken meanwhile)";
        ++finished;
        break;
      case TaskOutcome::Stopped:
        text += "stopped";
        if (!t.KeptAs.empty()) text += "; the readable part is kept as " + t.KeptAs;
        ++stopped;
        break;
      case TaskOutcome::Failed:
        text += "failed: " + t.Message;
        ++failed;
        break;
      case TaskOutcome::Incomplete:
        text += "incomplete: " + t.Message;
        if (!t.KeptAs.empty()) text += "; written as " + t.KeptAs;
        ++incomplete;
        break;
      case TaskOutcome::NotRun:
        text += "not run";
        // Tasks that never ran are counted with the stopped ones in the count line.
        ++stopped;
        break;
    }
    text += "\n";
  }
  text += std::to_string(finished) + " finished, " + std::to_string(stopped) + " stopped, " +
          std::to_string(failed) + " failed";
  // The incomplete count appears only when it is nonzero.
  if (incomplete > 0) text += ", " + std::to_string(incomplete) + " incomplete";
  text += "\n";
  return text;
}

}  // namespace cli
