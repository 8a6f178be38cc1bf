// vvc-cli convert --size and the "Fit" entries: two passes land the output
// under its limit and within 6 % of it (or at the source's own rate), at
// the frame size the rule picks, decodable to its end; sizes too small for
// the clip are refused naming both; a stop in either pass leaves neither an
// output nor a statistics file.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/engine_fixtures.h"
#include "tests/support/fixtures.h"

namespace {
namespace fs = std::filesystem;

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class FitSize : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = testsupport::TempFolder("fit_size_cli");
    config_ = root_ + "/config";
    out_ = root_ + "/out";
    logs_ = root_ + "/runtime";
    fs::create_directories(config_);
    fs::create_directories(logs_);
    // The shipped settings file, as the first start installs it.
    fs::copy_file(fs::path(VVC_CLI_PATH).parent_path() / "resources" / "veyvideoconverter.ini",
                  config_ + "/veyvideoconverter.ini");
    // The private statistics folders are made here.
    setenv("VVC_CONFIG_DIR", config_.c_str(), 1);
    setenv("XDG_RUNTIME_DIR", logs_.c_str(), 1);
  }
  std::vector<std::string> Args(const std::vector<std::string>& extra) const {
    std::vector<std::string> argv = {VVC_CLI_PATH, "convert", "--output-dir", out_};
    argv.insert(argv.end(), extra.begin(), extra.end());
    return argv;
  }
  bool Empty(const std::string& folder) const {
    return !fs::exists(folder) || fs::is_empty(folder);
  }
  std::string root_, config_, out_, logs_;
};

// A representative part of the table of clip lengths, limits and encoders
// (the whole table is run by hand; its figures are in the resolution note).
TEST_F(FitSize, OutputsLandUnderTheirLimitAtTheRulesSizeAndPlayToTheEnd) {
  const struct {
    const char* format;  // x264 (the Fit entry), x265, VP9
    const char* size;    // --size; "" for the entry's own
    int seconds;
    int64_t limit;
    const char* extension;
  } cases[] = {
      {"3003", "1MB", 10, 1000000, "mp4"},    // --size over the entry's 10 MB
      {"3003", "", 10, 10000000, "mp4"},      // the entry's own size: the source rate caps it
      {"3000", "1MB", 10, 1000000, "webm"},   // VP9 + Opus
      {"2803", "1.5MB", 10, 1500000, "mp4"},  // x265 10-bit
  };
  const std::string clip10 = testsupport::MotionClip640x360(10);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.format) + " " + c.size);
    fs::remove_all(out_);
    std::vector<std::string> extra = {"--format", c.format, "--speed",
                                      std::string(c.format) == "3000" ? "5" : "veryfast"};
    if (*c.size) extra.insert(extra.end(), {"--size", c.size});
    extra.push_back(clip10);
    std::string out, err;
    ASSERT_EQ(testsupport::RunProgram(Args(extra), &out, &err), 0) << out << err;
    EXPECT_NE(out.find("pass 1/2: "), std::string::npos) << out;
    EXPECT_NE(out.find("pass 2/2: "), std::string::npos) << out;
    const std::string output = out_ + "/motion_640x360_10s_(new)." + c.extension;
    ASSERT_TRUE(fs::exists(output)) << out;
    const auto bytes = static_cast<int64_t>(fs::file_size(output));
    EXPECT_LE(bytes, c.limit);
    const bool capped = out.find("the source's own rate") != std::string::npos;
    if (!capped) {
      EXPECT_GE(bytes, c.limit * 0.94);
    }
    // The source (6 Mbit/s of video) is below 10 MB over 10 s.
    EXPECT_EQ(capped, c.limit == 10000000) << out;
    // 640x360 is at or below every rung: the rule keeps it.
    EXPECT_EQ(testsupport::FfprobeEntries(output, "stream=width,height", "v:0"),
              "width=640\nheight=360\n");
    // Every picture decodes, to the end.
    std::string frames;
    testsupport::RunProgram(
        {"ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
         "stream=nb_read_frames", "-of", "default=nw=1", output},
        &frames);
    EXPECT_EQ(frames, "nb_read_frames=250\n");
    std::string decodeErr;
    EXPECT_EQ(testsupport::RunProgram(
                  {"ffmpeg", "-v", "error", "-xerror", "-i", output, "-f", "null", "-"}, nullptr,
                  &decodeErr),
              0)
        << decodeErr;
    EXPECT_TRUE(Empty(logs_)) << "statistics left behind";
  }
}

