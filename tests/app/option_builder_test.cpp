// The option builder: output names, the preset range test, the rules that
// turn a format's sections and a job's edits into option records, and the
// zoom geometry.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <vector>

#include "app/option_builder.h"
#include "app/settings_keys.h"
#include "platform/message_box.h"
#include "tests/support/fixtures.h"

namespace {
namespace fs = std::filesystem;
using media::TInputOptions;
using media::TOutputOptions;

void WriteFile(const std::string& path, const std::string& text) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// ---------------------------------------------------------------------------
// Output file names.

class OutputNameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = testsupport::TempFolder("output_name");
    const char* home = std::getenv("HOME");
    if (home) savedHome_ = home;
    setenv("HOME", (root_ + "/home").c_str(), 1);
    fs::create_directories(root_ + "/home");
  }
  void TearDown() override {
    platform::SetMessageBoxHandler(nullptr);
    if (savedHome_)
      setenv("HOME", savedHome_->c_str(), 1);
    else
      unsetenv("HOME");
  }
  std::string root_;
  std::optional<std::string> savedHome_;
};

TEST_F(OutputNameTest, NumbersTheNameUntilItIsFree) {
  const std::string out = root_ + "/out";  // no trailing "/"
  fs::create_directories(out);
  platform::IniFile settings(root_ + "/settings.ini");
  settings.WriteString("settings", "OutPutDir", out);

  EXPECT_EQ(app::MakeOutputFileName(settings, "/e/a/clip.avi", ".mp4"), out + "/clip_(new).mp4");
  WriteFile(out + "/clip_(new).mp4", "x");
  WriteFile(out + "/clip_(new_1).mp4", "x");
  EXPECT_EQ(app::MakeOutputFileName(settings, "/e/a/clip.avi", ".mp4"), out + "/clip_(new_2).mp4");
  // A folder of that name takes the name as well; only the last extension goes.
  fs::create_directories(out + "/clip_(new_2).mp4");
  EXPECT_EQ(app::MakeOutputFileNameIn(out + "/", "/e/a/clip.avi", ".mp4"),
            out + "/clip_(new_3).mp4");
  EXPECT_EQ(app::MakeOutputFileNameIn(out, "/e/my.holiday.mkv", "_ipod.mp4"),
            out + "/my.holiday_(new)_ipod.mp4");
}

TEST_F(OutputNameTest, AFolderThatCannotBeMadeFallsBackAndTheNameIsFormedThere) {
  WriteFile(root_ + "/plainfile", "not a folder");
  const std::string bad = root_ + "/plainfile/out";
  platform::IniFile settings(root_ + "/settings.ini");
  settings.WriteString("settings", "OutPutDir", bad);
  std::vector<platform::MessageRequest> shown;
  platform::SetMessageBoxHandler([&](const platform::MessageRequest& r) {
    shown.push_back(r);
    return platform::MsgAnswer::Ok;
  });

  const std::string name = app::MakeOutputFileName(settings, "/src/clip.avi", ".mp4");

  const std::string fallback = root_ + "/home/Videos/videoconverter";
  EXPECT_EQ(name, fallback + "/clip_(new).mp4");
  EXPECT_TRUE(fs::is_directory(fallback));
  EXPECT_EQ(app::settings::ReadText(settings, app::settings::Key::OutPutDir), fallback);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].caption, "Warning");
  EXPECT_EQ(shown[0].text, "Cannot create output directory:" + bad +
                               ".It will create default directory " + fallback + "!");
}

// ---------------------------------------------------------------------------
// Numbers.

