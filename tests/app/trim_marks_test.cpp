// The trim dialog's range bar: handle places, presses and drags on it, and
// the clock texts.
#include <gtest/gtest.h>

#include <optional>

#include "app/clock_text.h"
#include "app/trim_marks.h"

namespace {

using app::TTrimMarks;

// HandleX returns the mark times the usable width over the duration, rounded, and returns 0 when
// the duration is 0 rather than dividing by it.
TEST(TrimMarks, HandlePlaces) {
  EXPECT_EQ(dialogs::HandleX(10, 100, 824), 82);  // 82.4
  EXPECT_EQ(dialogs::HandleX(1, 8, 100), 12);     // 12.5, ties to even
  EXPECT_EQ(dialogs::HandleX(3, 8, 100), 38);     // 37.5
  EXPECT_EQ(dialogs::HandleX(100, 100, 824), 824);
  EXPECT_EQ(dialogs::HandleX(5, 0, 824), 0);  // no duration
}

// Marks and durations are in microseconds; kMs is one millisecond of them.
constexpr int64_t kSecond = 1000000;
constexpr int64_t kMs = 1000;

// The range bar of the dialog: 838 wide, handle pictures 14 wide, 100 s;
// marks in microseconds.
dialogs::TRangeHandles Bar(int64_t start, int64_t end) {
  // Sets the bar up with StartX and EndX taken from HandleX, so the handles agree with the marks:
  // a 10 s start sits at 82.
  dialogs::TRangeHandles bar;
  bar.BarWidth = 838;
  bar.UsableWidth = 838 - 14;
  bar.LeftHalf = 7;
  bar.RightHalf = 7;
  bar.DurationUs = 100000000;
  bar.Marks = {start, end};
  bar.StartX = dialogs::HandleX(start, bar.DurationUs, bar.UsableWidth);
  bar.EndX = dialogs::HandleX(end, bar.DurationUs, bar.UsableWidth);
  return bar;
}

TEST(TrimMarks, PressesAndDragsOnTheRangeBar) {
  struct Row {
    const char* what;
    bool drag;
    int64_t start, end;
    int x;
    bool startChanged, endChanged;
    int startX, endX;
    TTrimMarks marks;
  };
  // Presses and drags take x less LeftHalf 7 as the handle place. A start becomes place / BarWidth
  // of the duration and an end place / UsableWidth, each rounded to the millisecond: 83 / 838 of
  // 100 s is 9.9045 s, stored as 9905 ms, and 693 / 824 is 84.1019 s, stored as 84102 ms. A press
  // past UsableWidth is ignored, but a drag there still moves the end to 823. Marks less than 2 s
  // apart are not dragged.
  const Row rows[] = {
      {"left of the start handle's half width: exactly 0",
       false,
       10 * kSecond,
       100 * kSecond,
       5,
       true,
       false,
       0,
       824,
       {0, 100 * kSecond}},
      {"start converts with the whole bar width, to the millisecond",
       false,
       0,
       100 * kSecond,
       90,
       true,
       false,
       83,
       824,
       {9905 * kMs, 100 * kSecond}},  // 83 / 838 of 100 s
      {"end converts with the usable width",
       false,
       0,
       100 * kSecond,
       700,
       false,
       true,
       0,
       693,
       {0, 84102 * kMs}},  // 693 / 824 of 100 s
      {"a press at 0 moves nothing",
       false,
       10 * kSecond,
       100 * kSecond,
       0,
       false,
       false,
       82,
       824,
       {10 * kSecond, 100 * kSecond}},
      {"a press past the usable width moves nothing",
       false,
       0,
       100 * kSecond,
       830,
       false,
       false,
       0,
       824,
       {0, 100 * kSecond}},
      {"a drag reaches the half width further",
       true,
       0,
       100 * kSecond,
       830,
       false,
       true,
       0,
       823,
       {0, 99879 * kMs}},
      {"a drag moves the start",
       true,
       0,
       100 * kSecond,
       200,
       true,
       false,
       193,
       824,
       {23031 * kMs, 100 * kSecond}},
      {"marks 1 s apart do not drag",
       true,
       10 * kSecond,
       11 * kSecond,
       300,
       false,
       false,
       82,
       91,
       {10 * kSecond, 11 * kSecond}},
      {"marks 1.999 s apart do not drag either",
       true,
       10 * kSecond,
       11999 * kMs,
       300,
       false,
       false,
       82,
       99,
       {10 * kSecond, 11999 * kMs}},
      {"but a press still moves a handle",
       false,
       10 * kSecond,
       11 * kSecond,
       300,
       false,
       true,
       82,
       293,
       {10 * kSecond, 35558 * kMs}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    dialogs::TRangeHandles bar = Bar(row.start, row.end);
    // Both calls update bar in place and return flags for which marks changed.
    const dialogs::TRangeChange change =
        row.drag ? dialogs::DragRangeBar(bar, row.x) : dialogs::PressRangeBar(bar, row.x);
    EXPECT_EQ(change.Start, row.startChanged);
    EXPECT_EQ(change.End, row.endChanged);
    EXPECT_EQ(bar.StartX, row.startX);
    EXPECT_EQ(bar.EndX, row.endX);
    EXPECT_EQ(bar.Marks, row.marks);
  }
}

// FormatClock prints hours unpadded and unbounded (100:00:00) and shows negatives as zero.
// FormatTimeMs pads hours to two digits, does not wrap them at 24, and truncates to the
// millisecond, so 999 µs prints .000 and 1500 µs prints .001.
TEST(ClockText, WholeSecondsAndMilliseconds) {
  struct Clock {
    int64_t seconds;
    const char* text;
  };
  for (const Clock& c : {Clock{0, "0:00:00"}, Clock{59, "0:00:59"}, Clock{3661, "1:01:01"},
                         Clock{360000, "100:00:00"}, Clock{-5, "0:00:00"}}) {
    EXPECT_EQ(app::FormatClock(c.seconds), c.text) << c.seconds;
  }
  struct Ms {
    int64_t microseconds;
    const char* text;
  };
  for (const Ms& m : {Ms{0, "00:00:00.000"}, Ms{999, "00:00:00.000"}, Ms{1500, "00:00:00.001"},
                      Ms{3723456789, "01:02:03.456"}, Ms{90000000000, "25:00:00.000"}}) {
    EXPECT_EQ(app::FormatTimeMs(m.microseconds), m.text) << m.microseconds;
  }
}

TEST(ClockText, MarksShowTheirMillisecondsAndTypedTimesReadBack) {
  struct Mark {
    int64_t microseconds;
    const char* text;
  };
  for (const Mark& m :
       {Mark{0, "0:00:00"}, Mark{3 * kSecond, "0:00:03"}, Mark{4900 * kMs, "0:00:04.900"},
        Mark{4899600, "0:00:04.900"}, Mark{3723004 * kMs, "1:02:03.004"}, Mark{999999, "0:00:01"},
        Mark{-5, "0:00:00"}}) {
    // FormatMarkClock rounds to the millisecond and prints the fraction only when one is left:
    // 4899600 µs rounds to 4.900 s, while 999999 µs rounds to a whole 1 s and shows none.
    EXPECT_EQ(app::FormatMarkClock(m.microseconds), m.text) << m.microseconds;
  }
  struct Typed {
    const char* text;
    std::optional<int64_t> microseconds;
  };
  const Typed typed[] = {
      {"4.9", 4900 * kMs},         {"0:00:04.900", 4900 * kMs}, {" 1:05.25 ", 65250 * kMs},
      {"1:02:03", 3723 * kSecond}, {"75", 75 * kSecond},        {"0.000001", 1},
      {"0:00:04.9005", 4900500},   {"", std::nullopt},          {"4.", std::nullopt},
      {"1:60", std::nullopt},      {"-1", std::nullopt},        {"1:2:3:4", std::nullopt},
      {"abc", std::nullopt},       {"0.1234567", std::nullopt}, {"1::2", std::nullopt},
  };
  // ParseMarkClock takes seconds, M:SS or H:MM:SS, trims spaces, and allows up to six fraction
  // digits, each a microsecond. It refuses an empty text or field, a bare trailing point, 60 in a
  // seconds field, a sign, letters, four fields and a seventh digit.
  for (const Typed& t : typed) EXPECT_EQ(app::ParseMarkClock(t.text), t.microseconds) << t.text;
  // What a mark shows reads back as the same time.
  for (int64_t us : {int64_t{0}, 4900 * kMs, 3723004 * kMs, 59999 * kMs})
    EXPECT_EQ(app::ParseMarkClock(app::FormatMarkClock(us)), us);
  // SecondsText rounds to the millisecond and drops trailing zeros and a bare point: 1234567 µs
  // gives 1.235 and 6 s gives 6.
  for (const Mark& m : {Mark{6 * kSecond, "6"}, Mark{2500 * kMs, "2.5"}, Mark{40 * kMs, "0.04"},
                        Mark{1234567, "1.235"}})
    EXPECT_EQ(app::SecondsText(m.microseconds), m.text) << m.microseconds;
}

}  // namespace
