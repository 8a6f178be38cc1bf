/*
 * Runs external programs with POSIX process calls and manages test files under
 * VVC_TEST_FIXTURE_DIR. RunProgramWithin spawns a program with its output streams sent to files in
 * a fresh TempFolder, waits (optionally with a time limit), reads the files back and removes the
 * folder. Fixture and FfprobeEntries build on it to generate media with the ffmpeg tool and query
 * it with ffprobe. Files meant to be shared are written under a private name and then renamed.
 * ScopedEnvironment records each variable's earlier value and restores them all when destroyed.
 */
#include "tests/support/fixtures.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

extern char** environ;

namespace testsupport {
namespace fs = std::filesystem;

namespace {

// Reads until read returns 0 (end of file) or a negative value (error), so an error ends the text
// early without being reported.
std::string ReadAll(int fd) {
  std::string text;
  char buffer[4096];
  ssize_t n;
  while ((n = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(n));
  return text;
}

}  // namespace

int RunProgram(const std::vector<std::string>& argv, std::string* out, std::string* err) {
  return RunProgramWithin(0, argv, out, err);
}

// Starts a program without waiting for it and returns its pid, or -1 when fork fails; the caller
// must reap it. The child reads /dev/null and writes both stdout and stderr into `log`. execv does
// no PATH search, so argv[0] must be a path, and exit code 127 means exec failed. The arguments
// are copied first because `raw` points into that copy.
int StartProgram(const std::vector<std::string>& argv, const std::string& log) {
  std::vector<std::string> args = argv;
  std::vector<char*> raw;
  for (auto& a : args) raw.push_back(a.data());
  raw.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    freopen("/dev/null", "r", stdin);
    freopen(log.c_str(), "w", stdout);
    dup2(STDOUT_FILENO, STDERR_FILENO);
    execv(raw[0], raw.data());
    _exit(127);
  }
  return pid;
}

// Only regular files directly inside `folder` are counted. Errors go to the error_code, so a
// missing folder gives 0.
uintmax_t BytesInFolder(const std::string& folder) {
  uintmax_t bytes = 0;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error))
    if (entry.is_regular_file(error)) bytes += entry.file_size(error);
  return bytes;
}

// Standard input is /dev/null so the program cannot wait for input. posix_spawnp searches PATH,
// and -1 means the spawn itself failed. With a limit, the loop polls every 20 ms, then kills and
// reaps the program and returns kTimedOut. Otherwise the result is the exit status, or 128 plus
// the signal number for a program ended by a signal.
int RunProgramWithin(int limitSeconds, const std::vector<std::string>& argv, std::string* out,
                     std::string* err) {
  // Outputs go through temporary files so that large outputs cannot block.
  fs::path dir = TempFolder("run");
  std::string outPath = (dir / "stdout").string(), errPath = (dir / "stderr").string();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  std::vector<char*> args;
  for (auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  bool timedOut = false;
  if (limitSeconds > 0) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(limitSeconds);
    while (waitpid(pid, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > end) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        timedOut = true;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  } else {
    waitpid(pid, &status, 0);
  }
  auto slurp = [](const std::string& path) {
    int fd = open(path.c_str(), O_RDONLY);
    std::string text = fd >= 0 ? ReadAll(fd) : "";
    if (fd >= 0) close(fd);
    return text;
  };
  if (out) *out = slurp(outPath);
  if (err) *err = slurp(errPath);
  fs::remove_all(dir);
  if (timedOut) return kTimedOut;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

// Each call records the value as it was at that moment, even when the name was set before. A null
// `value` unsets the variable.
void ScopedEnvironment::Set(const char* name, const char* value) {
  const char* old = std::getenv(name);
  saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
  if (value) {
    setenv(name, value, 1);
  } else {
    unsetenv(name);
  }
}

ScopedEnvironment::~ScopedEnvironment() {
  // Latest first, so a variable set twice ends as it was before the first.
  for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
    if (it->second) {
      setenv(it->first.c_str(), it->second->c_str(), 1);
    } else {
      unsetenv(it->first.c_str());
    }
  }
}

std::string TempFolder(const std::string& tag) {
  static std::atomic<int> counter{0};
  // The process id and a per-process counter give every call its own folder, for example
  // "run-4242-7". remove_all clears anything left there by an earlier process with the same id.
  fs::path dir = fs::path(VVC_TEST_FIXTURE_DIR) / "tmp" /
                 (tag + "-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir.string();
}

// An existing file is never overwritten, so new content under an old name has no effect. The
// pid-suffixed partial file keeps concurrent writers apart until the rename.
std::string WriteOnce(const std::string& name, const std::string& content) {
  fs::path path = fs::path(VVC_TEST_FIXTURE_DIR) / name;
  fs::create_directories(path.parent_path());
  if (!fs::exists(path)) {
    fs::path partial = path;
    partial += ".part" + std::to_string(::getpid());
    { std::ofstream(partial, std::ios::binary) << content; }
    fs::rename(partial, path);
  }
  return path.string();
}

void WriteFile(const std::string& path, const std::string& text) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

std::vector<std::string> FileNames(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Generated media is reused by name, so changing the arguments needs a new name. When ffmpeg fails
// the test is marked failed but goes on, and the returned path names a file that does not exist.
std::string Fixture(const std::string& name, const std::vector<std::string>& ffmpegArgs) {
  fs::path dir = VVC_TEST_FIXTURE_DIR;
  fs::create_directories(dir);
  fs::path target = dir / name;
  if (fs::exists(target)) return target.string();
  // Write under a private name, then rename: parallel tests never see a
  // half-written fixture.
  fs::path partial = dir / (std::to_string(getpid()) + ".part." + name);
  std::vector<std::string> argv = {"ffmpeg",    "-nostdin", "-hide_banner",
                                   "-loglevel", "error",    "-y"};
  argv.insert(argv.end(), ffmpegArgs.begin(), ffmpegArgs.end());
  argv.push_back(partial.string());
  std::string err;
  int rc = RunProgram(argv, nullptr, &err);
  if (rc != 0) {
    ADD_FAILURE() << "ffmpeg failed to create fixture " << name << ": " << err;
    return target.string();
  }
  fs::rename(partial, target);
  return target.string();
}

std::string FfprobeEntries(const std::string& file, const std::string& entries,
                           const std::string& selectStreams) {
  std::vector<std::string> argv = {"ffprobe", "-v", "error"};
  if (!selectStreams.empty()) {
    argv.push_back("-select_streams");
    argv.push_back(selectStreams);
  }
  // default=nw=1 prints bare "key=value" lines without section wrappers, which the callers split
  // on '='.
  argv.insert(argv.end(), {"-show_entries", entries, "-of", "default=nw=1", file});
  std::string out;
  RunProgram(argv, &out);
  return out;
}

// Keeps only the size and MD5 lines of each packet, so two files' results compare equal only when
// their selected packets match in order and content.
std::string PacketHashes(const std::string& file, const std::string& select) {
  std::string out;
  RunProgram({"ffprobe", "-v", "error", "-select_streams", select, "-show_data_hash", "MD5",
              "-show_entries", "packet=size,data_hash", "-of", "default=nw=1", file},
             &out);
  std::istringstream lines(out);
  std::string kept;
  for (std::string line; std::getline(lines, line);)
    if (line.starts_with("size=") || line.starts_with("data_hash=")) kept += line + "\n";
  return kept;
}

}  // namespace testsupport
