// vvc-cli against broken and unusual files, as a new user meets them: a
// corpus made at test time from small clips by a seeded generator
// (truncations, flipped header bits, zeroed blocks, FLV time stamps that
// step back or jump ahead, a transport stream whose program gains a stream
// past the part examined at open, absurd sample rates, channel counts and
// picture sizes, cover art) and libraries cut short. Every command ends by
// itself (no signal, within 30 s), exits 0 (or 2: the input ended early)
// only with a readable output, and leaves nothing behind when it fails.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "tests/support/fixtures.h"
#include "tests/support/media_fixtures.h"

namespace {
namespace fs = std::filesystem;
using testsupport::FfprobeEntries;
using testsupport::Fixture;
using testsupport::kTimedOut;
using testsupport::RunProgramWithin;

const std::string kCli = VVC_CLI_PATH;
constexpr int kLimitSeconds = 30;

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Writes `bytes` as corpus file `name` unless it is there already (the
// corpus is shared by the test processes; a rename makes each file appear
// whole).
std::string CorpusFile(const std::string& name, const std::string& bytes) {
  const fs::path path = fs::path(VVC_TEST_FIXTURE_DIR) / "broken-v2" / name;
  if (fs::exists(path)) return path.string();
  fs::create_directories(path.parent_path());
  fs::path partial = path;
  partial += ".part" + std::to_string(::getpid());
  { std::ofstream(partial, std::ios::binary) << bytes; }
  fs::rename(partial, path);
  return path.string();
}

void PutLittle(std::string& bytes, size_t at, uint64_t value, int size) {
  for (int i = 0; i < size; ++i) bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// An FLV with its tag times rewritten by `retime` (milliseconds, tag index,
// tag count).
template <typename F>
std::string RetimedFlv(const std::string& flv, F retime) {
  std::string bytes = flv;
  std::vector<size_t> tags;
  for (size_t at = 13; at + 11 <= bytes.size();) {
    tags.push_back(at);
    const size_t size = (static_cast<uint8_t>(bytes[at + 1]) << 16) |
                        (static_cast<uint8_t>(bytes[at + 2]) << 8) |
                        static_cast<uint8_t>(bytes[at + 3]);
    at += 11 + size + 4;
  }
  for (size_t i = 0; i < tags.size(); ++i) {
    const size_t at = tags[i];
    uint32_t ms = (static_cast<uint8_t>(bytes[at + 7]) << 24) |
                  (static_cast<uint8_t>(bytes[at + 4]) << 16) |
                  (static_cast<uint8_t>(bytes[at + 5]) << 8) | static_cast<uint8_t>(bytes[at + 6]);
    ms = retime(ms, i, tags.size());
    bytes[at + 4] = static_cast<char>((ms >> 16) & 0xFF);
    bytes[at + 5] = static_cast<char>((ms >> 8) & 0xFF);
    bytes[at + 6] = static_cast<char>(ms & 0xFF);
    bytes[at + 7] = static_cast<char>((ms >> 24) & 0xFF);
  }
  return bytes;
}

// A WAV with its format chunk's sample rate and channel count replaced.
std::string PatchedWav(const std::string& wav, uint32_t rate, uint16_t channels) {
  std::string bytes = wav;
  const size_t fmt = bytes.find("fmt ");
  if (fmt == std::string::npos) return bytes;
  PutLittle(bytes, fmt + 10, channels, 2);
  PutLittle(bytes, fmt + 12, rate, 4);
  return bytes;
}

struct TCorpusEntry {
  std::string Name;
  std::string Path;
  double MaxSeconds;  // a readable output is never longer than this
};

// The whole corpus: made once per build tree, the same every time (seed 14).
const std::vector<TCorpusEntry>& Corpus() {
  static const std::vector<TCorpusEntry> corpus = [] {
    std::vector<TCorpusEntry> files;
    const std::string flv =
        Fixture("broken-base.flv", {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=2",
                                    "-f", "lavfi", "-i", "sine=duration=2", "-c:v", "flv1", "-c:a",
                                    "libmp3lame", "-ar", "22050", "-shortest"});
    const std::string cover = Fixture("cover-art.mp3", {"-f",
                                                        "lavfi",
                                                        "-i",
                                                        "sine=duration=2",
                                                        "-f",
                                                        "lavfi",
                                                        "-i",
                                                        "color=red:size=64x64:duration=0.04",
                                                        "-map",
                                                        "0",
                                                        "-map",
                                                        "1",
                                                        "-c:a",
                                                        "libmp3lame",
                                                        "-c:v",
                                                        "mjpeg",
                                                        "-pix_fmt",
                                                        "yuvj444p",
                                                        "-frames:v",
                                                        "1",
                                                        "-disposition:v",
                                                        "attached_pic",
                                                        "-id3v2_version",
                                                        "3"});
    // Past the part examined at open (the first 5 MB, 5 MB more while
    // stream parameters are looked for, and the file's end for its
    // duration) the program gains an audio stream.
    auto videoOnly = [](const char* name, const char* seconds, const char* offset) {
      return Fixture(name, {"-f",
                            "lavfi",
                            "-i",
                            std::string("testsrc=size=320x240:rate=25:duration=") + seconds,
                            "-c:v",
                            "mpeg2video",
                            "-q:v",
                            "1",
                            "-g",
                            "1",
                            "-b:v",
                            "80M",
                            "-minrate",
                            "80M",
                            "-maxrate",
                            "80M",
                            "-bufsize",
                            "8M",
                            "-output_ts_offset",
                            offset,
                            "-f",
                            "mpegts"});
    };
    const std::string head = videoOnly("pmt-video-head.ts", "1.2", "0");
    const std::string tail = videoOnly("pmt-video-tail.ts", "0.4", "2.2");
    const std::string bothPart =
        Fixture("pmt-audio-appears.ts", {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=1",
                                     "-f", "lavfi", "-i", "sine=duration=1", "-c:v", "mpeg2video",
                                     "-c:a", "mp2", "-output_ts_offset", "1.2", "-f", "mpegts"});
    files.push_back(
        {"program-update.ts",
         CorpusFile("program-update.ts", ReadBytes(head) + ReadBytes(bothPart) + ReadBytes(tail)),
         4});

    const std::string flvBytes = ReadBytes(flv);
    files.push_back({"backward.flv",
                     CorpusFile("backward.flv",
                                RetimedFlv(flvBytes,
                                           [](uint32_t ms, size_t i, size_t n) {
                                             return i > n / 2 ? (ms > 1500 ? ms - 1500 : 0) : ms;
                                           })),
                     4});
    files.push_back({"jump-ahead.flv",
                     CorpusFile("jump-ahead.flv", RetimedFlv(flvBytes,
                                                             [](uint32_t ms, size_t i, size_t n) {
                                                               return i > n / 2 ? ms + 1488000 : ms;
                                                             })),
                     4});
    files.push_back(
        {"one-wild-time.flv",
         CorpusFile("one-wild-time.flv",
                    RetimedFlv(flvBytes, [](uint32_t ms, size_t i,
                                            size_t n) { return i == n / 2 ? 0x7F000000u : ms; })),
         4});

    const std::string wav = ReadBytes(testsupport::Wav());
    files.push_back(
        {"huge-rate.wav", CorpusFile("huge-rate.wav", PatchedWav(wav, 2147483647, 1)), 4});
    files.push_back(
        {"many-channels.wav", CorpusFile("many-channels.wav", PatchedWav(wav, 44100, 65535)), 4});
    files.push_back(
        {"huge-picture.y4m",
         CorpusFile("huge-picture.y4m", "YUV4MPEG2 W30000 H30000 F25:1 Ip A1:1 C420jpeg\nFRAME\n" +
                                            std::string(4096, '\x80')),
         4});
    files.push_back({"cover-art.mp3", cover, 4});
    files.push_back({"empty.mp4", CorpusFile("empty.mp4", ""), 4});
    files.push_back({"text.avi", CorpusFile("text.avi", "not a video at all\n"), 4});

    // Seeded damage of every kind to every base clip.
    std::mt19937 random(14);
    const std::vector<std::pair<std::string, std::string>> bases = {
        {"mp4", testsupport::Mp4H264Aac()},
        {"avi", testsupport::AviMpeg4Mp3()},
        {"mkv", testsupport::MkvWithSubtitle()},
        {"ts", testsupport::MpegTs()},
        {"flv", flv},
        {"wav", testsupport::Wav()},
        {"mp3", testsupport::Mp3WithTitle()}};
    for (const auto& [extension, path] : bases) {
      const std::string clean = ReadBytes(path);
      auto add = [&](const std::string& kind, const std::string& bytes) {
        const std::string name = kind + "." + extension;
        files.push_back({name, CorpusFile(name, bytes), 10});
      };
      for (int k = 0; k < 2; ++k) {
        const size_t cut = std::uniform_int_distribution<size_t>(clean.size() / 20,
                                                                 clean.size() * 19 / 20)(random);
        add("cut" + std::to_string(k), clean.substr(0, cut));
      }
      std::string flipped = clean;
      const size_t span = std::min<size_t>(flipped.size(), 1024);
      for (int k = 0; k < 12; ++k) {
        const size_t at = std::uniform_int_distribution<size_t>(0, span - 1)(random);
        flipped[at] = static_cast<char>(flipped[at] ^ (1 << (random() % 8)));
      }
      add("header-bits", flipped);
      std::string zeroed = clean;
      const size_t start =
          std::uniform_int_distribution<size_t>(zeroed.size() / 4, zeroed.size() / 2)(random);
      std::fill_n(zeroed.begin() + static_cast<std::ptrdiff_t>(start),
                  std::min<size_t>(4096, zeroed.size() - start), '\0');
      add("zeroed", zeroed);
      std::string tail = clean;  // indexes and trailers live at the end
      for (int k = 0; k < 24; ++k) {
        const size_t at =
            std::uniform_int_distribution<size_t>(tail.size() * 9 / 10, tail.size() - 1)(random);
        tail[at] = static_cast<char>(random() & 0xFF);
      }
      add("tail-bytes", tail);
    }
    return files;
  }();
  return corpus;
}

// Every entry of `folder`, hidden ones too.
std::vector<std::string> Entries(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error))
    names.push_back(entry.path().filename().string());
  return names;
}

// The common verdict: the command ended by itself; exit 0 (finished) or 2
// (incomplete: the input ended early) means exactly one readable output of
// a sane length, any other exit means an empty folder.
void CheckOutcome(const TCorpusEntry& file, int code, const std::string& folder,
                  const std::string& output) {
  SCOPED_TRACE(file.Name + "\n" + output);
  ASSERT_NE(code, kTimedOut) << "still running after " << kLimitSeconds << " s";
  ASSERT_LT(code, 128) << "ended by signal " << code - 128;
  const std::vector<std::string> left = Entries(folder);
  if (code != 0 && code != 2) {
    EXPECT_TRUE(left.empty()) << "left behind: " << left.front();
    return;
  }
  ASSERT_EQ(left.size(), 1u);
  const std::string result = folder + "/" + left.front();
  EXPECT_NE(left.front()[0], '.');
  EXPECT_NE(FfprobeEntries(result, "stream=codec_type"), "") << "no stream in " << result;
  const double seconds = std::atof(
      FfprobeEntries(result, "format=duration").substr(std::string("duration=").size()).c_str());
  EXPECT_GT(seconds, 0.0) << result;
  EXPECT_LE(seconds, file.MaxSeconds) << result;
}

class BrokenFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = testsupport::TempFolder("broken_files");
    setenv("VVC_CONFIG_DIR", (root_ + "/config").c_str(), 1);
  }
  // A fresh, empty output folder for one run.
  std::string Folder() {
    const std::string folder = root_ + "/out" + std::to_string(runs_++);
    fs::create_directories(folder);
    return folder;
  }
  std::string root_;
  int runs_ = 0;
};

