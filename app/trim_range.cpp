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
  return static_cast<int64_t>(std::nearbyint(static_cast<double>(microseconds) /
                                             static_cast<double>(kMicrosecondsPerSecond)));
}

TTrimMarks MarksFromRecord(int64_t trimStart, int64_t trimLength, int64_t durationSeconds) {
  TTrimMarks marks;
  marks.Start = trimStart / kMicrosecondsPerSecond;
  marks.End = trimLength <= 0 ? durationSeconds : (trimStart + trimLength) / kMicrosecondsPerSecond;
  return marks;
}

TTrimResult TrimOnOk(const TTrimMarks& marks, int64_t durationSeconds) {
  int64_t length = durationSeconds;
  if (marks.Start >= 0 && marks.End > 0 && marks.Start < marks.End && marks.End <= durationSeconds)
    length = marks.End - marks.Start;
  TTrimResult result;
  if (length <= 0) return result;
  result.TrimStart = marks.Start > 0 ? marks.Start * kMicrosecondsPerSecond : 0;
  result.TrimLength = length < durationSeconds ? length * kMicrosecondsPerSecond : 0;
  result.SetColumn = true;
  result.ColumnSeconds = length;
  return result;
}

int64_t ExpectedDuration(const TlvFilesRecord& record) {
  if (record.TrimLength > 0) return record.TrimLength;
  if (record.DurationSeconds <= 0) return -1;
  return std::max<int64_t>(int64_t{record.DurationSeconds} * kMicrosecondsPerSecond -
                               std::max<int64_t>(record.TrimStart, 0),
                           0);
}

}  // namespace app
