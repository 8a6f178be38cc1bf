// vvc-cli convert: jobs from the command line through the batch, the
// format and folder from the settings file or the options, trim and crop,
// the summary and the exit code.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

#include "platform/ini_file.h"
#include "tests/support/engine_fixtures.h"
#include "tests/support/fixtures.h"
#include "tests/support/media_fixtures.h"
#include "tests/support/real_libraries.h"

namespace {
namespace fs = std::filesystem;

// Each test gets a fresh temporary root holding a config folder for the CLI's settings. The output
// folder out_ is named here but not created, so a refused run can be checked for having created
// nothing.
class ConvertCommand : public ::testing::Test {
 protected:
  // Only the config folder is created. out_ is left for the CLI to make, which is what lets tests
  // assert that out_ does not exist after a refusal.
  void SetUp() override {
    root_ = testsupport::TempFolder("convert_cli");
    config_ = root_ + "/config";
    out_ = root_ + "/out";
    fs::create_directories(config_);
  }

  // Points VVC_CONFIG_DIR at this test's config folder, overwriting any earlier value, so the CLI
  // reads and writes settings there. It then runs the CLI with "convert" followed by the extra
  // arguments and returns the exit code, with stdout and stderr captured into out and err.
  int Run(const std::vector<std::string>& extra, std::string* out, std::string* err) {
    setenv("VVC_CONFIG_DIR", config_.c_str(), 1);
    std::vector<std::string> argv = {VVC_CLI_PATH, "convert"};
    argv.insert(argv.end(), extra.begin(), extra.end());
    return testsupport::RunProgram(argv, out, err);
  }

  // Installs the shipped settings file as the first start would and sets a
  // key in it.
  void SetSetting(const std::string& section, const std::string& key, const std::string& value) {
    // The shipped settings file is copied only when none is there yet, so several SetSetting calls
    // in one test add up in one file instead of resetting each other.
    const std::string path = config_ + "/veyvideoconverter.ini";
    if (!fs::exists(path))
      fs::copy_file(fs::path(VVC_CLI_PATH).parent_path() / "resources" / "veyvideoconverter.ini",
                    path);
    ASSERT_TRUE(platform::IniFile(path).WriteString(section, key, value));
  }

