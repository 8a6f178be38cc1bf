// Output frame timing: an output rate the task sets gives a constant-rate
// stream in every container (pictures repeated or dropped, one per slot),
// and each slot shows the source picture nearest to its time, so pictures
// keep pace with the sound. Checked with ffprobe and the ffmpeg tool's
// filters.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "media/binding/engine_log.h"
#include "tests/support/engine_fixtures.h"
#include "tests/support/fixtures.h"
#include "tests/support/real_libraries.h"

namespace {

// Lines "time,value" of ffprobe reading a filter graph's frames.
std::vector<std::pair<double, double>> FilteredFrames(const std::string& graph,
                                                      const std::string& entries) {
  std::string out;
  testsupport::RunProgram({"ffprobe", "-v", "error", "-f", "lavfi", "-i", graph, "-show_entries",
                           entries, "-of", "csv=p=0"},
                          &out);
  std::vector<std::pair<double, double>> frames;
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    const auto comma = line.find(',');
    if (comma == std::string::npos || line[0] == 'N') continue;
    frames.emplace_back(std::atof(line.c_str()), std::atof(line.c_str() + comma + 1));
  }
  return frames;
}

// When the picture first turns white (mean luma above half), in seconds.
double FlashTime(const std::string& file) {
  for (const auto& [time, luma] :
       FilteredFrames("movie=" + file + ",signalstats",
                      "frame=best_effort_timestamp_time:frame_tags=lavfi.signalstats.YAVG"))
    if (luma > 128) return time;
  return -1;
}

// When the tone first sounds (a peak above -20 dB), to the millisecond.
double BeepTime(const std::string& file) {
  for (const auto& [time, peak] : FilteredFrames(
           "amovie=" + file + ",asetnsamples=n=48:p=0,astats=metadata=1:reset=1",
           "frame=best_effort_timestamp_time:frame_tags=lavfi.astats.Overall.Peak_level"))
    if (peak > -20) return time;
  return -1;
}

class OutputTimingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::LoadRealLibraries();
    media::EngineLog().SetTriggerEventInMainThread(false);
    folder = testsupport::TempFolder("timing");
  }
  std::string folder;
};

// A 25 fps source at 29.97 fps into containers that could store variable
// rates: 5 s give 150 pictures (± 1), one every 1001/30000 s (to the
// millisecond the container stores).
TEST_F(OutputTimingTest, ASetRateIsConstantInEveryContainer) {
  const std::string source = testsupport::Clip5sAv();
  const struct {
    const char* name;
    const char* options;
  } cases[] = {
      {"rate.mkv", "f=matroska<CRLF>vcodec=libx264<CRLF>acodec=aac"},
      {"rate.ts", "f=mpegts<CRLF>vcodec=mpeg2video<CRLF>acodec=mp2"},
      {"rate.flv", "f=flv<CRLF>vcodec=flv<CRLF>acodec=libmp3lame<CRLF>ar=44100"},
  };
  const double step = 1001.0 / 30000;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string out = folder + "/" + c.name;
    ASSERT_EQ(testsupport::RunTask(
                  {{source}, "", out, std::string("r=29.97<CRLF>s=160x120<CRLF>") + c.options}),
              "");
    std::vector<double> times = testsupport::ProbePacketTimes(out, "v:0");
    std::sort(times.begin(), times.end());
    EXPECT_NEAR(static_cast<double>(times.size()), 5.0 / step, 1.0);
    for (size_t i = 1; i < times.size(); ++i)
      ASSERT_NEAR(times[i] - times[i - 1], step, 0.0011) << "after picture " << i - 1;
  }
}

// A flash and a beep together at 1 s: converted to 15 and 20 fps, the
// flash appears at most half a source frame (20 ms) after the beep.
TEST_F(OutputTimingTest, PicturesKeepPaceWithTheSoundAtLowerRates) {
  const std::string source = testsupport::ClipFlashAndBeep();
  const struct {
    const char* ext;
    const char* options;
  } formats[] = {
      {"avi", "vcodec=mpeg4<CRLF>acodec=libmp3lame<CRLF>ar=44100"},
      {"mp4", "vcodec=mpeg4<CRLF>acodec=aac"},
  };
  for (const auto& format : formats)
    for (const char* rate : {"15", "20"}) {
      const std::string out = folder + "/flash_" + rate + "." + format.ext;
      SCOPED_TRACE(out);
      ASSERT_EQ(testsupport::RunTask(
                    {{source},
                     "",
                     out,
                     std::string("r=") + rate + "<CRLF>" + format.options + "<CRLF>qscale=3"}),
                "");
      const double flash = FlashTime(out), beep = BeepTime(out);
      ASSERT_GT(flash, 0);
      ASSERT_GT(beep, 0);
      EXPECT_LE(flash - beep, 0.020 + 0.001);
    }
}

}  // namespace
