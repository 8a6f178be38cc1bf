#include "app/clock_text.h"

#include <cinttypes>
#include <cstdio>

namespace app {

std::string FormatClock(int64_t seconds) {
  if (seconds < 0) seconds = 0;
  char text[48];
  std::snprintf(text, sizeof text, "%" PRId64 ":%02d:%02d", seconds / 3600,
                static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
  return text;
}

std::string FormatTimeMs(int64_t microseconds) {
  const int64_t seconds = microseconds / 1000000;
  char text[64];
  std::snprintf(text, sizeof text, "%.2" PRId64 ":%.2" PRId64 ":%.2" PRId64 ".%.3" PRId64,
                seconds / 60 / 60, seconds / 60 % 60, seconds % 60,
                microseconds % 1000000 * 1000 / 1000000);
  return text;
}

}  // namespace app