  // root_ is the per-test temporary folder; config_ and out_ sit inside it.
  std::string root_, config_, out_;
};

// The same clip is given twice, so both jobs plan the same name. The second gets the "_(new_1)"
// suffix because "_(new)" is already taken by the first.
TEST_F(ConvertCommand, ConvertsEveryFileToTheChosenFormatAndSaysSo) {
  const std::string clip = testsupport::Mpeg4Aac640x480();
  std::string out, err;
  ASSERT_EQ(
      Run({"--format", "2604", "--output-dir", out_, "--parallel", "2", clip, clip}, &out, &err), 0)
      << out << err;
  const std::string first = out_ + "/mpeg4_aac_640x480_(new).avi";
  const std::string second = out_ + "/mpeg4_aac_640x480_(new_1).avi";
  // The header line printed once for the batch names the format code and its description.
  EXPECT_NE(out.find("format 2604: AVI Video (*.avi)\n"), std::string::npos) << out;
  EXPECT_NE(out.find("[1/2] " + clip + " -> " + first + ": finished\n"), std::string::npos) << out;
  EXPECT_NE(out.find("[2/2] " + clip + " -> " + second + ": finished\n"), std::string::npos) << out;
  // The summary line counts finished, stopped and failed jobs; here both jobs finish.
  EXPECT_NE(out.find("2 finished, 0 stopped, 0 failed\n"), std::string::npos) << out;
  for (const std::string& file : {first, second}) {
    SCOPED_TRACE(file);
    EXPECT_EQ(testsupport::FfprobeEntries(file, "format=format_name"), "format_name=avi\n");
    EXPECT_EQ(testsupport::FfprobeEntries(file, "stream=codec_name", "v:0"), "codec_name=mpeg4\n");
    // The whole clip is converted, so each output should last about 3 seconds, within 0.2 s.
    EXPECT_NEAR(testsupport::ProbeDuration(file), 3.0, 0.2);
  }
  // --format is not stored.
  std::ifstream settings(config_ + "/veyvideoconverter.ini");
  std::string text((std::istreambuf_iterator<char>(settings)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text.find("FormatCode=2604"), std::string::npos);
}

// A missing input is dropped while jobs are prepared. The remaining job still runs, but the exit
// code is 1 because a file was skipped.
TEST_F(ConvertCommand, AFileThatCannotBeOpenedIsSkippedAndTheOthersStillRun) {
  const std::string clip = testsupport::Mpeg4Aac640x480();
  const std::string missing = root_ + "/missing.avi";
  std::string out, err;
  EXPECT_EQ(Run({"--format", "2604", "--output-dir", out_, missing, clip}, &out, &err), 1)
      << out << err;
  EXPECT_NE(err.find("vvc-cli: convert: skipped " + missing), std::string::npos) << err;
  // The job counter counts only prepared jobs, so with one of two inputs skipped the line reads
  // "[1/1]".
  EXPECT_NE(out.find("[1/1] " + clip + " -> " + out_ + "/mpeg4_aac_640x480_(new).avi: finished\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("1 of 2 files skipped (could not be prepared)\n"), std::string::npos) << out;
  EXPECT_TRUE(fs::exists(out_ + "/mpeg4_aac_640x480_(new).avi"));
}

// Neither --format nor --output-dir is given, so both come from the settings. "wide" is not a
// usable video size, so the CLI prints its question on stderr, answers yes itself, and falls back
// to 320x240.
TEST_F(ConvertCommand, FormatAndFolderFromTheSettingsWithTrimCropAndTheSizeQuestion) {
  const std::string clip = testsupport::Mpeg4Aac640x480();
  SetSetting("settings", "FormatCode", "2604");
  SetSetting("settings", "OutPutDir", out_);
  SetSetting("formatInfo2604", "paraVideoSize", "wide");
  std::string out, err;
  // Trim "0.5,1.5" is START,LENGTH: it starts at 0.5 s and keeps 1.5 s. Crop is
  // TOP,LEFT,BOTTOM,RIGHT, so 80 pixels come off each side: 640 minus 160 gives 480x480, which is
  // then scaled to 320x240.
  ASSERT_EQ(Run({"--trim", "0.5,1.5", "--crop", "0,80,0,80", clip}, &out, &err), 0) << out << err;
  EXPECT_NE(err.find("Warning: Error output Video Size.Use the default size 320x240? yes\n"),
            std::string::npos)
      << err;
  const std::string file = out_ + "/mpeg4_aac_640x480_(new).avi";
  EXPECT_NE(out.find(clip + " -> " + file + " (320x240)"), std::string::npos) << out;
  EXPECT_EQ(testsupport::FfprobeEntries(file, "stream=width,height", "v:0"),
            "width=320\nheight=240\n");
  EXPECT_NEAR(testsupport::ProbeDuration(file), 1.5, 0.15);
}

// Each row names a format code and the reason the CLI gives for refusing it. The first row uses a
// preset file in the settings folder; the second uses the shipped one.
TEST_F(ConvertCommand, AnUnavailableFormatFailsWithTheReasonFormatsGives) {
  // A preset file of the settings folder without a section for code 2.
  std::ofstream(config_ + "/veyvideoformat.ini")
      << "[formatInfo2604]\nFormat=avi\nFileExt=avi\nVideoEncoder=MPEG-4\nAudioEncoder=MP3\n";
  struct Row {
    const char* code;
    const char* reason;
  };
  const Row rows[] = {
      {"2",
       "format 2 \"iPod MPEG-4 Excellent (320 x 240)(*.mp4)\" is unavailable: no section "
       "formatInfo2\n"},
      {"2707",
       "format 2707 \"Amr Audio Codec (*.amr)\" is unavailable: missing encoder "
       "libopencore_amrnb\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.code);
    // The shipped preset file for the entry the libraries cannot serve.
    if (std::string(row.code) == "2707") fs::remove(config_ + "/veyvideoformat.ini");
    std::string out, err;
    EXPECT_EQ(Run({"--format", row.code, "--output-dir", out_, testsupport::Mpeg4Aac640x480()},
                  &out, &err),
              1);
    EXPECT_NE(err.find(std::string("vvc-cli: convert: ") + row.reason), std::string::npos) << err;
    // A refused format stops the run before the output folder is created.
    EXPECT_FALSE(fs::exists(out_));
  }
}

// A run's rate control: the quality value reaches the encoder (a higher CRF
// gives a smaller file), and a value or format that cannot take it stops
// before anything is written.
TEST_F(ConvertCommand, QualityModeOptionsSetTheRunsRateControl) {
  // The two runs differ only in CRF and write to separate folders, so their file sizes can be
  // compared.
  const std::string clip = testsupport::Mpeg4Aac640x480();
  std::map<std::string, uintmax_t> sizes;
  for (const char* crf : {"18", "40"}) {
    const std::string folder = out_ + "/crf" + crf;
    std::string out, err;
    ASSERT_EQ(Run({"--format", "2802", "--quality", crf, "--speed", "ultrafast", "--output-dir",
                   folder, clip},
                  &out, &err),
              0)
        << out << err;
    const std::string file = folder + "/mpeg4_aac_640x480_(new).mp4";
    EXPECT_EQ(testsupport::FfprobeEntries(file, "stream=codec_name,width,height", "v:0"),
              "codec_name=h264\nwidth=640\nheight=480\n");
    sizes[crf] = fs::file_size(file);
  }
  // CRF 40 must produce less than half the bytes of CRF 18. This shows the quality value actually
  // reached the encoder.
  EXPECT_LT(sizes["40"] * 2, sizes["18"]);

  struct Row {
    std::vector<std::string> args;
    const char* text;
  };
  // These combinations parse as valid arguments but are refused against the chosen format, which
  // gives exit code 1 rather than the 2 used for argument errors.
  const Row rows[] = {
      {{"--format", "2802", "--quality", "60"},
       "formatInfo2802 / libx264: crf 60 is outside 0 .. 51"},
      {{"--format", "2805", "--speed", "veryfast"}, "libsvtav1: no speed preset \"veryfast\""},
      {{"--format", "2604", "--quality", "20"}, "this format has no choice of rate control"},
      {{"--format", "2802", "--quality", "20", "--video-bitrate", "900"},
       "--quality and --video-bitrate exclude each other"},
      {{"--format", "2802", "--size", "5MB", "--quality", "20"},
       "--size excludes --quality, --video-bitrate and --quality-mode"},
      {{"--format", "2805", "--size", "5MB"},
       "a file size is fitted with libx264, libx265 or libvpx-vp9 only"},
      {{"--format", "2604", "--size", "5MB"}, "this format has no choice of rate control"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    std::vector<std::string> args = row.args;
    // Each row shares the same output folder and input, so only the options differ from row to
    // row.
    args.insert(args.end(), {"--output-dir", out_ + "/refused", clip});
    std::string out, err;
    EXPECT_EQ(Run(args, &out, &err), 1);
    EXPECT_NE(err.find(row.text), std::string::npos) << err;
    // A refused row writes no output file.
    EXPECT_FALSE(fs::exists(out_ + "/refused/mpeg4_aac_640x480_(new).mp4"));
  }
}

// --loudness normalises the sound of the run (a quiet tone reaches -16
// LUFS as the ffmpeg tool's ebur128 measures it); off leaves it; a copy
// entry refuses a target.
TEST_F(ConvertCommand, LoudnessOptionNormalisesTheSound) {
  // The fixture is a 6-second stereo 440 Hz tone at amplitude 0.025, quiet enough to be well below
  // the target.
  const std::string tone = testsupport::Fixture(
      "convert_quiet_tone.wav",
      {"-f", "lavfi", "-i", "aevalsrc=0.025*sin(2*PI*440*t):s=48000", "-ac", "2", "-t", "6"});
  const double before = testsupport::IntegratedLoudness(tone);
  // Precondition: the source must start far enough below -16 LUFS that reaching -16 is a real
  // change.
  ASSERT_LT(before, -30.0);
  const struct {
    const char* loudness;
    double expected;
  } rows[] = {{"-16", -16}, {"off", before}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.loudness);
    const std::string folder = out_ + "/loudness" + row.loudness;
    std::string out, err;
    ASSERT_EQ(Run({"--format", "3301", "--loudness", row.loudness, "--output-dir", folder, tone},
                  &out, &err),
              0)
        << out << err;
    const std::string file = folder + "/convert_quiet_tone_(new).flac";
    // The measured loudness may differ from the expected value by up to 1.5 LU.
    EXPECT_NEAR(testsupport::IntegratedLoudness(file), row.expected, 1.5);
  }
  std::string out, err;
  // Per this file's comment, 3200 is a copy entry: a copy cannot take a loudness target, so the
  // run fails with exit 1.
  EXPECT_EQ(Run({"--format", "3200", "--loudness", "-23", "--output-dir", out_ + "/copy", tone},
                &out, &err),
            1);
  EXPECT_NE(err.find("its loudness cannot be changed"), std::string::npos) << err;
}

// Same Streams, New Container MP4: the SRT stream becomes mov_text with
// every cue; the video and sound packets are copied.
TEST_F(ConvertCommand, SameStreamsInMpFourConvertTextSubtitles) {
  const std::string clip = testsupport::MkvWithSubtitle();
  std::string out, err;
  ASSERT_EQ(Run({"--format", "3201", "--output-dir", out_, clip}, &out, &err), 0) << out << err;
  // No "note:" line appears, meaning no stream was left out.
  EXPECT_EQ(out.find("note:"), std::string::npos) << out;
  const std::string file = out_ + "/" + fs::path(clip).stem().string() + "_(new).mp4";
  EXPECT_EQ(testsupport::FfprobeEntries(file, "stream=codec_name", "s:0"), "codec_name=mov_text\n");
  std::string cues, sourceCues;
  // Both files' first subtitle streams are exported as SRT text to stdout, so the cues can be
  // compared byte for byte.
  testsupport::RunProgram({"ffmpeg", "-v", "error", "-i", file, "-map", "0:s:0", "-f", "srt", "-"},
                          &cues);
  testsupport::RunProgram({"ffmpeg", "-v", "error", "-i", clip, "-map", "0:s:0", "-f", "srt", "-"},
                          &sourceCues);
  EXPECT_FALSE(sourceCues.empty());
  EXPECT_EQ(cues, sourceCues);
  // The video codec matches the source, which is consistent with the packets being copied.
  EXPECT_EQ(testsupport::FfprobeEntries(file, "stream=codec_name", "v:0"),
            testsupport::FfprobeEntries(clip, "stream=codec_name", "v:0"));
}

// A picture subtitle (DVB) cannot become mov_text: the MP4 copy leaves it
// out and the task's line says so.
TEST_F(ConvertCommand, SameStreamsInMpFourNameAPictureSubtitleLeftOut) {
  testsupport::LoadRealLibraries();
  const std::string dvb = root_ + "/dvb.mkv";
  testsupport::WriteDvbSource(dvb, 500, 1000);
  const std::string source = root_ + "/with_dvb.mkv";
  // The test clip and the DVB file are muxed into one MKV with stream copy, giving video, audio
  // and a picture subtitle stream.
  ASSERT_EQ(
      testsupport::RunProgram({"ffmpeg", "-v", "error", "-y", "-i", testsupport::Mpeg4Aac640x480(),
                               "-i", dvb, "-map", "0", "-map", "1", "-c", "copy", source}),
      0);
  ASSERT_EQ(testsupport::FfprobeEntries(source, "stream=codec_name", "s:0"),
            "codec_name=dvb_subtitle\n");
  std::string out, err;
  ASSERT_EQ(Run({"--format", "3201", "--output-dir", out_, source}, &out, &err), 0) << out << err;
  EXPECT_NE(out.find("  note: subtitles left out: dvb_subtitle subtitles are pictures, and a .mp4 "
                     "file holds text subtitles only\n"),
            std::string::npos)
      << out;
  const std::string file = out_ + "/with_dvb_(new).mp4";
  // An empty stream selector lists every stream. Only video and audio remain, so the DVB stream
  // was dropped.
  EXPECT_EQ(testsupport::FfprobeEntries(file, "stream=codec_type", ""),
            "codec_type=video\ncodec_type=audio\n");
}

// Argument errors exit with code 2, unlike run failures, which exit with 1. The input "a.avi" does
// not exist, which shows the arguments are checked before any file is opened.
TEST_F(ConvertCommand, RefusesUnusableArguments) {
  struct Row {
    std::vector<std::string> args;
    const char* text;
  };
  const Row rows[] = {
      {{}, "convert: no file given"},
      {{"--format", "2799", "a.avi"}, "convert: no format with the code '2799'"},
      {{"--format", "abc", "a.avi"}, "convert: no format with the code 'abc'"},
      {{"--trim", "-1", "a.avi"}, "convert: --trim takes START[,LENGTH]"},
      {{"--trim", "1,0", "a.avi"}, "convert: --trim takes START[,LENGTH]"},
      {{"--trim", "1,2,3", "a.avi"}, "convert: --trim takes START[,LENGTH]"},
      {{"--crop", "1,2,3", "a.avi"}, "convert: --crop takes TOP,LEFT,BOTTOM,RIGHT"},
      {{"--crop", "2,2,2,3", "a.avi"}, "convert: --crop takes TOP,LEFT,BOTTOM,RIGHT"},
      {{"--crop", "2,-2,2,2", "a.avi"}, "convert: --crop takes TOP,LEFT,BOTTOM,RIGHT"},
      {{"--parallel", "0", "a.avi"}, "convert: --parallel takes a number"},
      {{"--json", "a.avi"}, "convert: unknown option '--json'"},
      {{"a.avi", "--format"}, "convert: --format needs a value"},
      {{"--quality-mode", "fast", "a.avi"}, "convert: --quality-mode takes quality or bitrate"},
      {{"--quality-mode", "size", "a.avi"}, "convert: --quality-mode takes quality or bitrate"},
      {{"--size", "25GB", "a.avi"}, "convert: --size takes megabytes (10^6 bytes)"},
      {{"--size", "0", "a.avi"}, "convert: --size takes megabytes (10^6 bytes)"},
      {{"--quality", "high", "a.avi"}, "convert: --quality takes a whole number"},
      {{"--video-bitrate", "0", "a.avi"}, "convert: --video-bitrate takes kbit/s above 0"},
      {{"--loudness", "-20", "a.avi"}, "convert: --loudness takes -16, -23 or off"},
  };
  for (const Row& row : rows) {
    std::string joined;
    // The arguments are joined so the trace names the failing row; the empty row gives an empty
    // trace.
    for (const auto& a : row.args) joined += a + " ";
    SCOPED_TRACE(joined);
    std::string out, err;
    // Every row must exit with 2.
    EXPECT_EQ(Run(row.args, &out, &err), 2);
    EXPECT_NE(err.find(row.text), std::string::npos) << err;
  }
}

}  // namespace

namespace {

// When the user section for the format is missing, the preset's encoders apply. The output then
// still has a video stream and not just audio.
TEST_F(ConvertCommand, ASettingsFileWithoutTheFormatOrUnreadableNeverGivesAnAudioOnlyFile) {
  const std::string clip = testsupport::Mpeg4Aac640x480();
  const std::string settings = config_ + "/veyvideoconverter.ini";
  // The user section of the format is missing: the preset's encoders apply.
  SetSetting("settings", "FormatCode", "2604");
  // Erasing the user's formatInfo2604 section leaves FormatCode pointing at a format with no user
  // section.
  ASSERT_TRUE(platform::IniFile(settings).EraseSection("formatInfo2604"));
  std::string out, err;
  ASSERT_EQ(Run({"--format", "2604", "--output-dir", out_, clip}, &out, &err), 0) << out << err;
  EXPECT_EQ(testsupport::FfprobeEntries(out_ + "/mpeg4_aac_640x480_(new).avi", "stream=codec_type"),
            "codec_type=video\ncodec_type=audio\n");

  // A settings file that cannot be read is an error that names it.
  const struct {
    const char* what;
    bool folder;
    std::string content;
  } cases[] = {{"a folder", true, ""}, {"binary junk", false, std::string("\0\x01\xff\xfe", 4)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // remove_all is used because the previous case may have left a directory at the settings path.
    fs::remove_all(settings);
    if (c.folder)
      fs::create_directories(settings);
    else
      std::ofstream(settings, std::ios::binary) << c.content;
    // A separate folder is used per case, so an output from the first part cannot satisfy or spoil
    // the check below.
    const std::string folder = root_ + "/unreadable";
    EXPECT_EQ(Run({"--format", "2604", "--output-dir", folder, clip}, &out, &err), 1) << out << err;
    EXPECT_NE(err.find("cannot read the settings file " + settings), std::string::npos) << err;
    // The output folder may exist, but only if it is empty: nothing is written when the settings
    // cannot be read.
    EXPECT_TRUE(!fs::exists(folder) || fs::is_empty(folder));
  }
}

}  // namespace
