// vvc-cli never destroys a user's file: an output that is an input (by any
// name) or named twice is refused before anything is written; a task that
// fails or never starts leaves no file and touches no existing one; a
// stopped task still ends as a readable file beside an existing one, which
// it never replaces (Ctrl-C, SIGTERM, or the terminal closed); a file that
// appears at an output's name while it is written survives, and so do both
// outputs of two batches racing for one name; left-over temporary files
// nobody holds are removed; Ctrl-C during the set-up of a large batch
// leaves nothing; and a batch of a thousand files runs under the usual
// limit of open files.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/engine_fixtures.h"
#include "tests/support/fixtures.h"
#include "tests/support/media_fixtures.h"

namespace {
namespace fs = std::filesystem;
using testsupport::FfprobeEntries;
using testsupport::RunProgram;

const std::string kCli = VVC_CLI_PATH;

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::vector<std::string> Entries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// True while `folder` holds a temporary output file ("." ... ".part").
bool HasWorkFile(const std::string& folder) {
  for (const std::string& name : Entries(folder))
    if (name[0] == '.' && name.ends_with(".part")) return true;
  return false;
}

// vvc-cli started in the background with its output going to `log`, the
// limit of open files set to `openFiles` (0: inherited).
class Background {
 public:
  Background(const std::vector<std::string>& args, const std::string& log, rlim_t openFiles = 0) {
    std::vector<std::string> argv = {kCli};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> raw;
    for (auto& a : argv) raw.push_back(a.data());
    raw.push_back(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
      if (openFiles > 0) {
        rlimit limit{};
        getrlimit(RLIMIT_NOFILE, &limit);
        limit.rlim_cur = openFiles;
        setrlimit(RLIMIT_NOFILE, &limit);
      }
      freopen("/dev/null", "r", stdin);
      freopen(log.c_str(), "w", stdout);
      dup2(STDOUT_FILENO, STDERR_FILENO);
      execv(raw[0], raw.data());
      _exit(127);
    }
  }
  ~Background() {
    if (pid_ > 0 && !waited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  // The number of files the program has open (0 once it has gone).
  size_t OpenFiles() const {
    std::error_code error;
    size_t count = 0;
    for (auto it = fs::directory_iterator("/proc/" + std::to_string(pid_) + "/fd", error);
         !error && it != fs::directory_iterator(); it.increment(error))
      ++count;
    return count;
  }
  void Signal(int number) const { kill(pid_, number); }
  // Whether the program has its own handler for signal `number` in place.
  bool Catches(int number) const {
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    for (std::string line; std::getline(status, line);)
      if (line.rfind("SigCgt:", 0) == 0)
        return (std::strtoull(line.c_str() + 7, nullptr, 16) >> (number - 1) & 1) != 0;
    return false;
  }
  // Stops the program (SIGSTOP) and returns once it is stopped; false when
  // it had ended. Continue lets it go on.
  bool Freeze() const {
    kill(pid_, SIGSTOP);
    int status = 0;
    return waitpid(pid_, &status, WUNTRACED) == pid_ && WIFSTOPPED(status);
  }
  void Continue() const { kill(pid_, SIGCONT); }
  // Waits until the program has created a temporary output file in
  // `folder` (false when it ended first).
  bool WaitForWorkFile(const std::string& folder) const {
    while (!HasWorkFile(folder)) {
      if (OpenFiles() == 0) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }
  int Wait() {
    int status = 0;
    waitpid(pid_, &status, 0);
    waited_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

 private:
  pid_t pid_ = -1;
  bool waited_ = false;
};

class DataSafety : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = testsupport::TempFolder("data_safety");
    setenv("VVC_CONFIG_DIR", (folder_ + "/config").c_str(), 1);
  }
  std::string folder_;
};

TEST_F(DataSafety, AnOutputThatIsAnInputOrNamedTwiceIsRefusedBeforeAnythingIsWritten) {
  const std::string source = folder_ + "/a.mp4";
  fs::copy_file(testsupport::Mp4H264Aac(), source);
  const std::string original = ReadBytes(source);
  fs::create_directories(folder_ + "/sub");
  fs::create_hard_link(source, folder_ + "/hard.mp4");
  fs::create_symlink("a.mp4", folder_ + "/soft.mp4");
  const struct {
    std::vector<std::string> files;  // -i, -o, -i, -o, ...
    const char* text;
  } cases[] = {
      {{source, source}, "is the same file as the input"},
      {{source, folder_ + "/./a.mp4"}, "is the same file as the input"},
      {{source, folder_ + "/sub/../a.mp4"}, "is the same file as the input"},
      {{source, folder_ + "/hard.mp4"}, "is the same file as the input"},
      {{folder_ + "/soft.mp4", source}, "is the same file as the input"},
      {{source, folder_ + "/soft.mp4"}, "is the same file as the input"},
      {{testsupport::Wav(), folder_ + "/b.mkv", testsupport::Wav(), folder_ + "/sub/../b.mkv"},
       "is already the output"},
      {{testsupport::Wav(), folder_ + "/c.mkv", folder_ + "/c.mkv", folder_ + "/d.mkv"},
       "is the output"},
  };
  const auto before = Entries(folder_);
  for (const auto& c : cases) {
    std::vector<std::string> argv = {kCli, "transcode"};
    for (size_t i = 0; i < c.files.size(); ++i) {
      argv.push_back(i % 2 == 0 ? "-i" : "-o");
      argv.push_back(c.files[i]);
    }
    SCOPED_TRACE(c.files[1]);
    std::string out, err;
    EXPECT_EQ(RunProgram(argv, &out, &err), 1) << out << err;
    EXPECT_NE(err.find(c.text), std::string::npos) << err;
    EXPECT_TRUE(ReadBytes(source) == original) << "the source changed";
    EXPECT_EQ(Entries(folder_), before);
  }
}

TEST_F(DataSafety, FailedAndNeverStartedTasksLeaveExistingFilesAlone) {
  const std::string x = folder_ + "/x.mkv", y = folder_ + "/y.mkv";
  WriteBytes(x, "the user's x");
  WriteBytes(y, "the user's y");
  const std::string clip = testsupport::Mp4H264Aac();
  const struct {
    std::vector<std::string> args;
    const char* why;
  } cases[] = {
      // A later input does not open: nothing runs.
      {{"-i", clip, "-o", x, "-i", folder_ + "/missing.mp4", "-o", y}, "later input missing"},
      // The encoder refuses the picture size when the task runs.
      {{"-i", clip, "-o", x, "--output-options", "s=99999x5"}, "task fails when it runs"},
      // The first task fails when it runs, the second one still runs.
      {{"-i", clip, "-o", x, "--output-options", "s=99999x5", "-i", folder_ + "/empty.mp4", "-o",
        y},
       "second input is empty"},
  };
  WriteBytes(folder_ + "/empty.mp4", "");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    std::vector<std::string> argv = {kCli, "transcode"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    std::string out, err;
    EXPECT_EQ(RunProgram(argv, &out, &err), 1) << out << err;
    EXPECT_TRUE(ReadBytes(x) == "the user's x") << "x changed";
    EXPECT_TRUE(ReadBytes(y) == "the user's y") << "y changed";
    EXPECT_EQ(Entries(folder_), (std::vector<std::string>{"empty.mp4", "x.mkv", "y.mkv"}));
  }
}

TEST_F(DataSafety, AStoppedTaskEndsReadableAndTheQueuedOnesTouchNothing) {
  const std::string a = folder_ + "/a.mkv", b = folder_ + "/b.mkv";
  WriteBytes(b, "the user's b");
  const std::string log = testsupport::TempFolder("data_safety_log") + "/log";
  Background cli({"transcode", "-i", testsupport::Clip30sAv(), "-o", a, "--input-options", "re=1",
                  "-i", testsupport::Clip30sAv(), "-o", b},
                 log);
  // Stop once the first task reports progress.
  while (ReadBytes(log).find("% time=") == std::string::npos && cli.OpenFiles() > 0)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  cli.Signal(SIGINT);
  EXPECT_EQ(cli.Wait(), 130);
  // The stopped task's readable part is kept under its partial name.
  const std::string partial = folder_ + "/a.partial.mkv";
  EXPECT_GT(std::atof(FfprobeEntries(partial, "format=duration").substr(9).c_str()), 0.0);
  EXPECT_TRUE(ReadBytes(b) == "the user's b") << "b changed";
  EXPECT_EQ(Entries(folder_), (std::vector<std::string>{"a.partial.mkv", "b.mkv"}));
}

TEST_F(DataSafety, AStopOverAnExistingOutputKeepsItByteForByteAndSaysWhereThePartIs) {
  const struct {
    int number;
    bool partialTaken;  // a file of the partial name is there already
  } cases[] = {
      {SIGINT, false},
      {SIGTERM, true},
      // SIGHUP is the terminal being closed: it stops in order just the same.
      {SIGHUP, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(strsignal(c.number));
    const std::string folder = testsupport::TempFolder("data_safety_stop");
    const std::string movie = folder + "/movie.mkv", log = folder + ".log";
    WriteBytes(movie, "the user's movie");
    if (c.partialTaken) WriteBytes(folder + "/movie.partial.mkv", "the user's partial");
    Background cli(
        {"transcode", "-i", testsupport::Clip30sAv(), "--input-options", "re=1", "-o", movie}, log);
    while (ReadBytes(log).find("% time=") == std::string::npos && cli.OpenFiles() > 0)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    cli.Signal(c.number);
    EXPECT_EQ(cli.Wait(), 130) << ReadBytes(log);
    EXPECT_TRUE(ReadBytes(movie) == "the user's movie") << "movie.mkv changed";
    const std::string partial =
        folder + (c.partialTaken ? "/movie.partial.1.mkv" : "/movie.partial.mkv");
    EXPECT_GT(testsupport::ProbeDuration(partial), 0.0);
    EXPECT_NE(ReadBytes(log).find(": stopped; the readable part is kept as " + partial + "\n"),
              std::string::npos)
        << ReadBytes(log);
    // No temporary file is left behind.
    std::vector<std::string> expected = {"movie.mkv", "movie.partial.mkv"};
    if (c.partialTaken) {
      EXPECT_TRUE(ReadBytes(folder + "/movie.partial.mkv") == "the user's partial");
      expected.push_back("movie.partial.1.mkv");
      std::sort(expected.begin(), expected.end());
    }
    EXPECT_EQ(Entries(folder), expected);
  }
}

TEST_F(DataSafety, AFileSavedAtTheOutputNameDuringTheRunSurvives) {
  const std::string outputs = folder_ + "/out", log = folder_ + "/log";
  fs::create_directories(outputs);
  // A file that was there when the task was set up was named on purpose:
  // it is replaced.
  WriteBytes(outputs + "/named.wav", "the user's named file");
  std::string out, err;
  EXPECT_EQ(RunProgram({kCli, "transcode", "-i", testsupport::Wav(), "-o", outputs + "/named.wav"},
                       &out, &err),
            0)
      << out << err;
  EXPECT_EQ(FfprobeEntries(outputs + "/named.wav", "stream=codec_type"), "codec_type=audio\n");
  EXPECT_EQ(Entries(outputs), std::vector<std::string>{"named.wav"});
  fs::remove(outputs + "/named.wav");

  const struct {
    std::vector<std::string> args;
    std::string name;  // the output's name, which the user saves a file at
    int exitCode;
    std::string keptAs;  // where the output went instead
    std::string said;    // what the program says about it
  } cases[] = {
      // An explicit name: the task fails, naming where its output is.
      {{"transcode", "-i", testsupport::Clip10sAv(), "-o", outputs + "/x.mkv"},
       outputs + "/x.mkv",
       1,
       outputs + "/x.1.mkv",
       "was created by another program while the task ran and is left as it was; the output is "
       "kept as " +
           outputs + "/x.1.mkv"},
      // A name of the naming rule: the next free name of the rule.
      {{"convert", "--format", "2604", "--output-dir", outputs, testsupport::Clip10sAv()},
       outputs + "/engine_av_10s_(new).avi",
       0,
       outputs + "/engine_av_10s_(new_1).avi",
       ": finished; written as " + outputs +
           "/engine_av_10s_(new_1).avi (the planned name was taken meanwhile)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Background cli(c.args, log);
    ASSERT_TRUE(cli.WaitForWorkFile(outputs)) << ReadBytes(log);
    // Held still while the user saves a file under the output's name.
    cli.Signal(SIGSTOP);
    WriteBytes(c.name, "the user's file");
    cli.Signal(SIGCONT);
    EXPECT_EQ(cli.Wait(), c.exitCode) << ReadBytes(log);
    EXPECT_TRUE(ReadBytes(c.name) == "the user's file") << "the user's file changed";
    EXPECT_GT(testsupport::ProbeDuration(c.keptAs), 9.0);
    EXPECT_NE(ReadBytes(log).find(c.said), std::string::npos) << ReadBytes(log);
    EXPECT_FALSE(HasWorkFile(outputs));
    fs::remove_all(outputs);
    fs::create_directories(outputs);
  }
}

TEST_F(DataSafety, TwoConvertRunsRacingForOneNameEndWithTwoFilesAndSaySo) {
  const std::string outputs = folder_ + "/out";
  fs::create_directories(outputs);
  const std::string clip = testsupport::Clip10sAv();
  const std::vector<std::string> args = {"convert",      "--format", "2604",
                                         "--output-dir", outputs,    clip};
  const std::string name = outputs + "/engine_av_10s_(new).avi";
  const std::string next = outputs + "/engine_av_10s_(new_1).avi";
  // The first run is held still once it writes, so the second one picks
  // the same free name and finishes first.
  Background first(args, folder_ + "/first.log");
  ASSERT_TRUE(first.WaitForWorkFile(outputs)) << ReadBytes(folder_ + "/first.log");
  first.Signal(SIGSTOP);
  Background second(args, folder_ + "/second.log");
  const int secondCode = second.Wait();
  first.Signal(SIGCONT);
  EXPECT_EQ(first.Wait(), 0) << ReadBytes(folder_ + "/first.log");
  EXPECT_EQ(secondCode, 0) << ReadBytes(folder_ + "/second.log");
  const std::string firstLog = ReadBytes(folder_ + "/first.log");
  const std::string secondLog = ReadBytes(folder_ + "/second.log");
  // Both planned the same name; the one that ended last says where it went.
  EXPECT_NE(firstLog.find("-> " + name + " ("), std::string::npos) << firstLog;
  EXPECT_NE(secondLog.find("-> " + name + " ("), std::string::npos) << secondLog;
  EXPECT_NE(secondLog.find("-> " + name + ": finished\n"), std::string::npos) << secondLog;
  EXPECT_NE(firstLog.find("-> " + name + ": finished; written as " + next), std::string::npos)
      << firstLog;
  EXPECT_EQ(Entries(outputs),
            (std::vector<std::string>{"engine_av_10s_(new).avi", "engine_av_10s_(new_1).avi"}));
  for (const std::string& file : {name, next}) EXPECT_GT(testsupport::ProbeDuration(file), 9.0);
}

TEST_F(DataSafety, ABatchRemovesLeftOverTemporaryFilesThatNoProcessHolds) {
  const std::string outputs = folder_ + "/out";
  fs::create_directories(outputs);
  const std::string stale = outputs + "/.a_(new).wav.k3x9q2.part";
  const std::string held = outputs + "/.b_(new).wav.m4z8r1.part";
  WriteBytes(stale, "left by a process that was killed");
  WriteBytes(held, "being written by another process");
  // Names of other patterns are never touched, nor anything but a file.
  const std::vector<std::string> others = {".a.wav.part", ".a.wav.ABCDEF.part", "a.wav.k3x9q2.part",
                                           ".a.wav.k3x9q2.partial"};
  for (const std::string& other : others) WriteBytes(outputs + "/" + other, "the user's");
  fs::create_directory(outputs + "/.c.wav.q1w2e3.part");
  const int fd = open(held.c_str(), O_RDONLY);
  ASSERT_EQ(flock(fd, LOCK_EX), 0);
  std::string out, err;
  EXPECT_EQ(
      RunProgram({kCli, "convert", "--format", "2704", "--output-dir", outputs, testsupport::Wav()},
                 &out, &err),
      0)
      << out << err;
  close(fd);
  EXPECT_FALSE(fs::exists(stale));
  EXPECT_TRUE(ReadBytes(held) == "being written by another process");
  for (const std::string& other : others) EXPECT_TRUE(fs::exists(outputs + "/" + other)) << other;
  EXPECT_TRUE(fs::is_directory(outputs + "/.c.wav.q1w2e3.part"));
}

TEST_F(DataSafety, CtrlCDuringTheSetUpOfALargeBatchLeavesNothing) {
  const std::string inputs = folder_ + "/in", outputs = folder_ + "/out";
  fs::create_directories(inputs);
  fs::create_directories(outputs);
  std::vector<std::string> args = {"convert", "--format", "2704", "--output-dir", outputs, "--"};
  for (int i = 0; i < 300; ++i) {
    const std::string link = inputs + "/clip" + std::to_string(i) + ".wav";
    fs::create_symlink(testsupport::Wav(), link);
    args.push_back(link);
  }
  const std::string log = folder_ + "/log";
  Background cli(args, log);
  // Set-up reads no input, so nothing outside shows it under way: the
  // program is held still once its Ctrl-C handler is in place, and it is
  // still setting up as long as it has not printed the batch's format
  // line (printed when set-up ends).
  while (cli.OpenFiles() > 0 && !cli.Catches(SIGINT))
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_TRUE(cli.Freeze());
  ASSERT_EQ(ReadBytes(log).find("format "), std::string::npos) << "set-up had ended";
  cli.Signal(SIGINT);
  cli.Continue();
  EXPECT_EQ(cli.Wait(), 130);
  EXPECT_NE(ReadBytes(log).find("stopped during set-up; nothing was written"), std::string::npos)
      << ReadBytes(log);
  EXPECT_TRUE(Entries(outputs).empty());
}

TEST_F(DataSafety, AThousandFilesConvertUnderTheUsualLimitOfOpenFiles) {
  const std::string clip = testsupport::Fixture(
      "tenth-second.wav", {"-f", "lavfi", "-i", "sine=duration=0.1", "-ar", "8000", "-ac", "1"});
  const std::string inputs = folder_ + "/in", outputs = folder_ + "/out";
  fs::create_directories(inputs);
  fs::create_directories(outputs);
  std::vector<std::string> args = {"convert", "--format",   "2704", "--output-dir",
                                   outputs,   "--parallel", "2",    "--"};
  for (int i = 0; i < 1000; ++i) {
    const std::string link = inputs + "/c" + std::to_string(i) + ".wav";
    fs::create_symlink(clip, link);
    args.push_back(link);
  }
  Background cli(args, folder_ + "/log", 1024);
  EXPECT_EQ(cli.Wait(), 0);
  EXPECT_EQ(Entries(outputs).size(), 1000u);
  EXPECT_EQ(FfprobeEntries(outputs + "/c999_(new).wav", "stream=codec_type"), "codec_type=audio\n");
}

}  // namespace
