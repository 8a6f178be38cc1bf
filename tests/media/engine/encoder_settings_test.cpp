// Settings that go to the encoder or the bitstream filters with the stream:
// bitstream filter arguments, rc_override and quantiser matrices, checked
// in the output with ffprobe or the statistics file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "media/binding/engine_log.h"
#include "media/engine/converter_options.h"
#include "media/engine/engine_exception.h"
#include "media/engine/transcode_records.h"
#include "media/engine/transcoder.h"
#include "tests/support/engine_fixtures.h"
#include "tests/support/fixtures.h"
#include "tests/support/media_fixtures.h"
#include "tests/support/real_libraries.h"

namespace {

using testsupport::FfprobeEntries;

class EncoderSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::LoadRealLibraries();
    media::EngineLog().SetTriggerEventInMainThread(false);
    folder = testsupport::TempFolder("encoder_settings");
  }
  // OpenOutput's exception text for these output options, "" when it opens.
  std::string OpenOutputError(const std::string& input, const std::string& options) {
    media::TCustomTranscoder task;
    task.ApplyOption("v", "-1");
    EXPECT_TRUE(task.OpenInput(input));
    try {
      for (const auto& line : media::ParseOptionLines(options))
        if (!line.Key.empty()) task.ApplyOption(line.Key, line.Value);
      task.OpenOutput(folder + "/refused.mp4", false);
    } catch (const media::EngineException& e) {
      return e.what();
    }
    return "";
  }
  std::string folder;
};

TEST_F(EncoderSettingsTest, BitstreamFilterArgumentsReachTheFilter) {
  const std::string source = testsupport::Mp4H264Aac();
  ASSERT_EQ(FfprobeEntries(source, "stream=level", "v:0"), "level=13\n");
  const std::string out = folder + "/level.mp4";
  ASSERT_EQ(testsupport::RunTask(
                {{source}, "", out, "vcodec=copy<CRLF>an=1<CRLF>vbsf=h264_metadata=level=4.1"}),
            "");
  EXPECT_EQ(FfprobeEntries(out, "stream=level", "v:0"), "level=41\n");
  EXPECT_EQ(FfprobeEntries(out, "stream=nb_frames", "v:0"), "nb_frames=50\n");

  EXPECT_EQ(OpenOutputError(source, "vcodec=copy<CRLF>vbsf=h264_metadata=no_such_option=1"),
            "new_video_stream fail: Invalid arguments \"no_such_option=1\" for bitstream filter "
            "h264_metadata");
}

TEST_F(EncoderSettingsTest, BitstreamFiltersGiveUpWhatTheyHoldAtTheEnd) {
  // pcm_rechunk sends 2 s packets: the last 1 s of a 5 s clip only leaves
  // the filter when it is flushed (padded to a whole packet).
  const std::string out = folder + "/rechunked.mkv";
  ASSERT_EQ(testsupport::RunTask(
                {{testsupport::Clip5sAv()},
                 "",
                 out,
                 "vn=1<CRLF>acodec=pcm_s16le<CRLF>absf=pcm_rechunk=nb_out_samples=96000"}),
            "");
  EXPECT_EQ(FfprobeEntries(out, "packet=size", "a:0"), "size=384000\nsize=384000\nsize=384000\n");
}

// The encoder's rate control takes the parsed entries (their effect on a
// clip this simple is below what the encoder's own limits let through, so
// the entries are read back from the encoder's context).
TEST_F(EncoderSettingsTest, RcOverrideEntriesReachTheEncoder) {
  media::TCustomTranscoder task;
  testsupport::OpenTask(task, {{testsupport::Clip5sAv()},
                               "",
                               folder + "/override.avi",
                               "vcodec=mpeg4<CRLF>an=1<CRLF>rc_override=0,49,31/50;99;-50"});
  const AVCodecContext* enc = task.Files().Outputs[0].Streams[0].EncoderContext.get();
  ASSERT_EQ(enc->rc_override_count, 2);
  EXPECT_EQ(enc->rc_override[0].start_frame, 0);
  EXPECT_EQ(enc->rc_override[0].end_frame, 49);
  EXPECT_EQ(enc->rc_override[0].qscale, 31);
  EXPECT_EQ(enc->rc_override[1].start_frame, 50);
  EXPECT_EQ(enc->rc_override[1].end_frame, 99);
  EXPECT_EQ(enc->rc_override[1].qscale, 0);
  EXPECT_FLOAT_EQ(enc->rc_override[1].quality_factor, 0.5f);
  EXPECT_NO_THROW(task.Transcode());

  for (const char* bad : {"0,49", "0,49,31/", "a,49,31", "0,49,31x"})
    EXPECT_EQ(OpenOutputError(testsupport::Clip5sAv(),
                              std::string("vcodec=mpeg4<CRLF>rc_override=") + bad),
              "new_video_stream fail: error parsing rc_override")
        << bad;
}

// A flat intra matrix of 255 quantises far coarser than the default one.
TEST_F(EncoderSettingsTest, IntraMatrixReachesTheEncoder) {
  std::string flat;
  for (int i = 0; i < 64; ++i) flat += (i ? "," : "") + std::string("255");
  const std::string base = "vcodec=mpeg2video<CRLF>an=1<CRLF>intra=1<CRLF>qscale=2";
  const std::string plain = folder + "/plain.m2v", coarse = folder + "/coarse.m2v";
  ASSERT_EQ(testsupport::RunTask({{testsupport::Clip5sAv()}, "", plain, base}), "");
  ASSERT_EQ(testsupport::RunTask(
                {{testsupport::Clip5sAv()}, "", coarse, base + "<CRLF>intra_matrix=" + flat}),
            "");
  EXPECT_LT(std::filesystem::file_size(coarse), std::filesystem::file_size(plain) / 2);
}

}  // namespace
