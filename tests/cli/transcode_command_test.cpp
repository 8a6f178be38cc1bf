// vvc-cli transcode as a user runs it: several tasks in parallel, the
// progress lines and the summary, a stop by signal that still leaves
// playable files, pause and resume from the keyboard of a terminal, and
// the errors of bad arguments and bad inputs.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/batch_progress.h"
#include "cli/progress_display.h"
#include "tests/support/engine_fixtures.h"
#include "tests/support/fixtures.h"
#include "tests/support/media_fixtures.h"

namespace {

using testsupport::FfprobeEntries;
using testsupport::RunProgram;

const std::string kCli = VVC_CLI_PATH;

// A running vvc-cli whose output is read as it comes (through a pipe, or
// through a pseudo-terminal when `terminal`).
class CliProcess {
 public:
  CliProcess(const std::vector<std::string>& args, bool terminal) {
    std::vector<std::string> argv = {kCli};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> raw;
    for (auto& a : argv) raw.push_back(a.data());
    raw.push_back(nullptr);
    if (terminal) {
      pid_ = forkpty(&fd_, nullptr, nullptr, nullptr);
    } else {
      int pipes[2];
      if (pipe(pipes) != 0) return;
      pid_ = fork();
      if (pid_ == 0) {
        dup2(pipes[1], STDOUT_FILENO);
        dup2(pipes[1], STDERR_FILENO);
        close(pipes[0]);
      } else {
        close(pipes[1]);
        fd_ = pipes[0];
      }
    }
    if (pid_ == 0) {
      execv(raw[0], raw.data());
      _exit(127);
    }
  }
  ~CliProcess() {
    if (pid_ > 0 && status_ < 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (fd_ >= 0) close(fd_);
  }
  // Reads until `text` has appeared (true) or the time is up.
  bool WaitFor(const std::string& text, std::chrono::seconds limit = std::chrono::seconds(60)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (output_.find(text) == std::string::npos) {
      if (std::chrono::steady_clock::now() > end || !ReadSome(100)) return false;
    }
    return true;
  }
  void Send(const std::string& keys) { (void)!write(fd_, keys.data(), keys.size()); }
  void Signal(int number) { kill(pid_, number); }
  // Reads to the end and returns the exit code.
  int Wait() {
    while (ReadSome(1000)) {
    }
    int status = 0;
    waitpid(pid_, &status, 0);
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return status_;
  }
  const std::string& Output() const { return output_; }

 private:
  // False at the end of the output.
  bool ReadSome(int timeoutMs) {
    pollfd p{fd_, POLLIN, 0};
    const int ready = poll(&p, 1, timeoutMs);
    if (ready == 0) return true;
    char buffer[4096];
    const ssize_t n = read(fd_, buffer, sizeof buffer);
    if (n <= 0) return false;  // EIO on a pseudo-terminal once the child has gone
    output_.append(buffer, static_cast<size_t>(n));
    return true;
  }

  pid_t pid_ = -1;
  int fd_ = -1;
  int status_ = -1;
  std::string output_;
};

TEST(TranscodeCommandTest, RunsSeveralTasksInParallelWithProgressAndSummary) {
  const std::string folder = testsupport::TempFolder("cli_transcode");
  const std::string a = folder + "/a.avi", b = folder + "/b.mkv";
  std::string out, err;
  const int code =
      RunProgram({kCli, "transcode", "-i", testsupport::Clip5sAv(), "-o", a, "--output-options",
                  "vcodec=mpeg4<CRLF>acodec=mp2", "-i", testsupport::Clip4sGrey25fps(),
                  "--input-options", "ss=1", "-o", b, "--parallel", "2"},
                 &out, &err);
  ASSERT_EQ(code, 0) << out << err;
  EXPECT_EQ(FfprobeEntries(a, "stream=codec_name"), "codec_name=mpeg4\ncodec_name=mp2\n");
  EXPECT_NEAR(testsupport::ProbeDuration(a), 5.0, 0.15);
  EXPECT_NEAR(testsupport::ProbeDuration(b), 3.0, 0.15);  // from 1 s of a 4 s clip
  // Not a terminal: plain lines, then one summary line per task.
  EXPECT_NE(out.find("[1/2] " + testsupport::Clip5sAv() + " -> " + a + ": "), std::string::npos)
      << out;
  EXPECT_NE(out.find("% time="), std::string::npos) << out;
  EXPECT_NE(out.find("[1/2] " + testsupport::Clip5sAv() + " -> " + a + ": finished\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("2 finished, 0 stopped, 0 failed\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("\x1b["), std::string::npos);  // no terminal controls in a pipe
}

TEST(TranscodeCommandTest, SignalStopsEveryTaskAndLeavesPlayableFiles) {
  for (int number : {SIGINT, SIGTERM}) {
    const std::string folder = testsupport::TempFolder("cli_transcode_stop");
    const std::string a = folder + "/a.mkv", b = folder + "/b.mkv";
    CliProcess cli({"transcode", "-i", testsupport::Clip30sAv(), "-o", a, "-i",
                    testsupport::Clip30sAv(), "-o", b},
                   false);
    ASSERT_TRUE(cli.WaitFor("% time=")) << cli.Output();
    cli.Signal(number);
    EXPECT_EQ(cli.Wait(), 130) << cli.Output();
    EXPECT_NE(cli.Output().find(": stopped\n"), std::string::npos) << cli.Output();
    EXPECT_NE(cli.Output().find("0 finished, 2 stopped, 0 failed"), std::string::npos)
        << cli.Output();
    // The first output was stopped mid-way and still has its trailer, under
    // its partial name; the second never started and left nothing behind.
    EXPECT_FALSE(std::filesystem::exists(a));
    const double seconds = testsupport::ProbeDuration(folder + "/a.partial.mkv");
    EXPECT_GT(seconds, 0.0);
    EXPECT_LT(seconds, 29.0);
    EXPECT_FALSE(std::filesystem::exists(b));
  }
}

TEST(TranscodeCommandTest, AnInputCutShortWhileItIsReadEndsIncompleteWithExitCode2) {
  const std::string folder = testsupport::TempFolder("cli_transcode_cut");
  const std::string input = folder + "/in.mp4", output = folder + "/out.mkv";
  std::filesystem::copy_file(testsupport::Clip30sAv(), input);
  // Read at the clip's own speed, so it is still near its start when the
  // file loses its last two thirds.
  CliProcess cli({"transcode", "-i", input, "--input-options", "re=1", "-o", output}, false);
  ASSERT_TRUE(cli.WaitFor("% time=")) << cli.Output();
  cli.Signal(SIGSTOP);
  std::filesystem::resize_file(input, std::filesystem::file_size(input) / 3);
  cli.Signal(SIGCONT);
  EXPECT_EQ(cli.Wait(), 2) << cli.Output();
  EXPECT_NE(cli.Output().find(" -> " + output + ": incomplete: the input ended at "),
            std::string::npos)
      << cli.Output();
  EXPECT_NE(cli.Output().find(" s of 30.0 s"), std::string::npos) << cli.Output();
  EXPECT_NE(cli.Output().find("0 finished, 0 stopped, 0 failed, 1 incomplete\n"), std::string::npos)
      << cli.Output();
  // What was read is kept, readable.
  const double seconds = testsupport::ProbeDuration(output);
  EXPECT_GT(seconds, 1.0);
  EXPECT_LT(seconds, 20.0);
}

TEST(TranscodeCommandTest, KeysPauseAndResumeOnATerminal) {
  const std::string folder = testsupport::TempFolder("cli_transcode_keys");
  const std::string a = folder + "/a.mkv";
  // Read at the clip's own speed, 4 s from its end, so there is time to press keys.
  CliProcess cli({"transcode", "-i", testsupport::Clip30sAv(), "--input-options", "re=1<CRLF>ss=26",
                  "-o", a, "--output-options", "vcodec=mpeg4<CRLF>acodec=mp2"},
                 true);
  ASSERT_TRUE(cli.WaitFor("(p: pause, r: resume, Ctrl-C: stop)")) << cli.Output();
  ASSERT_TRUE(cli.WaitFor("%")) << cli.Output();
  cli.Send("p");
  ASSERT_TRUE(cli.WaitFor("paused (r: resume)")) << cli.Output();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  // Nothing written while paused (the output has a temporary name until
  // its task ends).
  const auto size = testsupport::BytesInFolder(folder);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_EQ(testsupport::BytesInFolder(folder), size);
  EXPECT_FALSE(std::filesystem::exists(a));
  cli.Send("r");
  ASSERT_TRUE(cli.WaitFor("resumed")) << cli.Output();
  EXPECT_EQ(cli.Wait(), 0) << cli.Output();
  EXPECT_NE(cli.Output().find("1 finished, 0 stopped, 0 failed"), std::string::npos);
  EXPECT_NE(cli.Output().find(" [#"), std::string::npos) << cli.Output();  // the bar
  EXPECT_NEAR(testsupport::ProbeDuration(a), 4.0, 0.15);
}

TEST(TranscodeCommandTest, BadArgumentsAndInputs) {
  const std::string folder = testsupport::TempFolder("cli_transcode_bad");
  const std::string clip = testsupport::Clip4sGrey25fps();
  std::string out, err;
  const struct {
    std::vector<std::string> args;
    std::string problem;
  } usage[] = {
      {{"transcode"}, "-i IN and -o OUT are needed"},
      {{"transcode", "-o", "x.avi"}, "-o x.avi needs its -i first"},
      {{"transcode", "-i", clip}, "-i " + clip + " has no -o OUT"},
      {{"transcode", "-i", clip, "-o", "x.avi", "--parallel", "0"}, "--parallel needs a whole"},
      {{"transcode", "-i", clip, "-o", "x.avi", "--bogus", "1"}, "unknown argument '--bogus'"},
  };
  for (const auto& u : usage) {
    std::vector<std::string> argv = {kCli};
    argv.insert(argv.end(), u.args.begin(), u.args.end());
    EXPECT_EQ(RunProgram(argv, &out, &err), 2) << u.problem;
    EXPECT_NE(err.find(u.problem), std::string::npos) << err;
  }
  // Set-up failures print the task's message and give 1.
  EXPECT_EQ(RunProgram({kCli, "transcode", "-i", folder + "/missing.mp4", "-o", folder + "/o.avi"},
                       &out, &err),
            1);
  EXPECT_EQ(err, folder + "/missing.mp4: No such file or directory\n");
  EXPECT_EQ(RunProgram({kCli, "transcode", "-i", clip, "-o", folder + "/o.avi", "--output-options",
                        "vcodec=no-such-encoder"},
                       &out, &err),
            1);
  EXPECT_NE(err.find("Unknown encoder 'no-such-encoder'"), std::string::npos) << err;
}

TEST(ProgressDisplayTest, PercentSpeedAndTimeLeft) {
  const struct {
    int64_t current, total;
    int percent;
  } percents[] = {
      {0, 0, 0},  {5, 0, 0},     {5, -1, 0},    {-3, 10, 0},
      {1, 3, 33}, {10, 10, 100}, {11, 10, 100}, {int64_t{1} << 60, int64_t{1} << 61, 50}};
  for (const auto& p : percents)
    EXPECT_EQ(app::ProgressPercent(p.current, p.total), p.percent) << p.current << "/" << p.total;

  cli::TaskProgress p;
  p.CurrentDuration = 10000000;
  p.TotalDuration = 30000000;
  p.WallSeconds = 5;
  EXPECT_DOUBLE_EQ(cli::ProgressSpeed(p), 2.0);
  EXPECT_DOUBLE_EQ(cli::SecondsLeft(p), 10.0);
  p.TotalDuration = -1;
  EXPECT_EQ(cli::SecondsLeft(p), -1);
  p.WallSeconds = 0;
  EXPECT_EQ(cli::ProgressSpeed(p), 0);

  EXPECT_EQ(cli::ClockText(3725.9), "01:02:05");
  EXPECT_EQ(cli::ClockText(-1), "--:--:--");
  EXPECT_EQ(cli::SizeText(999), "999 B");
  EXPECT_EQ(cli::SizeText(1500), "1.5 kB");
  EXPECT_EQ(cli::SizeText(12300000), "12.3 MB");

  cli::TaskProgress bar;
  bar.TaskIndex = 0;
  bar.TaskCount = 3;
  bar.Name = "/a/very/long/folder/name/that/goes/on/clip.mp4";
  bar.CurrentDuration = 15000000;
  bar.TotalDuration = 30000000;
  bar.CurrentSize = 2000000;
  bar.WallSeconds = 5;
  const std::string line = cli::ProgressBarLine(bar, 100);
  EXPECT_LE(line.size(), 100u);
  EXPECT_NE(line.find("clip.mp4 [##########----------]  50%"), std::string::npos) << line;
  EXPECT_NE(line.find("00:00:15/00:00:30  2.0 MB  3.0x  left 00:00:05"), std::string::npos) << line;
  EXPECT_EQ(line.rfind("[1/3] ...", 0), 0u) << line;  // the name lost its front
}

}  // namespace
