// A job's trim range and the second counts around it. The edit record keeps
// the range as TrimStart and TrimLength in microseconds (a length of 0 runs
// to the end); the trim dialog shows it as start and end marks in
// microseconds (a stored fraction is read as it is) and writes it back from
// them; the batch expects a job to last the trimmed length.
#pragma once

#include <cstdint>
#include <optional>

#include "app/edit_record.h"

namespace app {

// Whole seconds of a duration in microseconds, truncated; an unknown
// (negative) duration gives 0.
int32_t DurationInSeconds(int64_t durationMicroseconds);

// Round(microseconds / 1 000 000), ties to even.
int64_t RoundedSeconds(int64_t microseconds);

struct TTrimMarks {
  int64_t Start = 0;  // microseconds
  int64_t End = 0;    // microseconds
  bool operator==(const TTrimMarks&) const = default;
};

// Start = TrimStart (0 when negative); End = the duration when TrimLength
// <= 0, else TrimStart + TrimLength. All in microseconds.
TTrimMarks MarksFromRecord(int64_t trimStart, int64_t trimLength, int64_t durationUs);

// What OK writes (all in microseconds): the length is end - start when 0
// <= start < end <= duration and end > 0, else the whole duration. A
// length <= 0 writes 0 and 0 and leaves the list alone. Otherwise
// TrimStart is the start (0 when not positive) and TrimLength the length
// when it is shorter than the file, else 0 (to the end); the "Trimmed
// Length" column shows the length.
struct TTrimResult {
  int64_t TrimStart = 0;
  int64_t TrimLength = 0;
  bool SetColumn = false;
  int64_t ColumnLength = 0;
  bool operator==(const TTrimResult&) const = default;
};
TTrimResult TrimOnOk(const TTrimMarks& marks, int64_t durationUs);

// The marks after the user typed a start or an end (microseconds): the
// value is refused (nothing) when it lies outside 0 .. duration or would
// put the start at or after the end.
std::optional<TTrimMarks> TypedStart(const TTrimMarks& marks, int64_t start, int64_t durationUs);
std::optional<TTrimMarks> TypedEnd(const TTrimMarks& marks, int64_t end, int64_t durationUs);

// What a job's output should last: its trim length, else its length from
// the trim start on; -1 when the length is unknown.
int64_t ExpectedDuration(const TlvFilesRecord& record);

}  // namespace app
