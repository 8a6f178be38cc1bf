// vvc-cli as a user runs it: exit codes, outputs and error texts.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/fixtures.h"
#include "tests/support/media_fixtures.h"

namespace {

using testsupport::RunProgram;

const std::string kCli = VVC_CLI_PATH;

// The version line must begin the output, and each malformed command line must exit with 2 and
// print both its problem and the usage on stderr.
TEST(CliTest, VersionAndUsage) {
  std::string out, err;
  EXPECT_EQ(RunProgram({kCli, "--version"}, &out, &err), 0);
  // rfind with start position 0 can only match at position 0, so comparing its result with 0 tests
  // that the output begins with the text.
  EXPECT_EQ(out.rfind("Vey Video Converter ", 0), 0u) << out;
  const struct {
    std::vector<std::string> args;
    std::string problem;
  } bad[] = {
      {{}, "no command given"},
      {{"frobnicate"}, "unknown command 'frobnicate'"},
      {{"libraries", "--bogus"}, "unknown option '--bogus'"},
      {{"info"}, "no file given"},
  };
  for (const auto& b : bad) {
    // The empty row leaves only the program path, so the binary runs with no arguments at all.
    std::vector<std::string> argv = {kCli};
    argv.insert(argv.end(), b.args.begin(), b.args.end());
    EXPECT_EQ(RunProgram(argv, &out, &err), 2) << b.problem;
    EXPECT_NE(err.find(b.problem), std::string::npos) << err;
    EXPECT_NE(err.find("usage: vvc-cli"), std::string::npos) << err;
  }
}

// With the default search every listed library appears and none is marked "not loaded"; pointed at
// the lacking folder, the command exits 1, names the function it could not load, and marks a
// library "not loaded".
TEST(CliTest, LibrariesTableAndLoadFailure) {
  std::string out, err;
  EXPECT_EQ(RunProgram({kCli, "libraries"}, &out, &err), 0) << err;
  for (const char* name :
       {"libavcodec.so.59", "libavfilter.so.8", "libavformat.so.59", "libavutil.so.57",
        "libswscale.so.6", "libswresample.so.4", "libc.so.6", "libSDL2-2.0.so.0"})
    EXPECT_NE(out.find(name), std::string::npos) << name << "\n" << out;
  EXPECT_EQ(out.find("not loaded"), std::string::npos) << out;

  // The expected error below names avfilter_graph_parse_ptr in libavfilter.so.8 as a function that
  // fails to load from this folder.
  const std::string lacking = std::string(VVC_FAKE_LIB_DIR) + "/lacking";
  EXPECT_EQ(RunProgram({kCli, "libraries", "--library-dir", lacking}, &out, &err), 1);
  EXPECT_NE(err.find("Load function avfilter_graph_parse_ptr@libavfilter.so.8 error: "),
            std::string::npos)
      << err;
  EXPECT_NE(out.find("not loaded"), std::string::npos) << out;
}

TEST(CliTest, InfoShowsGoodFilesAndReportsBadOnes) {
  const std::string good = testsupport::Wav();
  const std::string missing = testsupport::TempFolder("cli") + "/missing.wav";
  std::string out, err;
  // One failing file makes the exit 1, but the readable file after it is still shown.
  EXPECT_EQ(RunProgram({kCli, "info", missing, good}, &out, &err), 1);
  // The missing file gives exactly one line on stderr and nothing on stdout, so stdout begins with
  // the good file's block.
  EXPECT_EQ(err, missing + ": No such file or directory\n");
  EXPECT_EQ(out.rfind("File Name: " + good + "\nFormat Name: wav\n", 0), 0u) << out;
  // Lines end with a bare newline.
  EXPECT_EQ(out.find('\r'), std::string::npos);

  EXPECT_EQ(RunProgram({kCli, "info", good}, &out, &err), 0) << err;
}

TEST(CliTest, InfoAsJson) {
  const std::string file = testsupport::Mp4H264Aac();
  std::string out, err;
  ASSERT_EQ(RunProgram({kCli, "info", "--json", file}, &out, &err), 0) << err;
  // Checked with python's json module: a list with one file, one audio and
  // one video stream of the expected shape.
  const std::string script =
      "import json,sys\n"
      "d=json.load(sys.stdin)\n"
      "f=d[0]\n"
      "assert f['format']=='mov,mp4,m4a,3gp,3g2,mj2', f['format']\n"
      "assert f['info']['duration']==2000000, f['info']\n"
      "assert len(f['audio'])==1 and f['audio'][0]['channels']==2 and "
      "f['audio'][0]['sample_rate']==44100\n"
      "v=f['video'][0]\n"
      "assert (v['width'],v['height'],v['frame_rate_num'],v['frame_rate_den'])==(320,240,25,1), v\n"
      "assert abs(v['display_aspect_ratio']-4/3)<1e-4\n";
  const std::string dir = testsupport::TempFolder("cli-json");
  const std::string jsonPath = dir + "/out.json";
  // The JSON goes to a file because the one-line python program replaces sys.stdin with the file
  // named in argv[1] and then execs the script from argv[2], so the script's json.load(sys.stdin)
  // reads it; any failed assert makes python exit non-zero.
  FILE* f = fopen(jsonPath.c_str(), "w");
  ASSERT_NE(f, nullptr);
  fwrite(out.data(), 1, out.size(), f);
  fclose(f);
  std::string pyOut, pyErr;
  EXPECT_EQ(
      RunProgram({"python3", "-c", "import sys; sys.stdin=open(sys.argv[1]); exec(sys.argv[2])",
                  jsonPath, script},
                 &pyOut, &pyErr),
      0)
      << pyErr << "\n"
      << out;
}

// The keys of a JSON object in the order they were written.
std::vector<std::string> Keys(const nlohmann::ordered_json& object) {
  // items() on an ordered_json yields the keys in the order they were parsed, which is the order
  // the command wrote them.
  std::vector<std::string> keys;
  for (const auto& item : object.items()) keys.push_back(item.key());
  return keys;
}

TEST(CliTest, InfoAsJsonReadsBackWithItsKeysInOrderAndNamesAndTagsIntact) {
  const std::string clip = testsupport::Mp4H264Aac();
  // Quotes, a backslash, a tab and a letter outside ASCII, in the file
  // name and in a tag.
  const std::string tagged = testsupport::Fixture(
      "quoted-title.mp3", {"-f", "lavfi", "-i", "sine=duration=1", "-c:a", "libmp3lame",
                           "-id3v2_version", "3", "-metadata", "title=Say \"hi\" \\ caf\u00e9"});
  const std::string odd =
      testsupport::TempFolder("cli-json-names") + "/say \"hi\"\\\ttab\u00e9.mp3";
  std::filesystem::copy_file(tagged, odd);
  std::string out, err;
  ASSERT_EQ(RunProgram({kCli, "info", "--json", clip, odd}, &out, &err), 0) << err;
  // ordered_json keeps insertion order, so Keys can compare the written order.
  nlohmann::ordered_json files;
  // parse throws on text that is not valid JSON, for instance a quote, backslash or tab in the
  // file name or title written without escaping.
  ASSERT_NO_THROW(files = nlohmann::ordered_json::parse(out)) << out;
  ASSERT_TRUE(files.is_array()) << out;
  ASSERT_EQ(files.size(), 2u) << out;

  const std::vector<std::string> streamKeys = {
      "index",      "language",        "codec",    "stream_start_time",
      "start_time", "stream_duration", "duration", "bit_rate"};
  // The shared stream keys come first, then the kind's own; for audio that gives eleven keys
  // ending in channels, sample_rate, sample_format.
  auto withStreamKeys = [&](std::vector<std::string> own) {
    std::vector<std::string> keys = streamKeys;
    keys.insert(keys.end(), own.begin(), own.end());
    return keys;
  };
  // Both files have the same top-level and info key order and one audio stream, and video is an
  // array even when a file has none.
  for (const auto& file : files) {
    EXPECT_EQ(Keys(file),
              (std::vector<std::string>{"file", "format", "size", "info", "audio", "video"}));
    EXPECT_EQ(Keys(file["info"]),
              (std::vector<std::string>{"start_time", "duration", "bit_rate", "time_stamp", "year",
                                        "track", "title", "author", "copyright", "comment", "album",
                                        "genre"}));
    ASSERT_EQ(file["audio"].size(), 1u) << file;
    EXPECT_EQ(Keys(file["audio"][0]), withStreamKeys({"channels", "sample_rate", "sample_format"}));
    EXPECT_TRUE(file["video"].is_array());
  }

  const auto& mp4 = files[0];
  // Files appear in command-line order, so files[0] is the MP4.
  EXPECT_EQ(mp4["file"], clip);
  EXPECT_TRUE(mp4["size"].is_number_integer());
  EXPECT_EQ(mp4["size"], std::filesystem::file_size(clip));
  // Indexes are the container's stream numbers: in this clip video is 0 and audio 1.
  EXPECT_EQ(mp4["audio"][0]["index"], 1);
  // The decoder's name and long name: "aac(AAC (Advanced Audio Coding))".
  EXPECT_EQ(mp4["audio"][0]["codec"].get<std::string>().rfind("aac(", 0), 0u) << mp4;
  ASSERT_EQ(mp4["video"].size(), 1u);
  const auto& video = mp4["video"][0];
  EXPECT_EQ(Keys(video), withStreamKeys({"width", "height", "display_aspect_ratio", "pixel_format",
                                         "frame_rate_num", "frame_rate_den"}));
  EXPECT_EQ(video["index"], 0);
  EXPECT_EQ(video["codec"].get<std::string>().rfind("h264(", 0), 0u) << video;
  // A number with a fraction, to six significant digits.
  EXPECT_TRUE(video["display_aspect_ratio"].is_number_float());
  // An exact comparison holds because 320/240 = 1.333333... is written to six significant digits,
  // 1.33333, and reads back as the same double as the literal.
  EXPECT_EQ(video["display_aspect_ratio"].get<double>(), 1.33333);

  const auto& mp3 = files[1];
  // The odd name and title read back byte for byte, so their quotes, backslash, tab and é were
  // escaped correctly.
  EXPECT_EQ(mp3["file"], odd);
  EXPECT_EQ(mp3["info"]["title"], "Say \"hi\" \\ caf\u00e9");
  EXPECT_EQ(mp3["audio"][0]["codec"].get<std::string>().rfind("mp3", 0), 0u) << mp3;
  EXPECT_TRUE(mp3["video"].empty());
}

}  // namespace