TEST(NumberTexts, IntegersAndNumbers) {
  struct Row {
    const char* text;
    bool integer;
    bool number;
  };
  const Row rows[] = {
      {"128", true, true},     {"-5", true, true},     {"+7", true, true},
      {"96.5", false, true},   {"29.97", false, true}, {".5", false, true},
      {"1e3", false, true},    {"", false, false},     {"as source", false, false},
      {"12abc", false, false}, {"1,5", false, false},  {"2147483648", false, true},
      {"inf", false, false},   {"nan", false, false},  {"0x10", false, false},
      {"+-1", false, false},   {" 12", false, false},  {"-", false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(app::IsIntegerText(row.text), row.integer);
    EXPECT_EQ(app::IsNumberText(row.text), row.number);
  }
  EXPECT_THROW(app::IntegerValue("12.5"), app::EConvertError);
  EXPECT_THROW(app::NumberValue("abc"), app::EConvertError);
  EXPECT_DOUBLE_EQ(app::NumberValue("96.5"), 96.5);
}

// ---------------------------------------------------------------------------
// Range test.

TEST(PresetRange, BoundsComeFromTheFirstOrSecondAndTheLastItem) {
  const std::string folder = testsupport::TempFolder("preset_range");
  platform::IniFile presets(folder + "/presets.ini");
  struct Row {
    const char* kind;
    const char* list;  // nullptr: key absent
    int64_t value;
    bool inRange;
  };
  const Row rows[] = {
      {app::kRangeSampleRate, "as source,8000,22050,44100,48000", 8000, true},
      {app::kRangeSampleRate, "as source,8000,22050,44100,48000", 48000, true},
      {app::kRangeSampleRate, "as source,8000,22050,44100,48000", 7999, false},
      {app::kRangeSampleRate, "as source,8000,22050,44100,48000", 48001, false},
      {app::kRangeSampleRate, "AS Source,8000,48000", 32000, true},  // any letter case
      {app::kRangeSampleRate, "as source,44100", 44100, true},
      {app::kRangeSampleRate, "as source,44100", 48000, false},
      {app::kRangeSampleRate, "22050,44100,48000", 44100, true},
      {app::kRangeSampleRate, "22050,44100", 22050, true},  // two items: the first only
      {app::kRangeSampleRate, "22050,44100", 44100, false},
      {app::kRangeSampleRate, "100,not a number,300", 200, true},  // the middle is never read
      {app::kRangeSampleRate, "44100", 44100, false},              // no ","
      {app::kRangeSampleRate, ",44100", 44100, false},             // "," first
      {app::kRangeSampleRate, "null", 44100, false},
      {app::kRangeSampleRate, nullptr, 44100, false},
      {app::kRangeSampleRate, "as source,8000,48000", -1, false},  // no audio stream
      // Bit rates in bit/s against kbit/s lists.
      {app::kRangeVideoBitRate, "as source,200,2000", 1500000, true},
      {app::kRangeVideoBitRate, "as source,200,2000", 3000000, false},
      {app::kRangeVideoBitRate, "as source,200,2000", 2000000, true},
      {app::kRangeAudioBitRate, "32,64,128", 96500, true},
      {app::kRangeAudioBitRate, "32,64,128", 128001, false},
      {"framerate", "as source,1,100", 25, false},  // unknown kind
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.kind) + " " + (row.list ? row.list : "(absent)") + " " +
                 std::to_string(row.value));
    const char* key = std::string(row.kind) == app::kRangeSampleRate     ? "SampleRate"
                      : std::string(row.kind) == app::kRangeAudioBitRate ? "AudioBitRate"
                                                                         : "VideoBitRate";
    presets.EraseSection("formatInfo7");
    if (row.list) presets.WriteString("formatInfo7", key, row.list);
    EXPECT_EQ(app::InPresetRange(presets, 7, row.kind, row.value), row.inRange);
  }
}

TEST(PresetRange, ABoundThatIsNotANumberRaises) {
  const std::string folder = testsupport::TempFolder("preset_range_bad");
  platform::IniFile presets(folder + "/presets.ini");
  for (const char* list : {"as source,", "abc,300", "100,200,abc", "as source,x,300"}) {
    SCOPED_TRACE(list);
    presets.WriteString("formatInfo7", "SampleRate", list);
    EXPECT_THROW(app::InPresetRange(presets, 7, app::kRangeSampleRate, 200), app::EConvertError);
  }
}

// ---------------------------------------------------------------------------
// The builder.

// A settings file and a preset file with one section each (formatInfo7),
// written from key=value lines, and a source.
class BuilderTest : public ::testing::Test {
 protected:
  static constexpr int kCode = 7;

  void SetUp() override {
    folder_ = testsupport::TempFolder("option_builder");
    source_.VideoStreamCount = 1;
    source_.Width = 640;
    source_.Height = 480;
    source_.VideoBitRate = 1000000;
    source_.SampleRate = 48000;
    source_.AudioBitRate = 128000;
    record_.Zoom = "lbox";
  }

  // Sections from "key=value\n" lines; nullptr leaves the section out.
  void Sections(const char* user, const char* preset) {
    WriteFile(folder_ + "/settings.ini",
              user ? std::string("[formatInfo7]\n") + user : std::string("[settings]\n"));
    WriteFile(folder_ + "/presets.ini",
              preset ? std::string("[formatInfo7]\n") + preset : std::string("[other]\n"));
  }

