// vvc-cli never destroys a user's file: an output that is an input (by any
// name) or named twice is refused before anything is written; a task that
// fails or never starts leaves no file and touches no existing one; a
// stopped task still ends as a readable file; Ctrl-C during the set-up of a
// large batch leaves nothing; and a batch of a thousand files runs under
// the usual limit of open files.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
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
  // Whether the program has `path` open (links followed).
  bool HoldsOpen(const std::string& path) const {
    std::error_code error;
    const fs::path wanted = fs::canonical(path, error);
    for (auto it = fs::directory_iterator("/proc/" + std::to_string(pid_) + "/fd", error);
         !error && it != fs::directory_iterator(); it.increment(error))
      if (std::error_code unread; fs::read_symlink(it->path(), unread) == wanted) return true;
    return false;
  }
  void Signal(int number) const { kill(pid_, number); }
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
  Background cli(args, folder_ + "/log");
  // Set-up opens the inputs one by one to check them (and closes each
  // again): stop once it is under way, while it holds an input open.
  while (cli.OpenFiles() > 0 && !cli.HoldsOpen(testsupport::Wav()))
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  cli.Signal(SIGINT);
  EXPECT_EQ(cli.Wait(), 130);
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
