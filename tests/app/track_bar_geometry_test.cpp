// The range track bar's arithmetic: the bars of the program (the crop
// dialog's seek bar, the watermark dialog's two-thumb bar, the main
// window's seek and volume bars), clamping, presses and keys.
#include <gtest/gtest.h>

#include "app/track_bar_geometry.h"

namespace dialogs {
namespace {

// Checks the integer arithmetic behind the program's track bars. ComputeTrackBarGeometry turns a
// bar's shape into thumb sizes, travel and a track rectangle, and methods on that result map
// between pixels and positions. PressAt and KeyStep decide which of two thumbs a press or key
// concerns and where it goes, and the clamps keep the thumbs in range and apart. The parameterised
// suite compares every geometry field for five shapes, and the plain tests trace single cases with
// their numbers.
struct GeometryCase {
  const char* name;
  TTrackBarShape shape;
  int half, thumbWidth, thumbHeight, travel, trackOffset;
  TBarRect track;
  int thumbY;
};

class TrackBarGeometryTest : public ::testing::TestWithParam<GeometryCase> {};

TEST_P(TrackBarGeometryTest, OffsetsTravelAndTrack) {
  const GeometryCase& c = GetParam();
  const TTrackBarGeometry g = ComputeTrackBarGeometry(c.shape);
  EXPECT_EQ(g.Half, c.half);
  EXPECT_EQ(g.ThumbWidth, c.thumbWidth);
  EXPECT_EQ(g.ThumbHeight, c.thumbHeight);
  EXPECT_EQ(g.Travel, c.travel);
  EXPECT_EQ(g.TrackOffset, c.trackOffset);
  EXPECT_EQ(g.Track, c.track);
  EXPECT_EQ(g.ThumbY(), c.thumbY);
  // The marker is expected to be as tall as the track counted inclusively: for CropSeekBar that is
  // 15 - 5 + 1 = 11 pixels.
  EXPECT_EQ(g.MarkerHeight, c.track.Bottom - c.track.Top + 1);
}

// Shapes list width, height, Min, Max, ThumbSize, TrackSize and style, then a pointer picture's
// size. In each row Half is ThumbWidth div 2, and the track spans Travel pixels from Half +
// TrackOffset. For MinAboveZero it also adds the 100 x 10 / 20 = 50 pixels that Min stands for,
// giving 10 + 50 = 60.
INSTANTIATE_TEST_SUITE_P(Bars, TrackBarGeometryTest,
                         ::testing::Values(
                             // 380 x 20, ThumbSize 15, user-drawn, Max 380
                             GeometryCase{"CropSeekBar",
                                          {380, 20, 0, 380, 15, 10, tsUserDrawn},
                                          7,
                                          15,
                                          15,
                                          365,
                                          0,
                                          {7, 5, 372, 15},
                                          3},
                             // 237 x 21, ThumbSize 12, rectangle thumbs, TrackSize 6
                             GeometryCase{"WatermarkRange",
                                          {237, 21, 0, 100, 12, 6, tsRectangle},
                                          3,
                                          6,
                                          12,
                                          225,
                                          3,
                                          {6, 7, 231, 13},
                                          4},
                             // the constructor's 500 x 50 bar: raised thumbs of 20, range 0..20
                             GeometryCase{"Defaults", {}, 5, 10, 20, 480, 5, {10, 20, 490, 30}, 15},
                             // positions count from 0, not from Min: the track moves right by
                             // the part of the travel that Min stands for
                             GeometryCase{"MinAboveZero",
                                          {120, 20, 10, 30, 20, 4, tsUserDrawn},
                                          10,
                                          20,
                                          20,
                                          100,
                                          0,
                                          {60, 8, 160, 12},
                                          0},
                             // pointer thumbs take their size from the picture
                             GeometryCase{"Pointer",
                                          {200, 30, 0, 10, 99, 4, tsSmallPointer, 11, 14},
                                          5,
                                          11,
                                          14,
                                          189,
                                          0,
                                          {5, 13, 194, 17},
                                          8}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TrackBarPositionTest, CropSeekBarPressAndThumb) {
  const TTrackBarGeometry g = ComputeTrackBarGeometry({380, 20, 0, 380, 15, 10, tsUserDrawn});
  // a press at x = 100: (100 - 7) x 380 div 365 = 96
  EXPECT_EQ(g.PositionAt(100), 96);
  // ThumbX maps back without the Half because TrackOffset is 0 here: 365 x 96 div 380 = 92, one
  // short of 100 - 7 = 93, since both divisions truncate.
  EXPECT_EQ(g.ThumbX(96), 365 * 96 / 380);
  EXPECT_EQ(g.ThumbX(0), 0);
  EXPECT_EQ(g.ThumbX(380), 365);
  // left of the offset the position goes negative (the setter clamps it)
  EXPECT_EQ(g.PositionAt(0), -7);
  // TickX adds Half to the thumb place: 7 + 365 = 372, the centre of a thumb at Max.
  EXPECT_EQ(g.TickX(380), 372);
}

TEST(TrackBarPositionTest, MarkerSitsBetweenTheThumbs) {
  const TTrackBarGeometry g = ComputeTrackBarGeometry({237, 21, 0, 100, 12, 6, tsRectangle});
  // With TrackOffset 3, ThumbX adds it: 225 x 20 div 100 + 3 = 48 and 225 x 60 div 100 + 3 = 138,
  // the left edges of the thumb rectangles the press test uses.
  const int lower = g.ThumbX(20), upper = g.ThumbX(60);
  EXPECT_EQ(lower, 225 * 20 / 100 + 3);
  EXPECT_EQ(upper, 225 * 60 / 100 + 3);
  // The marker sits midway between the lower thumb's right edge and the upper thumb's left edge:
  // (6 + 48 + 138) div 2 = 96, where 6 is ThumbWidth.
  EXPECT_EQ(g.MarkerX(lower, upper), (6 + lower + upper) / 2);
  EXPECT_EQ(g.MarkerBackgroundX(lower, upper), g.MarkerX(lower, upper) - 1);
}

TEST(TrackBarClampTest, PositionsStayInRangeAndApart) {
  struct Case {
    int v, other, min, max;
    bool second;
    int lower, upper;  // ClampLowerPosition(v, other...), ClampUpperPosition(v, other, max)
  } cases[] = {
      {25, 10, 0, 20, false, 20, 20},  // beyond Max gives Max
      {-3, 10, 0, 20, false, 0, 11},   // below Min gives Min; upper is held above the lower
      {10, 10, 0, 20, true, 9, 11},    // the thumbs never meet
      {12, 10, 0, 20, true, 9, 12},   {5, 10, 0, 20, true, 5, 11}, {5, 10, 0, 20, false, 5, 11},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "v=" << c.v << " other=" << c.other);
    // With second set, the lower thumb stays below the other at other - 1, so 10 and 12 both give
    // 9. Without it only Min..Max applies, so 25 gives 20 and 5 stays.
    EXPECT_EQ(ClampLowerPosition(c.v, c.other, c.min, c.max, c.second), c.lower);
    EXPECT_EQ(ClampUpperPosition(c.v, c.other, c.max), c.upper);
  }
}

// Positions come from PositionAt, which subtracts only Half (3) here: x = 120 gives 117 x 100 div
// 225 = 52, x = 90 gives 38, x = 200 gives 87 and x = 50 gives 20. Shift-presses instead step the
// chosen thumb, so 61, 59 and 19 are 60 + 1, 60 - 1 and 20 - 1.
TEST(TrackBarPressTest, WhichThumbAndWhatAPressDoes) {
  const TTrackBarGeometry g = ComputeTrackBarGeometry({237, 21, 0, 100, 12, 6, tsRectangle});
  const TBarRect lower{48, 4, 54, 16}, upper{138, 4, 144, 16};  // the thumbs at 20 and 60
  struct Case {
    const char* what;
    int x, y;
    bool shift, second;
    TBarPress expected;
  } cases[] = {
      {"inside the lower thumb", 50, 10, false, true, {false, true, false, 0}},
      {"inside the upper thumb", 140, 10, false, true, {true, true, false, 0}},
      {"right of the middle moves the upper", 120, 10, false, true, {true, false, true, 52}},
      {"left of the middle moves the lower", 90, 10, false, true, {false, false, true, 38}},
      {"a thumb's column but above it", 50, 2, false, true, {false, false, true, 20}},
      {"shift right of the upper", 200, 10, true, true, {true, false, true, 61}},
      {"shift left of the upper", 100, 10, true, true, {true, false, true, 59}},
      {"shift left of the lower", 10, 10, true, true, {false, false, true, 19}},
      {"one thumb: everything is the lower", 200, 10, false, false, {false, false, true, 87}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TBarPress p = PressAt(g, c.x, c.y, c.shift, c.second, lower, upper, 20, 60, 1);
    EXPECT_EQ(p.Upper, c.expected.Upper);
    EXPECT_EQ(p.StartTracking, c.expected.StartTracking);
    EXPECT_EQ(p.SetPosition, c.expected.SetPosition);
    // A press on a thumb starts tracking without setting a position, so Position is compared only
    // where one is set.
    if (c.expected.SetPosition) {
      EXPECT_EQ(p.Position, c.expected.Position);
    }
  }
}

TEST(TrackBarPressTest, UserDrawnBarsNeverStartTracking) {
  // their thumb rectangles stay empty: any press moves the thumb there, and
  // with two thumbs any press right of x = 0 concerns the upper one
  const TTrackBarGeometry g = ComputeTrackBarGeometry({380, 20, 0, 380, 15, 10, tsUserDrawn});
  const TBarRect none{};
  for (int x : {1, 7, 100, 379}) {
    const TBarPress p = PressAt(g, x, 10, false, true, none, none, 0, 10, 1);
    EXPECT_TRUE(p.Upper) << x;
    EXPECT_FALSE(p.StartTracking) << x;
    // The press reports the raw PositionAt value, which is negative near the left edge: x = 1
    // gives (1 - 7) x 380 div 365 = -6.
    EXPECT_EQ(p.Position, g.PositionAt(x)) << x;
  }
  EXPECT_FALSE(PressAt(g, 0, 10, false, true, none, none, 0, 10, 1).Upper);
}

// KeyStep gets a small step of 1 and a page step of 5. Page keys move by 5 and arrows by 1, with
// Left and Down going downward. Shift picks the upper thumb only when a second thumb exists.
TEST(TrackBarKeyTest, KeysStepTheirThumb) {
  struct Case {
    TBarKey key;
    bool shift, second;
    bool upper;
    int delta;
  } cases[] = {
      {bkPageUp, false, false, false, 5}, {bkPageDown, false, false, false, -5},
      {bkLeft, false, true, false, -1},   {bkDown, false, true, false, -1},
      {bkUp, true, true, true, 1},        {bkRight, true, true, true, 1},
      {bkRight, true, false, false, 1},   {bkOther, false, false, false, 0},
  };
  for (const Case& c : cases) {
    const TBarKeyStep step = KeyStep(c.key, c.shift, c.second, 1, 5);
    EXPECT_EQ(step.Upper, c.upper) << c.key;
    EXPECT_EQ(step.Delta, c.delta) << c.key;
  }
}

// Pixels with an odd x + y are dithered: white turns silver and silver turns grey. Even sums such
// as (0, 0), (7, 7) and (2, 2) keep the colour given.
TEST(TrackBarDitherTest, OddPixelsSilverOrGreyOnSilver) {
  EXPECT_EQ(DitherPixel(0xFFFFFF, 0, 0), 0xFFFFFFu);
  EXPECT_EQ(DitherPixel(0xFFFFFF, 1, 0), 0xC0C0C0u);
  EXPECT_EQ(DitherPixel(0xFFFFFF, 3, 4), 0xC0C0C0u);
  EXPECT_EQ(DitherPixel(0xFFFFFF, 7, 7), 0xFFFFFFu);
  EXPECT_EQ(DitherPixel(0xC0C0C0, 0, 1), 0x808080u);
  EXPECT_EQ(DitherPixel(0xC0C0C0, 2, 2), 0xC0C0C0u);
}

}  // namespace
}  // namespace dialogs
