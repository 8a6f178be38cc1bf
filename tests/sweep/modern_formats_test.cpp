// Today's formats through `vvc-cli convert` with the shipped preset and
// settings files, from three sources: 1280 x 720 with square pixels,
// 720 x 576 with 16:9 pixels (64:45) and 1080 x 1920 portrait (stored
// 1920 x 1080 with a rotation flag). ffprobe checks every output against a table written here
// (not read from the preset file): container, codec, profile and level,
// pixel format, tag, frame size (inside the entry's box turned the way the
// picture stands, never above the source, even, square pixels, the
// picture's shape within 1 %), frame rate, sample rate and channels. The
// GIF's frame count and its palette made from the clip; the copied
// streams' packets against the source's.
//
// The slow encoders (x265, SVT-AV1, VP9) convert the first 0.4 s only.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>

#include "app/format_catalogue.h"
#include "tests/support/fixtures.h"

namespace {
namespace fs = std::filesystem;

std::string ResourcesFolder() {
  return (fs::path(VVC_CLI_PATH).parent_path() / "resources").string() + "/";
}

struct TSource {
  const char* Stem;  // the output is <stem>_(new).<ext>
  int Width, Height;
  double ShownAspect;  // width / height as shown
  const char* FrameRate;
  int SampleRate, Channels;
};

const TSource kSources[] = {
    {"square_1280x720", 1280, 720, 16.0 / 9, "30/1", 48000, 2},
    {"anamorphic_720x576", 720, 576, 16.0 / 9, "25/1", 44100, 2},
    // Stored 1920 x 1080 with a quarter turn: shown (and converted) upright.
    {"portrait_rotated_1080x1920", 1080, 1920, 1080.0 / 1920, "30/1", 48000, 1},
};

// A one-second test picture with a tone, encoded fast with x264.
std::string Clip(const std::string& name, const std::string& picture, int sampleRate, int channels,
                 const std::vector<std::string>& extra = {}) {
  std::vector<std::string> args = {
      "-f",  "lavfi",
      "-i",  "testsrc2=" + picture + ":duration=1",
      "-f",  "lavfi",
      "-i",  "sine=frequency=440:sample_rate=" + std::to_string(sampleRate) + ":duration=1",
      "-ac", std::to_string(channels)};
  args.insert(args.end(), extra.begin(), extra.end());
  args.insert(args.end(), {"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a",
                           "aac", "-shortest"});
  return testsupport::Fixture(name, args);
}

std::string SourceFile(const TSource& source) {
  const std::string stem = source.Stem;
  if (stem == "square_1280x720") return Clip(stem + ".mp4", "size=1280x720:rate=30", 48000, 2);
  if (stem == "anamorphic_720x576")
    return Clip(stem + ".mp4", "size=720x576:rate=25", 44100, 2, {"-vf", "setsar=64/45"});
  // The rotation flag is written by a copy (an encoding run of this
  // ffmpeg drops it); the picture is stored lying, 1920 x 1080.
  const std::string plain = Clip("portrait_rotated_plain.mp4", "size=1920x1080:rate=30", 48000, 1);
  return testsupport::Fixture(stem + ".mp4",
                              {"-i", plain, "-c", "copy", "-metadata:s:v:0", "rotate=90"});
}

// One entry as it must come out.
struct TExpected {
  int Code;
  const char* Ext;
  const char* Demuxer;  // ffprobe's format_name
  // Video ("" = none); "copy": the source's stream.
  const char* Video;
  const char* Profile;  // "" = not checked
  int Level;            // ffprobe's level; 0 = not checked
  const char* PixelFormat;
  const char* Tag;          // "" = not checked
  int BoxWidth, BoxHeight;  // 0 x 0: the source's size; W x 0: at most W wide
  bool Slow;
  // Sound ("" = none).
  const char* Audio;
  int SampleRate;  // 0: the source's
  int Channels;    // 0: the source's
};

constexpr const char* kMp4 = "mov,mp4,m4a,3gp,3g2,mj2";
constexpr const char* kMkv = "matroska,webm";

const TExpected kTable[] = {
    {2800, "mp4", kMp4, "h264", "High", 0, "yuv420p", "avc1", 0, 0, false, "aac", 48000, 2},
    {2801, "mp4", kMp4, "h264", "High", 0, "yuv420p", "avc1", 1920, 1080, false, "aac", 48000, 2},
    {2802, "mp4", kMp4, "h264", "High", 0, "yuv420p", "avc1", 1280, 720, false, "aac", 48000, 2},
    {2803, "mp4", kMp4, "hevc", "Main 10", 0, "yuv420p10le", "hvc1", 1920, 1080, true, "aac", 48000,
     2},
    {2804, "mp4", kMp4, "hevc", "Main 10", 0, "yuv420p10le", "hvc1", 3840, 2160, true, "aac", 48000,
     2},
    {2805, "mp4", kMp4, "av1", "Main", 0, "yuv420p10le", "av01", 0, 0, true, "aac", 48000, 2},
    {2806, "mkv", kMkv, "av1", "Main", 0, "yuv420p10le", "", 0, 0, true, "opus", 48000, 2},
    {2900, "mp4", kMp4, "hevc", "Main", 123, "yuv420p", "hvc1", 1920, 1080, true, "aac", 48000, 2},
    {2901, "mp4", kMp4, "h264", "High", 41, "yuv420p", "avc1", 1920, 1080, false, "aac", 48000, 2},
    {2902, "mp4", kMp4, "h264", "High", 41, "yuv420p", "avc1", 1920, 1080, false, "aac", 48000, 2},
    {2903, "mp4", kMp4, "hevc", "Main 10", 153, "yuv420p10le", "hvc1", 3840, 2160, true, "aac",
     48000, 2},
    {3000, "webm", kMkv, "vp9", "Profile 0", 0, "yuv420p", "", 0, 0, true, "opus", 48000, 2},
    {3001, "mp4", kMp4, "h264", "High", 0, "yuv420p", "avc1", 0, 0, false, "aac", 48000, 2},
    {3002, "gif", "gif", "gif", "", 0, "", "", 480, 0, false, "", 0, 0},  // at most 480 wide
    // The size of short clips leaves a rate for 1080p and above.
    {3003, "mp4", kMp4, "h264", "High", 0, "yuv420p", "avc1", 1920, 1080, false, "aac", 48000, 2},
    {3004, "mp4", kMp4, "h264", "High", 0, "yuv420p", "avc1", 1920, 1080, false, "aac", 48000, 2},
    {3100, "mkv", kMkv, "hevc", "Main 10", 0, "yuv420p10le", "", 0, 0, true, "flac", 48000, 2},
    {3101, "mkv", kMkv, "ffv1", "", 0, "yuv420p", "", 0, 0, false, "flac", 48000, 2},
    {3102, "mov", kMp4, "prores", "Standard", 0, "yuv422p10le", "apcn", 0, 0, false, "pcm_s24le",
     48000, 2},
    {3103, "mov", kMp4, "h264", "High", 0, "yuv420p", "avc1", 1280, 720, false, "pcm_s16le", 48000,
     2},
    {3200, "mkv", kMkv, "copy", "", 0, "", "", 0, 0, false, "copy", 0, 0},
    {3201, "mp4", kMp4, "copy", "", 0, "", "", 0, 0, false, "copy", 0, 0},
    {3300, "opus", "ogg", "", "", 0, "", "", 0, 0, false, "opus", 48000, 2},
    {3301, "flac", "flac", "", "", 0, "", "", 0, 0, false, "flac", 0, 0},
    {3302, "m4a", kMp4, "", "", 0, "", "", 0, 0, false, "aac", 48000, 2},
    {3303, "mp3", "mp3", "", "", 0, "", "", 0, 0, false, "mp3", 44100, 2},
};

// ffprobe's `key=value` lines as a map.
std::map<std::string, std::string> Entries(const std::string& file, const std::string& entries,
                                           const std::string& select) {
  std::map<std::string, std::string> values;
  std::istringstream lines(testsupport::FfprobeEntries(file, entries, select));
  for (std::string line; std::getline(lines, line);) {
    const size_t equal = line.find('=');
    if (equal != std::string::npos && !values.count(line.substr(0, equal)))
      values[line.substr(0, equal)] = line.substr(equal + 1);
  }
  return values;
}

// The colours of the GIF's first picture, as 24-bit RGB.
std::set<uint32_t> FirstPictureColours(const std::string& file) {
  std::string raw;
  testsupport::RunProgram({"ffmpeg", "-v", "error", "-i", file, "-frames:v", "1", "-f", "rawvideo",
                           "-pix_fmt", "rgb24", "-"},
                          &raw);
  std::set<uint32_t> colours;
  for (size_t i = 0; i + 2 < raw.size(); i += 3)
    colours.insert(uint32_t(uint8_t(raw[i])) << 16 | uint32_t(uint8_t(raw[i + 1])) << 8 |
                   uint8_t(raw[i + 2]));
  return colours;
}

// Whether a colour lies on the fixed 3-3-2 palette the GIF encoder draws
// rgb8 pictures in (red and green in steps of 36, blue in steps of 85), as
// it does without a palette of the clip's own.
bool OnFixedPalette(uint32_t colour) {
  auto onSteps = [](uint32_t value, uint32_t step, uint32_t count) {
    return value % step == 0 && value / step < count;
  };
  return onSteps(colour >> 16 & 0xff, 36, 8) && onSteps(colour >> 8 & 0xff, 36, 8) &&
         onSteps(colour & 0xff, 85, 4);
}

class ModernFormats : public ::testing::TestWithParam<TExpected> {};

TEST_P(ModernFormats, EveryEntryFromThreeSourcesAsItsTableRowSays) {
  const TExpected& e = GetParam();
  ASSERT_TRUE(app::FindFormatEntry(e.Code)) << e.Code;
  const std::string root = testsupport::TempFolder("modern_" + std::to_string(e.Code));
  const std::string config = root + "/config";
  const std::string out = root + "/out";
  fs::create_directories(config);
  fs::copy_file(ResourcesFolder() + "veyvideoconverter.ini", config + "/veyvideoconverter.ini");
  testsupport::ScopedEnvironment environment;
  environment.Set("VVC_CONFIG_DIR", config.c_str());

  std::vector<std::string> argv = {VVC_CLI_PATH,   "convert", "--format",   std::to_string(e.Code),
                                   "--output-dir", out,       "--parallel", "2"};
  if (e.Slow) {
    argv.push_back("--trim");
    argv.push_back("0,0.4");
  }
  for (const TSource& source : kSources) argv.push_back(SourceFile(source));
  std::string stdoutText, stderrText;
  ASSERT_EQ(testsupport::RunProgram(argv, &stdoutText, &stderrText), 0) << stdoutText << stderrText;

  for (const TSource& source : kSources) {
    SCOPED_TRACE(source.Stem);
    const std::string file = out + "/" + source.Stem + "_(new)." + e.Ext;
    ASSERT_TRUE(fs::exists(file)) << stdoutText;
    EXPECT_EQ(Entries(file, "format=format_name", "")["format_name"], e.Demuxer);

    const auto video = Entries(file,
                               "stream=codec_name,profile,level,pix_fmt,codec_tag_string,width,"
                               "height,sample_aspect_ratio,r_frame_rate",
                               "v:0");
    if (std::string(e.Video).empty()) {
      EXPECT_TRUE(video.empty());
    } else if (std::string(e.Video) == "copy") {
      // The stored size (a copy keeps the rotation flag, not an upright picture).
      const auto stored = Entries(SourceFile(source), "stream=width,height", "v:0");
      EXPECT_EQ(video.at("width"), stored.at("width"));
      EXPECT_EQ(video.at("height"), stored.at("height"));
      EXPECT_EQ(testsupport::PacketHashes(file, "v:0"),
                testsupport::PacketHashes(SourceFile(source), "v:0"));
      EXPECT_EQ(testsupport::PacketHashes(file, "a:0"),
                testsupport::PacketHashes(SourceFile(source), "a:0"));
    } else {
      EXPECT_EQ(video.at("codec_name"), e.Video);
      if (*e.Profile) {
        EXPECT_EQ(video.at("profile"), e.Profile);
      }
      if (e.Level) {
        EXPECT_EQ(video.at("level"), std::to_string(e.Level));
      }
      if (*e.PixelFormat) {
        EXPECT_EQ(video.at("pix_fmt"), e.PixelFormat);
      }
      if (*e.Tag) {
        EXPECT_EQ(video.at("codec_tag_string"), e.Tag);
      }
      const int w = std::stoi(video.at("width")), h = std::stoi(video.at("height"));
      // The box stands the way the picture stands; a width alone (height
      // 0) bounds the width whichever way.
      int boxW = e.BoxWidth, boxH = e.BoxHeight;
      if (boxW > 0 && boxH > 0 && (source.ShownAspect < 1) != (boxH > boxW)) std::swap(boxW, boxH);
      const int shownWidth = static_cast<int>(std::lround(source.Height * source.ShownAspect));
      EXPECT_EQ(w % 2, 0);
      EXPECT_EQ(h % 2, 0);
      EXPECT_LE(w, shownWidth) << "never scaled up";
      EXPECT_LE(h, source.Height) << "never scaled up";
      if (boxW > 0 && boxH > 0) {
        EXPECT_LE(w, boxW);
        EXPECT_LE(h, boxH);
        // Fills the box on one side (to an even pixel) unless the picture is smaller.
        EXPECT_TRUE(w >= std::min(boxW, shownWidth) - 2 || h >= std::min(boxH, source.Height) - 2)
            << w << "x" << h;
      } else if (boxW > 0) {
        // As wide as the width allows, as tall as the shape needs.
        EXPECT_LE(w, boxW);
        EXPECT_GE(w, std::min(boxW, shownWidth) - 2) << w << "x" << h;
      } else {
        EXPECT_GE(w, shownWidth - 2);
        EXPECT_GE(h, source.Height - 1);
      }
      EXPECT_NEAR(double(w) / h / source.ShownAspect, 1.0, 0.01) << w << "x" << h;
      const std::string sar = video.at("sample_aspect_ratio");
      EXPECT_TRUE(sar == "1:1" || sar == "N/A" || sar == "0:1") << sar;
      if (std::string(e.Video) == "gif") {
        // 12 pictures a second from a one-second clip.
        std::string frames;
        testsupport::RunProgram(
            {"ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
             "stream=nb_read_frames", "-of", "csv=p=0", file},
            &frames);
        const int count = std::stoi(frames);
        EXPECT_GE(count, 12);
        EXPECT_LE(count, 13);
        // The palette is the clip's own: colours off the fixed 3-3-2 one,
        // and no more than a palette holds.
        const auto colours = FirstPictureColours(file);
        EXPECT_LE(colours.size(), 256u);
        EXPECT_TRUE(std::any_of(colours.begin(), colours.end(),
                                [](uint32_t c) { return !OnFixedPalette(c); }));
      } else {
        EXPECT_EQ(video.at("r_frame_rate"), source.FrameRate);
      }
    }

    const auto audio = Entries(file, "stream=codec_name,sample_rate,channels", "a:0");
    if (std::string(e.Audio).empty()) {
      EXPECT_TRUE(audio.empty());
    } else if (std::string(e.Audio) != "copy") {
      EXPECT_EQ(audio.at("codec_name"), e.Audio);
      EXPECT_EQ(audio.at("sample_rate"),
                std::to_string(e.SampleRate ? e.SampleRate : source.SampleRate));
      EXPECT_EQ(audio.at("channels"), std::to_string(e.Channels ? e.Channels : source.Channels));
    }
  }
}

// Every entry of the new categories has its row here.
TEST(ModernFormatsTable, HoldsEveryEntryOfTodaysCategories) {
  std::set<int> inTable;
  for (const TExpected& e : kTable) inTable.insert(e.Code);
  std::set<int> catalogue;
  for (const app::TFormatEntry& entry : app::FormatEntries())
    if (entry.Category >= 28) catalogue.insert(entry.Code);
  EXPECT_EQ(inTable, catalogue);
}

INSTANTIATE_TEST_SUITE_P(Today, ModernFormats, ::testing::ValuesIn(kTable),
                         [](const ::testing::TestParamInfo<TExpected>& info) {
                           return "Code" + std::to_string(info.param.Code);
                         });

}  // namespace