TEST_F(BrokenFiles, InfoAndPlayEndByThemselves) {
  for (const TCorpusEntry& file : Corpus()) {
    SCOPED_TRACE(file.Name);
    std::string out, err;
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{kCli, "info", file.Path},
          std::vector<std::string>{kCli, "play", "--headless", "--for", "0.5", "--", file.Path}}) {
      const int code = RunProgramWithin(kLimitSeconds, args, &out, &err);
      EXPECT_NE(code, kTimedOut) << args[1];
      EXPECT_LT(code, 128) << args[1] << " ended by signal " << code - 128 << "\n" << err;
      EXPECT_LE(code, 1) << args[1] << "\n" << err;
    }
  }
}

TEST_F(BrokenFiles, TranscodeSucceedsOnlyWithAReadableOutput) {
  for (const TCorpusEntry& file : Corpus()) {
    const std::string folder = Folder();
    std::string out, err;
    const int code = RunProgramWithin(kLimitSeconds,
                                      {kCli, "transcode", "-i", file.Path, "-o", folder + "/o.mkv",
                                       "--output-options", "vcodec=mpeg4<CRLF>acodec=mp2"},
                                      &out, &err);
    CheckOutcome(file, code, folder, out + err);
  }
}

TEST_F(BrokenFiles, ConvertSucceedsOnlyWithAReadableOutput) {
  // One run over the whole corpus, as a user drops a folder of files: the
  // files that cannot be read fail their tasks, the others run.
  const std::string folder = Folder();
  std::vector<std::string> args = {kCli,           "convert", "--format", "2604",
                                   "--output-dir", folder,    "--"};
  for (const TCorpusEntry& file : Corpus()) args.push_back(file.Path);
  std::string out, err;
  const int code = RunProgramWithin(kLimitSeconds * 4, args, &out, &err);
  ASSERT_NE(code, kTimedOut);
  ASSERT_LT(code, 128) << "ended by signal " << code - 128;
  // Every finished or incomplete task left a readable file, and nothing
  // else is there.
  size_t kept = 0;
  for (const std::string& name : Entries(folder)) {
    SCOPED_TRACE(name);
    EXPECT_NE(name[0], '.') << "a temporary file was left behind";
    EXPECT_NE(FfprobeEntries(folder + "/" + name, "stream=codec_type"), "");
    ++kept;
  }
  const size_t counts = out.find(" finished, 0 stopped, ");
  ASSERT_NE(counts, std::string::npos) << out;
  const size_t finished = std::strtoul(out.c_str() + out.rfind('\n', counts) + 1, nullptr, 10);
  const size_t incompleteEnd = out.find(" incomplete\n", counts);
  const size_t incomplete =
      incompleteEnd == std::string::npos
          ? 0
          : std::strtoul(out.c_str() + out.rfind(' ', incompleteEnd - 1) + 1, nullptr, 10);
  EXPECT_EQ(finished + incomplete, kept) << out;
  EXPECT_GT(finished, 0u) << out << err;
  EXPECT_EQ(code, 1);  // some files could not be converted
}