  app::TBuildResult Build() {
    app::TBuildContext context{platform::IniFile(folder_ + "/settings.ini"),
                               platform::IniFile(folder_ + "/presets.ini"),
                               [this](const std::string& caption, const std::string& text) {
                                 questions_.push_back(caption + ": " + text);
                                 return answer_;
                               }};
    output_ = TOutputOptions();
    input_ = TInputOptions();
    if (app::HasCrop(record_)) {
      output_.CropTop = record_.CropTop;
      output_.CropLeft = record_.CropLeft;
      output_.CropBottom = record_.CropBottom;
      output_.CropRight = record_.CropRight;
    }
    return app::BuildConversionOptions(context, record_, kCode, output_, input_, source_);
  }

  std::string folder_;
  app::TSourceProperties source_;
  app::TlvFilesRecord record_;
  TOutputOptions output_;
  TInputOptions input_;
  std::vector<std::string> questions_;
  bool answer_ = true;
};

constexpr const char* kVideoUser =
    "paraVideoSize=320x240\nparaVideoBitRate=768\nparaFrameRate=25\nparaVideoEncoder=mpeg4\n"
    "paraAudioEncoder=aac\nparaChannel=2\nparaSampleRate=44100\nparaAudioBitRate=128\n"
    "paraVolume=256\n";

TEST_F(BuilderTest, VideoOutputFromTheUserSection) {
  Sections(kVideoUser, "Format=mp4\nFileExt=mp4\n");
  const app::TBuildResult result = Build();
  EXPECT_FALSE(result.AudioOnly);
  EXPECT_TRUE(result.VideoOutput);
  EXPECT_EQ(result.TargetWidth, 320);
  EXPECT_EQ(result.TargetHeight, 240);
  EXPECT_EQ(output_.VideoCodec, "mpeg4");
  EXPECT_EQ(output_.VideoPreset, "");
  EXPECT_EQ(output_.VideoBitrate, 768000);
  EXPECT_EQ(output_.FrameRate, "25");
  EXPECT_EQ(output_.FileFormat, "");  // "mp4": the engine goes by the extension
  EXPECT_EQ(output_.FrameSize, "320x240");
  EXPECT_EQ(output_.FrameAspectRatio, "320:240");
  EXPECT_EQ(output_.VideoFilters, "pad=320:240:0:0");
  EXPECT_EQ(output_.CropTop, 0);  // untouched crop fields become 0
  EXPECT_EQ(output_.CropRight, 0);
  EXPECT_EQ(output_.AudioCodec, "aac");
  EXPECT_FALSE(output_.DisableAudio);
  EXPECT_EQ(output_.AudioChannels, 2);
  EXPECT_EQ(output_.AudioSampleRate, 44100);
  EXPECT_EQ(output_.AudioBitrate, 128000);
  EXPECT_EQ(output_.AudioVolume, -1);  // "256" leaves the volume alone
  EXPECT_FALSE(output_.DisableVideo);
  EXPECT_EQ(output_.Target, 0);
  EXPECT_EQ(input_.ExtOptions, "");
  EXPECT_TRUE(questions_.empty());
}

TEST_F(BuilderTest, WithoutAUserSectionTheOutputIsAudioOnlyWithTheAbsentValues) {
  Sections(nullptr, "Format=ipod\nFileExt=mp4\nVideoEncoder=MPEG-4\nparaSampleRate=22050\n");
  const app::TBuildResult result = Build();
  EXPECT_TRUE(result.AudioOnly);
  EXPECT_FALSE(result.VideoOutput);
  EXPECT_EQ(output_.AudioCodec, "libfaac");
  EXPECT_EQ(output_.AudioChannels, 2);
  EXPECT_EQ(output_.AudioSampleRate, 44100);
  EXPECT_EQ(output_.AudioBitrate, 128000);
  EXPECT_EQ(output_.AudioVolume, 3);
  EXPECT_EQ(output_.FileFormat, "");  // "ipod" is no audio container
  EXPECT_EQ(input_.ExtOptions, "vn=1");
  EXPECT_TRUE(output_.DisableVideo);
  EXPECT_TRUE(output_.DisableSubtitle);
  EXPECT_EQ(output_.VideoCodec, "");
  EXPECT_EQ(output_.VideoFilters, "");
}

