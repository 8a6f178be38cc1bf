// Clock texts of the preview bars and the trim marks: whole seconds as
// "h:mm:ss", and a microsecond time with milliseconds as "hh:mm:ss.mmm";
// the trim marks as "h:mm:ss" with milliseconds when they have any, read
// back from what the user typed; a length in seconds with its fraction.
// No Qt.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace app {

// The hours (not padded), ":", the minutes and the seconds as two digits
// each; a negative input counts as 0.
std::string FormatClock(int64_t seconds);

// "%.2d:%.2d:%.2d.%.3d" of hours, minutes, seconds and milliseconds of a
// time in microseconds (all truncated; hours not wrapped at 24).
std::string FormatTimeMs(int64_t microseconds);

// A time in microseconds rounded to milliseconds: FormatClock of its whole
// seconds, then "." and three digits of milliseconds when they are not 0
// ("0:00:04.900"); a negative input counts as 0.
std::string FormatMarkClock(int64_t microseconds);

// A typed time: "s", "m:ss" or "h:mm:ss", each with an optional fraction of
// up to six digits ("4.9", "1:05.25", "0:00:04.900"); blanks around are
// ignored. Minutes and seconds after a larger unit are below 60. Nothing
// for any other text.
std::optional<int64_t> ParseMarkClock(const std::string& text);

// A length in microseconds as seconds rounded to milliseconds, without
// trailing zeros: "6", "2.5", "0.04".
std::string SecondsText(int64_t microseconds);

}  // namespace app
