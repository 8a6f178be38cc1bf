// The trim dialog's range bar: handle places, presses and drags on it, and
// the clock texts.
#include <gtest/gtest.h>

#include "app/clock_text.h"
#include "app/trim_marks.h"

namespace {

using app::TTrimMarks;

TEST(TrimMarks, HandlePlaces) {
  EXPECT_EQ(dialogs::HandleX(10, 100, 824), 82);  // 82.4
  EXPECT_EQ(dialogs::HandleX(1, 8, 100), 12);     // 12.5, ties to even
  EXPECT_EQ(dialogs::HandleX(3, 8, 100), 38);     // 37.5
  EXPECT_EQ(dialogs::HandleX(100, 100, 824), 824);
  EXPECT_EQ(dialogs::HandleX(5, 0, 824), 0);  // no duration
}

// The range bar of the dialog: 838 wide, handle pictures 14 wide, 100 s.
dialogs::TRangeHandles Bar(int64_t start, int64_t end) {
  dialogs::TRangeHandles bar;
  bar.BarWidth = 838;
  bar.UsableWidth = 838 - 14;
  bar.LeftHalf = 7;
  bar.RightHalf = 7;
  bar.DurationUs = 100000000;
  bar.Marks = {start, end};
  bar.StartX = dialogs::HandleX(start, 100, bar.UsableWidth);
  bar.EndX = dialogs::HandleX(end, 100, bar.UsableWidth);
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
  const Row rows[] = {
      {"left of the start handle's half width: exactly 0",
       false,
       10,
       100,
       5,
       true,
       false,
       0,
       824,
       {0, 100}},
      {"start converts with the whole bar width",
       false,
       0,
       100,
       90,
       true,
       false,
       83,
       824,
       {9, 100}},
      {"end converts with the usable width", false, 0, 100, 700, false, true, 0, 693, {0, 84}},
      {"a press at 0 moves nothing", false, 10, 100, 0, false, false, 82, 824, {10, 100}},
      {"a press past the usable width moves nothing",
       false,
       0,
       100,
       830,
       false,
       false,
       0,
       824,
       {0, 100}},
      {"a drag reaches the half width further", true, 0, 100, 830, false, true, 0, 823, {0, 99}},
      {"a drag moves the start", true, 0, 100, 200, true, false, 193, 824, {23, 100}},
      {"marks 1 s apart do not drag", true, 10, 11, 300, false, false, 82, 91, {10, 11}},
      {"but a press still moves a handle", false, 10, 11, 300, false, true, 82, 293, {10, 35}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    dialogs::TRangeHandles bar = Bar(row.start, row.end);
    const dialogs::TRangeChange change =
        row.drag ? dialogs::DragRangeBar(bar, row.x) : dialogs::PressRangeBar(bar, row.x);
    EXPECT_EQ(change.Start, row.startChanged);
    EXPECT_EQ(change.End, row.endChanged);
    EXPECT_EQ(bar.StartX, row.startX);
    EXPECT_EQ(bar.EndX, row.endX);
    EXPECT_EQ(bar.Marks, row.marks);
  }
}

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

}  // namespace
