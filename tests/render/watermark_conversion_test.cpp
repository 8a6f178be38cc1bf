// Watermarks on a real conversion: a batch prepared as the main window does,
// the hook on the task's worker thread, and the output's frames as the
// ffmpeg tool decodes them.
#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>

#include "tests/support/engine_fixtures.h"
#include "tests/support/fixtures.h"
#include "tests/support/real_libraries.h"
#include "tests/support/rendered_conversion.h"

namespace {
namespace fs = std::filesystem;

// 160 x 120 flat grey, 25 fps, 15 s, no sound.
std::string GreyClip15s() {
  return testsupport::Fixture("wm_grey_160x120_15s.avi",
                              {"-f", "lavfi", "-i", "color=c=gray:size=160x120:rate=25", "-t", "15",
                               "-c:v", "mpeg4", "-q:v", "2"});
}

// A white 40 x 40 picture file in `folder`.
std::string WhitePicture(const std::string& folder) {
  QImage white(40, 40, QImage::Format_RGB32);
  white.fill(qRgb(255, 255, 255));
  const std::string picture = folder + "/white.png";
  EXPECT_TRUE(white.save(QString::fromStdString(picture)));
  return picture;
}

// A white 40 x 40 picture with its corner at (20, 20), opaque.
app::TWmRec WhiteMarkAt20(const std::string& folder) {
  app::TWmRec mark;
  mark.Kind = app::kWmKindImage;
  mark.ImageFile = WhitePicture(folder);
  mark.ImageLeft = 20;
  mark.ImageTop = 20;
  mark.ImageAlpha = 255;
  return mark;
}

// Converts the grey clip with one watermark to an AVI of `size` as a batch
// of the main window does; returns the output file ("" on failure).
std::string ConvertWithMark(const std::string& folder, const char* size, const app::TWmRec& mark) {
  app::TlvFilesRecord record;
  record.FileName = GreyClip15s();
  record.WaterMarks.push_back(mark);
  const testsupport::TRenderedConversion result =
      testsupport::ConvertWithRenderer(folder, record, {size, 800, 25, "lbox"});
  EXPECT_TRUE(result.HookPlanned) << "no task with the frame hook";
  EXPECT_TRUE(result.HookOnWorker);
  EXPECT_FALSE(result.OutputFile.empty()) << result.Error;
  return result.HookPlanned ? result.OutputFile : std::string();
}

TEST(WatermarkConversion, APictureWithWindow10To12AppearsOnlyFrom10To12_999) {
  testsupport::LoadRealLibraries();
  const std::string folder = testsupport::TempFolder("wm_conversion");
  app::TWmRec mark = WhiteMarkAt20(folder);
  mark.StartTime = 10;
  mark.EndTime = 12;
  const std::string output = ConvertWithMark(folder, "160x120", mark);
  ASSERT_FALSE(output.empty());

  // The centre 8 x 8 of the picture's place, frame by frame.
  std::string grey;
  ASSERT_EQ(testsupport::RunProgram({"ffmpeg", "-v", "error", "-i", output, "-vf", "crop=8:8:36:36",
                                     "-f", "rawvideo", "-pix_fmt", "gray", "-"},
                                    &grey),
            0);
  ASSERT_EQ(grey.size(), 375u * 64u);
  for (size_t frame = 0; frame < 375; ++frame) {
    const int level = static_cast<unsigned char>(grey[frame * 64 + 27]);
    const bool shown = frame >= 250 && frame < 325;  // 10.00 .. 12.96 s
    EXPECT_EQ(level > 200, shown) << "frame " << frame << " level " << level;
  }
}

// Positions are source pixels: a picture at (20, 20) of a 160 x 120 source
// converted to 320 x 240 covers (40, 40) .. (120, 120) of the output, where
// the preview showed it on the picture.
TEST(WatermarkConversion, APictureKeepsItsPlaceOnThePictureWhenTheOutputIsLarger) {
  testsupport::LoadRealLibraries();
  const std::string folder = testsupport::TempFolder("wm_conversion_scaled");
  app::TWmRec mark = WhiteMarkAt20(folder);
  mark.EndTime = 14;
  const std::string output = ConvertWithMark(folder, "320x240", mark);
  ASSERT_FALSE(output.empty());

  std::string grey;
  ASSERT_EQ(testsupport::RunProgram({"ffmpeg", "-v", "error", "-ss", "1", "-i", output, "-frames:v",
                                     "1", "-f", "rawvideo", "-pix_fmt", "gray", "-"},
                                    &grey),
            0);
  ASSERT_EQ(grey.size(), 320u * 240u);
  const auto level = [&grey](int x, int y) {
    return static_cast<int>(static_cast<unsigned char>(grey[static_cast<size_t>(y) * 320 + x]));
  };
  struct Probe {
    int x, y;
    bool white;
  };
  const Probe probes[] = {
      {44, 44, true},   {116, 116, true},  {80, 80, true},   // inside the scaled place
      {34, 80, false},  {126, 80, false},  {80, 34, false},  // just outside it
      {80, 126, false}, {200, 200, false},
  };
  for (const Probe& probe : probes)
    EXPECT_EQ(level(probe.x, probe.y) > 200, probe.white)
        << probe.x << "," << probe.y << " level " << level(probe.x, probe.y);
}

}  // namespace
