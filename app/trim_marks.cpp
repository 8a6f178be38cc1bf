/*
 * Converts between range-bar pixels and trim marks. HandleX maps a mark to a pixel. A press or a
 * drag at x moves the nearer handle, then recomputes that handle's mark with MarkAt. PressRangeBar
 * and DragRangeBar both go through MoveHandles and differ only in its bounds; each changes the
 * TRangeHandles in place and reports which mark moved.
 */
#include "app/trim_marks.h"

#include <cmath>

namespace dialogs {

int HandleX(int64_t mark, int64_t duration, int usableWidth) {
  if (duration <= 0) return 0;
  // For example, mark 2,500,000 of duration 10,000,000 on a usable width of 400 gives 100.
  return static_cast<int>(std::nearbyint(static_cast<double>(mark) / duration * usableWidth));
}

namespace {

// The share x / width of the duration, to the millisecond.
int64_t MarkAt(int x, int width, int64_t durationUs) {
  if (width <= 0) return 0;
  // Dividing by 1000 before rounding snaps to whole milliseconds; x 50 of width 200 over
  // 10,000,000 gives llround(2500) × 1000 = 2,500,000.
  return std::llround(static_cast<double>(x) / width * durationUs / 1000) * 1000;
}

double Middle(const TRangeHandles& bar) {
  return bar.StartX + (bar.EndX - bar.StartX) * 0.5;
}

// The start handle at x (x already inside its bounds).
void PlaceStart(TRangeHandles& bar, int x) {
  if (x < bar.LeftHalf) {
    bar.StartX = 0;
    bar.Marks.Start = 0;
    return;
  }
  bar.StartX = x - bar.LeftHalf;
  bar.Marks.Start = MarkAt(bar.StartX, bar.BarWidth, bar.DurationUs);
}

void PlaceEnd(TRangeHandles& bar, int x) {
  bar.EndX = x - bar.RightHalf;
  bar.Marks.End = MarkAt(bar.EndX, bar.UsableWidth, bar.DurationUs);
}

TRangeChange MoveHandles(TRangeHandles& bar, int x, int startBound, int endBound) {
  TRangeChange change;
  if (x <= Middle(bar) && x > 0 && x <= startBound) {
    PlaceStart(bar, x);
    change.Start = true;
  }
  // Middle is taken again here, so after a start step the middle lies between the new start and
  // the end.
  if (x > Middle(bar) && x <= endBound) {
    PlaceEnd(bar, x);
    change.End = true;
  }
  return change;
}

}  // namespace

TRangeChange PressRangeBar(TRangeHandles& bar, int x) {
  return MoveHandles(bar, x, bar.UsableWidth, bar.UsableWidth);
}

TRangeChange DragRangeBar(TRangeHandles& bar, int x) {
  if (bar.Marks.End - bar.Marks.Start < kShortestDraggedRange) return {};
  return MoveHandles(bar, x, bar.UsableWidth + bar.LeftHalf, bar.UsableWidth + bar.RightHalf);
}

}  // namespace dialogs
