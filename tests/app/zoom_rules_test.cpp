// The zoom rules: letterbox, full screen, pan and scan, and centre, on
// square and non-square pixels, with and without the job's crop.
#include <gtest/gtest.h>

#include <string>

#include "app/zoom_rules.h"
#include "media/engine/converter_options.h"

namespace {

using media::TOutputOptions;

struct ZoomRow {
  const char* zoom;
  app::TZoomGeometry geometry;  // sw, sh, W, H, top, left, bottom, right
  const char* frameSize;
  const char* aspect;
  const char* filter;
  int cropTop, cropLeft, cropBottom, cropRight;  // output crop fields after the rule
};

void CheckZoom(const ZoomRow& row) {
  const app::TZoomGeometry& g = row.geometry;
  SCOPED_TRACE(std::string(row.zoom) + " " + std::to_string(g.SourceWidth) + "x" +
               std::to_string(g.SourceHeight) + " -> " + std::to_string(g.Width) + "x" +
               std::to_string(g.Height) + " crop " + std::to_string(g.CropTop) + "," +
               std::to_string(g.CropLeft) + "," + std::to_string(g.CropBottom) + "," +
               std::to_string(g.CropRight));
  // As the start procedure leaves them: the job's margins, 0 for the rest.
  TOutputOptions output;
  output.CropTop = g.CropTop;
  output.CropLeft = g.CropLeft;
  output.CropBottom = g.CropBottom;
  output.CropRight = g.CropRight;
  EXPECT_EQ(app::ApplyZoom(row.zoom, g, output), row.filter);
  EXPECT_EQ(output.FrameSize, row.frameSize);
  EXPECT_EQ(output.FrameAspectRatio, row.aspect);
  EXPECT_EQ(output.CropTop, row.cropTop);
  EXPECT_EQ(output.CropLeft, row.cropLeft);
  EXPECT_EQ(output.CropBottom, row.cropBottom);
  EXPECT_EQ(output.CropRight, row.cropRight);
}

// Output pixels of a DVD frame showing 16:9 or 4:3.
#define DVD_WIDE(sourcePixel) sourcePixel, 32, 27, "16:9"
#define DVD_NARROW(sourcePixel) sourcePixel, 8, 9, "4:3"
constexpr double kPal169 = 64.0 / 45.0;  // 720 x 576 showing 16:9

TEST(Zoom, Letterbox) {
  const ZoomRow rows[] = {
      // Wider source: bars top and bottom.
      {"lbox",
       {1280, 720, 320, 240},
       "320x180",
       "320:240",
       "pad=320:240:0:30,setsar=1/1",
       0,
       0,
       0,
       0},
      // 270 rows of 272: the bar above is even (0), the one below takes 2.
      {"lbox",
       {1280, 720, 480, 272},
       "480x270",
       "480:272",
       "pad=480:272:0:0,setsar=1/1",
       0,
       0,
       0,
       0},
      // Equal ratios pad nothing.
      {"lbox",
       {640, 480, 320, 240},
       "320x240",
       "320:240",
       "pad=320:240:0:0,setsar=1/1",
       0,
       0,
       0,
       0},
      // Same size.
      {"lbox",
       {640, 480, 640, 480},
       "640x480",
       "640:480",
       "pad=640:480:0:0,setsar=1/1",
       0,
       0,
       0,
       0},
      // Taller source: bars left and right (180 wide, pads 2 x (140 div 4)).
      {"lbox",
       {480, 640, 320, 240},
       "180x240",
       "320:240",
       "pad=320:240:70:0,setsar=1/1",
       0,
       0,
       0,
       0},
      // Upscaling, 1920 x 1080 target from 640 x 480: 1440 wide, pads 240.
      {"lbox",
       {640, 480, 1920, 1080},
       "1440x1080",
       "1920:1080",
       "pad=1920:1080:240:0,setsar=1/1",
       0,
       0,
       0,
       0},
      // 720 x 576 square pixels into 480 x 320: 400 wide, pads 2 x (80 div 4) = 40.
      {"lbox",
       {720, 576, 480, 320},
       "400x320",
       "480:320",
       "pad=480:320:40:0,setsar=1/1",
       0,
       0,
       0,
       0},
      // The same storage showing 16:9 is letterboxed like 1280 x 720.
      {"lbox",
       {720, 576, 320, 240, 0, 0, 0, 0, kPal169},
       "320x180",
       "320:240",
       "pad=320:240:0:30,setsar=1/1",
       0,
       0,
       0,
       0},
      // Into a DVD frame showing 16:9: it fills the frame.
      {"lbox",
       {1280, 720, 720, 480, 0, 0, 0, 0, DVD_WIDE(1.0)},
       "720x480",
       "16:9",
       "pad=720:480:0:0,setsar=32/27",
       0,
       0,
       0,
       0},
      // A portrait picture in a 4:3 DVD frame: 405 columns, rounded to 404.
      {"lbox",
       {480, 640, 720, 480, 0, 0, 0, 0, DVD_NARROW(1.0)},
       "404x480",
       "4:3",
       "pad=720:480:158:0,setsar=8/9",
       0,
       0,
       0,
       0},
      // With a crop: the engine cuts the margins, the text scales and pads;
      // 1220 x 680 gives 178.4 rows: 178, below a bar of 30.
      {"lbox",
       {1280, 720, 320, 240, 10, 20, 30, 40},
       "",
       "320:240",
       "scale=320:178,pad=320:240:0:30,setsar=1/1",
       10,
       20,
       30,
       40},
  };
  for (const ZoomRow& row : rows) CheckZoom(row);
}

TEST(Zoom, FullPanAndUnknown) {
  const ZoomRow rows[] = {
      {"full", {1280, 720, 320, 240}, "320x240", "320:240", "", 0, 0, 0, 0},
      {"full", {1280, 720, 320, 240, 10, 20, 30, 40}, "320x240", "320:240", "", 10, 20, 30, 40},
      {"full", {1280, 720, 720, 576, 0, 0, 0, 0, DVD_WIDE(1.0)}, "720x576", "16:9", "", 0, 0, 0, 0},
      // 1280 x 720 keeps its middle 960 columns: 160 go at each side.
      {"pan", {1280, 720, 320, 240}, "320x240", "320:240", "", 0, 160, 0, 160},
      // Exactly 4:3: nothing is cut.
      {"pan", {640, 480, 320, 240}, "320x240", "320:240", "", 0, 0, 0, 0},
      // Square 720 x 576 is taller than 4:3: 540 rows stay, 18 go at top and bottom.
      {"pan", {720, 576, 320, 240}, "320x240", "320:240", "", 18, 0, 18, 0},
      // Showing 16:9 the same storage keeps its middle 540 columns.
      {"pan", {720, 576, 320, 240, 0, 0, 0, 0, kPal169}, "320x240", "320:240", "", 0, 90, 0, 90},
      // A portrait picture into a wide frame keeps its middle 270 rows.
      {"pan", {480, 640, 640, 360}, "640x360", "640:360", "", 184, 0, 184, 0},
      // With a crop: 1240 x 706 keeps 941.3 columns; 148 more go at each side.
      {"pan", {1280, 720, 320, 240, 8, 20, 6, 20}, "320x240", "320:240", "", 8, 168, 6, 168},
      // A 4:3 DVD frame from a wide source.
      {"pan",
       {1280, 720, 720, 480, 0, 0, 0, 0, DVD_NARROW(1.0)},
       "720x480",
       "4:3",
       "",
       0,
       160,
       0,
       160},
      // A crop that leaves nothing keeps its margins.
      {"pan", {640, 480, 320, 240, 0, 320, 0, 320}, "320x240", "320:240", "", 0, 320, 0, 320},
      // Any other zoom sets nothing.
      {"zoom", {1280, 720, 320, 240}, "", "", "", 0, 0, 0, 0},
  };
  for (const ZoomRow& row : rows) CheckZoom(row);
}

TEST(Zoom, Center) {
  const ZoomRow rows[] = {
      // Equal ratios: nothing to pad, the picture is scaled to the frame.
      {"center",
       {640, 480, 320, 240},
       "640x480",
       "320:240",
       "pad=640:480:0:0:black,scale=320:240,setsar=1/1",
       0,
       0,
       0,
       0},
      // Wider: 960 rows make 4:3, 120 above and below.
      {"center",
       {1280, 720, 320, 240},
       "1280x720",
       "320:240",
       "pad=1280:960:0:120:black,scale=320:240,setsar=1/1",
       0,
       0,
       0,
       0},
      // Taller: 853.3 columns make 4:3, 186 at each side.
      {"center",
       {480, 640, 320, 240},
       "480x640",
       "320:240",
       "pad=852:640:186:0:black,scale=320:240,setsar=1/1",
       0,
       0,
       0,
       0},
      // Upscaling into a wider frame.
      {"center",
       {320, 240, 640, 360},
       "320x240",
       "640:360",
       "pad=424:240:52:0:black,scale=640:360,setsar=1/1",
       0,
       0,
       0,
       0},
      // Upscaling into a narrower frame.
      {"center",
       {320, 180, 640, 480},
       "320x180",
       "640:480",
       "pad=320:240:0:30:black,scale=640:480,setsar=1/1",
       0,
       0,
       0,
       0},
      // Anamorphic storage showing 16:9: 768 rows of its pixels make 4:3.
      {"center",
       {720, 576, 320, 240, 0, 0, 0, 0, kPal169},
       "720x576",
       "320:240",
       "pad=720:768:0:96:black,scale=320:240,setsar=1/1",
       0,
       0,
       0,
       0},
      // The job's crop stays in the crop fields; the text starts from the
      // cropped 580 x 440.
      {"center",
       {640, 480, 320, 240, 10, 20, 30, 40},
       "580x440",
       "320:240",
       "pad=584:440:2:0:black,scale=320:240,setsar=1/1",
       10,
       20,
       30,
       40},
  };
  for (const ZoomRow& row : rows) CheckZoom(row);
}

#undef DVD_WIDE
#undef DVD_NARROW

}  // namespace
