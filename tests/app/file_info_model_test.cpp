// The file information dialog's texts: duration, name shortening, the audio
// format from the probe's information text, and what a real file shows.
#include <gtest/gtest.h>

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
  EXPECT_EQ(t.Format, "mov,mp4,m4a,3gp,3g2,mj2");
  EXPECT_EQ(t.Resolution, "320x240");
  EXPECT_EQ(t.FrameRate, "25");
  EXPECT_EQ(t.TotalFrame, "1");
  EXPECT_GT(std::stoi(t.VideoBitRate), 0);
  EXPECT_EQ(t.AudioFormat.rfind("aac", 0), 0u) << t.AudioFormat;
  EXPECT_EQ(t.SampleRate, "44100");
  EXPECT_EQ(t.Channel, "2");
  EXPECT_GT(std::stoi(t.AudioBitRate), 0);

  // Video without sound: the audio boxes are emptied.
  model.Show(converter, testsupport::Clip4sGrey25fps());
  t = model.Texts();
  EXPECT_EQ(t.Resolution, "160x120");
  EXPECT_EQ(t.Format, "avi");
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
  EXPECT_EQ(after.Format, "avi");

  // An empty job list shows nothing new.
  model.Show(converter, "");
  EXPECT_EQ(model.Texts().Resolution, "160x120");
}

}  // namespace
