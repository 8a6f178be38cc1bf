// A job's trim range: the marks from its record and what the trim dialog's
// OK writes back, second counts of durations.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>

#include "app/trim_range.h"

namespace {

using app::TTrimMarks;
using app::TTrimResult;

// Every time in these rows is in microseconds.
constexpr int64_t kSecond = 1000000;

// MarksFromRecord sets the end to the start plus the length, or to the duration when the length is
// 0, without clamping: 10 s + 200 s gives 210 s. TrimOnOk returns the start, the length, a flag
// and the duration to show. In these rows the length is 0, with the whole duration shown, for 0 to
// the end, an end past the file or crossed marks; otherwise it is end - start, so 10 s to a 100 s
// end keeps 90 s. A duration of 0 clears the flag.
TEST(TrimRange, MarksFromTheRecordAndWhatOkWritesBack) {
  struct Row {
    const char* what;
    int64_t trimStart, trimLength, duration;
    TTrimMarks marks;
    TTrimResult ok;
  };
  const Row rows[] = {
      {"a stored 12.5 s start is read and written as it is",
       12500000,
       0,
       100 * kSecond,
       {12500000, 100 * kSecond},
       {12500000, 87500000, true, 87500000}},
      {"start 0, end = duration: 0 and 0, column the duration",
       0,
       0,
       100 * kSecond,
       {0, 100 * kSecond},
       {0, 0, true, 100 * kSecond}},
      {"10 s to 40 s of 100 s",
       10 * kSecond,
       30 * kSecond,
       100 * kSecond,
       {10 * kSecond, 40 * kSecond},
       {10 * kSecond, 30 * kSecond, true, 30 * kSecond}},
      {"10 s to the end is shorter than the file",
       10 * kSecond,
       0,
       100 * kSecond,
       {10 * kSecond, 100 * kSecond},
       {10 * kSecond, 90 * kSecond, true, 90 * kSecond}},
      {"a length running past the end: whole duration from the start",
       10 * kSecond,
       200 * kSecond,
       100 * kSecond,
       {10 * kSecond, 210 * kSecond},
       {10 * kSecond, 0, true, 100 * kSecond}},
      {"no duration: nothing to keep, list untouched", 0, 0, 0, {0, 0}, {0, 0, false, 0}},
      // Stored fractions are kept exactly; the end is the start plus the
      // length (not the two rounded apart).
      {"2.0 s + 3.7 s: marks 2.0 and 5.7",
       2000000,
       3700000,
       100 * kSecond,
       {2000000, 5700000},
       {2000000, 3700000, true, 3700000}},
      {"2.6 s + 3.7 s: the end is 6.3 s",
       2600000,
       3700000,
       100 * kSecond,
       {2600000, 6300000},
       {2600000, 3700000, true, 3700000}},
      {"0.9 s + 0.2 s: marks 0.9 and 1.1",
       900000,
       200000,
       100 * kSecond,
       {900000, 1100000},
       {900000, 200000, true, 200000}},
      {"fractions stay exact: 2.6 s for 3.0 s",
       2600000,
       3000000,
       10 * kSecond,
       {2600000, 5600000},
       {2600000, 3000000, true, 3000000}},
      {"4.9 s for 2.5 s of a 30.02 s file",
       4900000,
       2500000,
       30020000,
       {4900000, 7400000},
       {4900000, 2500000, true, 2500000}},
      {"microseconds are not rounded away",
       1000001,
       999999,
       10 * kSecond,
       {1000001, 2000000},
       {1000001, 999999, true, 999999}},
      {"the end at a duration with a fraction is the whole file",
       2600000,
       0,
       10400000,
       {2600000, 10400000},
       {2600000, 7800000, true, 7800000}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // Each row feeds the marks it read straight into TrimOnOk, so TrimOnOk sees them exactly as
    // read.
    const TTrimMarks marks = app::MarksFromRecord(row.trimStart, row.trimLength, row.duration);
    EXPECT_EQ(marks, row.marks);
    EXPECT_EQ(app::TrimOnOk(marks, row.duration), row.ok);
  }
  // Crossed marks fall back to the whole duration, keeping the start.
  EXPECT_EQ(app::TrimOnOk({50 * kSecond, 40 * kSecond}, 100 * kSecond),
            (TTrimResult{50 * kSecond, 0, true, 100 * kSecond}));
  EXPECT_EQ(app::RoundedSeconds(2500000), 2);  // ties to even
  // 3.5 s goes to the even 4, and 99.6 s to the nearest 100.
  EXPECT_EQ(app::RoundedSeconds(3500000), 4);
  EXPECT_EQ(app::RoundedSeconds(99600000), 100);
}

// TypedStart accepts a time from 0 up to, but not including, the end mark. TypedEnd accepts one
// above the start mark up to the duration. Each returns the marks with that one field replaced, or
// nullopt when the time is refused.
TEST(TrimRange, TypedMarksAreRefusedOutsideTheFileOrCrossed) {
  const TTrimMarks marks{2 * kSecond, 8 * kSecond};
  const int64_t duration = 10 * kSecond;
  EXPECT_EQ(app::TypedStart(marks, 4900000, duration), (TTrimMarks{4900000, 8 * kSecond}));
  EXPECT_EQ(app::TypedStart(marks, 0, duration), (TTrimMarks{0, 8 * kSecond}));
  EXPECT_EQ(app::TypedStart(marks, 8 * kSecond, duration), std::nullopt);  // at the end
  EXPECT_EQ(app::TypedStart(marks, -1, duration), std::nullopt);
  EXPECT_EQ(app::TypedEnd(marks, 7400000, duration), (TTrimMarks{2 * kSecond, 7400000}));
  EXPECT_EQ(app::TypedEnd(marks, duration, duration), (TTrimMarks{2 * kSecond, duration}));
  EXPECT_EQ(app::TypedEnd(marks, duration + 1, duration), std::nullopt);
  EXPECT_EQ(app::TypedEnd(marks, 2 * kSecond, duration), std::nullopt);  // at the start
}

// DurationInSeconds truncates rather than rounds, so 59.9 s gives 59, and any negative value, down
// to INT64_MIN, gives 0 instead of a negative int32.
TEST(TrimRange, DurationInWholeSeconds) {
  const std::pair<int64_t, int32_t> cases[] = {{0, 0},           {999'999, 0}, {1'000'000, 1},
                                               {59'900'000, 59}, {-1, 0},      {INT64_MIN, 0}};
  for (auto [microseconds, seconds] : cases) {
    EXPECT_EQ(app::DurationInSeconds(microseconds), seconds) << microseconds;
  }
}

}  // namespace