TEST_F(BrokenFiles, TimeStampJumpsAndLateStreamsKeepTheInputsLength) {
  // These convert (the damage is in the time line only) to about the
  // input's length.
  const struct {
    const char* name;
    double seconds;
  } cases[] = {{"backward.flv", 2},
               {"jump-ahead.flv", 2},
               {"one-wild-time.flv", 2},
               {"program-update.ts", 2.6}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TCorpusEntry* file = nullptr;
    for (const TCorpusEntry& entry : Corpus())
      if (entry.Name == c.name) file = &entry;
    ASSERT_NE(file, nullptr);
    // A container of variable frame rate, and one of constant rate where
    // the frame-rate conversion repeats pictures to fill gaps.
    for (const char* name : {"/o.mkv", "/o.avi"}) {
      SCOPED_TRACE(name);
      const std::string folder = Folder();
      std::string out, err;
      const int code = RunProgramWithin(kLimitSeconds,
                                        {kCli, "transcode", "-i", file->Path, "-o", folder + name,
                                         "--output-options", "vcodec=mpeg4<CRLF>acodec=mp2"},
                                        &out, &err);
      ASSERT_EQ(code, 0) << out << err;
      const double seconds =
          std::atof(FfprobeEntries(folder + name, "format=duration").substr(9).c_str());
      EXPECT_NEAR(seconds, c.seconds, 1.0);
    }
  }
}

