// The preview's arithmetic without widgets: which of Previous/Next are
// enabled, the seek bar's position for a time and the time for a seek bar
// position, where a drag or a press puts the seek and volume bars, and the
// texts of the time labels. The seek-bar rules serve every player window
// (the main preview and the editing dialogs).
#pragma once

#include <cstdint>
#include <string>

namespace app {

struct TPrevNext {
  bool Previous = false;
  bool Next = false;
};
// selected: the selected row, -1 for none (counts as 0).
TPrevNext PrevNextEnabled(int selected, int rows);

// Round(maximum x pts / duration): the product in 64-bit integers, the
// division in floating point. 0 when the duration is not positive.
int SeekBarPosition(int maximum, int64_t pts, int64_t duration);
// Trunc(position / maximum x duration) in floating point (microseconds).
int64_t SeekTarget(int position, int maximum, int64_t duration);

inline constexpr int kBarThumbWidth = 21;  // the thumb picture of both bars
inline constexpr int kMutePictureWidth = 27;
// The seek bar under a held left button: Trunc(x / (width - inset) x
// maximum), all in floating point; the main preview's inset is half its
// thumb (10.5). Not kept in range: the bar clamps it.
int SeekBarDragPosition(int x, int width, int maximum, double inset = kBarThumbWidth / 2.0);
// A press that seeks where it lands: the position x / usableWidth x maximum,
// truncated and kept in 0 .. maximum (0 for an empty bar or no track).
int SeekBarPressPosition(int x, double usableWidth, int maximum);
// The volume bar: Trunc(x / (width - Round(27 / 2)) x maximum), Round
// with ties to even (70 - 14 = 56 pixels for the 70-pixel bar).
int VolumeDragPosition(int x, int width, int maximum);

// A time label: FormatClock of the microseconds in whole seconds, rounded
// with ties to even.
std::string ClockText(int64_t microseconds);
// Both labels while stopped.
inline constexpr const char* kStoppedClock = "00:00:00";

}  // namespace app
