// The preview's arithmetic: Previous/Next, the seek bar and the time
// labels, the drag rules of both bars, the press rule of a bar that seeks
// where it is pressed.
#include <gtest/gtest.h>

#include "app/preview_rules.h"

namespace app {
namespace {

TEST(PreviewRulesTest, PreviousAndNext) {
  struct Case {
    int selected, rows;
    bool previous, next;
  } cases[] = {
      {-1, 0, false, true},  // no rows: 0 + 1 is not 0
      {-1, 3, false, true}, {0, 1, false, false}, {0, 3, false, true},
      {1, 3, true, true},   {2, 3, true, false},
  };
  for (const Case& c : cases) {
    const TPrevNext e = PrevNextEnabled(c.selected, c.rows);
    EXPECT_EQ(e.Previous, c.previous) << c.selected << " of " << c.rows;
    EXPECT_EQ(e.Next, c.next) << c.selected << " of " << c.rows;
  }
}

TEST(PreviewRulesTest, SeekBarAndTargets) {
  constexpr int64_t s = 1000000;
  EXPECT_EQ(SeekBarPosition(372, 300 * s, 600 * s), 186);
  EXPECT_EQ(SeekBarPosition(372, 0, 600 * s), 0);
  EXPECT_EQ(SeekBarPosition(372, 600 * s, 600 * s), 372);
  // exact halves round to even: 2.5 gives 2, 1.5 gives 2
  EXPECT_EQ(SeekBarPosition(5, 1 * s, 2 * s), 2);
  EXPECT_EQ(SeekBarPosition(3, 1 * s, 2 * s), 2);
  // a 3-hour file at its end: the product needs 64 bits
  EXPECT_EQ(SeekBarPosition(372, 10800 * s, 10800 * s), 372);
  // unknown or empty durations leave the bar at 0
  EXPECT_EQ(SeekBarPosition(372, 5 * s, 0), 0);
  EXPECT_EQ(SeekBarPosition(372, 5 * s, -1), 0);
  // the middle of a 600 s file's bar seeks to about 300 s on release
  EXPECT_EQ(SeekTarget(186, 372, 600 * s), 300 * s);
  EXPECT_EQ(SeekTarget(1, 372, 600 * s), 1612903);  // the fraction dropped
  EXPECT_EQ(SeekTarget(10, 0, 600 * s), 0);
}

TEST(PreviewRulesTest, DragsFollowTheMouse) {
  // seek bar: x / (372 - 10.5) x 372
  EXPECT_EQ(SeekBarDragPosition(181, 372, 372), 186);
  EXPECT_EQ(SeekBarDragPosition(0, 372, 372), 0);
  EXPECT_EQ(SeekBarDragPosition(361, 372, 372), 371);
  EXPECT_EQ(SeekBarDragPosition(362, 372, 372), 372);
  EXPECT_EQ(SeekBarDragPosition(-10, 372, 372), -10);  // the bar clamps it
  // the dialogs' insets: the crop dialog's 15 pixels, the trim dialog's 6.5
  EXPECT_EQ(SeekBarDragPosition(182, 380, 380, 15), 189);  // 182 / 365 x 380
  EXPECT_EQ(SeekBarDragPosition(408, 822, 10, 6.5), 5);    // 408 / 815.5 x 10 = 5.003
  EXPECT_EQ(SeekBarDragPosition(407, 822, 10, 6.5), 4);
  // volume bar: x / 56 x 128
  EXPECT_EQ(VolumeDragPosition(28, 70, 128), 64);
  EXPECT_EQ(VolumeDragPosition(56, 70, 128), 128);
  EXPECT_EQ(VolumeDragPosition(27, 70, 128), 61);
  EXPECT_EQ(VolumeDragPosition(70, 70, 128), 160);  // the bar clamps it
}

// A press that seeks where it lands (the watermark dialog's bar in whole
// seconds): the position under the mouse and where the player is sent.
TEST(PreviewRulesTest, SeekBarPressPicksThePositionUnderTheMouse) {
  struct Row {
    int x, usable, max;
    int position;
  };
  const Row presses[] = {
      {0, 585, 3, 0},       {194, 585, 3, 0}, {195, 585, 3, 1}, {400, 585, 3, 2},
      {585, 585, 3, 3},     {700, 585, 3, 3},  // beyond the end of the track: the last second
      {-5, 585, 3, 0},                         // left of the track
      {300, 585, 0, 0},     {300, 0, 10, 0},   // an empty bar or no track
      {584, 585, 600, 598},
  };
  for (const Row& row : presses)
    EXPECT_EQ(SeekBarPressPosition(row.x, row.usable, row.max), row.position)
        << row.x << " of " << row.usable << ", max " << row.max;

  struct TimeRow {
    int position, max;
    int64_t duration, time;
  };
  const TimeRow times[] = {
      {0, 3, 3'040'000, 0},
      {2, 3, 3'040'000, 2'026'666},  // the share of the duration, truncated
      {3, 3, 3'040'000, 3'040'000},
      {4, 3, 3'040'000, 4'053'333},  // the "one second after" seek of a press on the last second
      {5, 0, 3'040'000, 0},
      {1800, 3600, 3'600'000'000, 1'800'000'000},
  };
  for (const TimeRow& row : times)
    EXPECT_EQ(SeekTarget(row.position, row.max, row.duration), row.time)
        << row.position << "/" << row.max;
}

TEST(PreviewRulesTest, ClockTexts) {
  EXPECT_EQ(ClockText(3725500000), "1:02:06");  // 3725.5 s: ties to even
  EXPECT_EQ(ClockText(3724500000), "1:02:04");
  EXPECT_EQ(ClockText(3724500001), "1:02:05");
  EXPECT_EQ(ClockText(59600000), "0:01:00");
  EXPECT_EQ(ClockText(-1), "0:00:00");
  EXPECT_EQ(ClockText(-2000000), "0:00:00");
}

}  // namespace
}  // namespace app
