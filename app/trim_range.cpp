/*
 * Translates between the edit record's trim fields and the dialog's start and end marks, and
 * derives the lengths the batch and the dialog show. MarksFromRecord feeds the dialog, TypedStart
 * and TypedEnd check edits to those marks, and TrimOnOk turns them back into record fields.
 * ExpectedDuration reads the record directly.
 */
#include "app/trim_range.h"

#include <algorithm>
#include <cmath>

namespace app {
namespace {

constexpr int64_t kMicrosecondsPerSecond = 1000000;

}  // namespace

int32_t DurationInSeconds(int64_t durationMicroseconds) {
  if (durationMicroseconds <= 0) return 0;
  return static_cast<int32_t>(durationMicroseconds / kMicrosecondsPerSecond);
}

int64_t RoundedSeconds(int64_t microseconds) {
  // nearbyint uses the current rounding mode, by default ties to even: 1,500,000 gives 2 and
  // 2,500,000 also gives 2.
  return static_cast<int64_t>(std::nearbyint(static_cast<double>(microseconds) /
                                             static_cast<double>(kMicrosecondsPerSecond)));
}

TTrimMarks MarksFromRecord(int64_t trimStart, int64_t trimLength, int64_t durationUs) {
  TTrimMarks marks;
  marks.Start = std::max<int64_t>(trimStart, 0);
  marks.End = trimLength <= 0 ? durationUs : marks.Start + trimLength;
  return marks;
}

TTrimResult TrimOnOk(const TTrimMarks& marks, int64_t durationUs) {
  int64_t length = durationUs;
  // Marks that break these bounds fall back to the whole duration. For example, start 2,000,000,
  // end 7,000,000 and duration 10,000,000 give a length of 5,000,000.
  if (marks.Start >= 0 && marks.End > 0 && marks.Start < marks.End && marks.End <= durationUs)
    length = marks.End - marks.Start;
  TTrimResult result;
  if (length <= 0) return result;
  result.TrimStart = marks.Start > 0 ? marks.Start : 0;
  // A length equal to the duration stores 0, which the record reads as running to the end.
  result.TrimLength = length < durationUs ? length : 0;
  result.SetColumn = true;
  result.ColumnLength = length;
  return result;
}

std::optional<TTrimMarks> TypedStart(const TTrimMarks& marks, int64_t start, int64_t durationUs) {
  // Equal start and end are refused, so the range never becomes empty.
  if (start < 0 || start > durationUs || start >= marks.End) return std::nullopt;
  return TTrimMarks{start, marks.End};
}

std::optional<TTrimMarks> TypedEnd(const TTrimMarks& marks, int64_t end, int64_t durationUs) {
  if (end <= 0 || end > durationUs || end <= marks.Start) return std::nullopt;
  return TTrimMarks{marks.Start, end};
}

int64_t ExpectedDuration(const TlvFilesRecord& record) {
  if (record.TrimLength > 0) return record.TrimLength;
  if (record.DurationSeconds <= 0) return -1;
  // For example, 10 seconds with TrimStart 3,000,000 gives 7,000,000; a start past the end gives
  // 0, not a negative.
  return std::max<int64_t>(int64_t{record.DurationSeconds} * kMicrosecondsPerSecond -
                               std::max<int64_t>(record.TrimStart, 0),
                           0);
}

}  // namespace app
