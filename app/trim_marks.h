// The trim dialog's range bar, free of widgets: where it draws the handles
// of the start and end marks (microseconds; a press or drag sets them to
// the millisecond), and what a press or a drag on it does to them. The marks themselves, from a
// job's record and back, are in app/trim_range.h.
#pragma once

#include <cstdint>

#include "app/trim_range.h"

namespace dialogs {

// Round(mark / duration x usable width) (both in the same unit); 0 for a
// file without duration.
int HandleX(int64_t mark, int64_t duration, int usableWidth);

// The range bar's handles and marks while the user presses and drags on it.
struct TRangeHandles {
  int BarWidth = 0;
  int UsableWidth = 0;  // bar width - width of the end handle's picture
  int LeftHalf = 0;     // half the start handle picture's width, rounded
  int RightHalf = 0;    // half the end handle picture's width, rounded
  int64_t DurationUs = 0;
  int StartX = 0;  // where the start handle is drawn
  int EndX = 0;    // where the end handle is drawn
  app::TTrimMarks Marks;
};

// Which marks an action changed.
struct TRangeChange {
  bool Start = false;
  bool End = false;
};

// A left-button press at x: the handle nearer the press (the start handle
// up to the middle between the handles) jumps there; a press left of the
// start handle's half width puts the start at exactly 0. The start handle
// converts with the whole bar width, the end handle with the usable width;
// the end test uses the middle recomputed after the start step.
TRangeChange PressRangeBar(TRangeHandles& bar, int x);
// A move with the button held: as a press, with the bounds widened by the
// half widths; nothing while the marks are less than 2 seconds apart.
inline constexpr int64_t kShortestDraggedRange = 2000000;  // microseconds
TRangeChange DragRangeBar(TRangeHandles& bar, int x);

}  // namespace dialogs
