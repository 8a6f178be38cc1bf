// What the progress display of a running batch shows for a progress report:
// the percentage of the task, the task counter, the time left and the
// title. Shared by the progress window and the command line.
#pragma once

#include <cstdint>
#include <string>

namespace app {

// CurrentDuration × 100 div TotalDuration, held to 0 .. 100; 0 while the
// total is unknown (-1) or 0.
int ProgressPercent(int64_t currentDuration, int64_t totalDuration);

// "[" + (taskIndex + 1) + "/" + taskCount + "]".
std::string TaskCounterText(int taskIndex, int taskCount);

// Time left as the progress window shows it: hours (not padded), minutes
// and seconds ("0:01:05"), rounded up to whole seconds; "--:--" when it
// cannot be told (negative).
std::string TimeLeftText(double seconds);

// "37% - " + caption while a batch runs.
std::string BatchTitle(int percent, const std::string& caption);

}  // namespace app
