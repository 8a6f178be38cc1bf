// The crop dialog's arithmetic: the fitted "before" picture and its shown
// rectangle, preview margins to even source margins, the tracker kept
// inside the picture while dragged, the margin spin edits' 10-pixel rule,
// the zoom field and the "after" picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "app/crop_geometry.h"
#include "tests/support/bitmap_pixels.h"

namespace dialogs {
void PrintTo(const TBox& b, std::ostream* os) {
  *os << "(" << b.Left << ", " << b.Top << ", " << b.Width << " x " << b.Height << ")";
}
void PrintTo(const TCropMargins& m, std::ostream* os) {
  *os << "(top " << m.Top << ", left " << m.Left << ", bottom " << m.Bottom << ", right " << m.Right
      << ")";
}
}  // namespace dialogs

namespace {

using dialogs::TBox;
using dialogs::TCropMargins;

// The preview image of the dialog sits at (29, 50), 420 x 303.
const TBox kImage{29, 50, 420, 303};

TEST(CropGeometry, PictureFittedIntoThePreviewAndItsShownRectangle) {
  struct Row {
    const char* what;
    int width, height;
    app::TPictureRect drawn;
    TBox shownOnForm;
  };
  const Row rows[] = {
      // a = 1.714..., b = 1.584...: full width, Round(11.5) = 12 above and below.
      {"720 x 480", 720, 480, {0, 12, 420, 291}, {30, 63, 418, 277}},
      {"4:3 is taller: full height", 320, 240, {8, 0, 412, 303}, {38, 51, 402, 301}},
      {"scaled up, Round(1.5) = 2", 42, 30, {0, 2, 420, 301}, {30, 53, 418, 297}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const auto fitted = dialogs::FitPicture(row.width, row.height, 420, 303);
    ASSERT_TRUE(fitted);
    EXPECT_EQ(fitted->Drawn, row.drawn);
    EXPECT_EQ(fitted->Shown, (app::TPictureRect{row.drawn.Left + 1, row.drawn.Top + 1,
                                                row.drawn.Right - 1, row.drawn.Bottom - 1}));
    const auto shown = dialogs::ShownRectOnForm(row.width, row.height, kImage);
    ASSERT_TRUE(shown);
    EXPECT_EQ(*shown, row.shownOnForm);
  }
  // A picture without area draws nothing and gives no rectangle.
  EXPECT_FALSE(dialogs::FitPicture(0, 0, 420, 303));
  EXPECT_FALSE(dialogs::ShownRectOnForm(720, 0, kImage));
}

TEST(CropGeometry, PreviewMarginsBecomeEvenSourceMargins) {
  struct Row {
    const char* what;
    int preview, source, shown, expected;
  };
  const Row rows[] = {
      {"20 of 277 shown for 480: 34.66 -> 35 -> 34", 20, 480, 277, 34},
      {"1 on a source twice the shown size", 1, 836, 418, 2},
      {"1 on a source of the shown size: Round(1) div 2 = 0", 1, 418, 418, 0},
      {"3 on a source of the shown size", 3, 418, 418, 2},
      {"ties to even: 1.5 -> 2", 1, 627, 418, 2},
      {"ties to even: 4.5 -> 4", 3, 627, 418, 4},
      {"ties to even: 7.5 -> 8", 5, 627, 418, 8},
      {"no margin", 0, 720, 418, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(dialogs::SourceMargin(row.preview, row.source, row.shown), row.expected);
  }
  // Vertical margins scale with the heights, horizontal ones with the widths.
  const TBox shown{30, 63, 418, 277};
  EXPECT_EQ(dialogs::RecalcSourceCrop({20, 10, 21, 0}, 720, 480, shown),
            (TCropMargins{34, 16, 36, 0}));
}

TEST(CropGeometry, TypedSourceMarginsFitTheOutputAndShowInThePreview) {
  struct Row {
    const char* what;
    dialogs::TCropMargins typed;
    bool vertical, bottomOrRight;
    dialogs::TCropMargins fitted;
  };
  // A 1920 x 1080 source.
  const Row rows[] = {
      {"even values stay", {140, 0, 140, 0}, true, false, {140, 0, 140, 0}},
      {"odd values round down to even", {141, 3, 139, 1}, false, false, {140, 2, 138, 0}},
      {"negative values are 0", {-4, 0, 0, 0}, true, false, {0, 0, 0, 0}},
      {"the typed top gives way to the bottom", {1000, 0, 500, 0}, true, false, {564, 0, 500, 0}},
      {"the typed right gives way to the left", {0, 1900, 0, 1900}, false, true, {0, 1900, 0, 4}},
      {"a margin alone larger than the picture", {0, 0, 0, 5000}, false, true, {0, 0, 0, 1904}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(dialogs::FitSourceMargins(row.typed, 1920, 1080, row.vertical, row.bottomOrRight),
              row.fitted);
  }
  // 140 source rows of 1080 are 38.9 rows of a 300-row preview; the
  // preview's own size is kept.
  EXPECT_EQ(dialogs::PreviewFromSource({140, 100, 140, 0}, 1920, 1080, {0, 0, 533, 300}),
            (dialogs::TCropMargins{39, 28, 39, 0}));
  EXPECT_EQ(dialogs::PreviewFromSource({7, 5, 3, 1}, 400, 300, {0, 0, 400, 300}),
            (dialogs::TCropMargins{7, 5, 3, 1}));
  // Source -> preview -> source comes back within one preview pixel's worth.
  for (int margin : {0, 52, 68, 140, 360}) {
    const dialogs::TBox shown{30, 63, 418, 277};
    const dialogs::TCropMargins preview =
        dialogs::PreviewFromSource({margin, margin, 0, 0}, 720, 480, shown);
    const dialogs::TCropMargins back = dialogs::RecalcSourceCrop(preview, 720, 480, shown);
    EXPECT_LE(std::abs(back.Top - margin), 2) << margin;
    EXPECT_LE(std::abs(back.Left - margin), 2) << margin;
  }
}

TEST(CropGeometry, TrackerAndMarginsStandForEachOther) {
  const TBox shown{30, 63, 418, 277};
  EXPECT_EQ(dialogs::TrackerFromMargins(shown, {}), shown);
  const TBox tracker = dialogs::TrackerFromMargins(shown, {20, 10, 5, 7});
  EXPECT_EQ(tracker, (TBox{40, 83, 401, 252}));
  EXPECT_EQ(dialogs::MarginsFromTracker(shown, tracker), (TCropMargins{20, 10, 5, 7}));
  // A tracker one or two pixels outside the picture (the drag corrections
  // leave it there) gives margins of 0, never negative ones.
  EXPECT_EQ(dialogs::MarginsFromTracker(shown, {28, 61, 422, 281}), (TCropMargins{}));
  // Margins that would leave less than the tracker's minimum keep 10 pixels.
  EXPECT_EQ(dialogs::TrackerFromMargins(shown, {200, 0, 200, 0}).Height, 10);
}

TEST(CropGeometry, DragCorrectionsKeepTheTrackerOnThePicture) {
  const TBox shown{30, 63, 418, 277};  // right edge 448, bottom edge 340
  const dialogs::TDragStart moving{100, 100, 200, 200, true};
  const dialogs::TDragStart resizing{100, 100, 300, 200, false};
  struct Row {
    const char* what;
    dialogs::TDragStart saved;
    TBox bounds, expected;
  };
  const Row rows[] = {
      {"inside: untouched", moving, {120, 110, 100, 100}, {120, 110, 100, 100}},
      {"moved past the right edge stops flush, same size",
       moving,
       {400, 100, 100, 100},
       {348, 100, 100, 100}},
      {"moved past the left edge", moving, {20, 100, 100, 100}, {30, 100, 100, 100}},
      {"moved past the top edge", moving, {100, 50, 100, 100}, {100, 63, 100, 100}},
      {"moved past the bottom edge", moving, {100, 300, 100, 100}, {100, 240, 100, 100}},
      {"moved past the bottom-right corner", moving, {400, 300, 100, 100}, {348, 240, 100, 100}},
      {"two pixels left of the picture are not corrected",
       moving,
       {28, 100, 100, 100},
       {28, 100, 100, 100}},
      {"resized past the left edge: left pinned, right kept from button-down",
       resizing,
       {10, 100, 290, 100},
       {30, 100, 270, 100}},
      {"resized past the top edge: bottom kept from button-down",
       resizing,
       {100, 40, 200, 160},
       {100, 63, 200, 137}},
      {"resized past the right edge: right pinned, left kept",
       resizing,
       {100, 100, 400, 100},
       {100, 100, 348, 100}},
      {"resized past the bottom edge", resizing, {100, 100, 100, 300}, {100, 100, 100, 240}},
      {"resized past right and bottom", resizing, {100, 100, 400, 300}, {100, 100, 348, 240}},
      {"the bottom test admits equality", resizing, {100, 100, 100, 242}, {100, 100, 100, 240}},
      {"the right test does not", resizing, {100, 100, 350, 100}, {100, 100, 350, 100}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const TBox corrected = dialogs::CorrectDrag(row.bounds, row.saved, shown);
    EXPECT_EQ(corrected, row.expected);
    // Whatever was corrected, the margins it gives stay inside the picture.
    const TCropMargins m = dialogs::MarginsFromTracker(shown, corrected);
    EXPECT_GE(std::min({m.Top, m.Left, m.Bottom, m.Right}), 0);
  }
}

TEST(CropGeometry, MarginSpinsShrinkTheRectangleOnlyAbove10Pixels) {
  struct Row {
    const char* what;
    int size, value, last;
    bool allowed;
  };
  const Row rows[] = {
      {"11 pixels: a larger margin is taken", 11, 5, 4, true},
      {"10 pixels: a larger margin is refused", 10, 5, 4, false},
      {"10 pixels: the same value is refused", 10, 4, 4, false},
      {"10 pixels: a smaller margin enlarges, taken", 10, 3, 4, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(dialogs::MarginChangeAllowed(row.size, row.value, row.last), row.allowed);
  }
}

TEST(CropGeometry, ZoomListAndTheZoomWrittenOnOk) {
  struct Row {
    const char* zoom;
    int index;
  };
  const Row rows[] = {{"full", 0},  {"lbox", 1},  {"pan", 0}, {"center", 0},
                      {"orig", -1}, {"cent", -1}, {"", 0}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.zoom);
    const int index = dialogs::ZoomIndexFor(row.zoom);
    EXPECT_EQ(index, row.index);
    // Confirming without touching the hidden list keeps the job's zoom,
    // "pan" and "center" included.
    EXPECT_EQ(dialogs::ZoomAfterOk(row.zoom, index, index), row.zoom);
  }
  EXPECT_EQ(dialogs::ZoomAfterOk("pan", 0, 1), "lbox");
  EXPECT_EQ(dialogs::ZoomAfterOk("lbox", 1, 0), "full");
}

using testsupport::Bgr;
using testsupport::PixelAt;
using testsupport::SetPixel;

TEST(CropGeometry, AfterPictureIsTheRecolouredCropOfTheFrame) {
  // Pixel (x, y) of the frame holds (x, y, 100) outside the kept area; the
  // kept area (2..5, 1..3) holds the row's input colour.
  struct Row {
    const char* what;
    dialogs::TEffectValues effects;
    Bgr in, out;
  };
  const Row rows[] = {
      {"neutral effects copy the frame", {255, 0, 255, 0}, {10, 128, 200}, {10, 128, 200}},
      {"contrast -100 flattens to 170", {256, -100, 256, 0}, {0, 90, 255}, {170, 170, 170}},
      {"brightness 0 sends every level to 1", {0, 0, 256, 0}, {0, 128, 255}, {1, 1, 1}},
      {"brightness 512: 0 stays, 128 reaches 255", {512, 0, 256, 0}, {0, 128, 64}, {0, 255, 127}},
      {"saturation 0 gives grey", {256, 0, 0, 0}, {30, 60, 91}, {60, 60, 60}},
      {"exposure 512 turns 128 into 252", {256, 0, 256, 512}, {0, 128, 255}, {0, 252, 255}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    platform::Bitmap24 frame(8, 5);
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 8; ++x) {
        const bool kept = x >= 2 && x < 6 && y >= 1 && y < 4;
        SetPixel(frame, x, y, kept ? row.in : Bgr{x, y, 100});
      }
    const platform::Bitmap24 before = frame;
    const platform::Bitmap24 after = dialogs::CroppedPreview(frame, {1, 2, 1, 2}, row.effects);
    ASSERT_EQ(after.Width(), 4);
    ASSERT_EQ(after.Height(), 3);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 4; ++x) ASSERT_EQ(PixelAt(after, x, y), row.out) << x << "," << y;
    // The frame itself stays the untouched "before" picture.
    EXPECT_TRUE(std::equal(frame.Bits(), frame.Bits() + frame.ByteSize(), before.Bits()));
  }
  // Contrast 100 renders as 99.
  platform::Bitmap24 frame(3, 2);
  SetPixel(frame, 0, 0, {10, 100, 250});
  SetPixel(frame, 1, 1, {180, 140, 60});
  const auto a = dialogs::CroppedPreview(frame, {}, {256, 100, 256, 0});
  const auto b = dialogs::CroppedPreview(frame, {}, {256, 99, 256, 0});
  EXPECT_TRUE(std::equal(a.Bits(), a.Bits() + a.ByteSize(), b.Bits()));
  // Margins that leave nothing give an empty picture.
  EXPECT_TRUE(dialogs::CroppedPreview(frame, {1, 0, 1, 0}, {}).Empty());
  EXPECT_TRUE(dialogs::CroppedPreview(frame, {0, 2, 0, 2}, {}).Empty());
}

}  // namespace