TEST_F(BrokenFiles, ImpossibleStreamsAreRefusedWithAReason) {
  const struct {
    const char* name;
    const char* reason;
  } cases[] = {{"huge-rate.wav", "impossible sample rate of 2147483647 Hz"},
               {"many-channels.wav", "impossible number of channels"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path;
    for (const TCorpusEntry& entry : Corpus())
      if (entry.Name == c.name) path = entry.Path;
    const std::string folder = Folder();
    std::string out, err;
    EXPECT_EQ(
        RunProgramWithin(kLimitSeconds, {kCli, "transcode", "-i", path, "-o", folder + "/o.mkv"},
                         &out, &err),
        1);
    EXPECT_NE(err.find(c.reason), std::string::npos) << err;
    EXPECT_TRUE(Entries(folder).empty());
  }
}

TEST_F(BrokenFiles, CoverArtIsNotVideo) {
  // An MP3 with a 4:4:4 JPEG cover through an H.264 entry: the sound is
  // converted, the picture is not taken for video.
  std::string path;
  for (const TCorpusEntry& entry : Corpus())
    if (entry.Name == "cover-art.mp3") path = entry.Path;
  const std::string folder = Folder();
  std::string out, err;
  ASSERT_EQ(RunProgramWithin(kLimitSeconds,
                             {kCli, "convert", "--format", "203", "--output-dir", folder, path},
                             &out, &err),
            0)
      << out << err;
  const std::string result = folder + "/cover-art_(new).mp4";
  EXPECT_EQ(FfprobeEntries(result, "stream=codec_type"), "codec_type=audio\n");
}

TEST_F(BrokenFiles, LibrariesCutShortAreReportedNotLoaded) {
  // A library folder with avutil cut to half its size, and one with a text
  // file of avutil's name.
  const fs::path system = fs::canonical("/usr/lib/x86_64-linux-gnu/libavutil.so.57");
  const std::string bytes = ReadBytes(system.string());
  for (const std::string& content : {bytes.substr(0, bytes.size() / 2), std::string("text\n")}) {
    const std::string folder = Folder();
    { std::ofstream(folder + "/libavutil.so.57", std::ios::binary) << content; }
    std::string out, err;
    const int code =
        RunProgramWithin(kLimitSeconds, {kCli, "libraries", "--library-dir", folder}, &out, &err);
    EXPECT_EQ(code, 1) << out << err;
    EXPECT_NE(err.find("Load library " + folder +
                       "/libavutil.so.57 error: truncated or not a "
                       "library"),
              std::string::npos)
        << err;
  }
}

}  // namespace