TEST_F(BuilderTest, AudioOnlyContainersAndChannels) {
  struct Row {
    const char* format;
    const char* channels;
    const char* fileFormat;
    int audioChannels;
  };
  const Row rows[] = {
      {"FLAC", "1", "flac", 1},  {"matroska", "as source", "matroska", -1},
      {"amr", "0", "amr", -1},   {"mp3", "2", "", 2},
      {"wav", "stereo", "", -1}, {"mmf", "-2", "mmf", -1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.format);
    Sections((std::string("paraVideoEncoder=\nparaAudioEncoder=flac\nparaChannel=") + row.channels +
              "\n")
                 .c_str(),
             (std::string("Format=") + row.format + "\n").c_str());
    Build();
    EXPECT_EQ(output_.FileFormat, row.fileFormat);
    EXPECT_EQ(output_.AudioChannels, row.audioChannels);
    EXPECT_EQ(output_.AudioCodec, "flac");
  }
}

TEST_F(BuilderTest, DiscTargetsSetTargetNormAndAspect) {
  struct Row {
    const char* format;
    const char* size;
    int target;
    int norm;
    const char* aspect;
  };
  const Row rows[] = {
      {"pal-dvd", "720x576", 3, 1, "16:9"},  {"pal-dvd", "720x480", 3, 1, "4:3"},
      {"NTSC-DVD", "720x480", 3, 2, "16:9"}, {"ntsc-dvd", "720x576", 3, 2, "4:3"},
      {"ntsc-vcd", "352x240", 1, 2, "4:3"},  {"pal-vcd", "352x288", 1, 1, "4:3"},
      {"ntsc-svcd", "480x480", 2, 2, "4:3"}, {"pal-svcd", "480x576", 2, 1, "4:3"},
      {"mpeg", "720x576", 0, 0, ""},
  };
  record_.Zoom = "none";  // a zoom without rules keeps the disc aspect
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.format) + " " + row.size);
    Sections((std::string("paraVideoEncoder=mpeg1video\nparaVideoSize=") + row.size + "\n").c_str(),
             (std::string("Format=") + row.format + "\n").c_str());
    Build();
    EXPECT_EQ(output_.Target, row.target);
    EXPECT_EQ(output_.TargetNorm, row.norm);
    EXPECT_EQ(output_.FrameAspectRatio, row.aspect);
    EXPECT_EQ(output_.FileFormat, "");
    EXPECT_EQ(output_.FrameSize, "");
  }
  // The zoom rules overwrite the disc aspect; MPEG-2 video asks for the DVD
  // target whatever the norm, unless the format named another disc.
  record_.Zoom = "lbox";
  Sections("paraVideoEncoder=mpeg2video\nparaVideoSize=720x576\n", "Format=pal-dvd\n");
  Build();
  EXPECT_EQ(output_.Target, 3);
  EXPECT_EQ(output_.TargetNorm, 1);
  EXPECT_EQ(output_.FrameAspectRatio, "720:540");
  Sections("paraVideoEncoder=mpeg2video\nparaVideoSize=720x576\n", "Format=mpeg\n");
  Build();
  EXPECT_EQ(output_.Target, 3);
  EXPECT_EQ(output_.TargetNorm, 0);
  // An SVCD stays an SVCD: MPEG-2 video does not turn it into a DVD.
  Sections("paraVideoEncoder=mpeg2video\nparaVideoSize=480x576\n", "Format=pal-svcd\n");
  Build();
  EXPECT_EQ(output_.Target, 2);
  EXPECT_EQ(output_.TargetNorm, 1);
}

TEST_F(BuilderTest, VideoCodecsPresetsAndContainers) {
  struct Row {
    const char* encoder;
    const char* format;
    const char* codec;
    const char* preset;
    const char* fileFormat;
  };
  const Row rows[] = {
      {"libx264", "psp", "libx264", "libx264-psp", "psp"},
      {"libx264", "IPOD", "libx264", "libx264-ipod", "IPOD"},  // container as written
      {"libx264", "ps3", "libx264", "libx264-ps3", ""},
      {"libx264", "mp4", "libx264", "libx264-mp4", ""},
      {"wmv2", "asf", "wmv2", "", "asf"},
      {"flv", "flv", "", "", "flv"},  // container words: the container's own codec
      {"swf", "swf", "", "", ""},
      {"wmv3", "asf", "", "", "asf"},
      {"Mpeg4", "avi", "", "", "avi"},  // names are case-sensitive
      {"h263", "3gp", "h263", "", "3gp"},
      {"dvvideo", "dv", "dvvideo", "", "dv"},
      {"mpeg1video", "mpegts", "mpeg1video", "", "mpegts"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.encoder) + " " + row.format);
    Sections((std::string("paraVideoSize=352x288\nparaVideoEncoder=") + row.encoder + "\n").c_str(),
             (std::string("Format=") + row.format + "\n").c_str());
    Build();
    EXPECT_EQ(output_.VideoCodec, row.codec);
    EXPECT_EQ(output_.VideoPreset, row.preset);
    EXPECT_EQ(output_.FileFormat, row.fileFormat);
  }
}

