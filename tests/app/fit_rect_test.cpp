// Fitting a picture into an area: proportions kept, centred, ties of the
// inset rounded to even, scaling up as well as down.
#include <gtest/gtest.h>

#include "app/fit_rect.h"

namespace {

// Rectangles are left, top, right, bottom. In the first row, the 720x480 source scaled to width
// 420 is 280 high, which leaves (303 - 280) / 2 = 11.5; that rounds to 12, giving top 12 and
// bottom 303 - 12 = 291. In the tall row, 210 * 100 / 400 = 52.5 wide leaves 159.75, which rounds
// to 160 on the left.
TEST(FitRect, LargestCentredRectangleOfTheSourceProportions) {
  struct Row {
    const char* what;
    app::TPictureRect source, destination, fitted;
  };
  const Row rows[] = {
      {"720x480 in 420x303: inset Round(11.5) = 12",
       {0, 0, 720, 480},
       {0, 0, 420, 303},
       {0, 12, 420, 291}},
      {"tall source: the sides move in", {0, 0, 100, 400}, {0, 0, 372, 210}, {160, 0, 212, 210}},
      {"same proportions fill it", {0, 0, 1920, 1080}, {0, 0, 372, 209}, {0, 0, 372, 209}},
      {"small source scaled up", {0, 0, 16, 9}, {10, 20, 382, 230}, {10, 20, 382, 230}},
      {"inset 0.5 rounds to 0", {0, 0, 100, 99}, {0, 0, 100, 100}, {0, 0, 100, 100}},
      {"inset 2.5 rounds to 2", {0, 0, 100, 95}, {0, 0, 100, 100}, {0, 2, 100, 98}},
      {"destination offset kept, Round(37.5) = 38",
       {0, 0, 400, 100},
       {5, 7, 105, 107},
       {5, 45, 105, 69}},
      {"empty source: the destination", {0, 0, 0, 0}, {0, 0, 372, 210}, {0, 0, 372, 210}},
  };
  for (const Row& row : rows) {
    // The rows share one expectation, so the trace tells which row failed.
    SCOPED_TRACE(row.what);
    EXPECT_EQ(app::FitRect(row.source, row.destination), row.fitted);
  }
}

}  // namespace
