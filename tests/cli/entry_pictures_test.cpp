// Catalogue entries end to end through vvc-cli convert, checked on the
// pictures the output shows: a phone clip comes out upright in the shape it
// is shown, H.263 phone entries fit the picture for their 12:11 pixels,
// entries with a frame rate give it constantly, and a DVD entry refuses a
// source without a picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "media/engine/transcoder.h"
#include "platform/ini_file.h"
#include "tests/support/engine_fixtures.h"
#include "tests/support/fixtures.h"
#include "tests/support/media_fixtures.h"

namespace {
namespace fs = std::filesystem;

// Converts `clip` with catalogue entry `code` (the shipped settings, with
// the entry's frame size replaced by `size` when given) into `folder`/out;
// vvc-cli's exit code.
int ConvertWithEntry(const std::string& folder, const std::string& code, const std::string& clip,
                     std::string* out, std::string* err, const std::string& size = "") {
  testsupport::ScopedEnvironment environment;
  environment.Set("VVC_CONFIG_DIR", (folder + "/config").c_str());
  fs::create_directories(folder + "/config");
  if (!size.empty()) {
    const std::string settings = folder + "/config/veyvideoconverter.ini";
    fs::copy_file(fs::path(VVC_CLI_PATH).parent_path() / "resources" / "veyvideoconverter.ini",
                  settings);
    platform::IniFile(settings).WriteString("formatInfo" + code, "paraVideoSize", size);
  }
  return testsupport::RunProgram(
      {VVC_CLI_PATH, "convert", "--format", code, "--output-dir", folder + "/out", clip}, out, err);
}

// The one file vvc-cli wrote into `folder`/out ("" when not exactly one).
std::string OutputFile(const std::string& folder) {
  std::vector<std::string> files;
  if (fs::exists(folder + "/out"))
    for (const auto& entry : fs::directory_iterator(folder + "/out"))
      files.push_back(entry.path().string());
  return files.size() == 1 ? files[0] : "";
}

int ProbeNumber(const std::string& file, const std::string& entry) {
  const std::string text = testsupport::FfprobeEntries(file, "stream=" + entry, "v:0");
  const auto at = text.find('=');
  return at == std::string::npos ? -1 : std::atoi(text.c_str() + at + 1);
}

// The first picture as the ffmpeg tool decodes it: where the content is
// (the pixels that are not black bars) and where its white marker lies.
struct PictureLayout {
  int Width = 0, Height = 0;
  double PixelAspect = 1;
  int Left = 0, Top = 0, Right = -1, Bottom = -1;  // the content, inclusive
  double MarkerX = -1, MarkerY = -1;               // the marker's centre
  double ShownAspect() const { return (Right - Left + 1) * PixelAspect / (Bottom - Top + 1); }
};

PictureLayout ReadLayout(const std::string& file) {
  PictureLayout layout;
  layout.Width = ProbeNumber(file, "width");
  layout.Height = ProbeNumber(file, "height");
  const std::string sar = testsupport::FfprobeEntries(file, "stream=sample_aspect_ratio", "v:0");
  int num = 0, den = 0;
  if (std::sscanf(sar.c_str(), "sample_aspect_ratio=%d:%d", &num, &den) == 2 && num > 0 && den > 0)
    layout.PixelAspect = static_cast<double>(num) / den;
  std::string rgb;
  testsupport::RunProgram({"ffmpeg", "-v", "error", "-i", file, "-frames:v", "1", "-f", "rawvideo",
                           "-pix_fmt", "rgb24", "-"},
                          &rgb);
  if (layout.Width <= 0 || rgb.size() != static_cast<size_t>(3 * layout.Width * layout.Height))
    return layout;
  layout.Left = layout.Width;
  layout.Top = layout.Height;
  double sumX = 0, sumY = 0;
  int marker = 0;
  for (int y = 0; y < layout.Height; ++y)
    for (int x = 0; x < layout.Width; ++x) {
      const auto* p = reinterpret_cast<const unsigned char*>(rgb.data()) +
                      3 * (static_cast<size_t>(y) * layout.Width + x);
      if (p[2] > 100) {  // blue or white: the picture, not a bar
        layout.Left = std::min(layout.Left, x);
        layout.Top = std::min(layout.Top, y);
        layout.Right = std::max(layout.Right, x);
        layout.Bottom = std::max(layout.Bottom, y);
      }
      if (p[0] > 200 && p[1] > 200 && p[2] > 200) {
        sumX += x;
        sumY += y;
        ++marker;
      }
    }
  if (marker > 0) {
    layout.MarkerX = sumX / marker;
    layout.MarkerY = sumY / marker;
  }
  return layout;
}

// A phone clip turned 90, 180 and 270 degrees into three entries (AVI,
// FLV, 3GP): the entry's frame size, the picture upright inside it in the
// shape it is shown (less the stored clip's bottom bar, which is black), its white corner where the
// turn puts it, and no rotation flag.
TEST(EntryPictures, RotatedClipsComeOutUpright) {
  const struct {
    const char* code;
    int width, height;
  } entries[] = {{"2604", 640, 480}, {"1900", 320, 240}, {"1400", 176, 144}};
  for (const int degrees : {90, 180, 270}) {
    // The picture as shown, without the black bar: the stored 320x176.
    const double shown = degrees == 180 ? 320.0 / 176 : 176.0 / 320;
    for (const auto& entry : entries) {
      const std::string folder = testsupport::TempFolder("entry_rotated");
      SCOPED_TRACE(std::string(entry.code) + " " + std::to_string(degrees));
      std::string out, err;
      ASSERT_EQ(ConvertWithEntry(folder, entry.code, testsupport::ClipRotated(degrees), &out, &err),
                0)
          << out << err;
      const std::string file = OutputFile(folder);
      ASSERT_FALSE(file.empty());
      EXPECT_EQ(testsupport::FfprobeEntries(file, "stream_side_data", "v:0").find("rotation"),
                std::string::npos);
      const PictureLayout layout = ReadLayout(file);
      EXPECT_EQ(layout.Width, entry.width);
      EXPECT_EQ(layout.Height, entry.height);
      ASSERT_GE(layout.Right, layout.Left);
      EXPECT_NEAR(layout.ShownAspect() / shown, 1.0, 0.04);
      // The marker's quarter of the content: right for 90 and 180, bottom
      // for 180 and 270.
      const double middleX = (layout.Left + layout.Right) / 2.0;
      const double middleY = (layout.Top + layout.Bottom) / 2.0;
      ASSERT_GE(layout.MarkerX, 0);
      EXPECT_EQ(layout.MarkerX > middleX, degrees == 90 || degrees == 180);
      EXPECT_EQ(layout.MarkerY > middleY, degrees == 180 || degrees == 270);
    }
  }
}

// The H.263 phone entries (3GP and 3GP2) show 16:9 and 4:3 pictures in
// their own shape (within 2 %) on 12:11 pixels.
TEST(EntryPictures, H263EntriesFitThePictureForTheirPixels) {
  const struct {
    const char* name;
    const char* size;
    double aspect;
  } sources[] = {{"wide", "320x180", 16.0 / 9}, {"standard", "320x240", 4.0 / 3}};
  for (const auto& source : sources) {
    const std::string clip = testsupport::Fixture(
        std::string("entry_white_") + source.name + ".mp4",
        {"-f", "lavfi", "-i", std::string("color=c=white:r=25:d=1:s=") + source.size, "-c:v",
         "mpeg4", "-q:v", "2"});
    for (const char* code : {"1400", "1402"}) {
      const std::string folder = testsupport::TempFolder("entry_h263");
      SCOPED_TRACE(std::string(code) + " " + source.name);
      std::string out, err;
      ASSERT_EQ(ConvertWithEntry(folder, code, clip, &out, &err), 0) << out << err;
      // The stream's own pixel shape is what players go by; the container
      // says the same.
      PictureLayout layout = ReadLayout(OutputFile(folder));
      EXPECT_NEAR(layout.PixelAspect, 12.0 / 11, 1e-9);
      layout.PixelAspect = 12.0 / 11;
      ASSERT_GE(layout.Right, layout.Left);
      EXPECT_NEAR(layout.ShownAspect() / source.aspect, 1.0, 0.02);
    }
  }
}

// Entries that set a frame rate (29.97 fps here) in containers that could
// store variable rates (Matroska, MPEG-TS, FLV), from a 25 fps source: 5 s
// give 150 pictures (± 1), one every 1001/30000 s (to the millisecond the
// container stores). The entries' sizes are made small to keep this quick.
TEST(EntryPictures, EntriesWithARateAreConstantRate) {
  const double step = 1001.0 / 30000;
  for (const char* code : {"2500", "2108", "1900"}) {
    const std::string folder = testsupport::TempFolder("entry_rate");
    SCOPED_TRACE(code);
    std::string out, err;
    ASSERT_EQ(ConvertWithEntry(folder, code, testsupport::Clip5sAv(), &out, &err, "320x240"), 0)
        << out << err;
    std::vector<double> times = testsupport::ProbePacketTimes(OutputFile(folder), "v:0");
    std::sort(times.begin(), times.end());
    EXPECT_NEAR(static_cast<double>(times.size()), 5.0 / step, 1.0);
    for (size_t i = 1; i < times.size(); ++i)
      ASSERT_NEAR(times[i] - times[i - 1], step, 0.0011) << "after picture " << i - 1;
  }
}

// A DVD entry with a sound-only source: the job is refused before anything
// is converted, with the reason, and no file is left.
TEST(EntryPictures, ADvdEntryRefusesASourceWithoutAPicture) {
  const std::string folder = testsupport::TempFolder("entry_dvd");
  std::string out, err;
  EXPECT_NE(ConvertWithEntry(folder, "2201", testsupport::Wav(), &out, &err), 0);
  EXPECT_NE((out + err).find(media::kDvdWithoutVideoText), std::string::npos) << out << err;
  EXPECT_EQ(OutputFile(folder), "");
}

}  // namespace