TEST_F(BuilderTest, FrameSizesIncludingH263AndTheQuestion) {
  struct Row {
    const char* encoder;
    const char* size;  // nullptr: key absent
    bool answer;
    int width;
    int height;
    bool asked;
  };
  const Row rows[] = {
      {"mpeg4", "480x320", true, 480, 320, false}, {"mpeg4", "as source", true, 640, 480, false},
      {"mpeg4", "abcx480", true, 640, 480, false},  // width from the source
      {"mpeg4", "400xabc", true, 400, 480, false},  // height from the source
      {"h263", "400x300", true, 704, 576, false},  {"h263", "176x144", true, 176, 144, false},
      {"h263", "320x240", true, 352, 288, false},  {"h263", "1280x720", true, 704, 576, false},
      {"h263", "120x90", true, 120, 90, false},    {"h263", "704x576", true, 704, 576, false},
      {"mpeg4", "640x", true, 320, 240, true},     {"mpeg4", "x480", true, 320, 240, true},
      {"mpeg4", "640*480", true, 320, 240, true},  {"mpeg4", nullptr, true, 320, 240, true},
      {"mpeg4", "640X480", false, 640, 480, true},  // "no" keeps the source size
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.encoder) + " " + (row.size ? row.size : "(absent)"));
    std::string user = std::string("paraVideoEncoder=") + row.encoder + "\n";
    if (row.size) user += std::string("paraVideoSize=") + row.size + "\n";
    Sections(user.c_str(), "Format=mp4\n");
    questions_.clear();
    answer_ = row.answer;
    const app::TBuildResult result = Build();
    EXPECT_EQ(result.TargetWidth, row.width);
    EXPECT_EQ(result.TargetHeight, row.height);
    if (row.asked) {
      ASSERT_EQ(questions_.size(), 1u);
      EXPECT_EQ(questions_[0], "Warning: Error output Video Size.Use the default size 320x240?");
    } else {
      EXPECT_TRUE(questions_.empty());
    }
  }
}

TEST_F(BuilderTest, TheFrameSizeQuestionGoesThroughTheMessageSeamWithoutACallback) {
  Sections("paraVideoEncoder=mpeg4\nparaVideoSize=bad\n", "Format=mp4\n");
  std::vector<platform::MessageRequest> shown;
  platform::SetMessageBoxHandler([&](const platform::MessageRequest& r) {
    shown.push_back(r);
    return platform::MsgAnswer::No;
  });
  app::TBuildContext context{platform::IniFile(folder_ + "/settings.ini"),
                             platform::IniFile(folder_ + "/presets.ini"), nullptr};
  const auto result =
      app::BuildConversionOptions(context, record_, kCode, output_, input_, source_);
  platform::SetMessageBoxHandler(nullptr);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].caption, "Warning");
  EXPECT_EQ(shown[0].text, app::kFrameSizeQuestion);
  EXPECT_EQ(shown[0].buttons, platform::MsgButtons::YesNo);
  EXPECT_EQ(result.TargetWidth, 640);
}

