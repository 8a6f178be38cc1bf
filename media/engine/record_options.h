// Turns the option records of a task's files into the engine options they
// stand for, in the order the component applies them. Pure functions: no
// library call, so the rules can be checked without a conversion.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "media/engine/converter_options.h"

namespace media {

using TOptionPairs = std::vector<std::pair<std::string, std::string>>;

// Microseconds as the seconds text the time options take ("5.000000").
std::string MicrosecondsText(int64_t microseconds);

// The fields of an input record after its option lines: FileFormat as f,
// StartTime as ss (when set), ProgramID as programid (when 0 or more).
TOptionPairs InputRecordOptions(const TInputOptions& options);

// The fields of an output record in the record's order, each under its
// condition, then its metadata (timestamp, year, track, title, author,
// copyright, comment, album, genre). Codecs, presets, frame size and video
// filters are not included: they travel as the "def_" values.
// The fields copied always (alang, async, vsync, vlang, slang) are left out
// while they hold their reset value and `lines`, the output's own option
// lines, give the same option: these lines are applied first, and a field
// nobody filled must not undo an option the caller wrote out.
TOptionPairs OutputRecordOptions(const TOutputOptions& options,
                                 const std::vector<TOptionLine>& lines = {});

// A creation time of the Info record (days since 1899-12-30, local time;
// exactly 0 = now) as the UTC date text the timestamp option takes
// ("2026-12-12T10:30:00.000000Z", or "now"). Empty for a time below 0.
std::string TimestampOptionText(double days);

}  // namespace media
