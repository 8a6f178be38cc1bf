// The trim dialog's arithmetic, free of widgets: the start and end marks
// (whole seconds) from a job's record, where the range bar draws their
// handles, what a press or a drag on the range bar does to them, and what
// OK writes back.
#pragma once

#include <cstdint>

namespace dialogs {

// Round(microseconds / 1 000 000), ties to even.
int64_t RoundedSeconds(int64_t microseconds);

struct TTrimMarks {
  int64_t Start = 0;  // seconds
  int64_t End = 0;    // seconds
  bool operator==(const TTrimMarks&) const = default;
};

// Start = TrimStart div 1 000 000; End = the duration (seconds) when
// TrimLength <= 0, else (TrimStart + TrimLength) div 1 000 000.
TTrimMarks MarksFromRecord(int64_t trimStart, int64_t trimLength, int64_t durationSeconds);

// Round(mark / duration x usable width); 0 for a file without duration.
int HandleX(int64_t mark, int64_t durationSeconds, int usableWidth);

// What OK writes: the length is end - start when 0 <= start < end <=
// duration and end > 0, else the whole duration. A length <= 0 writes 0
// and 0 and leaves the list alone. Otherwise TrimStart is the start in
// microseconds (0 when not positive) and TrimLength the length in
// microseconds when it is shorter than the file, else 0 (to the end); the
// "Trimmed Length" column shows the length in seconds.
struct TTrimResult {
  int64_t TrimStart = 0;
  int64_t TrimLength = 0;
  bool SetColumn = false;
  int64_t ColumnSeconds = 0;
  bool operator==(const TTrimResult&) const = default;
};
TTrimResult TrimOnOk(const TTrimMarks& marks, int64_t durationSeconds);

// The range bar's handles and marks while the user presses and drags on it.
struct TRangeHandles {
  int BarWidth = 0;
  int UsableWidth = 0;  // bar width - width of the end handle's picture
  int LeftHalf = 0;     // half the start handle picture's width, rounded
  int RightHalf = 0;    // half the end handle picture's width, rounded
  int64_t DurationUs = 0;
  int StartX = 0;  // where the start handle is drawn
  int EndX = 0;    // where the end handle is drawn
  TTrimMarks Marks;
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
TRangeChange DragRangeBar(TRangeHandles& bar, int x);

}  // namespace dialogs
