// Picture output without a file: the display rectangle, subtitle palette and
// blending, the waveform, and the memory surface.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <vector>

#include "media/player/display_rect.h"
#include "media/player/memory_surface.h"
#include "media/player/subtitle_blend.h"
#include "media/player/waveform.h"
#include "tests/support/real_libraries.h"

namespace {

using namespace media;

// One row of the display-rectangle table: the aspect setting, the area to fit into, the pixel
// aspect as a fraction, the picture size, and the rectangle expected back.
struct RectCase {
  const char* name;
  // The cases use three kinds of setting: a positive value forces that aspect (16/9, 1), 0 takes
  // the picture's own size times its pixel aspect, and -1 fills the whole area.
  float setting;
  int areaWidth, areaHeight;
  int sarNum, sarDen, pictureWidth, pictureHeight;
  TSurfaceRect expected;
};
// Lets gtest print a failing case by its name instead of dumping the struct's raw bytes.
void PrintTo(const RectCase& c, std::ostream* os) {
  *os << c.name;
}
class DisplayRectTest : public ::testing::TestWithParam<RectCase> {};

TEST_P(DisplayRectTest, FitsTheAspectIntoTheArea) {
  const RectCase& c = GetParam();
  // The aspect is worked out first and then fitted into the area, so each case checks both steps
  // together.
  const double aspect = DisplayAspect(c.setting, c.areaWidth, c.areaHeight, c.sarNum, c.sarDen,
                                      c.pictureWidth, c.pictureHeight);
  const TSurfaceRect r = DisplayRect(aspect, c.areaWidth, c.areaHeight);
  EXPECT_EQ(r, c.expected) << c.name << ": " << r.X << "," << r.Y << " " << r.Width << "x"
                           << r.Height;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DisplayRectTest,
    ::testing::Values(
        RectCase{"forced 16:9 in 400x300", 16.0f / 9, 400, 300, 0, 1, 320, 240, {0, 38, 400, 224}},
        RectCase{"PAL 16:15 pixels", 0, 720, 576, 16, 15, 720, 576, {0, 18, 720, 540}},
        RectCase{"fill the window", -1, 400, 300, 1, 1, 320, 320, {0, 0, 400, 300}},
        RectCase{"own 4:3 in a wide area", 0, 500, 300, 0, 1, 320, 240, {50, 0, 400, 300}},
        RectCase{"unknown pixel aspect counts as 1", 0, 640, 480, 0, 0, 320, 240, {0, 0, 640, 480}},
        RectCase{"forced square, odd area", 1.0f, 401, 300, 0, 1, 320, 240, {50, 0, 300, 300}},
        RectCase{
            "negative pixel aspect counts as 1", 0, 640, 480, -4, 3, 640, 480, {0, 0, 640, 480}}),
    [](const auto& info) { return std::to_string(info.index); });

TEST(DisplayAspectTest, FillWithoutAnAreaFallsBackToThePicture) {
  // With -1 and an empty area there is nothing to fill, so the picture's own 320/240 = 4/3 comes
  // back.
  EXPECT_NEAR(DisplayAspect(-1, 0, 0, 0, 1, 320, 240), 4.0 / 3, 1e-9);
  // With setting 0 the area plays no part: the result is the pixel aspect times width over height.
  EXPECT_NEAR(DisplayAspect(0, 100, 100, 16, 15, 720, 576), 16.0 / 15 * 720 / 576, 1e-9);
}

// Every expected value keeps the input's top byte (FF, 80, 01) unchanged, so alpha passes through
// and only the three lower bytes are converted.
TEST(SubtitlePaletteTest, FixedPointConversion) {
  EXPECT_EQ(RgbaToYuva(0xFF000000u), 0xFF108080u);
  EXPECT_EQ(RgbaToYuva(0x80FFFFFFu), 0x80EB8080u);
  EXPECT_EQ(RgbaToYuva(0xFFFF0000u), 0xFF515AF0u);
  EXPECT_EQ(RgbaToYuva(0x010000FFu), 0x0129F06Eu);
  // ConvertPaletteToYuva rewrites the array in place, entry by entry, with the same result as
  // RgbaToYuva for each entry.
  uint32_t palette[2] = {0xFF000000u, 0xFFFF0000u};
  ConvertPaletteToYuva(palette, 2);
  EXPECT_EQ(palette[1], 0xFF515AF0u);
}

// A 4x4 picture, every sample 100.
struct SmallPicture {
  // A 4:2:0 layout: 16 luma samples, and one U and one V sample for each 2x2 block of luma, so 2x2
  // chroma.
  uint8_t y[16], u[4], v[4];
  TYuvPlanes planes;
  SmallPicture() {
    std::fill(std::begin(y), std::end(y), 100);
    std::fill(std::begin(u), std::end(u), 100);
    std::fill(std::begin(v), std::end(v), 100);
    planes.Planes[0] = y;
    planes.Planes[1] = u;
    planes.Planes[2] = v;
    // Pitches are bytes per row and equal the plane widths, since the rows are packed without
    // padding.
    planes.Pitches[0] = 4;
    planes.Pitches[1] = planes.Pitches[2] = 2;
    planes.Width = planes.Height = 4;
  }
};

// Builds a bitmap with a one-entry palette; the tests pass all-zero indexes, so every pixel takes
// palette[0].
TSubtitleBitmap Rect(const uint8_t* indexes, const uint32_t* palette, int x, int y, int w, int h,
                     int pitch) {
  TSubtitleBitmap r;
  r.Indexes = indexes;
  r.Pitch = pitch;
  r.Palette = palette;
  r.PaletteSize = 1;
  r.X = x;
  r.Y = y;
  r.Width = w;
  r.Height = h;
  return r;
}

TEST(SubtitleBlendTest, FullBlocksTakeTheColourEdgesAQuarter) {
  const uint32_t palette[1] = {0xFFC83296u};  // alpha 255, Y 200, U 50, V 150
  const uint8_t indexes[16] = {};
  {
    SmallPicture p;
    // The rectangle covers luma 0, 1, 4 and 5, exactly chroma block 0, so that block takes the
    // full colour and block 1 stays at 100.
    BlendSubtitle(p.planes, Rect(indexes, palette, 0, 0, 2, 2, 4));
    EXPECT_EQ(p.y[0], 200);
    EXPECT_EQ(p.y[5], 200);
    EXPECT_EQ(p.y[2], 100);
    EXPECT_EQ(p.u[0], 50) << "four pixels of full alpha";
    EXPECT_EQ(p.v[0], 150);
    EXPECT_EQ(p.u[1], 100);
  }
  {
    SmallPicture p;  // one pixel of each 2x2 block: alpha 255 >> 2 = 63
    // The rectangle covers luma 5, 6, 9 and 10, one pixel in each of the four 2x2 blocks, so every
    // chroma sample gets a quarter of the alpha.
    BlendSubtitle(p.planes, Rect(indexes, palette, 1, 1, 2, 2, 4));
    EXPECT_EQ(p.y[5], 200);
    EXPECT_EQ(p.y[0], 100);
    for (int i = 0; i < 4; ++i) {
      // Traced: U is (100 * 192 + 50 * 63) / 255 = 22350 / 255 = 87, and V is (19200 + 150 * 63) /
      // 255 = 28650 / 255 = 112.
      EXPECT_EQ(p.u[i], (100 * (255 - 63) + 50 * 63) / 255);
      EXPECT_EQ(p.v[i], (100 * (255 - 63) + 150 * 63) / 255);
    }
  }
  {
    SmallPicture p;  // two pixels per block (a 4x1 rectangle): s = 1
    BlendSubtitle(p.planes, Rect(indexes, palette, 0, 0, 4, 1, 4));
    // Evaluates to (200 * 128 + 100 * 127) / 510 = 38300 / 510 = 75.
    EXPECT_EQ(p.u[0], ((100 << 1) * (255 - 127) + 100 * 127) / (255 << 1));
  }
}

TEST(SubtitleBlendTest, RectanglesAreFittedInsideAndTransparentLeavesThePicture) {
  const uint32_t opaque[1] = {0xFFC83296u};
  const uint8_t indexes[40] = {};
  SmallPicture p;
  // A 2x2 rectangle at 3,3 would stick out of the 4x4 picture, so it is shifted back to 2,2 with
  // its size kept.
  BlendSubtitle(p.planes, Rect(indexes, opaque, 3, 3, 2, 2, 2));  // moved to 2,2
  EXPECT_EQ(p.y[2 * 4 + 2], 200);
  EXPECT_EQ(p.y[3 * 4 + 3], 200);
  EXPECT_EQ(p.y[1 * 4 + 1], 100);
  SmallPicture wide;
  // A width of 10 from x 2 is cut to the picture's 4 columns and moved to x 0; the source pitch
  // stays 10.
  BlendSubtitle(wide.planes, Rect(indexes, opaque, 2, 0, 10, 1, 10));  // 4 wide at x 0
  EXPECT_EQ(wide.y[0], 200);
  EXPECT_EQ(wide.y[3], 200);
  EXPECT_EQ(wide.y[4], 100);

  const uint32_t clear[1] = {0x00FFFFFFu};
  SmallPicture q;
  // With alpha 0 neither the luma nor the chroma planes change.
  BlendSubtitle(q.planes, Rect(indexes, clear, 0, 0, 4, 4, 4));
  EXPECT_EQ(q.y[7], 100);
  EXPECT_EQ(q.u[3], 100);
}

TEST(WaveformRingTest, StartsAtTheStrongestZeroCrossing) {
  TWaveformRing ring;
  std::vector<int16_t> samples(1000, 100);
  samples[500] = 1000;  // a - d = 900
  samples[504] = -50;   // b and c differ in sign for the candidates 500 and 499
  samples[505] = 50;
  ring.Write(samples.data(), 1000);
  // The crossing at 500 wins over the other candidates, and FindStart also stores it, as LastStart
  // shows.
  EXPECT_EQ(ring.FindStart(200, 1), 500);
  EXPECT_EQ(ring.LastStart(), 500);

  TWaveformRing flat;
  std::vector<int16_t> positive(100, 7);
  flat.Write(positive.data(), 100);
  // Every sample is positive, so there is no crossing and the result falls back to kSize - 100.
  EXPECT_EQ(flat.FindStart(200, 1), TWaveformRing::kSize - 100) << "none qualifies: wraps back";
  // Reading two samples from kSize - 2 returns a slot that was never written, as 0, next to a
  // written 7.
  EXPECT_EQ(flat.Channel(TWaveformRing::kSize - 2, 1, 2, 2), (std::vector<int16_t>{0, 7}));
}

TEST(WaveformDrawTest, OneBandPerChannelWithSeparators) {
  TMemorySurface surface;
  int width = 20, height = 40;
  // Open sets up the width x height screen; if it fails, nothing below could be checked, hence
  // ASSERT.
  ASSERT_TRUE(surface.Open(width, height));
  const std::vector<std::vector<int16_t>> bands = {std::vector<int16_t>(20, 32767),
                                                   std::vector<int16_t>(20, -32768)};
  DrawWaveform(surface, bands, width, height);
  const platform::Bitmap24 screen = surface.Screen();
  // Only the first byte of each pixel is checked; a drawn pixel has 255 there.
  auto white = [&](int x, int y) { return screen.ScanLine(y)[3 * x] == 255; };
  // Band height 20, half-height 9: channel 0 draws 8 rows down from row 10,
  // channel 1 draws 9 rows up from row 30; row 20 separates them.
  for (int x : {0, 7, 19}) {
    EXPECT_FALSE(white(x, 9));
    EXPECT_TRUE(white(x, 10));
    EXPECT_TRUE(white(x, 17));
    EXPECT_FALSE(white(x, 18));
    EXPECT_TRUE(white(x, 20));
    EXPECT_TRUE(white(x, 21));
    EXPECT_TRUE(white(x, 29));
    EXPECT_FALSE(white(x, 30));
    EXPECT_FALSE(white(x, 0));
  }
  // DrawWaveform presents its drawing with exactly one Update.
  EXPECT_EQ(surface.UpdateCount(), 1);
}

TEST(MemorySurfaceTest, ShowsScaledPicturesAfterUpdateOnly) {
  // The picture path scales through the real libraries, so they are loaded before the surface is
  // used.
  testsupport::LoadRealLibraries();
  TMemorySurface surface;
  int width = 64, height = 48;
  ASSERT_TRUE(surface.Open(width, height));
  // A 16x16 4:2:0 picture with luma 235 and neutral chroma 128, which the surface shows as
  // near-white.
  std::vector<uint8_t> y(16 * 16, 235), u(8 * 8, 128), v(8 * 8, 128);  // white
  TYuvPicture picture;
  picture.Planes[0] = y.data();
  picture.Planes[1] = u.data();
  picture.Planes[2] = v.data();
  picture.Pitches[0] = 16;
  picture.Pitches[1] = picture.Pitches[2] = 8;
  picture.Width = picture.Height = 16;
  // Covers columns 8 to 39 and rows 4 to 43.
  const TSurfaceRect rect{8, 4, 32, 40};
  surface.ShowPicture(picture, rect);
  // What ShowPicture draws is not seen through Screen until Update presents it.
  EXPECT_EQ(surface.Screen().ScanLine(10)[3 * 20], 0) << "nothing visible before Update";
  surface.Update();
  const platform::Bitmap24 screen = surface.Screen();
  // Row 4, column 8 is the rectangle's top left pixel and must be drawn.
  EXPECT_GT(screen.ScanLine(4)[3 * 8 + 1], 240);
  // Row 43, column 39 is the bottom right pixel, the last one inside.
  EXPECT_GT(screen.ScanLine(43)[3 * 39 + 2], 240);
  // Row 3 is just above the rectangle and column 40 below is just right of it; both stay black.
  EXPECT_EQ(screen.ScanLine(3)[3 * 8], 0);
  EXPECT_EQ(screen.ScanLine(20)[3 * 40], 0);
  EXPECT_EQ(surface.LastPictureRect(), rect);
  EXPECT_EQ(surface.PictureCount(), 1);

  // Only the part inside the 64x48 screen is filled: columns and rows 0 to 4.
  surface.FillRect({-5, -5, 10, 10}, 10, 20, 30);  // clipped to 5 x 5
  surface.Update();
  const platform::Bitmap24 filled = surface.Screen();
  // On screen the bytes are in reverse order of FillRect's arguments: byte +2 holds the first (10)
  // and byte +0 the last (30).
  EXPECT_EQ(filled.ScanLine(4)[3 * 4 + 2], 10);
  EXPECT_EQ(filled.ScanLine(4)[3 * 4 + 1], 20);
  EXPECT_EQ(filled.ScanLine(4)[3 * 4], 30);
  EXPECT_EQ(filled.ScanLine(5)[3 * 5], 0);
  EXPECT_GT(filled.ScanLine(20)[3 * 20 + 1], 240) << "what an earlier frame drew stays";

  // A grey picture over part of the white one, then frames with nothing
  // drawn: every frame shows all that was drawn before it.
  std::fill(y.begin(), y.end(), 126);
  surface.ShowPicture(picture, {20, 20, 8, 8});
  surface.Update();
  // Each Update with nothing new drawn must still show all the earlier drawing.
  for (int frame = 0; frame < 3; ++frame) {
    const platform::Bitmap24 now = surface.Screen();
    SCOPED_TRACE(frame);
    // Luma 126 is shown as a grey near 128, within the scaler's rounding.
    EXPECT_NEAR(now.ScanLine(24)[3 * 24 + 1], 128, 4);
    EXPECT_GT(now.ScanLine(10)[3 * 10 + 1], 240);
    EXPECT_EQ(now.ScanLine(4)[3 * 4 + 1], 20);
    // Column 50 is right of every rectangle drawn so far, so it was never touched.
    EXPECT_EQ(now.ScanLine(20)[3 * 50], 0);
    surface.Update();
  }

  // A width the scaler does not fill in whole groups: nothing right of the
  // rectangle changes (the scaler's own overrun is put back).
  surface.ShowPicture(picture, {1, 44, 37, 4});
  // Covers columns 1 to 37 and rows 44 to 47.
  surface.Update();
  const platform::Bitmap24 narrow = surface.Screen();
  // Column 37 is the last one inside the rectangle and holds the grey.
  EXPECT_NEAR(narrow.ScanLine(45)[3 * 37 + 1], 128, 4);
  // Every column from 38 to 63 on that row must still be black.
  for (int x = 38; x < 64; ++x) EXPECT_EQ(narrow.ScanLine(45)[3 * x + 1], 0) << x;
}

}  // namespace
