// Phone clips whose display matrix asks for a quarter turn: the engine
// turns the pictures upright before crop and scale, sizes and crops are
// those of the picture as shown, and the output carries no rotation of
// its own. Checked with ffprobe and the ffmpeg tool.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "media/binding/engine_log.h"
#include "tests/support/engine_fixtures.h"
#include "tests/support/fixtures.h"
#include "tests/support/media_fixtures.h"
#include "tests/support/real_libraries.h"

namespace {

// The mean luma of the 8x8 block in each corner of a file's first
// picture (top-left, top-right, bottom-right, bottom-left), decoded by the
// ffmpeg tool at its own size.
std::vector<int> CornerLumas(const std::string& file, int width, int height) {
  std::string out;
  testsupport::RunProgram({"ffmpeg", "-v", "error", "-i", file, "-frames:v", "1", "-f", "rawvideo",
                           "-pix_fmt", "gray", "-"},
                          &out);
  if (out.size() != static_cast<size_t>(width * height)) return {};
  auto block = [&](int left, int top) {
    int sum = 0;
    for (int y = top; y < top + 8; ++y)
      for (int x = left; x < left + 8; ++x)
        sum += static_cast<unsigned char>(out[static_cast<size_t>(y * width + x)]);
    return sum / 64;
  };
  return {block(0, 0), block(width - 8, 0), block(width - 8, height - 8), block(0, height - 8)};
}

class RotationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::LoadRealLibraries();
    media::EngineLog().SetTriggerEventInMainThread(false);
    folder = testsupport::TempFolder("rotation");
  }
  std::string folder;
};

// The stored picture's white top-left corner turns with the clip: 90
// degrees puts it top right, 180 bottom right, 270 bottom left. Three
// kinds of output: the size as shown, a scale to a given size, and a crop
// given in the shown orientation.
TEST_F(RotationTest, PicturesAreTurnedUprightBeforeCropAndScale) {
  const struct {
    const char* name;
    const char* options;
    int turnedWidth, turnedHeight;    // sizes for 90 and 270 degrees
    int uprightWidth, uprightHeight;  // for 180
  } outputs[] = {
      {"as_shown.avi", "vcodec=mpeg4<CRLF>qscale=2", 192, 320, 320, 192},
      {"scaled.mp4", "vcodec=mpeg4<CRLF>qscale=2<CRLF>s=90x160", 90, 160, 90, 160},
      {"cropped.mkv", "vcodec=mpeg4<CRLF>qscale=2<CRLF>cropright=20<CRLF>cropbottom=10", 172, 310,
       300, 182},
  };
  for (const int degrees : {90, 180, 270}) {
    const std::string source = testsupport::ClipRotated(degrees);
    const int corner = degrees / 90;  // index of the white corner
    for (const auto& output : outputs) {
      const std::string out = folder + "/" + std::to_string(degrees) + "_" + output.name;
      SCOPED_TRACE(out);
      ASSERT_EQ(testsupport::RunTask({{source}, "", out, output.options}), "");
      const int width = degrees == 180 ? output.uprightWidth : output.turnedWidth;
      const int height = degrees == 180 ? output.uprightHeight : output.turnedHeight;
      EXPECT_EQ(testsupport::FfprobeEntries(out, "stream=width,height", "v:0"),
                "width=" + std::to_string(width) + "\nheight=" + std::to_string(height) + "\n");
      EXPECT_EQ(testsupport::FfprobeEntries(out, "stream_side_data", "v:0").find("rotation"),
                std::string::npos);
      const std::vector<int> lumas = CornerLumas(out, width, height);
      ASSERT_EQ(lumas.size(), 4u);
      for (int i = 0; i < 4; ++i)
        if (i == corner)
          EXPECT_GT(lumas[i], 200) << "corner " << i;
        else
          EXPECT_LT(lumas[i], 170) << "corner " << i;  // light blue or the black bar
    }
  }
}

}  // namespace