TEST_F(BuilderTest, RatesFromTheUserThePresetRangeOrThePresetFallback) {
  struct Row {
    const char* user;    // lines of the user section after the encoder
    const char* preset;  // lines of the preset section
    int32_t sourceVideo, sourceRate, sourceAudio;
    int32_t videoBitrate, sampleRate, audioBitrate;
  };
  const Row rows[] = {
      // Plain values.
      {"paraVideoBitRate=1000\nparaSampleRate=22050\nparaAudioBitRate=96.5\n", "", 1, 1, 1, 1000000,
       22050, 96500},
      // 0 or below sets nothing.
      {"paraVideoBitRate=0\nparaSampleRate=-1\nparaAudioBitRate=0\n", "", 1, 1, 1, -1, -1, -1},
      // "as source" inside the preset range keeps the source's values.
      {"paraVideoBitRate=as source\nparaSampleRate=as source\nparaAudioBitRate=as source\n",
       "VideoBitRate=as source,200,2000\nSampleRate=as source,8000,48000\n"
       "AudioBitRate=as source,32,320\nparaVideoBitRate=500\n",
       1500000, 32000, 192000, 1500000, 32000, 192000},
      // Outside the range: the preset's fallbacks.
      {"paraVideoBitRate=as source\nparaSampleRate=as source\nparaAudioBitRate=as source\n",
       "VideoBitRate=as source,200,2000\nSampleRate=as source,8000,48000\n"
       "AudioBitRate=as source,32,320\nparaVideoBitRate=500\nparaSampleRate=22050\n"
       "paraAudioBitRate=64.5\n",
       3000000, 96000, 448000, 500000, 22050, 64500},
      // Not a number counts as "as source"; absent preset fallbacks.
      {"paraVideoBitRate=fast\nparaSampleRate=44.1\nparaAudioBitRate=lots\n", "", 3000000, 96000,
       448000, 256000, 44100, 128000},
      // A preset fallback of "as source" (any case) sets nothing.
      {"paraVideoBitRate=as source\nparaSampleRate=as source\nparaAudioBitRate=as source\n",
       "paraVideoBitRate=As Source\nparaSampleRate=AS SOURCE\nparaAudioBitRate=as source\n",
       3000000, 96000, 448000, -1, -1, -1},
      // Absent user keys take 512, 44100 and 128.
      {"", "", 1, 1, 1, 512000, 44100, 128000},
      // No audio stream (-1) fails the range test.
      {"paraSampleRate=as source\nparaAudioBitRate=as source\n",
       "SampleRate=as source,8000,48000\nAudioBitRate=as source,32,320\nparaSampleRate=8000\n"
       "paraAudioBitRate=12.2\n",
       1, -1, -1, 512000, 8000, 12200},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.user) + "|" + row.preset);
    Sections((std::string("paraVideoEncoder=mpeg4\nparaVideoSize=320x240\n") + row.user).c_str(),
             row.preset);
    source_.VideoBitRate = row.sourceVideo;
    source_.SampleRate = row.sourceRate;
    source_.AudioBitRate = row.sourceAudio;
    Build();
    EXPECT_EQ(output_.VideoBitrate, row.videoBitrate);
    EXPECT_EQ(output_.AudioSampleRate, row.sampleRate);
    EXPECT_EQ(output_.AudioBitrate, row.audioBitrate);
  }
}

TEST_F(BuilderTest, APresetFallbackThatIsNotANumberEndsTheBuild) {
  for (const char* preset : {"paraVideoBitRate=fast\n", "paraSampleRate=high\n",
                             "paraAudioBitRate=good\n", "VideoBitRate=as source,x,2000\n"}) {
    SCOPED_TRACE(preset);
    Sections(
        "paraVideoEncoder=mpeg4\nparaVideoSize=320x240\nparaVideoBitRate=as source\n"
        "paraSampleRate=as source\nparaAudioBitRate=as source\n",
        preset);
    source_.SampleRate = -1;
    EXPECT_THROW(Build(), app::EConvertError);
  }
}

TEST_F(BuilderTest, FrameRateVolumeChannelsAndAudioCodec) {
  struct Row {
    const char* user;
    const char* frameRate;
    int volume;
    int channels;
    const char* audioCodec;
    bool disableAudio;
  };
  const Row rows[] = {
      {"paraFrameRate=29.97\nparaVolume=512\nparaChannel=1\nparaAudioEncoder=libmp3lame\n", "29.97",
       512, 1, "libmp3lame", false},
      {"paraFrameRate=as source\nparaChannel=as source\nparaAudioEncoder=libamr_nb\n", "", 3, -1,
       "libopencore_amrnb", false},
      {"paraFrameRate=0\nparaVolume=256\nparaChannel=0\n", "", -1, 0, "", true},
      {"paraFrameRate=fast\nparaVolume=0\nparaAudioEncoder= \n", "", 0, 2, "", true},
      {"", "29.97", 3, 2, "", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.user);
    Sections((std::string("paraVideoEncoder=mpeg4\nparaVideoSize=320x240\n") + row.user).c_str(),
             "");
    Build();
    EXPECT_EQ(output_.FrameRate, row.frameRate);
    EXPECT_EQ(output_.AudioVolume, row.volume);
    EXPECT_EQ(output_.AudioChannels, row.channels);
    EXPECT_EQ(output_.AudioCodec, row.audioCodec);
    EXPECT_EQ(output_.DisableAudio, row.disableAudio);
  }
}