namespace {

TEST(CliPlayTest, PlaysHeadlessToTheEndAndWritesASnapshot) {
  const std::string clip = testsupport::Mp4H264Aac();  // 2 s at 25 fps, 320x240
  const std::string snapshot = testsupport::TempFolder("cli-play") + "/snap.bmp";
  std::string out, err;
  ASSERT_EQ(RunProgram({kCli, "play", clip, "--headless", "--snapshot", snapshot}, &out, &err), 0)
      << err;
  // Playback ran to its end state.
  EXPECT_NE(out.find("state psEnd\n"), std::string::npos) << out;
  std::smatch m;
  // Captures the counts of shown and dropped pictures and the final position with three decimals.
  ASSERT_TRUE(std::regex_search(out, m,
                                std::regex("shown ([0-9]+) dropped ([0-9]+) position "
                                           "([0-9]+\\.[0-9]{3})\n")))
      << out;
  // Every picture is shown, or dropped for being late on a busy machine;
  // most are shown.
  const int shown = std::stoi(m[1]), dropped = std::stoi(m[2]);
  // 2 s at 25 fps is 50 pictures, so at most 5 may be missing from both counts.
  EXPECT_GE(shown + dropped, 45) << out;
  // At least half of the 50 are shown.
  EXPECT_GE(shown, 25) << out;
  EXPECT_NEAR(std::stod(m[3]), 2.0, 0.1);
  // The snapshot is a BMP at the clip's full 320x240 size.
  const std::string header = testsupport::FfprobeEntries(snapshot, "stream=width,height");
  EXPECT_EQ(header, "width=320\nheight=240\n");
}

TEST(CliPlayTest, FileWithoutStreamsFails) {
  std::string out, err;
  // A file with no streams makes play exit 1 with a message on stderr.
  EXPECT_EQ(RunProgram({kCli, "play", testsupport::TextFile(), "--headless"}, &out, &err), 1);
  EXPECT_FALSE(err.empty());
}

}  // namespace