// x264's second pass over 2 s at 0.1 MB ends a little over the limit (the
// first picture costs more than the rate allows): the second pass runs
// once more at rate x limit / actual x 0.98 and the file then fits.
TEST_F(FitSize, ASecondPassOverTheLimitRunsOnceMoreAtALowerRate) {
  std::string out, err;
  ASSERT_EQ(testsupport::RunProgram(Args({"--format", "3003", "--speed", "veryfast", "--size",
                                          "0.1MB", testsupport::MotionClip640x360(2)}),
                                    &out, &err),
            0)
      << out << err;
  const size_t planned = out.find("two passes at ");
  ASSERT_NE(planned, std::string::npos) << out;
  const int kbit = std::stoi(out.substr(planned + 14));
  const size_t again = out.find("bytes is over 0.1 MB; pass 2/2 again at ");
  ASSERT_NE(again, std::string::npos) << out;
  // The corrected rate: rate x 100000 / actual x 0.98.
  const int64_t actual = std::stoll(out.substr(out.rfind(": ", again) + 2));
  EXPECT_GT(actual, 100000);
  EXPECT_EQ(std::stoi(out.substr(again + 40)),
            static_cast<int>(kbit * 100000.0 / static_cast<double>(actual) * 0.98));
  const std::string output = out_ + "/motion_640x360_2s_(new).mp4";
  ASSERT_TRUE(fs::exists(output));
  EXPECT_LE(fs::file_size(output), 100000u);
  EXPECT_NE(out.find("1 finished, 0 stopped, 0 failed"), std::string::npos) << out;
  EXPECT_TRUE(Empty(logs_));
}

TEST_F(FitSize, ASizeTooSmallForTheClipIsRefusedNamingSizeAndDuration) {
  std::string out, err;
  EXPECT_EQ(testsupport::RunProgram(
                Args({"--format", "3003", "--size", "0.2MB", testsupport::MotionClip640x360(10)}),
                &out, &err),
            1);
  EXPECT_NE(err.find("0.2 MB and 0:10 do not fit"), std::string::npos) << out << err;
  EXPECT_TRUE(Empty(out_));
  EXPECT_TRUE(Empty(logs_));
}

// vvc-cli in the background, its output in a file; stopped with SIGINT
// once the pass reports progress.
TEST_F(FitSize, AStopInEitherPassLeavesNoOutputAndNoStatistics) {
  const std::string clip = testsupport::MotionClip640x360(60);
  for (const char* pass : {"pass 1/2: ", "pass 2/2: "}) {
    SCOPED_TRACE(pass);
    fs::remove_all(out_);
    const std::string log = root_ + "/log";
    const pid_t pid =
        testsupport::StartProgram(Args({"--format", "3003", "--size", "10MB", clip}), log);
    int status = 0;
    bool ended = false;
    // The pass's first progress report.
    auto reported = [&] {
      const std::string text = ReadAll(log);
      const size_t at = text.find(pass);
      return at != std::string::npos && text.find("% time=", at) != std::string::npos;
    };
    while (!reported()) {
      if (waitpid(pid, &status, WNOHANG) == pid) {
        ended = true;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_FALSE(ended) << ReadAll(log);
    kill(pid, SIGINT);
    waitpid(pid, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 130) << ReadAll(log);
    EXPECT_TRUE(Empty(out_)) << ReadAll(log);
    EXPECT_TRUE(Empty(logs_)) << "statistics left behind";
  }
}

}  // namespace
