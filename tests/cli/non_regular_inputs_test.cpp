// vvc-cli with inputs that are not plain media files: a named pipe, a
// device, a socket or a folder is refused by `info` and `convert` before
// anything opens it; `play` and `transcode`, which may read a pipe on
// purpose, read one that is written to and still stop on SIGTERM while
// its writer never comes; `play` of a file of which nothing decodes fails;
// and rates, bit rates and sizes no encoder takes are refused before any
// work, naming the option.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/fixtures.h"
#include "tests/support/media_fixtures.h"

namespace {
namespace fs = std::filesystem;
using testsupport::kTimedOut;
using testsupport::RunProgramWithin;

const std::string kCli = VVC_CLI_PATH;
// Only a guard against a hang: a command that is still running after this
// long has failed anyway.
constexpr int kLimitSeconds = 60;

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class NonRegularInputs : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = testsupport::TempFolder("non_regular_inputs");
    setenv("VVC_CONFIG_DIR", (folder_ + "/config").c_str(), 1);
    signal(SIGPIPE, SIG_IGN);  // a pipe's reader that gives up must not end the test
  }
  void TearDown() override {
    if (socket_ >= 0) close(socket_);
  }
  std::string Fifo(const std::string& name) {
    const std::string path = folder_ + "/" + name;
    EXPECT_EQ(mkfifo(path.c_str(), 0600), 0) << std::strerror(errno);
    return path;
  }
  std::string Socket(const std::string& name) {
    const std::string path = folder_ + "/" + name;
    socket_ = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    EXPECT_EQ(bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0)
        << std::strerror(errno);
    return path;
  }
  std::string folder_;
  int socket_ = -1;
};

TEST_F(NonRegularInputs, InfoAndConvertRefuseWhatIsNotARegularFileWithoutOpeningIt) {
  const struct {
    std::string path;
    std::string kind;
  } nonRegular[] = {
      {Fifo("pipe.mp4"), "a named pipe"},
      {"/dev/zero", "a character device"},
      {Socket("socket.mp4"), "a socket"},
      {folder_, "a folder"},
  };
  for (const auto& file : nonRegular) {
    SCOPED_TRACE(file.path);
    const std::string refusal = file.path + ": not a regular file (" + file.kind + ")";
    std::string out, err;
    const int info = RunProgramWithin(kLimitSeconds, {kCli, "info", file.path}, &out, &err);
    ASSERT_NE(info, kTimedOut) << "info still waiting on the file";
    EXPECT_EQ(info, 1) << err;
    EXPECT_NE(err.find("vvc-cli: info: " + refusal), std::string::npos) << err;
  }

  // One batch: the non-regular files are skipped with the reason, the clip
  // beside them is converted.
  const std::string outputs = folder_ + "/out";
  std::vector<std::string> args = {kCli,           "convert", "--format", "2604",
                                   "--output-dir", outputs,   "--"};
  for (const auto& file : nonRegular) args.push_back(file.path);
  args.push_back(testsupport::Wav());
  std::string out, err;
  const int code = RunProgramWithin(kLimitSeconds, args, &out, &err);
  ASSERT_NE(code, kTimedOut) << "convert still waiting on a file";
  EXPECT_EQ(code, 1) << out << err;
  for (const auto& file : nonRegular)
    EXPECT_NE(err.find("vvc-cli: convert: skipped " + file.path + ": not a regular file (" +
                       file.kind + ")"),
              std::string::npos)
        << err;
  EXPECT_NE(out.find("4 of 5 files skipped"), std::string::npos) << out;
  std::vector<std::string> written;
  for (const auto& entry : fs::directory_iterator(outputs))
    written.push_back(entry.path().filename().string());
  EXPECT_EQ(written.size(), 1u);
}

// Writes `bytes` into the named pipe once a reader has opened it; gives up
// when `stop` is set first.
void WritePipe(const std::string& path, const std::string& bytes, const std::atomic<bool>& stop) {
  int fd = -1;
  while (!stop.load() && (fd = open(path.c_str(), O_WRONLY | O_NONBLOCK)) < 0)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  if (fd < 0) return;
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  for (size_t done = 0; done < bytes.size();) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) break;  // the reader went away
    done += static_cast<size_t>(n);
  }
  close(fd);
}

TEST_F(NonRegularInputs, PlayAndTranscodeReadANamedPipeThatIsWrittenTo) {
  const std::string bytes = ReadBytes(testsupport::MpegTs());
  const struct {
    const char* label;
    std::vector<std::string> args;
    std::string output;
  } cases[] = {
      {"play", {kCli, "play", "--headless", "--mute", "--", folder_ + "/play.ts"}, ""},
      {"transcode",
       {kCli, "transcode", "-i", folder_ + "/transcode.ts", "-o", folder_ + "/copy.mkv",
        "--output-options", "vcodec=mpeg4<CRLF>acodec=mp2"},
       folder_ + "/copy.mkv"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string pipe = Fifo(std::string(c.label) + ".ts");
    std::atomic<bool> stop{false};
    std::thread writer(WritePipe, pipe, bytes, std::cref(stop));
    std::string out, err;
    const int code = RunProgramWithin(kLimitSeconds, c.args, &out, &err);
    stop = true;
    writer.join();
    ASSERT_NE(code, kTimedOut);
    EXPECT_EQ(code, 0) << out << err;
    if (c.output.empty()) {
      EXPECT_EQ(out.find("shown 0 "), std::string::npos) << out;
    } else {
      EXPECT_EQ(testsupport::FfprobeEntries(c.output, "stream=codec_name", "v:0"),
                "codec_name=mpeg4\n");
    }
  }
}

// Whether process `pid` holds `path` open.
bool HoldsOpen(pid_t pid, const std::string& path) {
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error))
    if (fs::read_symlink(entry.path(), error) == path) return true;
  return false;
}

