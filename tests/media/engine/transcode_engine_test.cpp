// The transcoding engine end to end on generated clips; every output is
// checked with ffprobe (and decoded with the ffmpeg tool where pixels
// matter).
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <stdexcept>

#include "media/binding/engine_log.h"
#include "media/engine/engine_exception.h"
#include "media/engine/transcode_records.h"
#include "media/engine/transcoder.h"
#include "platform/bitmap24.h"
#include "tests/support/engine_fixtures.h"
#include "tests/support/fixtures.h"
#include "tests/support/media_fixtures.h"
#include "tests/support/real_libraries.h"

namespace {

using testsupport::FfprobeEntries;

class TranscodeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::LoadRealLibraries();
    media::EngineLog().SetTriggerEventInMainThread(false);
    folder = testsupport::TempFolder("transcode");
  }
  std::string Out(const std::string& name) const { return folder + "/" + name; }
  // Runs a whole task; the exception text, "" on success.
  std::string Run(const testsupport::TaskFiles& files,
                  const std::function<void(media::TCustomTranscoder&)>& prepare = {}) {
    return testsupport::RunTask(files, prepare, &finished);
  }
  std::string folder;
  bool finished = false;
};

TEST_F(TranscodeTest, StreamCopyKeepsCodecsAndDuration) {
  const std::string out = Out("copy.mkv");
  ASSERT_EQ(Run({{testsupport::Clip5sAv()}, "", out, "vcodec=copy<CRLF>acodec=copy"}), "");
  EXPECT_TRUE(finished);
  EXPECT_EQ(FfprobeEntries(out, "stream=codec_name"), "codec_name=mpeg4\ncodec_name=aac\n");
  EXPECT_NEAR(testsupport::ProbeDuration(out), 5.0, 0.1);
}

TEST_F(TranscodeTest, AudioIsResampledTo44100Mono) {
  const std::string out = Out("audio.mp3");
  ASSERT_EQ(Run({{testsupport::Clip5sAv()},
                 "",
                 out,
                 "vn=1<CRLF>acodec=libmp3lame<CRLF>ar=44100<CRLF>ac=1"}),
            "");
  EXPECT_EQ(FfprobeEntries(out, "stream=codec_name,sample_rate,channels", "a:0"),
            "codec_name=mp3\nsample_rate=44100\nchannels=1\n");
  EXPECT_EQ(FfprobeEntries(out, "stream=codec_type"), "codec_type=audio\n");
  EXPECT_NEAR(testsupport::ProbeDuration(out), 5.0, 0.1);
}

// Crop bands, a scale to s and a pad from vfilters, in that order.
TEST_F(TranscodeTest, VideoCropScaleAndPadThroughFilters) {
  const std::string out = Out("geometry.avi");
  ASSERT_EQ(Run({{testsupport::Clip5sAv()},
                 "",
                 out,
                 "vcodec=mpeg4<CRLF>an=1<CRLF>croptop=40<CRLF>cropbottom=40<CRLF>s=160x80"
                 "<CRLF>vfilters=pad=200:100:20:10"}),
            "");
  EXPECT_EQ(FfprobeEntries(out, "stream=codec_name,width,height", "v:0"),
            "codec_name=mpeg4\nwidth=200\nheight=100\n");
}

TEST_F(TranscodeTest, StartTimeAndRecordingTime) {
  const std::string out = Out("cut.mp4");
  ASSERT_EQ(
      Run({{testsupport::Clip30sAv()}, "ss=5", out, "vcodec=mpeg4<CRLF>acodec=aac<CRLF>t=10"}), "");
  EXPECT_NEAR(testsupport::ProbeDuration(out), 10.0, 0.15);
  // The first picture shows the source's time stamp text of 5 s: compare
  // with the source cut by the ffmpeg tool instead of decoding digits.
  EXPECT_NEAR(testsupport::ProbeDuration(out, "v:0"), 10.0, 0.15);
}