TEST_F(BuilderTest, ASourceWithoutVideoOnAVideoFormatCarriesAudioOnly) {
  Sections(kVideoUser, "Format=avi\n");
  source_ = app::TSourceProperties();
  source_.VideoStreamCount = 0;
  source_.SampleRate = 44100;
  const app::TBuildResult result = Build();
  EXPECT_FALSE(result.AudioOnly);
  EXPECT_FALSE(result.VideoOutput);
  EXPECT_TRUE(output_.DisableVideo);
  EXPECT_EQ(output_.VideoCodec, "mpeg4");
  EXPECT_EQ(output_.VideoFilters, "");
  EXPECT_EQ(output_.FrameSize, "");
  EXPECT_EQ(output_.FileFormat, "");
  EXPECT_EQ(output_.CropTop, -1);
  EXPECT_EQ(output_.AudioCodec, "aac");
  EXPECT_EQ(output_.AudioSampleRate, 44100);
  EXPECT_EQ(input_.ExtOptions, "");
}

TEST_F(BuilderTest, TheJobsCropAndZoomReachTheRecords) {
  Sections(kVideoUser, "Format=mp4\n");
  record_.CropTop = 10;
  record_.CropLeft = 20;
  record_.CropBottom = 30;
  record_.CropRight = 40;
  Build();
  EXPECT_EQ(output_.CropTop, 10);
  EXPECT_EQ(output_.CropLeft, 20);
  EXPECT_EQ(output_.CropBottom, 30);
  EXPECT_EQ(output_.CropRight, 40);
  EXPECT_EQ(output_.FrameSize, "");
  EXPECT_EQ(output_.VideoFilters, "scale=320:240,pad=320:240:0:0");

  record_.Zoom = "pan";
  Build();
  EXPECT_EQ(output_.FrameSize, "320x240");
  // 580 x 440 is narrower than 4:3: y = -252.9, 2 x ((126 + 10) div 2) = 136
  // at top and bottom; left and right stay.
  EXPECT_EQ(output_.CropTop, 136);
  EXPECT_EQ(output_.CropBottom, 136);
  EXPECT_EQ(output_.CropLeft, 20);
  EXPECT_EQ(output_.CropRight, 40);
}

// ---------------------------------------------------------------------------
// Zoom geometry.

struct ZoomRow {
  const char* zoom;
  app::TZoomGeometry geometry;  // sw, sh, W, H, top, left, bottom, right
  const char* frameSize;
  const char* aspect;
  const char* filter;
  int cropTop, cropLeft, cropBottom, cropRight;  // output crop fields after the rule
};

void CheckZoom(const ZoomRow& row) {
  const app::TZoomGeometry& g = row.geometry;
  SCOPED_TRACE(std::string(row.zoom) + " " + std::to_string(g.SourceWidth) + "x" +
               std::to_string(g.SourceHeight) + " -> " + std::to_string(g.Width) + "x" +
               std::to_string(g.Height) + " crop " + std::to_string(g.CropTop) + "," +
               std::to_string(g.CropLeft) + "," + std::to_string(g.CropBottom) + "," +
               std::to_string(g.CropRight));
  // As the start procedure leaves them: the job's margins, 0 for the rest.
  TOutputOptions output;
  output.CropTop = g.CropTop;
  output.CropLeft = g.CropLeft;
  output.CropBottom = g.CropBottom;
  output.CropRight = g.CropRight;
  EXPECT_EQ(app::ApplyZoom(row.zoom, g, output), row.filter);
  EXPECT_EQ(output.FrameSize, row.frameSize);
  EXPECT_EQ(output.FrameAspectRatio, row.aspect);
  EXPECT_EQ(output.CropTop, row.cropTop);
  EXPECT_EQ(output.CropLeft, row.cropLeft);
  EXPECT_EQ(output.CropBottom, row.cropBottom);
  EXPECT_EQ(output.CropRight, row.cropRight);
}

TEST(Zoom, Letterbox) {
  const ZoomRow rows[] = {
      // Wider source: bars top and bottom.
      {"lbox", {1280, 720, 320, 240}, "320x180", "320:180", "pad=320:240:0:30", 0, 0, 0, 0},
      // Equal ratios pad nothing.
      {"lbox", {640, 480, 320, 240}, "320x240", "320:240", "pad=320:240:0:0", 0, 0, 0, 0},
      // Same size.
      {"lbox", {640, 480, 640, 480}, "640x480", "640:480", "pad=640:480:0:0", 0, 0, 0, 0},
      // Taller source: bars left and right (ws = 180, pads 2 x (140 div 4)).
      {"lbox", {480, 640, 320, 240}, "180x240", "180:240", "pad=320:240:70:0", 0, 0, 0, 0},
      // Upscaling, 1920 x 1080 target from 640 x 480: ws = 1440, pads 240.
      {"lbox", {640, 480, 1920, 1080}, "1440x1080", "1440:1080", "pad=1920:1080:240:0", 0, 0, 0, 0},
      // 720 x 576 into 480 x 320: rw = 1.5 < rh = 1.8, ws = 400, pads 2 x (80 div 4) = 40.
      {"lbox", {720, 576, 480, 320}, "400x320", "400:320", "pad=480:320:40:0", 0, 0, 0, 0},
      // With a crop: the engine cuts the margins, the text scales and pads.
      {"lbox",
       {1280, 720, 320, 240, 10, 20, 30, 40},
       "",
       "320:180",
       "scale=320:180,pad=320:240:0:30",
       10,
       20,
       30,
       40},
  };
  for (const ZoomRow& row : rows) CheckZoom(row);
}

