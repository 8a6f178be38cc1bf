// The rectangle tracker's arithmetic: handle places, the hit test order,
// drag steps at and above the minimum size, and the companion control.
#include <gtest/gtest.h>

#include "app/rect_tracker_geometry.h"

namespace dialogs {
namespace {

TEST(RectTrackerZonesTest, HandlesSitAtTheMiddleRoundedUp) {
  EXPECT_EQ(HandleMid(65), 30);
  EXPECT_EQ(HandleMid(64), 29);
  EXPECT_EQ(HandleMid(10), 2);
  // width 65: the top handle covers x = 30..34
  const TTrackerRect top = ZoneRect(2, 65, 65);
  EXPECT_EQ(top, (TTrackerRect{30, 0, 35, 5}));
  EXPECT_EQ(ZoneRect(3, 64, 40), (TTrackerRect{29, 35, 34, 40}));
  EXPECT_EQ(ZoneRect(1, 65, 40), (TTrackerRect{60, 17, 65, 22}));
  EXPECT_EQ(InnerRect(65, 40), (TTrackerRect{2, 2, 63, 38}));
  const auto order = HandlePaintOrder(65, 40);
  EXPECT_EQ(order[0], (TTrackerRect{0, 0, 5, 5}));
  EXPECT_EQ(order[1], (TTrackerRect{0, 17, 5, 22}));
  EXPECT_EQ(order[2], (TTrackerRect{0, 35, 5, 40}));
  EXPECT_EQ(order[7], (TTrackerRect{60, 35, 65, 40}));
}

TEST(RectTrackerZonesTest, HitTestOrderAndExclusiveEdges) {
  struct Case {
    int x, y, w, h, zone;
    TTrackerCursor cursor;
  } cases[] = {
      {0, 0, 65, 65, 4, tcSizeNWSE},
      {4, 4, 65, 65, 4, tcSizeNWSE},
      {5, 5, 65, 65, 8, tcSizeAll},  // right and bottom excluded: inside
      {64, 64, 65, 65, 7, tcSizeNWSE},
      {0, 64, 65, 65, 6, tcSizeNESW},
      {64, 0, 65, 65, 5, tcSizeNESW},
      {0, 30, 65, 65, 0, tcSizeWE},
      {64, 32, 65, 65, 1, tcSizeWE},
      {30, 0, 65, 65, 2, tcSizeNS},
      {34, 64, 65, 65, 3, tcSizeNS},
      {35, 0, 65, 65, 9, tcDefault},
      {35, 2, 65, 65, 8, tcSizeAll},
      {1, 1, 65, 65, 4, tcSizeNWSE},
      {1, 20, 65, 65, 9, tcDefault},  // the frame's outer strip
      {63, 20, 65, 65, 9, tcDefault},
      {20, 63, 65, 65, 9, tcDefault},
      {-1, 0, 65, 65, 9, tcDefault},
      {65, 65, 65, 65, 9, tcDefault},
      // at the minimum size the corners win over the edge handles
      {2, 2, 10, 10, 4, tcSizeNWSE},
      {7, 2, 10, 10, 5, tcSizeNESW},
      {2, 7, 10, 10, 6, tcSizeNESW},
      {7, 7, 10, 10, 7, tcSizeNWSE},
      {5, 5, 10, 10, 7, tcSizeNWSE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "(" << c.x << ", " << c.y << ") in " << c.w << "x" << c.h);
    EXPECT_EQ(TrackerHitTest(c.x, c.y, c.w, c.h), c.zone);
    EXPECT_EQ(ZoneCursor(TrackerHitTest(c.x, c.y, c.w, c.h)), c.cursor);
  }
}

TEST(RectTrackerDragTest, OneStepPerZone) {
  const TTrackerBounds b{100, 50, 65, 40};
  struct Case {
    const char* what;
    int zone;
    TTrackerBounds from;
    int x, y;  // the mouse; the anchor is (20, 20)
    TTrackerBounds to;
    int anchorX, anchorY;
  } cases[] = {
      {"left edge", 0, b, 15, 30, {95, 50, 70, 40}, 20, 20},
      {"right edge follows the mouse", 1, b, 25, 30, {100, 50, 70, 40}, 25, 20},
      {"top edge", 2, b, 30, 17, {100, 47, 65, 43}, 20, 20},
      {"bottom edge", 3, b, 30, 26, {100, 50, 65, 46}, 20, 26},
      {"top-left corner", 4, b, 17, 16, {97, 46, 68, 44}, 20, 20},
      {"top-right corner", 5, b, 24, 16, {100, 46, 69, 44}, 24, 20},
      {"bottom-left corner", 6, b, 17, 23, {97, 50, 68, 43}, 20, 23},
      {"bottom-right corner", 7, b, 23, 23, {100, 50, 68, 43}, 23, 23},
      {"move", 8, b, 27, 11, {107, 41, 65, 40}, 20, 20},
      {"nowhere", 9, b, 27, 11, b, 20, 20},
      // at the minimum width a left-handle drag to the right changes nothing
      {"left at minimum, inwards", 0, {100, 50, 10, 40}, 26, 20, {100, 50, 10, 40}, 20, 20},
      {"left at minimum, outwards", 0, {100, 50, 10, 40}, 14, 20, {94, 50, 16, 40}, 20, 20},
      // the right handle below the minimum: width stays 10, anchor follows
      {"right below minimum", 1, {100, 50, 12, 40}, 10, 20, {100, 50, 10, 40}, 10, 20},
      {"top at minimum, inwards", 2, {100, 50, 65, 10}, 20, 26, {100, 50, 65, 10}, 20, 20},
      {"top-left, width at minimum", 4, {100, 50, 10, 40}, 24, 17, {100, 47, 10, 43}, 20, 20},
      {"top-left, height at minimum", 4, {100, 50, 65, 10}, 17, 24, {97, 50, 68, 10}, 20, 20},
      {"top-right, height at minimum", 5, {100, 50, 65, 10}, 23, 24, {100, 50, 68, 10}, 23, 20},
      {"bottom-left, width at minimum", 6, {100, 50, 10, 40}, 24, 25, {100, 50, 10, 45}, 20, 25},
      // a left edge pushed past the minimum: the constraint keeps the width,
      // the left edge goes where it was asked to
      {"left edge past the minimum", 0, {100, 50, 12, 40}, 25, 20, {105, 50, 10, 40}, 20, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TDragStep step = DragStep(c.zone, c.from, 20, 20, c.x, c.y);
    EXPECT_EQ(step.Bounds, c.to);
    EXPECT_EQ(step.AnchorX, c.anchorX);
    EXPECT_EQ(step.AnchorY, c.anchorY);
  }
}

TEST(RectTrackerBoundsTest, TrackRectConstraintAndCompanion) {
  EXPECT_EQ(TrackRect({95, 95, 210, 60}), (TTrackerRect{97, 97, 303, 153}));
  EXPECT_EQ(Constrain({1, 2, 3, 40}), (TTrackerBounds{1, 2, 10, 40}));
  EXPECT_EQ(Constrain({1, 2, 30, -4}), (TTrackerBounds{1, 2, 30, 10}));
  // a companion at (100, 100), 200 x 50 puts the tracker at (95, 95), 210 x 60
  EXPECT_EQ(TrackerAround({100, 100, 200, 50}), (TTrackerBounds{95, 95, 210, 60}));
  EXPECT_EQ(CompanionBounds({95, 95, 210, 60}), (TTrackerBounds{100, 100, 200, 50}));
  EXPECT_EQ(CompanionBounds({120, 80, 210, 60}), (TTrackerBounds{125, 85, 200, 50}));
}

}  // namespace
}  // namespace dialogs
