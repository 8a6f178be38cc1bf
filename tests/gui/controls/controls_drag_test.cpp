// The two custom controls as widgets, driven by Qt Test's mouse and keys:
// the positions, events and pictures that drags and key presses give.
#include <gtest/gtest.h>

#include <QPainter>
#include <QTest>
#include <QWidget>
#include <string>
#include <vector>

#include "gui/controls/rect_tracker.h"
#include "gui/controls/track_bar2.h"

namespace dialogs {
namespace {

// The crop dialog's seek bar: 380 x 20, user-drawn, thumb 15, Max 380.
struct UserDrawnBar : ::testing::Test {
  // Each test gets a fresh bar. Geometry, styles and Max are set before show(), so the first paint
  // already uses the 15-pixel user-drawn thumb on a 380-wide range.
  UserDrawnBar() {
    bar.resize(380, 20);
    bar.SetTrackStyle(trUserDrawn);
    bar.SetThumbStyle(tsUserDrawn);
    bar.SetTickStyle(tiUserDrawn);
    bar.SetThumbSize(15);
    bar.SetMax(380);
    // The report reads PositionL() when the change fires, so each "change" entry records the
    // position after the move that caused it.
    bar.OnChange = [this](TTrackBar2*) {
      events.push_back("change " + std::to_string(bar.PositionL()));
    };
    bar.OnDrawThumb = [this](TTrackBar2*, QPainter& p, int x, int y) {
      // The owner paints a 15 x 15 red square at the offered corner; the canvas checks below look
      // for this red.
      p.fillRect(x, y, 15, 15, Qt::red);
      events.push_back("thumb " + std::to_string(x) + "," + std::to_string(y));
    };
    bar.show();
    bar.grab();  // the first full paint
    // The setup's own paint left "thumb" reports; clearing them leaves each test only the events
    // its actions cause.
    events.clear();
  }
  TTrackBar2 bar;
  std::vector<std::string> events;
};

TEST_F(UserDrawnBar, PressMovesTheThumbThereAndTheOwnerDrags) {
  QTest::mousePress(&bar, Qt::LeftButton, {}, QPoint(100, 10));
  // 365 is the travel left after the 15-pixel thumb (380 - 15), and 7 is half the thumb. The
  // thumb's x then follows as 96 x 365 div 380 = 92.
  EXPECT_EQ(bar.PositionL(), 96);  // (100 - 7) x 380 div 365
  EXPECT_EQ(events, (std::vector<std::string>{"change 96", "thumb 92,3"}));
  EXPECT_FALSE(bar.TrackingL()) << "user-drawn thumbs are never tracked";
  QTest::mouseMove(&bar, QPoint(200, 10));
  EXPECT_EQ(bar.PositionL(), 96) << "dragging is the owner's";
  QTest::mouseRelease(&bar, Qt::LeftButton, {}, QPoint(200, 10));
  // The picture: the owner's thumb at (92, 3); the old place was restored.
  const QImage canvas = bar.Canvas();
  EXPECT_EQ(canvas.pixelColor(92, 3), QColor(Qt::red));
  // The thumb began at position 0, so (3, 10) lay inside its first square, which must no longer be
  // red.
  EXPECT_NE(canvas.pixelColor(3, 10), QColor(Qt::red));
}

TEST_F(UserDrawnBar, ClampsAndStillReportsAChange) {
  bar.SetPositionL(500);
  // 500 is above Max, so the position becomes 380. The thumb's x is 380 x 365 div 380 = 365, flush
  // with the right end.
  EXPECT_EQ(bar.PositionL(), 380);
  bar.SetPositionL(380);  // equal: nothing
  bar.SetPositionL(-5);
  EXPECT_EQ(bar.PositionL(), 0);
  // Only the three calls that changed the position appear; each reports the change first and then
  // draws the thumb.
  EXPECT_EQ(events,
            (std::vector<std::string>{"change 380", "thumb 365,3", "change 0", "thumb 0,3"}));
}

// The watermark dialog's range bar: 237 x 21, rectangle thumbs of 12, two
// thumbs, track 6 high.
struct RangeBar : ::testing::Test {
  // The upper position is set before the lower one, so the lower value 20 is placed below an upper
  // thumb already at 60.
  RangeBar() {
    bar.resize(237, 21);
    bar.SetThumbStyle(tsRectangle);
    bar.SetThumbSize(12);
    bar.SetTrackSize(6);
    bar.SetSecondThumb(true);
    bar.SetMax(100);
    bar.SetPositionU(60);
    bar.SetPositionL(20);
    bar.SetTickStyle(tiLine);
    bar.SetTickInterval(10);
    bar.OnChange = [this](TTrackBar2*) { ++changes; };
    bar.show();
    bar.grab();
    // The setup calls counted their own changes; resetting leaves only the test's.
    changes = 0;
  }
  TTrackBar2 bar;
  int changes = 0;
};

TEST_F(RangeBar, GeometryAndPicture) {
  // The track runs half a thumb (6) in from each side of the 237-wide bar. It is 6 high and
  // centred in 21 rows: 7 to 13.
  EXPECT_EQ(bar.Geometry().Track, (TBarRect{6, 7, 231, 13}));
  // Left = 225 x 20 / 100 + 3 = 48, where 225 is 237 - 12. The rectangle thumb is 6 wide and 12
  // high, rows 4 to 16.
  EXPECT_EQ(bar.LowerThumbRect(), (TBarRect{48, 4, 54, 16}));
  // 225 x 60 / 100 + 3 = 138.
  EXPECT_EQ(bar.UpperThumbRect(), (TBarRect{138, 4, 144, 16}));
  const QImage c = bar.Canvas();
  EXPECT_EQ(c.pixelColor(48, 10), QColor(Qt::black)) << "thumb outline";
  EXPECT_EQ(c.pixelColor(50, 10), bar.ThumbColor()) << "thumb face";
  EXPECT_EQ(c.pixelColor(96, 10), QColor(Qt::black)) << "marker between the thumbs";
  EXPECT_EQ(c.pixelColor(30, 10), QColor(Qt::white)) << "track";
  EXPECT_EQ(c.pixelColor(bar.Geometry().TickX(50), 3), QColor(Qt::black)) << "tick line";
}

TEST_F(RangeBar, DraggingTheUpperThumbThenTheLowerAgainstIt) {
  // 140 lies inside the upper thumb's rectangle (138 to 144), so the press grabs that thumb rather
  // than jumping.
  QTest::mousePress(&bar, Qt::LeftButton, {}, QPoint(140, 10));
  EXPECT_TRUE(bar.TrackingU());
  QTest::mouseMove(&bar, QPoint(170, 10));
  QTest::mouseMove(&bar, QPoint(200, 10));
  EXPECT_EQ(bar.PositionU(), 87);  // (200 - 3) x 100 div 225
  QTest::mouseRelease(&bar, Qt::LeftButton, {}, QPoint(200, 10));
  EXPECT_FALSE(bar.TrackingU());
  // The two moves each changed the position; the test expects no further report from the release.
  EXPECT_EQ(changes, 2);
  const QImage c = bar.Canvas();
  EXPECT_EQ(c.pixelColor(140, 10), QColor(Qt::white)) << "the old place shows the track again";
  EXPECT_EQ(bar.UpperThumbRect().Left, 225 * 87 / 100 + 3);

  QTest::mousePress(&bar, Qt::LeftButton, {}, QPoint(50, 10));
  EXPECT_TRUE(bar.TrackingL());
  QTest::mouseMove(&bar, QPoint(230, 10));
  QTest::mouseRelease(&bar, Qt::LeftButton, {}, QPoint(230, 10));
  // The lower thumb is pushed toward 230 but is held one step below the upper position of 87.
  EXPECT_EQ(bar.PositionL(), 86) << "never reaches the upper thumb";
  EXPECT_EQ(bar.PositionU(), 87);
}

// A bar already on screen that gets a new range (a dialog learns the file's
// length after showing) places and drags its thumbs on the new range.
TEST_F(RangeBar, ANewRangeOnAShownBarMovesTheThumbsToIt) {
  // Max shrinks from 100 to 10 while shown, so the 225-pixel travel now stands for 10 steps.
  bar.SetMax(10);
  bar.SetPositionL(0);
  bar.SetPositionU(5);
  bar.grab();
  // 225 x 5 / 10 + 3 = 115.
  EXPECT_EQ(bar.UpperThumbRect().Left, 225 * 5 / 10 + 3);
  EXPECT_EQ(bar.LowerThumbRect().Left, 3);
  // The press lands 2 pixels inside the thumb so it takes the thumb; 228 is 225 + 3, the top of
  // the travel.
  QTest::mousePress(&bar, Qt::LeftButton, {}, QPoint(bar.UpperThumbRect().Left + 2, 10));
  QTest::mouseMove(&bar, QPoint(228, 10));
  QTest::mouseRelease(&bar, Qt::LeftButton, {}, QPoint(228, 10));
  EXPECT_EQ(bar.PositionU(), 10);
}

TEST_F(RangeBar, KeysAndShiftClicks) {
  bar.setFocus();
  QTest::keyClick(&bar, Qt::Key_Right);
  // An unmodified arrow acts on the lower thumb: 20 becomes 21. With Shift, PageUp moved the upper
  // thumb from 60 to 62.
  EXPECT_EQ(bar.PositionL(), 21);
  QTest::keyClick(&bar, Qt::Key_PageUp, Qt::ShiftModifier);
  EXPECT_EQ(bar.PositionU(), 62);
  QTest::keyClick(&bar, Qt::Key_Down);
  EXPECT_EQ(bar.PositionL(), 20);
  QTest::mouseClick(&bar, Qt::LeftButton, Qt::ShiftModifier, QPoint(220, 10));
  EXPECT_EQ(bar.PositionU(), 63) << "shift right of the upper thumb: one step";
  QTest::mouseClick(&bar, Qt::LeftButton, Qt::ShiftModifier, QPoint(10, 10));
  EXPECT_EQ(bar.PositionL(), 19);
}

TEST_F(RangeBar, DisabledHatchesTrackAndThumbs) {
  bar.setEnabled(false);
  bar.grab();
  const QImage c = bar.Canvas();
  // Track: white and silver alternate.
  EXPECT_NE(c.pixelColor(30, 9), c.pixelColor(31, 9));
  // The disabled track alternates pixels, one of each neighbouring pair being silver (192, 192,
  // 192).
  EXPECT_TRUE(c.pixelColor(30, 9) == QColor(192, 192, 192) ||
              c.pixelColor(31, 9) == QColor(192, 192, 192));
  // Thumb face: hatched, the outline stays.
  EXPECT_NE(c.pixelColor(50, 10), c.pixelColor(51, 10));
  EXPECT_EQ(c.pixelColor(48, 10), QColor(Qt::black));
}

// The tracker over a dark parent.
struct Tracker : ::testing::Test {
  Tracker() {
    parent.resize(400, 300);
    // The dark fill gives the white frame and handles something to contrast with, and it shows
    // through the tracker's inside.
    parent.setAutoFillBackground(true);
    QPalette dark = parent.palette();
    dark.setColor(QPalette::Window, QColor(20, 20, 20));
    parent.setPalette(dark);
    // With no companion set, the tracker starts at (100, 100), 65 x 65, as the hover test
    // confirms.
    tracker = new TRectTracker(&parent);
    tracker->move(100, 100);
    tracker->OnChange = [this](TRectTracker*, const TTrackerRect& r) {
      events.push_back("change " + std::to_string(r.Left) + "," + std::to_string(r.Top) + "," +
                       std::to_string(r.Right) + "," + std::to_string(r.Bottom));
    };
    tracker->OnMouseDown = [this](TRectTracker* t, Qt::MouseButtons, Qt::KeyboardModifiers, int,
                                  int) {
      // TrackerCursor() was set by the hover before the press, so a press inside the rectangle
      // reports "down move".
      events.push_back(t->TrackerCursor() == tcSizeAll ? "down move" : "down");
    };
    tracker->OnMouseUp = [this](TRectTracker*, Qt::MouseButtons, Qt::KeyboardModifiers, int, int) {
      events.push_back("up");
    };
    parent.show();
  }
  // A drag with the mouse at points of the parent.
  void Drag(QPoint from, std::initializer_list<QPoint> through) {
    // The resting move lets the tracker choose its cursor, and so its kind of drag, before the
    // button goes down.
    QTest::mouseMove(tracker, tracker->mapFromParent(from));
    QTest::mousePress(tracker, Qt::LeftButton, {}, tracker->mapFromParent(from));
    QPoint last = from;
    for (QPoint p : through) {
      // Each point is mapped again because the tracker may have moved during the previous step.
      QTest::mouseMove(tracker, tracker->mapFromParent(p));
      last = p;
    }
    // With an empty list, last stays at from, giving a press and release on one spot.
    QTest::mouseRelease(tracker, Qt::LeftButton, {}, tracker->mapFromParent(last));
  }
  QWidget parent;
  TRectTracker* tracker = nullptr;
  std::vector<std::string> events;
};

TEST_F(Tracker, CornerDragResizesAndReportsAfterTheRelease) {
  // The parent point 162, 162 is (62, 62) inside the tracker, the bottom-right handle. The moves
  // add 20 and 10 to the size: 85 x 75.
  Drag({162, 162}, {{172, 167}, {182, 172}});
  EXPECT_EQ(tracker->Bounds(), (TTrackerBounds{100, 100, 85, 75}));
  // The reported rectangle lies 2 pixels inside the bounds on each side (102 to 183 of 100 to
  // 185), and it arrives only after "up".
  EXPECT_EQ(events, (std::vector<std::string>{"down", "up", "change 102,102,183,173"}));
}

TEST_F(Tracker, MoveByTheInsideTakesTheCompanionAlong) {
  QWidget companion(&parent);
  companion.setGeometry(100, 100, 200, 50);
  tracker->SetAcControl(&companion);
  // The tracker wraps the companion with 5 pixels to spare on each side: 200 x 50 becomes 210 x 60
  // at (95, 95).
  EXPECT_EQ(tracker->Bounds(), (TTrackerBounds{95, 95, 210, 60}));
  Drag({150, 120}, {{155, 125}, {160, 135}});
  // A drag by (10, 15) moves the tracker and the companion by the same amount.
  EXPECT_EQ(tracker->Bounds(), (TTrackerBounds{105, 110, 210, 60}));
  EXPECT_EQ(companion.geometry(), QRect(110, 115, 200, 50));
  EXPECT_EQ(events.front(), "down move");
}

TEST_F(Tracker, MinimumSizeAndNoChangeWithoutMovement) {
  // The right handle is dragged 122 pixels left, past the left edge; the width stops at 10 and the
  // left edge stays put.
  Drag({162, 130}, {{100, 130}, {40, 130}});  // the right handle far to the left
  EXPECT_EQ(tracker->width(), 10);
  EXPECT_EQ(tracker->x(), 100);
  events.clear();
  Drag({105, 105}, {});
  EXPECT_EQ(events, (std::vector<std::string>{"down move", "up"})) << "no change without movement";
}

TEST_F(Tracker, ACompanionThatGoesIsNoLongerFollowed) {
  auto* companion = new QWidget(&parent);
  companion->setGeometry(100, 100, 200, 50);
  tracker->SetAcControl(companion);
  delete companion;
  EXPECT_EQ(tracker->AcControl(), nullptr);
  Drag({150, 120}, {{160, 130}});
  // The bounds keep the companion's 210 x 60. Only the tracker moves, by (10, 10).
  EXPECT_EQ(tracker->Bounds(), (TTrackerBounds{105, 105, 210, 60}));
}

TEST_F(Tracker, HoverSetsTheCursorOnly) {
  // (2, 30) lies on the left edge, away from the corners, so it gets the horizontal resize cursor.
  QTest::mouseMove(tracker, QPoint(2, 30));
  EXPECT_EQ(tracker->TrackerCursor(), tcSizeWE);
  EXPECT_EQ(tracker->cursor().shape(), Qt::SizeHorCursor);
  QTest::mouseMove(tracker, QPoint(63, 63));
  EXPECT_EQ(tracker->TrackerCursor(), tcSizeNWSE);
  EXPECT_EQ(tracker->Bounds(), (TTrackerBounds{100, 100, 65, 65}));
  EXPECT_TRUE(events.empty());
}

TEST_F(Tracker, DrawsWhiteFrameAndHandlesOverWhatLiesBeneath) {
  const QImage shot = parent.grab().toImage();
  // The tracker stands at (100, 100) in the parent, so at() takes tracker coordinates.
  auto at = [&](int x, int y) { return shot.pixelColor(100 + x, 100 + y); };
  EXPECT_EQ(at(0, 0), QColor(Qt::white)) << "top-left handle";
  EXPECT_EQ(at(64, 32), QColor(Qt::white)) << "right handle";
  EXPECT_EQ(at(30, 30), QColor(20, 20, 20)) << "the inside shows the parent";
  int white = 0;
  // Along row 2 the frame is dotted: of 10 pixels, between 3 and 7 are white, neither solid nor
  // absent.
  for (int x = 10; x < 20; ++x) white += at(x, 2) == QColor(Qt::white);
  EXPECT_GE(white, 3) << "dotted frame";
  EXPECT_LE(white, 7);
}

}  // namespace
}  // namespace dialogs