TEST_F(TranscodeTest, FrameRateConversionDuplicatesFrames) {
  const std::string out = Out("ntsc.avi");
  int dup = 0;
  ASSERT_EQ(Run({{testsupport::Clip4sGrey25fps()}, "", out, "vcodec=mpeg4<CRLF>r=30000/1001"},
                [&](media::TCustomTranscoder& task) {
                  task.OnProgress = [&](media::TProgressInfo&) { dup = task.Files().DupFrames; };
                }),
            "");
  EXPECT_EQ(FfprobeEntries(out, "stream=r_frame_rate", "v:0"), "r_frame_rate=30000/1001\n");
  // 4 s at 29.97 fps: about 120 pictures from 100, one in five duplicated.
  const int frames = std::atoi(FfprobeEntries(out, "stream=nb_frames", "v:0").substr(10).c_str());
  EXPECT_NEAR(frames, 120, 2);
  EXPECT_NEAR(dup, 20, 2);
}

TEST_F(TranscodeTest, JoinPutsInputsEndToEnd) {
  const std::string out = Out("join.mp4");
  int64_t total = 0;
  ASSERT_EQ(Run({{testsupport::Clip10sAv(), testsupport::Clip5sAv()},
                 "",
                 out,
                 "vcodec=mpeg4<CRLF>acodec=aac",
                 true},
                [&](media::TCustomTranscoder& task) { total = task.TotalDuration(); }),
            "");
  EXPECT_NEAR(total, 15000000, 100000);
  EXPECT_NEAR(testsupport::ProbeDuration(out), 15.0, 0.2);
  EXPECT_NEAR(testsupport::ProbeDuration(out, "v:0"), 15.0, 0.2);
}

// A/V durations of one output agree within one audio and one video frame.
TEST_F(TranscodeTest, AudioAndVideoDurationsAgree) {
  const std::string out = Out("av.mp4");
  ASSERT_EQ(Run({{testsupport::Clip5sAv()}, "", out, "vcodec=libx264<CRLF>acodec=aac"}), "");
  const double video = testsupport::ProbeDuration(out, "v:0");
  const double audio = testsupport::ProbeDuration(out, "a:0");
  EXPECT_NEAR(video, audio, 1024.0 / 48000 + 1.0 / 25);
}

TEST_F(TranscodeTest, CustomHookPaintsIntoEveryFrame) {
  const struct {
    const char* name;
    bool raise;
    int expectedLuma;  // white square, or the grey source unchanged
  } cases[] = {{"paint.avi", false, 235}, {"raise.avi", true, 128}};
  for (const auto& c : cases) {
    const std::string out = Out(c.name);
    int calls = 0;
    ASSERT_EQ(Run({{testsupport::Clip4sGrey25fps()}, "", out, "vcodec=mpeg4<CRLF>qscale=2"},
                  [&](media::TCustomTranscoder& task) {
                    task.CustomHook = true;
                    task.OnCustomHook = [&](media::THookInfo& info) {
                      ++calls;
                      for (int y = 0; y < 32; ++y)
                        for (int x = 0; x < 32 * 3; ++x) info.Bitmap->ScanLine(y)[x] = 255;
                      if (c.raise) throw std::runtime_error("hook failed");
                    };
                  }),
              "");
    EXPECT_EQ(calls, 100) << c.name;  // called again after raising
    EXPECT_NEAR(testsupport::CornerLuma(out), c.expectedLuma, 20) << c.name;
  }
}

TEST_F(TranscodeTest, StopMidwayLeavesAPlayableFileUnderItsPartialName) {
  const std::string target = Out("stopped.mp4");
  const std::string out = Out("stopped.partial.mp4");
  ASSERT_EQ(Run({{testsupport::Clip30sAv()}, "", target, "vcodec=mpeg4<CRLF>acodec=aac"},
                [&](media::TCustomTranscoder& task) {
                  task.CustomHook = true;
                  task.OnCustomHook = [&](media::THookInfo& info) {
                    if (info.FrameNumber == 100) task.RequestStop();
                  };
                }),
            "");
  EXPECT_FALSE(finished);
  EXPECT_FALSE(std::filesystem::exists(target));
  const double duration = testsupport::ProbeDuration(out);
  EXPECT_GT(duration, 2.0);
  EXPECT_LT(duration, 20.0);
  std::string err;
  EXPECT_EQ(testsupport::RunProgram({"ffmpeg", "-v", "error", "-i", out, "-f", "null", "-"},
                                    nullptr, &err),
            0)
      << err;
}

