// Test media generated with the ffmpeg tool at test time and cached in the
// build tree (build/fixtures), plus an ffprobe reader for checking outputs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

// Returns the path of fixture `name` (a file name with extension), creating
// it first with `ffmpeg -y <args> <path>` when missing. Fails the calling
// test when ffmpeg fails. Creation is safe when tests run in parallel.
std::string Fixture(const std::string& name, const std::vector<std::string>& ffmpegArgs);

// Returns the path of fixture `name`, a file written once with `content`.
std::string WriteOnce(const std::string& name, const std::string& content);

// A fresh empty folder for one test, below the build tree.
std::string TempFolder(const std::string& tag);

// Writes `text` to the file at `path`, creating its folders first.
void WriteFile(const std::string& path, const std::string& text);
// The whole content of a file, as bytes ("" when it cannot be read).
std::string ReadFile(const std::string& path);
// The names in a folder (hidden ones too), sorted; none for a missing one.
std::vector<std::string> FileNames(const std::string& folder);

// Runs a program (no shell) and returns its exit code (128 + the signal
// when a signal ended it); stdout in `out`.
int RunProgram(const std::vector<std::string>& argv, std::string* out = nullptr,
               std::string* err = nullptr);

// The same, but a program still running after `limitSeconds` is killed and
// kTimedOut returned.
inline constexpr int kTimedOut = -2;
int RunProgramWithin(int limitSeconds, const std::vector<std::string>& argv,
                     std::string* out = nullptr, std::string* err = nullptr);

// Starts a program (no shell) in the background with nothing on its
// standard input and its standard output and error going to the file
// `log`; returns its process id (the caller waits for it).
int StartProgram(const std::vector<std::string>& argv, const std::string& log);

// The bytes of all files directly in `folder`, hidden ones too (an output
// being written has a temporary name until its task ends).
uintmax_t BytesInFolder(const std::string& folder);

// `ffprobe -v error -show_entries <entries> -of default=nw=1 <file>` output.
std::string FfprobeEntries(const std::string& file, const std::string& entries,
                           const std::string& selectStreams = "");

// Size and MD5 of every packet of one stream (`select`, e.g. "a:0") in file
// order, one "size=" and one "data_hash=" line each, as ffprobe reads them
// (side data, which a container may carry differently, left out).
std::string PacketHashes(const std::string& file, const std::string& select);

// Sets environment variables for one test and restores them when it goes
// (a null value unsets the variable).
class ScopedEnvironment {
 public:
  ScopedEnvironment() = default;
  ~ScopedEnvironment();
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;
  void Set(const char* name, const char* value);

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

}  // namespace testsupport
