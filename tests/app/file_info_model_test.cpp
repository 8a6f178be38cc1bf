// The file information dialog's texts: duration, name shortening, frame
// rate and frame count, the audio format from the probe's information text,
// and what real files show (checked against ffprobe).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "app/file_info_model.h"
#include "media/engine/media_converter.h"
#include "tests/support/engine_fixtures.h"
#include "tests/support/fixtures.h"
#include "tests/support/media_fixtures.h"
#include "tests/support/real_libraries.h"

namespace {

TEST(FileInfoTexts, Duration) {
  const std::pair<int64_t, const char*> cases[] = {
      {12345678, "12.345 Second"},     {5000, "0.005 Second"}, {0, "0.000 Second"},
      {3600000000, "3600.000 Second"}, {999, "0.000 Second"},  {-1, "0.000 Second"},
  };
  for (const auto& [us, text] : cases) EXPECT_EQ(app::FileInfoDurationText(us), text) << us;
}

TEST(FileInfoTexts, NameShortening) {
  const std::string path60 = "/home/user/videos/holiday/" + std::string(30, 'a') + ".mkv";
  ASSERT_EQ(path60.size(), 60u);
  const std::string path45 = std::string(41, 'b') + ".avi";
  const std::string path46 = std::string(42, 'c') + ".avi";
  // 46 characters of which several are two bytes long.
  const std::string wide = "/tmp/" + std::string(37, 'd') + "\xc3\xa9\xc3\xa9\xc3\xa9.mp4";
  struct Case {
    std::string path, shown;
    bool shortened;
  };
  const Case cases[] = {
      {path60, path60.substr(0, 40) + "...mkv  ", true},
      {path45, path45, false},
      {path46, std::string(40, 'c') + "...avi  ", true},
      {"/tmp/" + std::string(50, 'e'), "/tmp/" + std::string(35, 'e') + "..  ", true},
      {wide, "/tmp/" + std::string(35, 'd') + "...mp4  ", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(app::FileInfoNameText(c.path), c.shown) << c.path;
    EXPECT_EQ(app::IsShortenedFileInfoName(c.path), c.shortened) << c.path;
  }
}

TEST(FileInfoTexts, FrameRateAsADecimalNumber) {
  const struct {
    int32_t num, den;
    const char* shown;
  } cases[] = {
      {25, 1, "25"}, {30000, 1001, "29.97"}, {24000, 1001, "23.976"}, {60000, 1001, "59.94"},
      {50, 2, "25"}, {1, 3, "0.333"},        {90000, 1, "90000"},     {0, 0, ""},
      {25, 0, ""},   {-1, -1, ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(app::FileInfoFrameRateText(c.num, c.den), c.shown) << c.num << "/" << c.den;
}

TEST(FileInfoTexts, FrameCountFromTheContainerOrTheDuration) {
  const struct {
    int64_t stated, duration;
    int32_t num, den;
    const char* shown;
  } cases[] = {
      {30, 1001000, 30000, 1001, "30"},    // stated and plausible
      {-1, 1001000, 30000, 1001, "30"},    // not stated: 1.001 s x 29.97
      {-1, 3000000, 10, 1, "30"},          //
      {-1, 2040000, 25, 1, "51"},          //
      {-1, 1020000, 25, 1, "26"},          // 25.5 rounds up
      {31, 1001000, 30000, 1001, "31"},    // the container's count wins
      {9999, 1001000, 30000, 1001, "30"},  // implausible: reckoned instead
      {7, 1001000, 30000, 1001, "30"},     //
      {120, -1, 30000, 1001, "120"},       // no duration: the stated count
      {120, 1001000, 0, 0, "120"},         // no rate: the stated count
      {-1, -1, 25, 1, ""},                 // neither known
      {-1, 1000000, 0, 0, ""},             //
  };
  for (const auto& c : cases)
    EXPECT_EQ(app::FileInfoFrameCountText(c.stated, c.duration, c.num, c.den), c.shown)
        << c.stated << " " << c.duration << " " << c.num << "/" << c.den;
}

TEST(FileInfoTexts, BitRatesInKilobitsPerSecond) {
  const struct {
    int64_t bits;
    const char* text;
  } cases[] = {{128000, "128 kbit/s"},
               {1499, "1 kbit/s"},
               {1500, "2 kbit/s"},
               {5123456, "5123 kbit/s"},
               {0, ""},
               {-1, ""}};
  for (const auto& c : cases) EXPECT_EQ(app::FileInfoBitRateText(c.bits), c.text) << c.bits;
}

TEST(FileInfoTexts, AudioFormatFromTheInformationText) {
  const std::pair<const char*, const char*> cases[] = {
      {"Stream #1: Audio: aac, 44100 Hz, stereo", "aac"},
      {"Stream #0: Video: h264\nStream #1, 1/44100: Audio: mp3 (mp3float), 48000 Hz\n",
       "mp3 (mp3float)"},
      {"Stream #0: Video: mpeg4\n", ""},
      {"Stream #1: Audio: flac\nNext line, more", "flac"},
  };
  for (const auto& [text, format] : cases) {
    EXPECT_EQ(app::AudioFormatFromInfoText(text), format) << text;
  }
}

TEST(FileInfoModel, RealFilesWithAndWithoutSound) {
  testsupport::LoadRealLibraries();
  media::TMediaConverter converter;
  app::TFileInfoModel model;

  model.Show(converter, testsupport::Mp4H264Aac());
  app::TFileInfoTexts t = model.Texts();
  EXPECT_EQ(t.Name, app::FileInfoNameText(testsupport::Mp4H264Aac()));
  EXPECT_EQ(t.Duration.substr(0, 2), "2.");
  EXPECT_EQ(t.Duration.substr(t.Duration.size() - 7), " Second");
  EXPECT_EQ(t.Format, "h264");  // the video codec, not the container's names
  EXPECT_EQ(t.Resolution, "320x240");
  EXPECT_EQ(t.FrameRate, "25");
  EXPECT_EQ(t.TotalFrame, "50");
  EXPECT_GT(std::stoi(t.VideoBitRate), 0);
  EXPECT_EQ(t.VideoBitRate.substr(t.VideoBitRate.find(' ')), " kbit/s") << t.VideoBitRate;
  EXPECT_EQ(t.AudioFormat.rfind("aac", 0), 0u) << t.AudioFormat;
  EXPECT_EQ(t.SampleRate, "44100");
  EXPECT_EQ(t.Channel, "2");
  EXPECT_GT(std::stoi(t.AudioBitRate), 0);
  EXPECT_LT(std::stoi(t.AudioBitRate), 1000);  // kilobits, not bits
  EXPECT_EQ(t.AudioBitRate.substr(t.AudioBitRate.find(' ')), " kbit/s") << t.AudioBitRate;

  // Video without sound: the audio boxes are emptied.
  model.Show(converter, testsupport::Clip4sGrey25fps());
  t = model.Texts();
  EXPECT_EQ(t.Resolution, "160x120");
  EXPECT_EQ(t.Format, "mpeg4");
  EXPECT_EQ(t.Duration, "4.000 Second");
  EXPECT_EQ(t.AudioFormat, "");
  EXPECT_EQ(t.AudioBitRate, "");
  EXPECT_EQ(t.SampleRate, "");
  EXPECT_EQ(t.Channel, "");

  // Sound without video: name and duration cleared, the rest as before.
  model.Show(converter, testsupport::Wav());
  const app::TFileInfoTexts after = model.Texts();
  EXPECT_EQ(after.Name, "");
  EXPECT_EQ(after.Duration, "");
  EXPECT_EQ(after.Resolution, "160x120");
  EXPECT_EQ(after.Format, "mpeg4");

  // An empty job list shows nothing new.
  model.Show(converter, "");
  EXPECT_EQ(model.Texts().Resolution, "160x120");
}

// NTSC clips whose frame rate is 30000/1001: the rate shows as 29.97 and the
// frame count agrees with ffprobe's, both where the container states it
// (MP4, AVI) and where it does not (Matroska: reckoned from the duration).
TEST(FileInfoModel, FrameRateAndTotalFrameAgreeWithFfprobe) {
  testsupport::LoadRealLibraries();
  media::TMediaConverter converter;
  app::TFileInfoModel model;
  const struct {
    std::string file;
    const char* rate;
    const char* stated;  // ffprobe's nb_frames
  } cases[] = {
      {testsupport::Mp4H264Aac(), "25", "50"},
      {testsupport::Fixture(
           "ntsc_1s.mp4",
           {"-f", "lavfi", "-i", "testsrc=size=64x48:rate=30000/1001:duration=1", "-c:v", "mpeg4"}),
       "29.97", "30"},
      {testsupport::Fixture(
           "ntsc_1s.avi",
           {"-f", "lavfi", "-i", "testsrc=size=64x48:rate=30000/1001:duration=1", "-c:v", "mpeg4"}),
       "29.97", "30"},
      {testsupport::Fixture(
           "ntsc_1s.mkv",
           {"-f", "lavfi", "-i", "testsrc=size=64x48:rate=30000/1001:duration=1", "-c:v", "mpeg4"}),
       "29.97", "N/A"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    std::string out;
    ASSERT_EQ(
        testsupport::RunProgram(
            {"ffprobe", "-v", "error", "-select_streams", "v:0", "-count_frames", "-show_entries",
             "stream=r_frame_rate,nb_frames,nb_read_frames", "-of", "default=nw=1", c.file},
            &out),
        0);
    auto value = [&](const std::string& key) {
      const size_t at = out.find(key + "=");
      if (at == std::string::npos) return std::string("?");
      const size_t start = at + key.size() + 1;
      return out.substr(start, out.find('\n', start) - start);
    };
    // The clip is what the case says it is, and its frames counted by
    // decoding are the count the dialog must show.
    EXPECT_EQ(value("r_frame_rate"), std::string(c.rate) == "25" ? "25/1" : "30000/1001");
    EXPECT_EQ(value("nb_frames"), c.stated);

    model.Show(converter, c.file);
    EXPECT_EQ(model.Texts().FrameRate, c.rate);
    EXPECT_EQ(model.Texts().TotalFrame, value("nb_read_frames"));
  }
}

}  // namespace
