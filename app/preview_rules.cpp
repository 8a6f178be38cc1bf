/*
 * Implements the preview arithmetic declared in preview_rules.h, each function a pure computation
 * on its arguments.
 */
#include "app/preview_rules.h"

#include <algorithm>
#include <cmath>

#include "app/clock_text.h"

namespace app {

TPrevNext PrevNextEnabled(int selected, int rows) {
  const int a = selected < 0 ? 0 : selected;
  // With 3 rows and row 2 selected, Previous is on and Next off; no selection counts as row 0.
  return {a > 0, a + 1 != rows};
}

int SeekBarPosition(int maximum, int64_t pts, int64_t duration) {
  if (duration <= 0) return 0;
  // The 64-bit product keeps maximum times pts from overflowing int; 372 times 5,000,000 over
  // 10,000,000 gives 186.
  const int64_t product = static_cast<int64_t>(maximum) * pts;
  return static_cast<int>(std::nearbyint(static_cast<double>(product) / duration));
}

int64_t SeekTarget(int position, int maximum, int64_t duration) {
  if (maximum <= 0) return 0;
  return static_cast<int64_t>(static_cast<double>(position) / maximum * duration);
}

int SeekBarDragPosition(int x, int width, int maximum, double inset) {
  return static_cast<int>(x / (width - inset) * maximum);
}

int SeekBarPressPosition(int x, double usableWidth, int maximum) {
  if (usableWidth <= 0 || maximum <= 0) return 0;
  const auto position = static_cast<int64_t>(x / usableWidth * maximum);
  return static_cast<int>(std::clamp<int64_t>(position, 0, maximum));
}

int VolumeDragPosition(int x, int width, int maximum) {
  // Half of 27 is 13.5, which rounds to even 14.
  const int half = static_cast<int>(std::nearbyint(kMutePictureWidth / 2.0));
  return static_cast<int>(static_cast<double>(x) / (width - half) * maximum);
}

std::string ClockText(int64_t microseconds) {
  // 2,500,000 microseconds become 2 seconds, and 3,500,000 become 4.
  return FormatClock(static_cast<int64_t>(std::nearbyint(microseconds / 1e6)));
}

}  // namespace app
