#include "app/batch_progress.h"

#include <cmath>
#include <cstdio>

namespace app {

int ProgressPercent(int64_t currentDuration, int64_t totalDuration) {
  if (totalDuration <= 0 || currentDuration <= 0) return 0;
  // A report ahead of the total shows 100; the product is taken in 128
  // bits, so no duration can overflow it.
  if (currentDuration >= totalDuration) return 100;
  return static_cast<int>(static_cast<__int128>(currentDuration) * 100 / totalDuration);
}

std::string TaskCounterText(int taskIndex, int taskCount) {
  return "[" + std::to_string(taskIndex + 1) + "/" + std::to_string(taskCount) + "]";
}

std::string TimeLeftText(double seconds) {
  if (!(seconds >= 0)) return "--:--";
  const auto whole = static_cast<int64_t>(std::ceil(seconds));
  char text[32];
  std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(whole / 3600),
                static_cast<long long>(whole / 60 % 60), static_cast<long long>(whole % 60));
  return text;
}

std::string BatchTitle(int percent, const std::string& caption) {
  return std::to_string(percent) + "% - " + caption;
}

}  // namespace app