TEST(Zoom, FullPanAndUnknown) {
  const ZoomRow rows[] = {
      {"full", {1280, 720, 320, 240}, "320x240", "320:240", "", 0, 0, 0, 0},
      {"full", {1280, 720, 320, 240, 10, 20, 30, 40}, "320x240", "320:240", "", 10, 20, 30, 40},
      // 1280 x 720: x = 568.89, 2 x ((568 div 2) div 2) = 284 each side.
      {"pan", {1280, 720, 320, 240}, "320x240", "320:240", "", 0, 284, 0, 284},
      // Exactly 4:3: nothing is cut.
      {"pan", {640, 480, 320, 240}, "320x240", "320:240", "", 0, 0, 0, 0},
      // Taller than 4:3: y = (576/720 - 4/3) x 576 = -307.2: 2 x (153 div 2) = 152.
      {"pan", {720, 576, 320, 240}, "320x240", "320:240", "", 152, 0, 152, 0},
      // With a crop: A = 1240, B = 706, x = 524.57, 2 x ((262 + 20) div 2) = 282; top and
      // bottom stay.
      {"pan", {1280, 720, 320, 240, 8, 20, 6, 20}, "320x240", "320:240", "", 8, 282, 6, 282},
      // A crop that leaves nothing keeps its margins.
      {"pan", {640, 480, 320, 240, 0, 320, 0, 320}, "320x240", "320:240", "", 0, 320, 0, 320},
      // Any other zoom sets nothing.
      {"zoom", {1280, 720, 320, 240}, "", "", "", 0, 0, 0, 0},
  };
  for (const ZoomRow& row : rows) CheckZoom(row);
}

TEST(Zoom, Center) {
  const ZoomRow rows[] = {
      // Case 4 with equal ratios.
      {"center", {640, 480, 320, 240}, "320x240", "320:240", "pad=640:480:0:0:black", 0, 0, 0, 0},
      // Case 4, wider: padY = 2 x ((240 - 180) div 4) = 30, written with W and H.
      {"center", {1280, 720, 320, 240}, "320x240", "320:240", "pad=320:240:0:30:black", 0, 0, 0, 0},
      // Case 4, taller: padX = 2 x ((320 - 180) div 4) = 70.
      {"center", {480, 640, 320, 240}, "180x240", "320:240", "pad=620:640:70:0:black", 0, 0, 0, 0},
      // Case 3, taller: padX = 2 x ((640 - 480) div 4) = 80.
      {"center", {320, 240, 640, 360}, "480x360", "640:360", "pad=480:240:80:0:black", 0, 0, 0, 0},
      // Case 3, wider: padY = 2 x ((480 - 360) div 4) = 60.
      {"center", {320, 180, 640, 480}, "640x480", "640:480", "pad=320:300:0:60:black", 0, 0, 0, 0},
      // Case 1: narrower and higher target; padY = 2 x ((480 - 180) div 4) = 150.
      {"center", {640, 360, 320, 480}, "320x480", "320:480", "pad=640:660:0:150:black", 0, 0, 0, 0},
      // Case 2: wider and lower target; padX = 2 x ((640 - 180) div 4) = 230.
      {"center", {360, 960, 640, 480}, "180x480", "640:480", "pad=820:960:230:0:black", 0, 0, 0, 0},
      // Case 5: the same size pads nothing.
      {"center", {640, 480, 640, 480}, "640x480", "640:480", "pad=640:480:0:0:black", 0, 0, 0, 0},
      // The job's crop stays in the crop fields.
      {"center",
       {640, 480, 320, 240, 10, 20, 30, 40},
       "320x240",
       "320:240",
       "pad=640:480:0:0:black",
       10,
       20,
       30,
       40},
  };
  for (const ZoomRow& row : rows) CheckZoom(row);
}

}  // namespace
