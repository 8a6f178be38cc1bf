// The probe on generated clips, checked against what ffprobe reports for the
// same files, and on broken input.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <filesystem>
#include <ostream>
#include <regex>
#include <stdexcept>
#include <string>

#include "media/binding/entry_table.h"
#include "media/probe/av_probe.h"
#include "tests/support/fixtures.h"
#include "tests/support/media_fixtures.h"
#include "tests/support/real_libraries.h"

namespace {

using namespace media;
using testsupport::FfprobeEntries;

// One "key=value" line of ffprobe's output.
std::string Entry(const std::string& output, const std::string& key, int occurrence = 0) {
  // The key is anchored at the start of the output or of a line, so a key that is only the tail of
  // a longer one does not match; group 2 is the value up to the line end.
  std::regex re("(^|\n)" + key + "=([^\n]*)");
  auto it = std::sregex_iterator(output.begin(), output.end(), re);
  // Matches are counted in order; occurrence 0 is the first.
  for (int i = 0; it != std::sregex_iterator(); ++it, ++i)
    if (i == occurrence) return (*it)[2];
  // An absent key, or fewer matches than asked, gives an empty string, on which the std::stoi
  // callers below would throw.
  return "";
}

// ffprobe's seconds as microseconds; "N/A" is -1, as in our records.
int64_t SecondsToMicro(const std::string& seconds) {
  // For example "2.000000" gives 2000000; llround takes the nearest whole microsecond.
  if (seconds == "N/A" || seconds.empty()) return -1;
  return std::llround(std::stod(seconds) * 1e6);
}

// ffprobe's own stream lines ("Stream #0:0...: Video: ..."), from its dump.
std::vector<std::string> FfprobeStreamLines(const std::string& file) {
  std::string out, err;
  // ffprobe writes this dump to stderr, so err is the text searched, not out.
  testsupport::RunProgram({"ffprobe", "-hide_banner", file}, &out, &err);
  std::vector<std::string> lines;
  // The lines are kept in stream order, so the i-th one is compared with stream i further down.
  std::regex re("Stream #0:[0-9]+[^\n]*");
  for (auto it = std::sregex_iterator(err.begin(), err.end(), re); it != std::sregex_iterator();
       ++it)
    lines.push_back(it->str());
  return lines;
}

// "25 fps, 25 tbr, 12800 tbn" from a stream line.
std::string RatesPart(const std::string& line) {
  std::smatch m;
  // Rates may have decimals, such as 29.97, or a k for thousands, such as 90k.
  std::regex re("[0-9.]+k? fps, [0-9.]+k? tbr, [0-9.]+k? tbn");
  // Empty when the line has no complete fps, tbr, tbn triple, as on audio lines.
  return std::regex_search(line, m, re) ? m.str() : "";
}

class ProbeTest : public ::testing::Test {
 protected:
  // Runs before each test; gtest makes a new fixture for every test, so each one starts with a
  // fresh probe.
  void SetUp() override { testsupport::LoadRealLibraries(); }
  TAVProbe probe;
};

struct ClipCase {
  const char* label;
  // Returns the path of the generated clip for the case.
  std::string (*make)();
  // The stream counts of each kind that the probe must report for the clip.
  int videoStreams;
  int audioStreams;
  int subtitleStreams;
};

void PrintTo(const ClipCase& c, std::ostream* os) {
  *os << c.label;
}

class ProbeClipTest : public ProbeTest, public ::testing::WithParamInterface<ClipCase> {};

TEST_P(ProbeClipTest, RecordsAgreeWithFfprobe) {
  const ClipCase& c = GetParam();
  const std::string file = c.make();
  // The probe's own error message is printed if loading fails.
  ASSERT_TRUE(probe.LoadFile(file)) << probe.LastErrMsg();
  const std::string format =
      FfprobeEntries(file, "format=nb_streams,nb_programs,size,duration,start_time,format_name");
  EXPECT_EQ(probe.StreamCount(), std::stoi(Entry(format, "nb_streams")));
  EXPECT_EQ(probe.ProgramCount(), std::stoi(Entry(format, "nb_programs")));
  EXPECT_EQ(probe.FileSize(), std::stoll(Entry(format, "size")));
  EXPECT_EQ(probe.GetFormatName(), Entry(format, "format_name"));
  EXPECT_EQ(probe.VideoStreamCount(), c.videoStreams);
  EXPECT_EQ(probe.AudioStreamCount(), c.audioStreams);
  EXPECT_EQ(probe.SubtitleStreamCount(), c.subtitleStreams);
  EXPECT_EQ(probe.GetFileName(), file);

  TFileStreamInfo info;
  probe.GetFileStreamInfo(info);
  // A 1 microsecond tolerance covers rounding ffprobe's six-decimal seconds.
  EXPECT_NEAR(info.Duration, SecondsToMicro(Entry(format, "duration")), 1);
  EXPECT_NEAR(info.StartTime, SecondsToMicro(Entry(format, "start_time")), 1);
  // The main stream is the first video stream, or the first audio stream when there is no video.
  EXPECT_EQ(probe.MainStream(),
            c.videoStreams ? probe.FirstVideoStream() : probe.FirstAudioStream());

  for (int i = 0; i < probe.StreamCount(); ++i) {
    SCOPED_TRACE("stream " + std::to_string(i));
    // One ffprobe call per stream, selected by its index.
    const std::string s = FfprobeEntries(
        file,
        "stream=codec_name,width,height,r_frame_rate,sample_rate,channels,start_time,duration,"
        "nb_frames",
        std::to_string(i));
    if (probe.IsVideoStream(i)) {
      TVideoStreamInfo v;
      probe.GetVideoStreamInfo(i, v);
      // rfind at position 0 returning 0 is a prefix test: the probe's codec name may be longer
      // than ffprobe's, but must start with it.
      EXPECT_EQ(v.CodecName.rfind(Entry(s, "codec_name"), 0), 0u) << v.CodecName;
      EXPECT_EQ(v.Width, std::stoi(Entry(s, "width")));
      EXPECT_EQ(v.Height, std::stoi(Entry(s, "height")));
      // Rendered as "num/den", such as "25/1", to compare with ffprobe's r_frame_rate text.
      EXPECT_EQ(std::to_string(v.FrameRateNum) + "/" + std::to_string(v.FrameRateDen),
                Entry(s, "r_frame_rate"));
      // ffprobe's N/A frame count must appear as -1 in the probe's record.
      EXPECT_EQ(v.FrameCount,
                Entry(s, "nb_frames") == "N/A" ? -1 : std::stoll(Entry(s, "nb_frames")));
      // The start time is compared only when ffprobe reports one.
      if (Entry(s, "start_time") != "N/A") {
        EXPECT_NEAR(v.StartTime, SecondsToMicro(Entry(s, "start_time")), 1);
      }
    } else if (probe.IsAudioStream(i)) {
      TAudioStreamInfo a;
      probe.GetAudioStreamInfo(i, a);
      EXPECT_EQ(a.CodecName.rfind(Entry(s, "codec_name"), 0), 0u) << a.CodecName;
      EXPECT_EQ(a.SampleRate, std::stoi(Entry(s, "sample_rate")));
      EXPECT_EQ(a.Channels, std::stoi(Entry(s, "channels")));
      if (Entry(s, "duration") != "N/A") {
        EXPECT_NEAR(a.Duration, SecondsToMicro(Entry(s, "duration")), 1);
      }
    }
  }

  // The rates of each video stream line follow the same rule as ffprobe's.
  const std::string text = probe.GetInfoText();
  const auto theirs = FfprobeStreamLines(file);
  for (int i = 0; i < probe.StreamCount(); ++i) {
    // Skips non-video streams and any stream ffprobe printed no line for.
    if (!probe.IsVideoStream(i) || i >= static_cast<int>(theirs.size())) continue;
    std::smatch m;
    // The probe's line for stream i, up to the CR that ends it.
    std::regex re("Stream #" + std::to_string(i) + "[^\r]*");
    ASSERT_TRUE(std::regex_search(text, m, re));
    EXPECT_EQ(RatesPart(m.str()), RatesPart(theirs[i])) << m.str() << "\n" << theirs[i];
    // It must also be non-empty, so two lines without rates do not count as agreeing.
    EXPECT_FALSE(RatesPart(m.str()).empty()) << m.str();
  }
}

// Test names come from the labels, which are plain words that gtest accepts.
INSTANTIATE_TEST_SUITE_P(Clips, ProbeClipTest,
                         ::testing::Values(ClipCase{"mp4", testsupport::Mp4H264Aac, 1, 1, 0},
                                           ClipCase{"mkv", testsupport::MkvWithSubtitle, 1, 1, 1},
                                           ClipCase{"avi", testsupport::AviMpeg4Mp3, 1, 1, 0},
                                           ClipCase{"mp3", testsupport::Mp3WithTitle, 0, 1, 0},
                                           ClipCase{"wav", testsupport::Wav, 0, 1, 0},
                                           ClipCase{"ac3", testsupport::Ac3Surround, 0, 1, 0},
                                           ClipCase{"ts", testsupport::MpegTs, 1, 1, 0}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(ProbeTest, InfoTextOfAnMp4) {
  const std::string file = testsupport::Mp4H264Aac();
  ASSERT_TRUE(probe.LoadFile(file));
  const std::string text = probe.GetInfoText();
  // A prefix test on the start of the text; the file size value after it is not checked.
  EXPECT_EQ(text.rfind("File Name: " + file +
                           "\r\nFormat Name: mov,mp4,m4a,3gp,3g2,mj2\r\n"
                           "Format Long Name: QuickTime / MOV\r\nFile Size: ",
                       0),
            0u)
      << text;
  // Only up to tenths, so the exact digits after that do not have to match.
  EXPECT_NE(text.find("\r\nDuration: 00:00:02.0"), std::string::npos) << text;
  EXPECT_NE(text.find("\r\nStartTime: 0.000000\r\n"), std::string::npos) << text;
  EXPECT_TRUE(std::regex_search(text, std::regex("\r\nBit Rate: [0-9]+ kb/s\r\n"))) << text;
  // A stream line carries the identifier in brackets, the language in parentheses, then the time
  // base.
  EXPECT_NE(text.find("Stream #0[0x1](und), 1/12800: Video: h264"), std::string::npos) << text;
  EXPECT_NE(text.find(", 25 fps, 25 tbr, 12800 tbn, StartTime: 0.000000, Duration: 00:00:02.000"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("Stream #1[0x2](und), 1/44100: Audio: aac"), std::string::npos) << text;
  // Stream metadata other than the language is listed, indented.
  EXPECT_NE(text.find("\r\n  Metadata:\r\n    handler_name    : "), std::string::npos) << text;
  // The last line also ends with CRLF.
  EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
}

TEST_F(ProbeTest, RatesWithDecimalsAndTheThousandsSuffix) {
  ASSERT_TRUE(probe.LoadFile(testsupport::MpegTs()));
  const std::string text = probe.GetInfoText();
  // A time base of 90000 is shown as 90k.
  EXPECT_NE(text.find(", 29.97 fps, 29.97 tbr, 90k tbn"), std::string::npos) << text;
  EXPECT_NE(text.find("Program 1 FFmpeg@Service01"), std::string::npos) << text;
  // Streams of the program show their identifiers, and a stream whose only
  // metadata is its language has no metadata block.
  EXPECT_NE(text.find("Stream #1[0x101](eng), 1/90000: Audio: mp2"), std::string::npos) << text;
  // next is the end of the audio line; no "Metadata:" may appear anywhere after it.
  auto audioLine = text.find("Stream #1[");
  auto next = text.find("\r\n", audioLine);
  EXPECT_EQ(text.find("Metadata:", next), std::string::npos) << text;
}

TEST_F(ProbeTest, TagsAndLanguages) {
  ASSERT_TRUE(probe.LoadFile(testsupport::Mp3WithTitle()));
  TFileStreamInfo info;
  probe.GetFileStreamInfo(info);
  EXPECT_EQ(info.Title, "Probe Title");
  EXPECT_NE(probe.GetInfoText().find("\r\nMetadata:\r\n  title           : Probe Title\r\n"),
            std::string::npos)
      << probe.GetInfoText();

  // Loading another file replaces the earlier one in the same probe.
  ASSERT_TRUE(probe.LoadFile(testsupport::MkvWithSubtitle()));
  TAudioStreamInfo audio;
  // Index -1 selects the first audio stream.
  probe.GetAudioStreamInfo(-1, audio);
  EXPECT_EQ(audio.Language, "eng");
  probe.GetFileStreamInfo(info);
  EXPECT_EQ(info.Title, "Matroska Title");
  const std::string text = probe.GetInfoText();
  // The subtitle line shows its language and time base, with no identifier in brackets.
  EXPECT_NE(text.find("Stream #2(ger), 1/1000: Subtitle: subrip"), std::string::npos) << text;
}

TEST_F(ProbeTest, SurroundAudioRecord) {
  ASSERT_TRUE(probe.LoadFile(testsupport::Ac3Surround()));
  TAudioStreamInfo a;
  probe.GetAudioStreamInfo(-1, a);
  EXPECT_EQ(a.Channels, 6);
  // The bit rate and sample format come from the stream and are checked exactly.
  EXPECT_EQ(a.BitRate, 384000);
  EXPECT_EQ(a.SampleFormat, AV_SAMPLE_FMT_FLTP);
  EXPECT_EQ(a.CodecName.rfind("ac3", 0), 0u) << a.CodecName;
}

// A phone clip's size and display aspect are those of the picture as
// shown: a quarter turn swaps them, a half turn does not.
TEST_F(ProbeTest, ARotatedClipHasTheSizeAsShown) {
  // The stored picture is 320x192 for every rotation.
  for (const int degrees : {90, 180, 270}) {
    SCOPED_TRACE(degrees);
    ASSERT_TRUE(probe.LoadFile(testsupport::ClipRotated(degrees)));
    TVideoStreamInfo v;
    probe.GetVideoStreamInfo(-1, v);
    // 90 and 270 degrees swap width and height, 180 does not.
    const bool turned = degrees != 180;
    EXPECT_EQ(v.Width, turned ? 192 : 320);
    EXPECT_EQ(v.Height, turned ? 320 : 192);
    // The display aspect is the shown width over the shown height.
    EXPECT_NEAR(v.DisplayAspectRatio, turned ? 192.0 / 320 : 320.0 / 192, 1e-3);
  }
}

TEST_F(ProbeTest, QueriesReportTheirErrors) {
  TVideoStreamInfo v;
  TAudioStreamInfo a;
  // Before any LoadFile every query fails: empty text, -1 counts and the same message.
  EXPECT_EQ(probe.GetInfoText(), "");
  EXPECT_EQ(probe.LastErrMsg(), "file not loaded.");
  EXPECT_EQ(probe.StreamCount(), -1);
  EXPECT_EQ(probe.MainStream(), -1);

  ASSERT_TRUE(probe.LoadFile(testsupport::Wav()));
  // With no video stream, -1 cannot select one, so the message is set and the record's fields are
  // -1.
  probe.GetVideoStreamInfo(-1, v);
  EXPECT_EQ(probe.LastErrMsg(), "no video stream.");
  EXPECT_EQ(v.Width, -1);
  EXPECT_EQ(v.DisplayAspectRatio, -1.0f);
  // A WAV has one stream, so StreamCount() is one past the last valid index.
  probe.GetAudioStreamInfo(probe.StreamCount(), a);
  EXPECT_EQ(probe.LastErrMsg(), "stream index #1 is invalid.");
  EXPECT_EQ(a.SampleRate, -1);
  probe.GetVideoStreamInfo(0, v);
  EXPECT_EQ(probe.LastErrMsg(), "stream #0 is not video stream.");
  // IsVideoStream does not treat -1 as a default: it reports an invalid index.
  EXPECT_FALSE(probe.IsVideoStream(-1));
  EXPECT_EQ(probe.LastErrMsg(), "stream index #-1 is invalid.");
  EXPECT_TRUE(probe.IsAudioStream(0));
  probe.GetAudioStreamInfo(-1, a);
  EXPECT_EQ(a.SampleRate, 44100);
  EXPECT_EQ(a.Channels, 1);
}

TEST_F(ProbeTest, BrokenInputFailsCleanlyAndTheProbeStaysUsable) {
  const std::string missing = testsupport::TempFolder("probe") + "/missing.avi";
  const std::string folder = testsupport::TempFolder("probe-dir");
  // Each case is a file, a forced format or empty, and the start of the expected error message.
  const struct {
    std::string file;
    std::string forced;
    std::string expected;  // a prefix of LastErrMsg
  } cases[] = {
      {missing, "", missing + ": No such file or directory"},
      {testsupport::EmptyFile(), "", testsupport::EmptyFile() + ": "},
      {testsupport::TextFile(), "",
       testsupport::TextFile() + ": Invalid data found when processing input"},
      {testsupport::TruncatedMp4(), "", testsupport::TruncatedMp4() + ": "},
      {folder, "", folder + ": Is a directory"},
      {testsupport::Wav(), "no-such-format", "Unknown input format: no-such-format"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    // A failed load must leave no context, a count of -1 and no forced format.
    EXPECT_FALSE(probe.LoadFile(c.file, c.forced));
    EXPECT_EQ(probe.LastErrMsg().rfind(c.expected, 0), 0u) << probe.LastErrMsg();
    EXPECT_EQ(probe.FormatContext(), nullptr);
    EXPECT_EQ(probe.StreamCount(), -1);
    EXPECT_EQ(probe.ForcedFormat(), "");
    // A good file loads right after each failure.
    ASSERT_TRUE(probe.LoadFile(testsupport::Wav()));  // usable again
    EXPECT_EQ(probe.StreamCount(), 1);
  }
  // The forced format is kept after a load that succeeds with it.
  EXPECT_TRUE(probe.LoadFile(testsupport::Wav(), "wav"));
  EXPECT_EQ(probe.ForcedFormat(), "wav");
}

TEST_F(ProbeTest, NameOutsideTheLocaleOpensThroughOurOwnIo) {
  // Under the plain "C" locale, the UTF-8 name below has bytes outside the locale's character set.
  std::setlocale(LC_ALL, "C");
  const std::string name =
      testsupport::TempFolder("probe-unicode") + "/\xc3\xa9t\xc3\xa9 \xe6\x97\xa5.mp3";
  std::filesystem::copy_file(testsupport::Mp3WithTitle(), name);
  ASSERT_TRUE(probe.LoadFile(name)) << probe.LastErrMsg();
  EXPECT_EQ(probe.GetFileName(), name);
  // The context's url carries a "unicode:utf8:" prefix, while GetFileName returns the plain name.
  EXPECT_STREQ(probe.FormatContext()->url, ("unicode:utf8:" + name).c_str());
  // The reported size matches the size of the copy on disk.
  EXPECT_EQ(probe.FileSize(), static_cast<int64_t>(std::filesystem::file_size(name)));
  EXPECT_EQ(probe.GetInfoText().rfind("File Name: " + name + "\r\n", 0), 0u);
  probe.CloseFile();
  // CloseFile releases the context.
  EXPECT_EQ(probe.FormatContext(), nullptr);
}

TEST_F(ProbeTest, AttachedContextIsDescribedButNotClosed) {
  AVFormatContext* ctx = nullptr;
  // The context is opened here by the test, outside the probe, and stays the test's to close.
  ASSERT_EQ(lib::avformat_open_input(&ctx, testsupport::Wav().c_str(), nullptr, nullptr), 0);
  ASSERT_GE(lib::avformat_find_stream_info(ctx, nullptr), 0);
  // The probe describes the context it was given instead of opening a file.
  probe.AttachFormatContext(ctx);
  EXPECT_EQ(probe.StreamCount(), 1);
  EXPECT_EQ(probe.MainStream(), 0);
  // CloseFile drops the probe's use of the context without closing it: the count becomes -1, but
  // the context still has its stream.
  probe.CloseFile();
  EXPECT_EQ(probe.StreamCount(), -1);
  EXPECT_EQ(ctx->nb_streams, 1u);  // still open and valid
  // The test closes the context itself.
  lib::avformat_close_input(&ctx);
}

TEST(ProbeLibrariesTest, LoadingWithoutLibrariesRaisesTheFirstMissingOne) {
  // A plain TEST, not the fixture, so SetUp's library loading does not run before this LoadFile.
  TAVProbe probe;
  try {
    probe.LoadFile("/tmp/x.avi");
    FAIL() << "expected an exception";
  } catch (const std::runtime_error& e) {
    // The message names LibAVCodec as the first library missing.
    EXPECT_STREQ(e.what(), "LibAVCodec not loaded.");
  }
}

}  // namespace