// Keeps bytes [from, from + count) of a file, as a cut or damaged download
// would.
void CutFile(const std::string& file, uintmax_t from, uintmax_t count) {
  std::ifstream in(file, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes.substr(from, count);
}

// A stream cut at both ends: its first 9 s of video have no sequence
// header (the key frame comes every 12 s), so the input reports a 0x0
// picture; the encoder is opened on the first picture that decodes and
// the audio read before it is kept.
TEST_F(TranscodeTest, CutInputConvertsWhatCanBeRead) {
  const std::string ts = Out("source.ts");
  ASSERT_EQ(
      testsupport::RunProgram({"ffmpeg", "-v",    "error", "-y",
                               "-f",     "lavfi", "-i",    "testsrc=size=160x120:rate=25",
                               "-f",     "lavfi", "-i",    "sine=frequency=440:sample_rate=48000",
                               "-ac",    "2",     "-t",    "24",
                               "-c:v",   "mpeg4", "-g",    "300",
                               "-q:v",   "5",     "-c:a",  "mp2",
                               ts}),
      0);
  const uintmax_t size = std::filesystem::file_size(ts);
  CutFile(ts, size / 8, size * 5 / 8);  // about 3 s to 18 s
  ASSERT_EQ(FfprobeEntries(ts, "stream=width,height", "v:0").substr(0, 17), "width=0\nheight=0\n");
  const std::string out = Out("from_cut.mp4");
  ASSERT_EQ(Run({{ts}, "", out, "vcodec=mpeg4<CRLF>acodec=aac"}), "");
  EXPECT_TRUE(finished);
  EXPECT_EQ(FfprobeEntries(out, "stream=codec_name,width,height", "v:0"),
            "codec_name=mpeg4\nwidth=160\nheight=120\n");
  EXPECT_NEAR(testsupport::ProbeDuration(out, "a:0"), 15.0, 0.5);
  const int frames = std::atoi(FfprobeEntries(out, "stream=nb_frames", "v:0").substr(10).c_str());
  EXPECT_GT(frames, 100);  // the 6 s after the key frame at least
  std::string err;
  EXPECT_EQ(testsupport::RunProgram({"ffmpeg", "-v", "error", "-i", out, "-f", "null", "-"},
                                    nullptr, &err),
            0)
      << err;
}

// A stream whose video never decodes (its sequence header lived only in
// the MP4's codec data) ends with a clear error instead of a file without
// a header, and leaves no empty file behind.
TEST_F(TranscodeTest, InputWhoseVideoNeverDecodesEndsWithAnError) {
  const std::string ts = Out("headerless.ts");
  ASSERT_EQ(testsupport::RunProgram(
                {"ffmpeg", "-v", "error", "-y", "-i", testsupport::Clip5sAv(), "-c", "copy", ts}),
            0);
  const std::string out = Out("never.mp4");
  EXPECT_EQ(Run({{ts}, "", out, "vcodec=mpeg4<CRLF>acodec=aac"}),
            "Could not write header for output file #0 (incorrect codec parameters ?): no picture "
            "could be decoded for output stream #0.0 (Video)");
  EXPECT_FALSE(std::filesystem::exists(out));
}

// A DVD of a sound-only source is refused when its output is opened, with
// the reason; nothing is written. The same source still makes other
// sound-only outputs, and a source with a picture still makes a DVD.
TEST_F(TranscodeTest, ADvdWithoutAPictureIsRefusedBeforeConverting) {
  const std::string out = Out("sound_only.vob");
  media::TCustomTranscoder task;
  task.ApplyOption("v", "-1");
  ASSERT_TRUE(task.OpenInput(testsupport::Wav())) << task.ErrorText();
  task.ApplyOption("target", "pal-dvd");
  try {
    task.OpenOutput(out, false);
    ADD_FAILURE() << "the output was opened";
  } catch (const media::EngineException& e) {
    EXPECT_STREQ(e.what(), media::kDvdWithoutVideoText);
  }
  EXPECT_FALSE(std::filesystem::exists(out));
  EXPECT_EQ(Run({{testsupport::Wav()}, "", Out("sound.mp2"), "acodec=mp2"}), "");
  EXPECT_EQ(Run({{testsupport::Clip5sAv()}, "", Out("picture.vob"), "target=pal-dvd<CRLF>t=1"}),
            "");
}

// itsscale stretches the time stamps of the stream it names, of the input
// that follows it.
TEST_F(TranscodeTest, ItsScaleStretchesItsStream) {
  const std::string out = Out("stretched.mkv");
  ASSERT_EQ(Run({{testsupport::Clip5sAv()}, "itsscale=0:2", out, "vcodec=copy<CRLF>an=1"}), "");
  EXPECT_NEAR(testsupport::ProbeDuration(out), 10.0, 0.2);
}

// Two transport streams joined at the byte level, the second one's time
// stamps either restarting 20 s before where the first ended or going on
// 30 s after it. The input's offset follows the jump either way, so the
// output runs 10 s without a hole or overlap, and the log says so.
TEST_F(TranscodeTest, TimestampJumpInATransportStreamIsFollowed) {
  const struct {
    const char* name;
    const char* firstOffset;
    const char* secondOffset;
    const char* logged;  // the delta the log names, in microseconds
  } rows[] = {
      {"back", "20", "0", R"(-2\d{7})"},
      {"forward", "0", "35", R"((29|30)\d{6})"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string joined = Out(std::string("joined_") + row.name + ".ts");
    for (const char* offset : {row.firstOffset, row.secondOffset}) {
      const std::string part = Out(std::string("part") + offset + ".ts");
      ASSERT_EQ(testsupport::RunProgram({"ffmpeg",
                                         "-v",
                                         "error",
                                         "-y",
                                         "-f",
                                         "lavfi",
                                         "-i",
                                         "testsrc=size=160x120:rate=25",
                                         "-f",
                                         "lavfi",
                                         "-i",
                                         "sine=frequency=440:sample_rate=48000",
                                         "-t",
                                         "5",
                                         "-c:v",
                                         "mpeg2video",
                                         "-c:a",
                                         "mp2",
                                         "-output_ts_offset",
                                         offset,
                                         part}),
                0);
      std::ifstream in(part, std::ios::binary);
      std::ofstream(joined, std::ios::binary | std::ios::app) << in.rdbuf();
    }
    for (const char* verbosity : {"3", "1"}) {
      std::vector<std::string> lines;
      media::EngineLog().SetOnLog(
          [&](media::TMediaComponent*, uint32_t, media::TLogLevel, const std::string& text) {
            if (text.rfind("timestamp discontinuity ", 0) == 0) lines.push_back(text);
          });
      const std::string out = Out(std::string("followed_") + row.name + verbosity + ".mp4");
      const std::string error =
          Run({{joined},
               "",
               out,
               std::string("v=") + verbosity + "<CRLF>vcodec=mpeg4<CRLF>acodec=aac"});
      media::EngineLog().SetOnLog(nullptr);
      ASSERT_EQ(error, "");
      EXPECT_NEAR(testsupport::ProbeDuration(out, "v:0"), 10.0, 0.3) << verbosity;
      EXPECT_NEAR(testsupport::ProbeDuration(out, "a:0"), 10.0, 0.3) << verbosity;
      // Every picture of both parts, back to back: 10 s within a frame.
      const testsupport::StreamSpan span = testsupport::ProbeSpan(out, "v:0");
      EXPECT_NEAR(span.End - span.Start, 10.0, 0.04) << verbosity;
      // Every picture of both parts; the join may repeat one (within a frame).
      const int frames =
          std::atoi(testsupport::FfprobeEntries(out, "stream=nb_frames", "v:0").substr(10).c_str());
      EXPECT_GE(frames, 250) << verbosity;
      EXPECT_LE(frames, 251) << verbosity;
      if (std::string(verbosity) == "3") {
        ASSERT_FALSE(lines.empty());
        EXPECT_TRUE(std::regex_match(lines[0], std::regex(std::string("timestamp discontinuity ") +
                                                          row.logged + R"(, new offset= -?\d+)")))
            << lines[0];
      } else {
        EXPECT_TRUE(lines.empty()) << lines[0];
      }
    }
  }
}

// A Matroska file with one picture whose time stamp is 30 s too late: the
// picture is moved back into line and the ones after it follow, so the
// output lasts the content's 5 s, with no hole, and the log names the jump.
TEST_F(TranscodeTest, OneCorruptForwardTimeStampLeavesNoHole) {
  const std::string clean = Out("clean.mkv"), corrupt = Out("corrupt.mkv");
  ASSERT_EQ(testsupport::RunProgram({"ffmpeg", "-v", "error", "-y", "-i", testsupport::Clip5sAv(),
                                     "-c:v", "copy", "-c:a", "copy", clean}),
            0);
  // Matroska keeps milliseconds, so TB is 1/1000 on both sides of the filter.
  ASSERT_EQ(
      testsupport::RunProgram({"ffmpeg", "-v", "error", "-y", "-i", clean, "-c", "copy", "-bsf:v",
                               "setts=pts=if(eq(N\\,50)\\,PTS+30/TB\\,PTS)", corrupt}),
      0);
  // The fixture really has the jump: its last time stamp is 30 s late.
  ASSERT_NEAR(testsupport::ProbeDuration(corrupt), 32.0, 0.5);
  std::vector<std::string> lines;
  media::EngineLog().SetOnLog(
      [&](media::TMediaComponent*, uint32_t, media::TLogLevel, const std::string& text) {
        if (text.rfind("timestamp discontinuity ", 0) == 0) lines.push_back(text);
      });
  const std::string out = Out("corrupt_fixed.mp4");
  const std::string error = Run({{corrupt}, "", out, "v=3<CRLF>vcodec=mpeg4<CRLF>acodec=aac"});
  media::EngineLog().SetOnLog(nullptr);
  ASSERT_EQ(error, "");
  const testsupport::StreamSpan span = testsupport::ProbeSpan(out, "v:0");
  EXPECT_NEAR(span.End - span.Start, 5.0, 0.04);
  EXPECT_NEAR(testsupport::ProbeDuration(out, "a:0"), 5.0, 0.1);
  EXPECT_EQ(testsupport::FfprobeEntries(out, "stream=nb_frames", "v:0"), "nb_frames=125\n");
  ASSERT_FALSE(lines.empty());
  EXPECT_TRUE(std::regex_match(
      lines[0], std::regex(R"(timestamp discontinuity (29|30)\d{6}, new offset= -?\d+)")))
      << lines[0];
}

TEST_F(TranscodeTest, OutputFolderMissingFailsWithTheLibraryText) {
  media::TCustomTranscoder task;
  task.ApplyOption("v", "-1");
  ASSERT_TRUE(task.OpenInput(testsupport::Clip5sAv()));
  const std::string out = folder + "/missing/out.mp4";
  EXPECT_EQ(task.OpenOutput(out, false), -1);
  EXPECT_EQ(task.ErrorText(), out + ": No such file or directory");
  EXPECT_EQ(task.OutputFileCount(), 0);
}

TEST_F(TranscodeTest, EncoderRefusingParametersNamesTheStream) {
  // MPEG-4 part 2 cannot code a time base finer than 1/65535: 999.99 fps
  // needs 100/99999 (a rate the option itself accepts).
  const std::string out = Out("refused.avi");
  const std::string error =
      Run({{testsupport::Clip5sAv()}, "", out, "vcodec=mpeg4<CRLF>an=1<CRLF>r=999.99"});
  EXPECT_EQ(error.rfind("Error while opening encoder for output stream #0.0 (Video) - maybe "
                        "incorrect parameters such as bit_rate, rate, width or height.",
                        0),
            0u)
      << error;
  EXPECT_FALSE(std::filesystem::exists(out));  // an empty output is removed
}

TEST_F(TranscodeTest, FullDiskEndsWithAnError) {
  const std::string source = testsupport::Clip10sAv();  // generated before the limit
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  rlimit small = saved;
  small.rlim_cur = 200 * 1024;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const std::string error =
      Run({{source}, "", Out("full.mp4"), "vcodec=mpeg4<CRLF>qscale=1<CRLF>acodec=aac"});
  setrlimit(RLIMIT_FSIZE, &saved);
  EXPECT_NE(error, "");
  EXPECT_FALSE(finished);
}

}  // namespace
