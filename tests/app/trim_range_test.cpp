// A job's trim range: the marks from its record and what the trim dialog's
// OK writes back, second counts of durations.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>

#include "app/trim_range.h"

namespace {

using app::TTrimMarks;
using app::TTrimResult;

TEST(TrimRange, MarksFromTheRecordAndWhatOkWritesBack) {
  struct Row {
    const char* what;
    int64_t trimStart, trimLength, duration;
    TTrimMarks marks;
    TTrimResult ok;
  };
  const Row rows[] = {
      {"12.5 s shows 12 s and writes 12 000 000",
       12500000,
       0,
       100,
       {12, 100},
       {12000000, 88000000, true, 88}},
      {"start 0, end = duration: 0 and 0, column the duration",
       0,
       0,
       100,
       {0, 100},
       {0, 0, true, 100}},
      {"10 s to 40 s of 100 s", 10000000, 30000000, 100, {10, 40}, {10000000, 30000000, true, 30}},
      {"10 s to the end is shorter than the file",
       10000000,
       0,
       100,
       {10, 100},
       {10000000, 90000000, true, 90}},
      {"a length running past the end: whole duration from the start",
       10000000,
       200000000,
       100,
       {10, 210},
       {10000000, 0, true, 100}},
      {"no duration: nothing to keep, list untouched", 0, 0, 0, {0, 0}, {0, 0, false, 0}},
      // Stored fractions: each mark is truncated on its own, the end from
      // the start plus the length (not start and length truncated apart).
      {"2.6 s + 3.0 s: marks 2 and 5", 2600000, 3000000, 100, {2, 5}, {2000000, 3000000, true, 3}},
      {"2.0 s + 3.7 s: marks 2 and 5", 2000000, 3700000, 100, {2, 5}, {2000000, 3000000, true, 3}},
      {"2.6 s + 3.7 s: the end 6.3 s gives 6",
       2600000,
       3700000,
       100,
       {2, 6},
       {2000000, 4000000, true, 4}},
      {"0.9 s + 0.2 s: marks 0 and 1", 900000, 200000, 100, {0, 1}, {0, 1000000, true, 1}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const TTrimMarks marks = app::MarksFromRecord(row.trimStart, row.trimLength, row.duration);
    EXPECT_EQ(marks, row.marks);
    EXPECT_EQ(app::TrimOnOk(marks, row.duration), row.ok);
  }
  // Crossed marks fall back to the whole duration, keeping the start.
  EXPECT_EQ(app::TrimOnOk({50, 40}, 100), (TTrimResult{50000000, 0, true, 100}));
  EXPECT_EQ(app::RoundedSeconds(2500000), 2);  // ties to even
  EXPECT_EQ(app::RoundedSeconds(3500000), 4);
  EXPECT_EQ(app::RoundedSeconds(99600000), 100);
}

TEST(TrimRange, DurationInWholeSeconds) {
  const std::pair<int64_t, int32_t> cases[] = {{0, 0},           {999'999, 0}, {1'000'000, 1},
                                               {59'900'000, 59}, {-1, 0},      {INT64_MIN, 0}};
  for (auto [microseconds, seconds] : cases) {
    EXPECT_EQ(app::DurationInSeconds(microseconds), seconds) << microseconds;
  }
}

}  // namespace
