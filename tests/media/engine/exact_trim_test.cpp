// Trims and start times end to end: what is converted starts at the
// start time in every container (first picture and first sound are the
// source's there, nothing of what lies before it is kept), lasts the
// recording time, and the progress total says so. Checked with ffprobe and
// with pictures and sound levels the ffmpeg tool decodes.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "media/binding/engine_log.h"
#include "media/engine/transcoder.h"
#include "tests/support/engine_fixtures.h"
#include "tests/support/fixtures.h"
#include "tests/support/real_libraries.h"

namespace {

using testsupport::FfprobeEntries;
using testsupport::GreyPicture;
using testsupport::MeanVolume;
using testsupport::PictureDifference;
using testsupport::ProbeSpan;

// The stepping clips' sound level in second n: a sine of amplitude
// 0.1 × (n + 1).
double SecondLevel(int second) {
  return 20 * std::log10(0.1 * (second + 1) / std::sqrt(2.0));
}

class ExactTrimTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::LoadRealLibraries();
    media::EngineLog().SetTriggerEventInMainThread(false);
    folder = testsupport::TempFolder("trim");
  }
  std::string Out(const std::string& name) const { return folder + "/" + name; }

  // The first picture of `out` is the source's at `second` (a whole
  // second of the stepping clip), not the one a second before or after.
  void ExpectFirstPictureAt(const std::string& out, const std::string& source, int second) {
    const std::string first = GreyPicture(out);
    const double here = PictureDifference(first, GreyPicture(source, second));
    EXPECT_LT(here, 3.0) << out;
    EXPECT_LT(here, PictureDifference(first, GreyPicture(source, second - 1)) / 2) << out;
    EXPECT_LT(here, PictureDifference(first, GreyPicture(source, second + 1)) / 2) << out;
  }
  // The first second of sound is the source's second `second`: its level
  // holds from just after the start to just before one second (a cut
  // 50 ms off moves one of the two windows by more than 1 dB).
  void ExpectFirstSecondOfSoundFrom(const std::string& out, int second) {
    EXPECT_NEAR(MeanVolume(out, 0.05, 0.15), SecondLevel(second), 0.7) << out;
    EXPECT_NEAR(MeanVolume(out, 0.85, 0.95), SecondLevel(second), 0.7) << out;
  }

  std::string folder;
};

// A source whose only key frame is at 0, trimmed 2 s + 3 s into every
// container: both streams last 3 s, start together, and begin with the
// source's picture and sound at 2 s.
TEST_F(ExactTrimTest, TrimIsExactInEveryContainer) {
  const std::string source = testsupport::ClipSteppingOneKeyFrame();
  // audioFrame: the audio codec's frame in seconds. A lossy encoder's
  // output is longer than its input by its start-up delay and the padding
  // of its last frame, up to two frames in all (the ffmpeg tool's output
  // has the same packets); PCM is exact.
  // startSlack: the ASF muxer stores the video 43 ms after the audio
  // (the ffmpeg tool's WMV alike); everywhere else they start within 40 ms.
  const struct {
    const char* ext;
    const char* options;
    bool video;
    double audioFrame;
    double startSlack;
  } cases[] = {
      {"avi", "vcodec=mpeg4<CRLF>acodec=libmp3lame", true, 1152 / 48000.0, 0.04},
      {"mpg", "vcodec=mpeg1video<CRLF>acodec=mp2", true, 1152 / 48000.0, 0.04},
      {"ts", "vcodec=mpeg2video<CRLF>acodec=mp2", true, 1152 / 48000.0, 0.04},
      {"flv", "vcodec=flv<CRLF>acodec=libmp3lame<CRLF>ar=44100", true, 1152 / 44100.0, 0.04},
      {"mkv", "vcodec=mpeg4<CRLF>acodec=libvorbis", true, 2048 / 48000.0, 0.04},
      {"mp4", "vcodec=mpeg4<CRLF>acodec=aac", true, 1024 / 48000.0, 0.04},
      {"wmv", "vcodec=wmv2<CRLF>acodec=wmav2", true, 2048 / 48000.0, 0.044},
      {"mp3", "vn=1<CRLF>acodec=libmp3lame", false, 1152 / 48000.0, 0},
      {"wav", "vn=1<CRLF>acodec=pcm_s16le", false, 0.0, 0},
      {"ogg", "vn=1<CRLF>acodec=libvorbis", false, 2048 / 48000.0, 0},
      {"aac", "vn=1<CRLF>acodec=aac", false, 1024 / 48000.0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ext);
    const std::string out = Out(std::string("trim.") + c.ext);
    ASSERT_EQ(testsupport::RunTask(
                  {{source}, "ss=2", out, std::string("t=3<CRLF>") + c.options + "<CRLF>qscale=2"}),
              "");
    const auto audio = ProbeSpan(out, "a:0");
    EXPECT_GE(audio.End - audio.Start, 3.0 - 0.001);
    EXPECT_LE(audio.End - audio.Start, 3.0 + 2 * c.audioFrame + 0.001);
    ExpectFirstSecondOfSoundFrom(out, 2);
    if (!c.video) continue;
    const auto video = ProbeSpan(out, "v:0");
    EXPECT_NEAR(video.End - video.Start, 3.0, 0.04 + 0.001);
    EXPECT_NEAR(video.Start, audio.Start, c.startSlack);
    ExpectFirstPictureAt(out, source, 2);
  }
}