// Runs vvc-cli with `args`, sends SIGTERM once it holds `pipe` open (it
// waits for the pipe's writer then) and returns its exit code with its
// output in `said`; -1 when it was still running long after the signal.
int SignalledWhileWaitingForPipe(std::vector<std::string> args, const std::string& pipe,
                                 const std::string& log, std::string& said) {
  args.insert(args.begin(), kCli);
  const pid_t pid = testsupport::StartProgram(args, log);
  for (int round = 0; round < 600 && !HoldsOpen(pid, pipe); ++round)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_TRUE(HoldsOpen(pid, pipe)) << "never waited on the pipe";
  kill(pid, SIGTERM);
  int status = 0;
  pid_t ended = 0;
  for (int round = 0; round < kLimitSeconds * 20 && ended == 0; ++round) {
    ended = waitpid(pid, &status, WNOHANG);
    if (ended == 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  said = ReadBytes(log);
  if (ended == 0) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST_F(NonRegularInputs, PlayAndTranscodeOfANamedPipeWithoutWriterStopOnSigterm) {
  const std::string pipe = Fifo("nobody.ts");
  std::string said;
  EXPECT_EQ(SignalledWhileWaitingForPipe({"play", "--headless", "--", pipe}, pipe,
                                         folder_ + "/play.log", said),
            130)
      << said;
  EXPECT_NE(said.find("vvc-cli: play: stopped while opening " + pipe), std::string::npos) << said;

  const std::string outputs = folder_ + "/transcoded";
  fs::create_directories(outputs);
  EXPECT_EQ(SignalledWhileWaitingForPipe({"transcode", "-i", pipe, "-o", outputs + "/o.mkv"}, pipe,
                                         folder_ + "/transcode.log", said),
            1)
      << said;
  EXPECT_NE(said.find(pipe + ": Interrupted system call"), std::string::npos) << said;
  EXPECT_TRUE(fs::is_empty(outputs));
}

// `mp4` with every byte of its media data zeroed: the container opens and
// names its streams, but not one picture or sound decodes.
std::string ZeroedMediaData(const std::string& mp4, const std::string& path) {
  std::string bytes = ReadBytes(mp4);
  for (size_t at = 0; at + 8 <= bytes.size();) {
    size_t size = 0;
    for (int k = 0; k < 4; ++k) size = size << 8 | static_cast<unsigned char>(bytes[at + k]);
    if (size < 8 || at + size > bytes.size()) break;
    if (bytes.compare(at + 4, 4, "mdat") == 0)
      std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(at + 8),
                bytes.begin() + static_cast<std::ptrdiff_t>(at + size), '\0');
    at += size;
  }
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

TEST_F(NonRegularInputs, PlayOfAFileOfWhichNothingDecodesFailsWithTheReason) {
  const std::string file = ZeroedMediaData(testsupport::Mp4H264Aac(), folder_ + "/zeroed.mp4");
  ASSERT_NE(ReadBytes(file), ReadBytes(testsupport::Mp4H264Aac()));
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{kCli, "play", "--headless", "--", file},
        std::vector<std::string>{kCli, "play", "--headless", "--for", "1.5", "--", file}}) {
    SCOPED_TRACE(args.size());
    std::string out, err;
    const int code = RunProgramWithin(kLimitSeconds, args, &out, &err);
    ASSERT_NE(code, kTimedOut);
    EXPECT_EQ(code, 1) << out << err;
    EXPECT_NE(err.find("vvc-cli: play: " + file +
                       ": nothing could be decoded (no picture shown, no sound played)"),
              std::string::npos)
        << err;
  }
}

TEST_F(NonRegularInputs, AbsurdRatesAndSizesAreRefusedBeforeAnyWorkNamingTheOption) {
  const struct {
    std::string options;
    std::string text;
  } cases[] = {
      {"vcodec=mpeg4<CRLF>r=1000000000",
       "Invalid value \"1000000000\" for option \"r\": a frame rate of at most 1000 per second"},
      {"vcodec=mpeg4<CRLF>b=-5",
       "Invalid value \"-5\" for option \"b\": a bit rate from 0 (none) to"},
      {"vcodec=mpeg4<CRLF>b=99999999999999999999",
       "Invalid value \"99999999999999999999\" for option \"b\": a bit rate from 0 (none) to"},
      {"acodec=mp2<CRLF>ab=-5",
       "Invalid value \"-5\" for option \"ab\": a bit rate from 0 (none) to"},
      {"vcodec=mpeg4<CRLF>s=100000x100000",
       "Invalid value \"100000x100000\" for option \"s\": a picture size of at most 16384x16384"},
  };
  const std::string outputs = folder_ + "/refused";
  fs::create_directories(outputs);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options);
    const std::string output = outputs + "/refused.mkv";
    std::string out, err;
    const int code = RunProgramWithin(kLimitSeconds,
                                      {kCli, "transcode", "-i", testsupport::Mp4H264Aac(), "-o",
                                       output, "--output-options", c.options},
                                      &out, &err);
    EXPECT_EQ(code, 1) << out << err;
    EXPECT_NE(err.find(c.text), std::string::npos) << err;
    EXPECT_TRUE(fs::is_empty(outputs)) << "something was written";
  }
}

}  // namespace
