// Video encoder statistics end to end: the two-pass log, the statistics
// file (vstats_file) and the QP histogram and PSNR in the progress line,
// checked against the ffmpeg tool's own measurements of the output.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "media/engine/transcoder.h"
#include "tests/support/engine_fixtures.h"
#include "tests/support/fixtures.h"
#include "tests/support/logged_engine_test.h"

namespace {

std::vector<std::string> ReadLines(const std::string& file) {
  std::ifstream in(file);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class VideoStatisticsTest : public testsupport::LoggedEngineTest {
 protected:
  VideoStatisticsTest() : LoggedEngineTest("video_statistics") {}

  // Runs one task from the 5 s clip; the exception text, "" on success.
  std::string Run(const std::string& out, const std::string& options) {
    return testsupport::RunTask({{testsupport::Clip5sAv()}, "", out, options},
                                [](media::TCustomTranscoder& task) {
                                  task.ProgressIntervalMs = 1 << 30;  // only the final report
                                });
  }
};

TEST_F(VideoStatisticsTest, PassOneWritesTheLogThatPassTwoReads) {
  const std::string prefix = folder + "/twopass";
  const std::string options = "vcodec=mpeg4<CRLF>b=250000<CRLF>an=1<CRLF>passlogfile=" + prefix;
  ASSERT_EQ(Run(folder + "/pass1.avi", options + "<CRLF>pass=1"), "");
  // One line of statistics per coded picture, in the stream-0 log.
  const auto lines = ReadLines(prefix + "-0.log");
  ASSERT_EQ(lines.size(), 125u);
  for (const auto& line : lines) EXPECT_EQ(line.rfind("in:", 0), 0u) << line;

  const std::string out = folder + "/pass2.avi";
  ASSERT_EQ(Run(out, options + "<CRLF>pass=2"), "");
  const double bitrate =
      std::atof(testsupport::FfprobeEntries(out, "stream=bit_rate", "v:0").substr(9).c_str());
  EXPECT_NEAR(bitrate, 250000, 250000 * 0.15);
}

// A first pass written to no file (the null muxer) only leaves its log and
// reports its progress,
// for every two-pass encoder a size-fitting run uses: libvpx hands out
// statistics and no packet in its first pass, which is still a pass that
// ran to its end. The second pass reads the log and keeps its bit rate.
TEST_F(VideoStatisticsTest, FirstPassToNoFileFeedsTheSecond) {
  const struct {
    const char* encoder;
    const char* extension;
    const char* speed;
  } cases[] = {
      {"libx264", "mp4", "preset=veryfast"},
      {"libvpx-vp9", "webm", "cpu-used=5"},
  };
  for (const auto& c : cases) {
    const std::string prefix = folder + "/" + c.encoder;
    const std::string options = std::string("vcodec=") + c.encoder +
                                "<CRLF>b=300000<CRLF>an=1<CRLF>" + c.speed +
                                "<CRLF>passlogfile=" + prefix;
    // The first pass reports its progress through the clip, packets or not.
    int64_t reached = 0;
    ASSERT_EQ(
        testsupport::RunTask(
            {{testsupport::Clip5sAv()}, "", "/dev/null", options + "<CRLF>f=null<CRLF>pass=1"},
            [&reached](media::TCustomTranscoder& task) {
              task.OnProgress = [&reached](media::TProgressInfo& info) {
                reached = std::max(reached, info.CurrentDuration);
              };
            }),
        "")
        << c.encoder;
    EXPECT_NEAR(static_cast<double>(reached), 5e6, 0.2e6) << c.encoder;
    ASSERT_GT(std::filesystem::file_size(prefix + "-0.log"), 0u) << c.encoder;
    const std::string out = folder + "/second." + c.extension;
    ASSERT_EQ(Run(out, options + "<CRLF>pass=2"), "") << c.encoder;
    const double bits = static_cast<double>(std::filesystem::file_size(out)) * 8;
    // libvpx spends less than asked on this easy picture; neither goes above.
    EXPECT_LE(bits / 5, 300000 * 1.15) << c.encoder;
    EXPECT_GE(bits / 5, 300000 * 0.7) << c.encoder;
    std::filesystem::remove(out);
  }
}

TEST_F(VideoStatisticsTest, PassLogFailuresEndTheTask) {
  const std::string missing = folder + "/missing/twopass";
  const std::string garbage = folder + "/garbage";
  std::ofstream(garbage + "-0.log") << "this is not a statistics log\n";
  const struct {
    std::string options;
    std::string error;  // the start of the task's error text
  } cases[] = {
      {"pass=1<CRLF>passlogfile=" + missing,
       "Cannot write log file " + missing + "-0.log for pass-1 encoding"},
      {"pass=2<CRLF>passlogfile=" + missing,
       "Cannot read file: Error reading log file \"" + missing + "-0.log\" for pass-2 encoding"},
      // The log reaches the encoder, which refuses it.
      {"pass=2<CRLF>passlogfile=" + garbage,
       "Error while opening encoder for output stream #0.0 (Video)"},
  };
  for (const auto& c : cases) {
    const std::string out = folder + "/failed.avi";
    const std::string error = Run(out, "vcodec=mpeg4<CRLF>an=1<CRLF>" + c.options);
    EXPECT_EQ(error.substr(0, c.error.size()), c.error) << c.options;
    EXPECT_FALSE(std::filesystem::exists(out)) << c.options;
  }
}

TEST_F(VideoStatisticsTest, StatisticsFileHasALinePerCodedPicture) {
  const std::string out = folder + "/vstats.avi";
  const std::string stats = folder + "/vstats.log";
  ASSERT_EQ(Run(out, "vcodec=mpeg4<CRLF>qscale=4<CRLF>an=1<CRLF>psnr=1<CRLF>vstats_file=" + stats),
            "");
  const auto lines = ReadLines(stats);
  ASSERT_EQ(lines.size(), 125u);
  const std::regex pattern(
      R"(frame= +(\d+) q= 4\.0 PSNR= +\d+\.\d\d f_size= +(\d+) s_size= +\d+kB time= \d+\.\d{3} )"
      R"(br= +\d+\.\dkbits/s avg_br= +\d+\.\dkbits/s type= ([IPB]))");
  // The sizes add up to what ffprobe counts in the stream.
  std::istringstream packets(testsupport::FfprobeEntries(out, "packet=size", "v:0"));
  long expectedBytes = 0;
  for (std::string line; std::getline(packets, line);) expectedBytes += std::atol(line.c_str() + 5);
  long bytes = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    std::smatch match;
    ASSERT_TRUE(std::regex_match(lines[i], match, pattern)) << lines[i];
    EXPECT_EQ(std::stol(match[1]), static_cast<long>(i + 1));
    bytes += std::stol(match[2]);
    if (i == 0) {
      EXPECT_EQ(match[3], "I");
    }
  }
  EXPECT_EQ(bytes, expectedBytes);

  const std::string unwritable = folder + "/missing/vstats.log";
  EXPECT_EQ(
      Run(folder + "/unwritable.avi", "vcodec=mpeg4<CRLF>an=1<CRLF>vstats_file=" + unwritable),
      "fopen fail: " + unwritable);
}

// The final line: fixed quantiser 3 counted once in the histogram, and the
// encoder's PSNR over all pictures as the ffmpeg tool measures it between
// the output and the input.
TEST_F(VideoStatisticsTest, ProgressLineShowsQpHistogramAndPsnr) {
  const std::string out = folder + "/quality.avi";
  ASSERT_EQ(Run(out, "v=0<CRLF>vcodec=mpeg4<CRLF>qscale=3<CRLF>an=1<CRLF>psnr=1<CRLF>qphist=1"),
            "");
  std::string finalLine;
  for (const auto& line : log)
    if (line.rfind("frame=", 0) == 0 && line.find(" L") != std::string::npos) finalLine = line;
  const std::regex pattern(
      R"(frame=  125 fps= *\d+ q=3\.0 L0001(0{28})PSNR=Y:(\d+\.\d\d) U:(\d+\.\d\d) V:(\d+\.\d\d) )"
      R"(\*:\d+\.\d\d size=.*)");
  std::smatch match;
  ASSERT_TRUE(std::regex_match(finalLine, match, pattern)) << finalLine;

  std::string err;
  testsupport::RunProgram({"ffmpeg", "-hide_banner", "-i", out, "-i", testsupport::Clip5sAv(),
                           "-lavfi", "psnr", "-f", "null", "-"},
                          nullptr, &err);
  const std::regex measured(R"(PSNR y:(\d+\.\d+) u:(\d+\.\d+) v:(\d+\.\d+))");
  std::smatch tool;
  ASSERT_TRUE(std::regex_search(err, tool, measured)) << err;
  for (int plane = 1; plane <= 3; ++plane)
    EXPECT_NEAR(std::stod(match[plane + 1]), std::stod(tool[plane]), 0.3) << plane;
}

}  // namespace