// In a transport stream the seek lands near the target, after the key
// frame before it: the trim still starts with the picture at the target.
TEST_F(ExactTrimTest, TrimBetweenKeyFramesOfATransportStream) {
  const std::string source = testsupport::ClipSteppingTsKeyEvery2s();
  const std::string out = Out("from_ts.avi");
  ASSERT_EQ(testsupport::RunTask(
                {{source}, "ss=3", out, "t=2<CRLF>vcodec=mpeg4<CRLF>qscale=2<CRLF>acodec=mp2"}),
            "");
  const auto video = ProbeSpan(out, "v:0");
  const auto audio = ProbeSpan(out, "a:0");
  EXPECT_NEAR(video.End - video.Start, 2.0, 0.041);
  EXPECT_GE(audio.End - audio.Start, 2.0 - 0.001);
  EXPECT_LE(audio.End - audio.Start, 2.0 + 2 * 1152 / 48000.0);
  EXPECT_NEAR(video.Start, audio.Start, 0.04);
  ExpectFirstPictureAt(out, source, 3);
  ExpectFirstSecondOfSoundFrom(out, 3);
}

// A start time among the output's options, on copied and on encoded
// streams: audio and subtitles begin with what is at or after the start
// (the cue at 1-2 s is dropped, the one at 4 s comes at 1 s), copied video
// with the key frame at or after it (4 s), encoded video with the picture
// at 3 s; everything ends with the recording time and no stream gets a
// time before 0.
TEST_F(ExactTrimTest, OutputStartTimeOnCopiedAndEncodedStreams) {
  const std::string source = testsupport::ClipSteppingMpeg4KeyEvery2s();
  const struct {
    const char* name;
    const char* options;
    int firstPicture;  // the source second the first picture shows
  } cases[] = {
      {"copied.mkv", "vcodec=copy<CRLF>acodec=copy<CRLF>scodec=copy", 4},
      {"encoded.mkv", "vcodec=mpeg4<CRLF>qscale=2<CRLF>acodec=mp2<CRLF>scodec=srt", 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string out = Out(c.name);
    ASSERT_EQ(
        testsupport::RunTask({{source}, "", out, std::string("ss=3<CRLF>t=3<CRLF>") + c.options}),
        "");
    const auto video = ProbeSpan(out, "v:0");
    const auto audio = ProbeSpan(out, "a:0");
    EXPECT_NEAR(audio.Start, 0.0, 0.025);
    EXPECT_NEAR(audio.End, 3.0, 2 * 1152 / 48000.0 + 0.001);
    // Times within 25 ms: the source's video and subtitles lie 10 ms after
    // its sound, and an MP2 encoder's first packet comes 10 ms before its
    // first sample, which the muxer makes up by moving the other streams.
    EXPECT_NEAR(video.Start, c.firstPicture - 3.0, 0.025);
    EXPECT_NEAR(video.End, 3.0, 0.041 + 0.025);
    const auto cue = ProbeSpan(out, "s:0");
    EXPECT_NEAR(cue.Start, 1.0, 0.025);
    EXPECT_NEAR(cue.End, 2.0, 0.025);  // one cue only: "After", 4-5 s
    for (const std::string stream : {"v:0", "a:0", "s:0"})
      EXPECT_GE(std::atof(FfprobeEntries(out, "stream=start_time", stream).substr(11).c_str()), 0.0)
          << stream;
    EXPECT_LT(PictureDifference(GreyPicture(out), GreyPicture(source, c.firstPicture)), 3.0);
    ExpectFirstSecondOfSoundFrom(out, 3);
  }
}

// itsoffset can move an input before 0: what falls before 0 is dropped
// rather than handed to the encoders with negative times (which made the
// muxer shift the audio and the video apart).
TEST_F(ExactTrimTest, InputMovedBeforeZeroKeepsStreamsTogether) {
  const std::string source = testsupport::ClipSteppingMpeg4KeyEvery2s();
  const std::string out = Out("moved.mkv");
  ASSERT_EQ(
      testsupport::RunTask(
          {{source}, "itsoffset=-0.5", out, "vcodec=mpeg4<CRLF>qscale=2<CRLF>acodec=libvorbis"}),
      "");
  const auto video = ProbeSpan(out, "v:0");
  const auto audio = ProbeSpan(out, "a:0");
  EXPECT_NEAR(audio.Start, 0.0, 0.001);
  EXPECT_NEAR(video.Start, 0.02, 0.025);  // the source's picture at 0.52 s (see above)
  EXPECT_NEAR(audio.End, 5.5, 2 * 2048 / 48000.0);
  // Sound from the source's second 1 begins 0.5 s in.
  EXPECT_NEAR(MeanVolume(out, 0.05, 0.45), SecondLevel(0), 0.7);
  EXPECT_NEAR(MeanVolume(out, 0.55, 0.95), SecondLevel(1), 0.7);
}

// The progress total is what will be converted: the recording time when
// one is given (on either side), else what follows the start time.
TEST_F(ExactTrimTest, ProgressTotalIsWhatIsConverted) {
  const std::string source = testsupport::ClipSteppingOneKeyFrame();  // 6 s
  const struct {
    const char* input;
    const char* output;
    int64_t total;
  } cases[] = {
      {"t=3", "", 3000000},
      {"ss=2<CRLF>t=3", "", 3000000},
      {"", "t=2", 2000000},
      {"ss=2", "", 4000000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.input) + " / " + c.output);
    const std::string out = Out("progress.mp3");
    int64_t reported = -1, converted = -1;
    ASSERT_EQ(
        testsupport::RunTask(
            {{source}, c.input, out, std::string("vn=1<CRLF>acodec=libmp3lame<CRLF>") + c.output},
            [&](media::TCustomTranscoder& task) {
              task.OnProgress = [&](media::TProgressInfo& info) {
                reported = info.TotalDuration;
                converted = info.CurrentDuration;
              };
            }),
        "");
    EXPECT_NEAR(reported, c.total, 1000);
    EXPECT_NEAR(converted, c.total, 50000);  // the final report: all of it done
  }
}

}  // namespace
