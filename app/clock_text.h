// Clock texts of the preview bars and the trim marks: whole seconds as
// "h:mm:ss", and a microsecond time with milliseconds as "hh:mm:ss.mmm".
// No Qt.
#pragma once

#include <cstdint>
#include <string>

namespace app {

// The hours (not padded), ":", the minutes and the seconds as two digits
// each; a negative input counts as 0.
std::string FormatClock(int64_t seconds);

// "%.2d:%.2d:%.2d.%.3d" of hours, minutes, seconds and milliseconds of a
// time in microseconds (all truncated; hours not wrapped at 24).
std::string FormatTimeMs(int64_t microseconds);

}  // namespace app
