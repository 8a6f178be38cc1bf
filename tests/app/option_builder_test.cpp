// The option builder: the preset range test and the rules that turn a
// format's sections and a job's edits into option records.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/option_builder.h"
#include "platform/message_box.h"
#include "tests/support/fixtures.h"

namespace {
using media::TInputOptions;
using media::TOutputOptions;
using testsupport::WriteFile;

// ---------------------------------------------------------------------------
// Range test.

TEST(PresetRange, BoundsComeFromTheFirstOrSecondAndTheLastItem) {
  // Each test works in its own temporary folder, and the one presets file here is rewritten for
  // every row rather than recreated.
  const std::string folder = testsupport::TempFolder("preset_range");
  platform::IniFile presets(folder + "/presets.ini");
  struct Row {
    const char* kind;
    const char* list;  // nullptr: key absent
    int64_t value;
    bool inRange;
  };
  // A leading "as source" in any letter case is skipped. The lowest admitted value is the first
  // item read and the highest is the last, so "as source,8000,22050,44100,48000" admits 8000
  // through 48000. Two plain numbers admit 22050 but not 44100. A list without a comma, one that
  // starts with a comma, "null", or an absent key admits nothing.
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
    // Picks the key that matches the kind. An unknown kind falls to VideoBitRate, so its row still
    // writes a list, and the false answer comes from the kind alone.
    const char* key = std::string(row.kind) == app::kRangeSampleRate     ? "SampleRate"
                      : std::string(row.kind) == app::kRangeAudioBitRate ? "AudioBitRate"
                                                                         : "VideoBitRate";
    // Erasing first matters for the row whose list is nullptr: without it, that row would still
    // see the previous row's list instead of an absent key.
    presets.EraseSection("formatInfo7");
    if (row.list) presets.WriteString("formatInfo7", key, row.list);
    // Format code 7 sends the lookup to section formatInfo7. For bit rates, "as source,200,2000"
    // admits 2000000 bit/s but not 3000000.
    EXPECT_EQ(app::InPresetRange(presets, 7, row.kind, row.value), row.inRange);
  }
}

// Only items read as bounds must be numbers. An empty or non-numeric first item, the item after
// "as source", or the last item raises EConvertError instead of answering false. The unread middle
// of "100,not a number,300" does no harm.
TEST(PresetRange, ABoundThatIsNotANumberRaises) {
  const std::string folder = testsupport::TempFolder("preset_range_bad");
  platform::IniFile presets(folder + "/presets.ini");
  for (const char* list : {"as source,", "abc,300", "100,200,abc", "as source,x,300"}) {
    SCOPED_TRACE(list);
    // No erase is needed here, because every list goes to the same key and replaces the one before
    // it.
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
  // The format code that makes the builder read formatInfo7, the only entry section that Sections
  // writes.
  static constexpr int kCode = 7;

  // Defaults for every test: a 640 x 480 source with one video stream, rates in bit/s and Hz, and
  // a job with zoom lbox. Tests change single fields before calling Build.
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
    // A null text leaves formatInfo7 out of the file by writing only an unrelated section, so the
    // entry has no user or no preset section. An empty text still writes the header, which gives a
    // section with no keys.
    WriteFile(folder_ + "/settings.ini",
              user ? std::string("[formatInfo7]\n") + user : std::string("[settings]\n"));
    WriteFile(folder_ + "/presets.ini",
              preset ? std::string("[formatInfo7]\n") + preset : std::string("[other]\n"));
  }

  // Builds a fresh context each time so the files just written are the ones read. The callback
  // records each question as "caption: text" and answers with answer_. The run's rate choice and
  // loudness pass through unchanged.
  app::TBuildResult Build() {
    app::TBuildContext context{platform::IniFile(folder_ + "/settings.ini"),
                               platform::IniFile(folder_ + "/presets.ini"),
                               [this](const std::string& caption, const std::string& text) {
                                 questions_.push_back(caption + ": " + text);
                                 return answer_;
                               },
                               runChoice_, runLoudness_};
    // Fresh records for each build, so nothing from an earlier row leaks in. A build without video
    // leaves CropTop at -1, while a video build writes 0.
    output_ = TOutputOptions();
    input_ = TInputOptions();
    // Copies the job's crop into the output record only when the job has one. A job without a crop
    // leaves the fields for the builder to set.
    if (app::HasCrop(record_)) {
      output_.CropTop = record_.CropTop;
      output_.CropLeft = record_.CropLeft;
      output_.CropBottom = record_.CropBottom;
      output_.CropRight = record_.CropRight;
    }
    // Fills output_ and input_ in place and returns the flags and sizes the tests check. Some
    // tests expect it to raise EConvertError or ESizeDoesNotFit.
    return app::BuildConversionOptions(context, record_, kCode, output_, input_, source_);
  }

  std::string folder_;
  app::TSourceProperties source_;
  app::TlvFilesRecord record_;
  TOutputOptions output_;
  TInputOptions input_;
  // Every question asked through the callback, in order. Tests clear it when a row must show
  // whether a question was asked.
  std::vector<std::string> questions_;
  // The callback's answer: true takes the offered 320 x 240, false keeps the source size.
  bool answer_ = true;
  // Run-level overrides handed to the builder. They start empty and keep their value across rows
  // until a test reassigns them.
  app::TRateChoice runChoice_;
  std::optional<int> runLoudness_;
};

// A complete user section for a video entry, with bit rates in kbit/s that come out in bit/s.
constexpr const char* kVideoUser =
    "paraVideoSize=320x240\nparaVideoBitRate=768\nparaFrameRate=25\nparaVideoEncoder=mpeg4\n"
    "paraAudioEncoder=aac\nparaChannel=2\nparaSampleRate=44100\nparaAudioBitRate=128\n"
    "paraVolume=256\n";

// The 640 x 480 source already has the 4:3 shape of the 320 x 240 frame. So the lbox filter is a
// pad with zero offsets and no scale step, and a volume of 256 gives -1.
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
  EXPECT_EQ(output_.VideoFilters, "pad=320:240:0:0,setsar=1/1");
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

TEST_F(BuilderTest, WithoutAUserSectionThePresetsOwnEncodersAreUsed) {
  // A video entry stays a video entry: the preset's default items choose
  // the encoders (no silent audio-only file).
  Sections(
      nullptr,
      "Format=ipod\nFileExt=mp4\nVideoEncoder=MPEG-4\nAudioEncoder=AAC\nparaSampleRate=22050\n");
  app::TBuildResult result = Build();
  EXPECT_FALSE(result.AudioOnly);
  EXPECT_TRUE(result.VideoOutput);
  // The preset's display names map to engine encoders: MPEG-4 to mpeg4 and AAC to libfaac here,
  // and MP3 to libmp3lame below.
  EXPECT_EQ(output_.VideoCodec, "mpeg4");
  EXPECT_EQ(output_.AudioCodec, "libfaac");
  EXPECT_FALSE(output_.DisableVideo);
  EXPECT_FALSE(output_.DisableAudio);
  EXPECT_EQ(output_.FileFormat, "ipod");
  EXPECT_EQ(input_.ExtOptions, "");

  // An audio entry takes its own audio encoder and the absent values.
  Sections(nullptr, "Format=mp3\nFileExt=mp3\nAudioEncoder=MP3\nparaSampleRate=22050\n");
  // The audio entry ignores the preset's paraSampleRate of 22050 and takes 44100, 2 channels, 128
  // kbit/s and volume 3. Video is dropped on the input side through vn=1, and video and subtitles
  // are disabled on the output.
  result = Build();
  EXPECT_TRUE(result.AudioOnly);
  EXPECT_EQ(output_.AudioCodec, "libmp3lame");
  EXPECT_EQ(output_.AudioChannels, 2);
  EXPECT_EQ(output_.AudioSampleRate, 44100);
  EXPECT_EQ(output_.AudioBitrate, 128000);
  EXPECT_EQ(output_.AudioVolume, 3);
  EXPECT_EQ(input_.ExtOptions, "vn=1");
  EXPECT_TRUE(output_.DisableVideo);
  EXPECT_TRUE(output_.DisableSubtitle);
  EXPECT_EQ(output_.VideoCodec, "");

  // Without any encoder list the entry is audio-only with "libfaac".
  Sections(nullptr, "Format=ipod\nFileExt=mp4\n");
  result = Build();
  EXPECT_TRUE(result.AudioOnly);
  EXPECT_EQ(output_.AudioCodec, "libfaac");
  EXPECT_EQ(output_.FileFormat, "");  // "ipod" is no audio container
}

// An empty video encoder makes these audio-only entries. The container word is lowered for FLAC,
// kept for matroska, amr and mmf, and left empty for mp3 and wav. Only a positive channel count is
// kept; anything else, 0 included, gives -1.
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
    // Every row encodes flac, so only the container word and the channel text vary.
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

// Disc formats, in any letter case, give Target 3 for DVD, 2 for SVCD and 1 for VCD, and
// TargetNorm 1 for PAL and 2 for NTSC. The display aspect is whichever of 4:3 and 16:9 lies nearer
// the source's shown shape. For example, 720 x 480 is 1.5, which is 0.17 from 4:3 but 0.28 from
// 16:9.
TEST_F(BuilderTest, DiscTargetsSetTargetNormAndTheNearerDisplayAspect) {
  struct Row {
    const char* format;
    const char* size;
    int sourceWidth, sourceHeight;
    double pixelAspect;  // of the source
    int target;
    int norm;
    const char* aspect;
  };
  // The first row's pixel aspect of 0 is an unknown shape taken as square, so 640 x 480 stays 4:3.
  // The 64/45 row shows 1024 x 576, which is 16:9.
  const Row rows[] = {
      {"pal-dvd", "720x576", 640, 480, 0, 3, 1, "4:3"},
      {"pal-dvd", "720x576", 1280, 720, 1, 3, 1, "16:9"},
      // 720 x 576 anamorphic PAL shows 16:9.
      {"pal-dvd", "720x576", 720, 576, 64.0 / 45, 3, 1, "16:9"},
      // 16:9 only at full width.
      {"NTSC-DVD", "352x240", 1280, 720, 1, 3, 2, "4:3"},
      {"ntsc-dvd", "704x480", 1280, 720, 1, 3, 2, "16:9"},
      // 3:2 is nearer to 4:3; 1.6 nearer to 16:9.
      {"ntsc-dvd", "720x480", 720, 480, 1, 3, 2, "4:3"},
      {"ntsc-dvd", "720x480", 640, 400, 1, 3, 2, "16:9"},
      {"ntsc-svcd", "480x480", 1280, 720, 1, 2, 2, "16:9"},
      {"pal-svcd", "480x576", 480, 640, 1, 2, 1, "4:3"},
      // A VCD shows 4:3 only.
      {"ntsc-vcd", "352x240", 1280, 720, 1, 1, 2, "4:3"},
      {"pal-vcd", "352x288", 640, 480, 1, 1, 1, "4:3"},
      {"mpeg", "720x576", 1280, 720, 1, 0, 0, ""},
  };
  record_.Zoom = "none";  // a zoom without rules keeps the disc aspect
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.format) + " " + row.size + " from " +
                 std::to_string(row.sourceWidth) + "x" + std::to_string(row.sourceHeight));
    source_.Width = row.sourceWidth;
    source_.Height = row.sourceHeight;
    source_.PixelAspect = row.pixelAspect;
    Sections((std::string("paraVideoEncoder=mpeg1video\nparaVideoSize=") + row.size + "\n").c_str(),
             (std::string("Format=") + row.format + "\n").c_str());
    Build();
    EXPECT_EQ(output_.Target, row.target);
    EXPECT_EQ(output_.TargetNorm, row.norm);
    EXPECT_EQ(output_.FrameAspectRatio, row.aspect);
    EXPECT_EQ(output_.FileFormat, "");
    EXPECT_EQ(output_.FrameSize, "");
  }
  // The zoom rules keep the disc aspect; pan and scan fills a 4:3 screen.
  source_.Width = 1280;
  source_.Height = 720;
  source_.PixelAspect = 1;
  Sections("paraVideoEncoder=mpeg2video\nparaVideoSize=720x576\n", "Format=pal-dvd\n");
  for (const char* zoom : {"lbox", "center", "full"}) {
    record_.Zoom = zoom;
    Build();
    EXPECT_EQ(output_.Target, 3);
    EXPECT_EQ(output_.TargetNorm, 1);
    EXPECT_EQ(output_.FrameAspectRatio, "16:9") << zoom;
  }
  record_.Zoom = "pan";
  Build();
  EXPECT_EQ(output_.FrameAspectRatio, "4:3");
  // MPEG-2 video asks for the DVD target whatever the norm, unless the
  // format names its own container or disc: plain program and transport
  // streams keep their multiplexer and rates, an SVCD stays an SVCD.
  struct Mpeg2Row {
    const char* format;
    int target;
    int norm;
  };
  // Each row here uses a 480 x 576 frame. A format of "null" names no norm, so the DVD target
  // comes with norm 0.
  for (const Mpeg2Row& row : {Mpeg2Row{"null", 3, 0}, Mpeg2Row{"mpeg", 0, 0},
                              Mpeg2Row{"mpegts", 0, 0}, Mpeg2Row{"pal-svcd", 2, 1}}) {
    SCOPED_TRACE(row.format);
    Sections("paraVideoEncoder=mpeg2video\nparaVideoSize=480x576\n",
             (std::string("Format=") + row.format + "\n").c_str());
    Build();
    EXPECT_EQ(output_.Target, row.target);
    EXPECT_EQ(output_.TargetNorm, row.norm);
  }
  // DV shows 4:3 or 16:9 too; at 480 lines it is 4:1:1 even when the
  // picture inside the frame is smaller.
  source_.Width = 1280;
  source_.Height = 544;
  record_.Zoom = "lbox";
  Sections("paraVideoEncoder=dvvideo\nparaVideoSize=720x480\n", "Format=dv\n");
  Build();
  EXPECT_EQ(output_.Target, 0);
  EXPECT_EQ(output_.FrameAspectRatio, "16:9");
  EXPECT_EQ(output_.FrameSize, "720x362");
  EXPECT_EQ(output_.ExtOptions, "pix_fmt=yuv411p");
}

// libx264 on a device format gets the preset "libx264-" plus the lower-case format. The container
// is set for psp, IPOD, asf, flv, 3gp, dv and mpegts, but left empty for ps3, mp4 and swf.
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

// For libx264, an mp4 entry's device keys become option lines in the order profile, level, coder,
// bf, refs. paraMaxBitrate and paraBufferSize in kbit become VideoMaxRate and VideoBufSize in
// bit/s. paraGop sets GOPSize, and without it GOPSize stays -1.
TEST_F(BuilderTest, H264SettingsAreTheDevicesWithTheLevelTheStreamNeeds) {
  constexpr const char* kIpod =
      "paraProfile=baseline\nparaLevel=13\nparaCoder=0\nparaBFrames=0\nparaRefs=1\n"
      "paraMaxBitrate=768\nparaBufferSize=2000\nparaGop=300\n";
  constexpr const char* kPsp =
      "paraProfile=main\nparaLevel=30\nparaCoder=1\nparaBFrames=2\nparaRefs=2\n"
      "paraMaxBitrate=1500\nparaBufferSize=3000\n";
  constexpr const char* kHd =
      "paraProfile=high\nparaLevel=41\nparaCoder=1\nparaBFrames=3\nparaRefs=6\n"
      "paraMaxBitrate=20000\nparaBufferSize=40000\n";
  struct Row {
    const char* preset;
    const char* size;
    const char* rate;
    int bitRate;  // kbit/s asked
    const char* lines;
    int maxRate, bufferSize, gop;
  };
  // In every row the asked bit rate reaches VideoBitrate in bit/s, even above the device limit.
  // What changes to fit the frame is the level or the reference count.
  const Row rows[] = {
      // The 5G iPod: Baseline 1.3 and its 768 kbit/s.
      {kIpod, "320x240", "29.97", 640, "profile=baseline\nlevel=13\ncoder=0\nbf=0\nrefs=1", 768000,
       2000000, 300},
      // A frame too large for the device's level gets the level it needs.
      {kIpod, "640x480", "29.97", 640, "profile=baseline\nlevel=30\ncoder=0\nbf=0\nrefs=1", 768000,
       2000000, 300},
      // Asked above the device's limit: the limit stays.
      {kPsp, "480x272", "29.97", 3000, "profile=main\nlevel=30\ncoder=1\nbf=2\nrefs=2", 1500000,
       3000000, -1},
      // Level 4.1 holds 4 references of 1080 lines, 6 of 720.
      {kHd, "1920x1080", "29.97", 6000, "profile=high\nlevel=41\ncoder=1\nbf=3\nrefs=4", 20000000,
       40000000, -1},
      {kHd, "1280x720", "59.94", 6000, "profile=high\nlevel=41\ncoder=1\nbf=3\nrefs=6", 20000000,
       40000000, -1},
      // No device keys: the limit is the asked rate, the level what 720p at
      // 29.97 with 6 Mbit/s needs.
      {"", "1280x720", "29.97", 6000, "level=31", 6000000, 12000000, -1},
      {"", "1920x1080", "25", 6000, "level=40", 6000000, 12000000, -1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.preset) + row.size + " at " + row.rate);
    Sections(
        (std::string("paraVideoEncoder=libx264\nparaVideoSize=") + row.size +
         "\nparaFrameRate=" + row.rate + "\nparaVideoBitRate=" + std::to_string(row.bitRate) + "\n")
            .c_str(),
        (std::string("Format=mp4\n") + row.preset).c_str());
    Build();
    EXPECT_EQ(output_.VideoPreset, "libx264-mp4");
    EXPECT_EQ(output_.ExtOptions, row.lines);
    EXPECT_EQ(output_.VideoBitrate, row.bitRate * 1000);
    EXPECT_EQ(output_.VideoMaxRate, row.maxRate);
    // Without device keys the buffer is twice the asked rate: 6000 kbit/s gives 12000000.
    EXPECT_EQ(output_.VideoBufSize, row.bufferSize);
    EXPECT_EQ(output_.GOPSize, row.gop);
  }
  // The keys belong to H.264: another encoder of the same entry ignores them.
  Sections("paraVideoEncoder=mpeg4\nparaVideoSize=320x240\n",
           (std::string("Format=mp4\n") + kIpod).c_str());
  // With mpeg4 the same keys give no option lines, and VideoMaxRate and GOPSize stay -1.
  Build();
  EXPECT_EQ(output_.ExtOptions, "");
  EXPECT_EQ(output_.VideoMaxRate, -1);
  EXPECT_EQ(output_.GOPSize, -1);
}

// Only mpeg4 in avi takes paraVideoTag as VideoTag, and only a tag of four characters. libxvid
// turns an integer paraBFrames into a bf= line, while "two" gives no line.
TEST_F(BuilderTest, MpegFourInAviCarriesTheEntrysFourCCAndXvidItsBFrames) {
  struct Row {
    const char* encoder;
    const char* preset;
    const char* tag;
    const char* lines;
  };
  const Row rows[] = {
      {"mpeg4", "Format=avi\nparaVideoTag=XVID\n", "XVID", ""},
      {"mpeg4", "Format=avi\nparaVideoTag=DX50\n", "DX50", ""},
      {"mpeg4", "Format=avi\n", "", ""},
      {"mpeg4", "Format=avi\nparaVideoTag=XVI\n", "", ""},  // not a FourCC
      {"libxvid", "Format=avi\nparaVideoTag=XVID\n", "", ""},
      {"mjpeg", "Format=avi\nparaVideoTag=XVID\n", "", ""},
      // Xvid's B-frames come from the entry; MPEG-4 of the same entry keeps
      // the encoder's own (none).
      {"libxvid", "Format=avi\nparaBFrames=2\nparaVideoTag=XVID\n", "", "bf=2"},
      {"libxvid", "Format=avi\nparaBFrames=0\n", "", "bf=0"},
      {"libxvid", "Format=avi\nparaBFrames=two\n", "", ""},
      {"mpeg4", "Format=avi\nparaBFrames=2\nparaVideoTag=XVID\n", "XVID", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.encoder) + " " + row.preset);
    Sections((std::string("paraVideoSize=320x240\nparaVideoEncoder=") + row.encoder + "\n").c_str(),
             row.preset);
    Build();
    EXPECT_EQ(output_.VideoTag, row.tag);
    EXPECT_EQ(output_.ExtOptions, row.lines);
  }
}

// A well-formed WxH is used as written. A side that is not a number takes the source's 640 or 480.
// In these rows h263 ends at 704x576, 352x288, 176x144 or 120x90. A missing side, an upper-case X,
// a "*", or an absent key asks the question.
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
    // Cleared for each row so the check below counts only this build's questions.
    questions_.clear();
    answer_ = row.answer;
    const app::TBuildResult result = Build();
    EXPECT_EQ(result.TargetWidth, row.width);
    EXPECT_EQ(result.TargetHeight, row.height);
    if (row.asked) {
      // ASSERT so that questions_[0] is never read from an empty vector.
      ASSERT_EQ(questions_.size(), 1u);
      EXPECT_EQ(questions_[0], "Warning: Error output Video Size.Use the default size 320x240?");
    } else {
      EXPECT_TRUE(questions_.empty());
    }
  }
}

// With no callback in the context, the question goes to the platform message box handler as one
// Yes/No request, with caption and text apart. Answering No keeps the source width of 640.
TEST_F(BuilderTest, TheFrameSizeQuestionGoesThroughTheMessageSeamWithoutACallback) {
  Sections("paraVideoEncoder=mpeg4\nparaVideoSize=bad\n", "Format=mp4\n");
  std::vector<platform::MessageRequest> shown;
  platform::SetMessageBoxHandler([&](const platform::MessageRequest& r) {
    shown.push_back(r);
    return platform::MsgAnswer::No;
  });
  // Only the two files are given: the callback is nullptr and the remaining fields take their
  // defaults.
  app::TBuildContext context{platform::IniFile(folder_ + "/settings.ini"),
                             platform::IniFile(folder_ + "/presets.ini"), nullptr};
  const auto result =
      app::BuildConversionOptions(context, record_, kCode, output_, input_, source_);
  // Reset before the assertions, because a failing ASSERT returns at once and would leave the
  // handler holding a reference to the local shown.
  platform::SetMessageBoxHandler(nullptr);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].caption, "Warning");
  EXPECT_EQ(shown[0].text, app::kFrameSizeQuestion);
  EXPECT_EQ(shown[0].buttons, platform::MsgButtons::YesNo);
  EXPECT_EQ(result.TargetWidth, 640);
}

// A positive number from the user is used as it is. For "as source" or a non-number, the source's
// value is kept when the preset range admits it; otherwise the preset's paraVideoBitRate,
// paraSampleRate or paraAudioBitRate is used. Audio bit rates may be decimal, so 96.5 gives 96500.
TEST_F(BuilderTest, RatesFromTheUserThePresetRangeOrThePresetFallback) {
  struct Row {
    const char* user;    // lines of the user section after the encoder
    const char* preset;  // lines of the preset section
    int32_t sourceVideo, sourceRate, sourceAudio;
    int32_t videoBitrate, sampleRate, audioBitrate;
  };
  // Absent preset fallbacks give 256 kbit/s, 44100 Hz and 128 kbit/s, while absent user keys give
  // 512, 44100 and 128. "44.1" is no integer sample rate, so it counts as "as source".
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
    // The source's rates are what "as source" keeps, and -1 marks a source with no audio stream.
    source_.VideoBitRate = row.sourceVideo;
    source_.SampleRate = row.sourceRate;
    source_.AudioBitRate = row.sourceAudio;
    Build();
    EXPECT_EQ(output_.VideoBitrate, row.videoBitrate);
    EXPECT_EQ(output_.AudioSampleRate, row.sampleRate);
    EXPECT_EQ(output_.AudioBitrate, row.audioBitrate);
  }
}

// A text that must be a number raises EConvertError naming the section and key. Video bit rate,
// sample rate and volume are read as integers; audio bit rate and range-list items are read as
// floating point, so the "x" lower bound after "as source" raises too.
TEST_F(BuilderTest, AValueThatIsNotANumberEndsTheBuildNamingItsSectionAndKey) {
  struct Row {
    const char* user;  // besides the encoder, the size and "as source" rates
    const char* preset;
    const char* message;
  };
  const Row rows[] = {
      {"", "paraVideoBitRate=fast\n",
       "formatInfo7 / paraVideoBitRate: 'fast' is not a valid integer value"},
      {"", "paraSampleRate=high\n",
       "formatInfo7 / paraSampleRate: 'high' is not a valid integer value"},
      {"", "paraAudioBitRate=good\n",
       "formatInfo7 / paraAudioBitRate: 'good' is not a valid floating point value"},
      {"", "VideoBitRate=as source,x,2000\n",
       "formatInfo7 / VideoBitRate: 'x' is not a valid floating point value"},
      {"paraVolume=loud\n", "", "formatInfo7 / paraVolume: 'loud' is not a valid integer value"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.message);
    Sections((std::string("paraVideoEncoder=mpeg4\nparaVideoSize=320x240\nparaVideoBitRate=as "
                          "source\nparaSampleRate=as source\nparaAudioBitRate=as source\n") +
              row.user)
                 .c_str(),
             row.preset);
    // -1 means no audio stream, which no range admits, so an "as source" sample rate falls to the
    // preset's fallback.
    source_.SampleRate = -1;
    try {
      Build();
      ADD_FAILURE() << "no error";
    } catch (const app::EConvertError& e) {
      // what() carries the whole message, so the check pins its exact wording.
      EXPECT_STREQ(e.what(), row.message);
    }
  }
}

// Decimal NTSC rates become exact fractions and other decimals stay as written. "as source", 0 or
// a non-number give no frame rate, and an absent key gives 30000/1001. An absent volume gives 3,
// 256 gives -1 and 0 stays 0. Channels default to 2, and 0 stays 0 here, unlike audio-only
// entries. An absent or blank audio encoder disables audio.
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
      // The NTSC rates written as decimals go out as their exact fractions.
      {"paraFrameRate=29.97\nparaVolume=512\nparaChannel=1\nparaAudioEncoder=libmp3lame\n",
       "30000/1001", 512, 1, "libmp3lame", false},
      {"paraFrameRate=23.976\n", "24000/1001", 3, 2, "", true},
      {"paraFrameRate=59.94\n", "60000/1001", 3, 2, "", true},
      {"paraFrameRate=12.5\n", "12.5", 3, 2, "", true},
      {"paraFrameRate=as source\nparaChannel=as source\nparaAudioEncoder=libamr_nb\n", "", 3, -1,
       "libopencore_amrnb", false},
      {"paraFrameRate=0\nparaVolume=256\nparaChannel=0\n", "", -1, 0, "", true},
      {"paraFrameRate=fast\nparaVolume=0\nparaAudioEncoder= \n", "", 0, 2, "", true},
      {"", "30000/1001", 3, 2, "", true},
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

// A source without video on a video format keeps the video codec name but disables video. There
// are no filters, no frame size, no container word, and CropTop stays at its untouched -1.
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
  // The 640 x 480 source less the crop leaves a 580 x 440 picture, which lbox fits into the 320 x
  // 240 frame by scaling and padding rather than setting FrameSize.
  Build();
  EXPECT_EQ(output_.CropTop, 10);
  EXPECT_EQ(output_.CropLeft, 20);
  EXPECT_EQ(output_.CropBottom, 30);
  EXPECT_EQ(output_.CropRight, 40);
  EXPECT_EQ(output_.FrameSize, "");
  // 580 x 440 is a little narrower than 4:3: 316 x 240 between 2-pixel bars.
  EXPECT_EQ(output_.VideoFilters, "scale=316:240,pad=320:240:2:0,setsar=1/1");

  record_.Zoom = "pan";
  // Build copies the job's crop into output_ again, so pan starts from 10, 20, 30 and 40 and
  // widens only top and bottom.
  Build();
  EXPECT_EQ(output_.FrameSize, "320x240");
  // 580 x 435 is 4:3: 2.5 rows more go at top and bottom, rounded down to 2;
  // left and right stay.
  EXPECT_EQ(output_.CropTop, 12);
  EXPECT_EQ(output_.CropBottom, 32);
  EXPECT_EQ(output_.CropLeft, 20);
  EXPECT_EQ(output_.CropRight, 40);
}

}  // namespace

// ---------------------------------------------------------------------------
// Entries of today's formats.

constexpr const char* kConstantQualityPreset =
    "Format=mp4\nFileExt=mp4\nVideoEncoder=H264\niVideoEncoder=0\nAudioEncoder=AAC\n"
    "iAudioEncoder=0\nVideoSize=as source,1920x1080,1280x720\nVideoBitRate=1000,8000\n"
    "paraVideoBitRate=8000\nparaFitWithin=true\nparaQualityMode=quality\nparaQuality=21\n"
    "paraSpeed=medium\nparaPixelFormat=yuv420p\nparaVideoOptions=level=41|movflags=+faststart\n";

// Constant quality writes its option lines in this order: preset (the speed), crf, pix_fmt, then
// the entry's paraVideoOptions split at "|"; VideoBitrate stays -1. In bitrate mode the crf line
// goes and the bit rate is set. A run's choice replaces only the field it sets.
TEST_F(BuilderTest, ConstantQualityHandsTheEncoderItsCrfAndSpeedInsteadOfABitRate) {
  struct Row {
    const char* user;  // the user's section
    app::TRateChoice run;
    const char* lines;  // expected option lines
    int32_t bitrate;
  };
  // Each choice sets one field and leaves the others unset, so the user's or preset's values fill
  // the rest.
  app::TRateChoice quality30;
  quality30.Quality = 30;
  app::TRateChoice fast;
  fast.Speed = "veryfast";
  app::TRateChoice rate;
  rate.VideoKbit = 2500;
  const Row rows[] = {
      // The preset's mode, value and speed.
      {"paraVideoEncoder=libx264\n",
       {},
       "preset=medium\ncrf=21\npix_fmt=yuv420p\nlevel=41\nmovflags=+faststart",
       -1},
      // The user's choice in the dialog.
      {"paraVideoEncoder=libx264\nparaQualityMode=quality\nparaQuality=18\nparaSpeed=slow\n",
       {},
       "preset=slow\ncrf=18\npix_fmt=yuv420p\nlevel=41\nmovflags=+faststart",
       -1},
      {"paraVideoEncoder=libx264\nparaQualityMode=bitrate\nparaVideoBitRate=3000\n",
       {},
       "preset=medium\npix_fmt=yuv420p\nlevel=41\nmovflags=+faststart",
       3000000},
      // The run's choice (vvc-cli convert) over the user's.
      {"paraVideoEncoder=libx264\nparaQuality=18\n", quality30,
       "preset=medium\ncrf=30\npix_fmt=yuv420p\nlevel=41\nmovflags=+faststart", -1},
      {"paraVideoEncoder=libx264\n", fast,
       "preset=veryfast\ncrf=21\npix_fmt=yuv420p\nlevel=41\nmovflags=+faststart", -1},
      {"paraVideoEncoder=libx264\n", rate,
       "preset=medium\npix_fmt=yuv420p\nlevel=41\nmovflags=+faststart", 2500000},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.user);
    Sections(row.user, kConstantQualityPreset);
    runChoice_ = row.run;
    Build();
    EXPECT_EQ(output_.ExtOptions, row.lines);
    EXPECT_EQ(output_.VideoBitrate, row.bitrate);
    EXPECT_EQ(output_.VideoPreset, "");  // no device preset with its rate limits
    EXPECT_EQ(output_.VideoMaxRate, -1);
  }
}

// For VP9 the speed becomes cpu-used, and constant quality writes b=0 after crf, ahead of the
// entry's own row-mt=1.
TEST_F(BuilderTest, VpNineConstantQualityClearsTheBitRate) {
  Sections("paraVideoEncoder=libvpx-vp9\n",
           "Format=webm\nFileExt=webm\nVideoEncoder=VP9\nparaFitWithin=true\n"
           "paraQualityMode=quality\nparaQuality=31\nparaSpeed=2\nparaVideoOptions=row-mt=1\n");
  Build();
  EXPECT_EQ(output_.ExtOptions, "cpu-used=2\ncrf=31\nb=0\nrow-mt=1");
}

// A size to fit: the bit rate and the frame size follow from the size, the
// duration after the trim and the sound's real size (copied: its packets;
// encoded: its rate); the run's size over the user's over the preset's.
TEST_F(BuilderTest, ASizeToFitSetsTheRateAndFrameFromTheDurationAndTheSound) {
  // A 1920 x 1080, 30 fps, 20 Mbit/s, 120-second source. The same values go to PlanSizeFit below,
  // so the test checks what the builder hands the planner.
  source_.Width = 1920;
  source_.Height = 1080;
  source_.VideoBitRate = 20000000;
  source_.FrameRateNum = 30;
  source_.FrameRateDen = 1;
  source_.Duration = 120000000;  // 2 min
  // Copied sound is sized by this callback over the trimmed part. A length of 0 runs to the 120 s
  // end, so a start of 60 s gives 60 x 16000 = 960000 bytes.
  source_.AudioPacketBytes = [](int64_t start, int64_t length) {
    // 16 kB a second of packets, counted over the part asked for.
    const int64_t seconds = (length > 0 ? length : 120000000 - start) / 1000000;
    return seconds * 16000;
  };
  app::TRateChoice run25;
  run25.SizeBytes = 25000000;
  struct Row {
    const char* user;
    app::TRateChoice run;
    int64_t trimStart, trimLength;  // microseconds
    int64_t limit;
    double seconds;
    int64_t audioBytes;
  };
  // Sizes are in bytes: the preset's 10 gives 10000000 and the user's 8 gives 8000000. A trim
  // start of -1 means no trim. Encoded sound at 128 kbit/s is 16000 bytes a second, or 1920000
  // over 120 s.
  const Row rows[] = {
      // The preset's size, encoded sound at 128 kbit/s.
      {"paraVideoEncoder=libx264\nparaAudioEncoder=aac\nparaAudioBitRate=128\nparaFrameRate=as "
       "source\n",
       {},
       -1,
       0,
       10000000,
       120,
       128000 / 8 * 120},
      // The user's size over the preset's; the trim shortens the clip.
      {"paraVideoEncoder=libx264\nparaAudioEncoder=aac\nparaAudioBitRate=128\nparaFrameRate=as "
       "source\n"
       "paraQualityMode=size\nparaTargetSize=8\n",
       {},
       30000000,
       30000000,
       8000000,
       30,
       128000 / 8 * 30},
      // The run's size over both; copied sound counts its packets.
      {"paraVideoEncoder=libx264\nparaAudioEncoder=copy\nparaFrameRate=as "
       "source\nparaTargetSize=8\n",
       run25, 60000000, 0, 25000000, 60, 16000 * 60},
      // No sound at all.
      {"paraVideoEncoder=libx265\nparaAudioEncoder=\nparaFrameRate=as source\n",
       {},
       -1,
       0,
       10000000,
       120,
       0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.user);
    Sections(row.user,
             "Format=mp4\nFileExt=mp4\nVideoEncoder=H264\nAudioEncoder=AAC\nparaFitWithin=true\n"
             "paraQualityMode=size\nparaTargetSize=10\nparaSpeed=medium\n");
    runChoice_ = row.run;
    record_.TrimStart = row.trimStart;
    record_.TrimLength = row.trimLength;
    const app::TBuildResult result = Build();
    // ASSERT rather than EXPECT, because the next lines dereference SizeFit.
    ASSERT_TRUE(result.SizeFit);
    EXPECT_EQ(result.SizeFit->LimitBytes, row.limit);
    app::TFitSource fit;
    fit.Seconds = row.seconds;
    fit.AudioBytes = row.audioBytes;
    fit.Width = 1920;
    fit.Height = 1080;
    fit.FrameRate = 30;
    fit.VideoBitRate = 20000000;
    // The expected plan comes from PlanSizeFit on the same inputs. This checks that the builder
    // passes the limit, the trimmed seconds and the sound's bytes as the rows state.
    const app::TFitPlan plan = app::PlanSizeFit(row.limit, "mp4", fit);
    EXPECT_EQ(result.SizeFit->Plan.VideoKbit, plan.VideoKbit);
    EXPECT_EQ(output_.VideoBitrate, plan.VideoKbit * 1000);
    EXPECT_EQ(result.TargetWidth, plan.Frame.Width);
    EXPECT_EQ(result.TargetHeight, plan.Frame.Height);
    EXPECT_EQ(output_.FrameSize,
              std::to_string(plan.Frame.Width) + "x" + std::to_string(plan.Frame.Height));
  }
  // Clears the trim so the refusal below sees the whole 2:00 clip.
  record_.TrimStart = -1;
  record_.TrimLength = 0;

  // Too small a size for the clip: the job is refused, naming both.
  runChoice_ = {};
  // After the reset only the size is set. 1000000 bytes cannot hold the 120 s clip, and the
  // message names them as "1 MB" and "2:00".
  runChoice_.SizeBytes = 1000000;
  Sections("paraVideoEncoder=libx264\nparaAudioEncoder=aac\n",
           "Format=mp4\nFileExt=mp4\nparaFitWithin=true\nparaQualityMode=size\n");
  try {
    Build();
    ADD_FAILURE() << "no refusal";
  } catch (const app::ESizeDoesNotFit& e) {
    EXPECT_NE(std::string(e.what()).find("1 MB and 2:00 do not fit"), std::string::npos)
        << e.what();
  }
  // Encoders without a second pass reading the first's statistics.
  runChoice_.SizeBytes = 25000000;
  // A run size on libsvtav1 raises EConvertError, even though the entry itself asks for constant
  // quality.
  Sections(
      "paraVideoEncoder=libsvtav1\n",
      "Format=mp4\nFileExt=mp4\nparaFitWithin=true\nparaQualityMode=quality\nparaQuality=30\n");
  EXPECT_THROW(Build(), app::EConvertError);
  // A size entry without a usable size.
  runChoice_ = {};
  // paraTargetSize=big is no number, so a size-mode entry is left without a size and raises
  // EConvertError.
  Sections(
      "paraVideoEncoder=libx264\n",
      "Format=mp4\nFileExt=mp4\nparaFitWithin=true\nparaQualityMode=size\nparaTargetSize=big\n");
  EXPECT_THROW(Build(), app::EConvertError);
}

// Out-of-range or non-numeric qualities and unknown speed words raise EConvertError: 52 and -1
// fail for libx264, and 0 fails for SVT-AV1.
TEST_F(BuilderTest, ARateOutsideTheEncodersRangeOrAnUnknownSpeedEndsTheBuild) {
  const char* users[] = {
      "paraVideoEncoder=libx264\nparaQuality=52\n",
      "paraVideoEncoder=libx264\nparaQuality=-1\n",
      "paraVideoEncoder=libx264\nparaQuality=high\n",
      "paraVideoEncoder=libx264\nparaSpeed=fastest\n",
      "paraVideoEncoder=libsvtav1\nparaQuality=0\nparaSpeed=8\n",  // SVT-AV1 takes 1 .. 63
  };
  for (const char* user : users) {
    SCOPED_TRACE(user);
    Sections(user, kConstantQualityPreset);
    EXPECT_THROW(Build(), app::EConvertError);
  }
  // A run's rate control on an entry without one.
  Sections(kVideoUser, "Format=mp4\nFileExt=mp4\n");
  // kVideoUser on a plain mp4 entry has no rate control of its own, so the run's Quality of 20 is
  // refused.
  runChoice_.Quality = 20;
  EXPECT_THROW(Build(), app::EConvertError);
}

// Entries with paraFitWithin fit the cropped picture into the user's size with its own shape. 1920
// x 1080 less 280 cropped lines is 1920 x 800, which in 1280 x 720 becomes 1280 x 534. Anamorphic
// 720 x 576 "as source" shows as 1024 x 576.
TEST_F(BuilderTest, TodaysEntriesFitThePictureAfterTheCropIntoTheirSizeWithoutBars) {
  struct Row {
    int width, height;
    double pixelAspect;
    int cropTop, cropBottom;
    const char* size;  // the user's frame size
    int expectedWidth, expectedHeight;
  };
  const Row rows[] = {
      {1920, 1080, 1.0, 0, 0, "1280x720", 1280, 720},
      {1920, 1080, 1.0, 140, 140, "1280x720", 1280, 534},  // the crop takes the bars away
      {720, 576, 64.0 / 45, 0, 0, "as source", 1024, 576},
      {1080, 1920, 1.0, 0, 0, "1920x1080", 1080, 1920},
      {640, 480, 1.0, 0, 0, "1920x1080", 640, 480},  // never scaled up
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.width) + "x" + std::to_string(row.height) + " " + row.size);
    Sections((std::string("paraVideoEncoder=libx264\nparaVideoSize=") + row.size + "\n").c_str(),
             kConstantQualityPreset);
    source_.Width = row.width;
    source_.Height = row.height;
    source_.PixelAspect = row.pixelAspect;
    record_.CropTop = row.cropTop;
    record_.CropBottom = row.cropBottom;
    record_.Zoom = "lbox";  // the user's zoom does not apply
    const app::TBuildResult result = Build();
    EXPECT_EQ(result.TargetWidth, row.expectedWidth);
    EXPECT_EQ(result.TargetHeight, row.expectedHeight);
    EXPECT_EQ(output_.FrameSize,
              std::to_string(row.expectedWidth) + "x" + std::to_string(row.expectedHeight));
    // No row adds a pad filter or asks a question, because the frame takes the picture's own
    // shape.
    EXPECT_EQ(output_.VideoFilters.find("pad"), std::string::npos) << output_.VideoFilters;
    EXPECT_TRUE(questions_.empty());
  }
}

// A stream-copy entry copies video, audio and subtitles. The job's 8-line crops come out as 0,
// there are no filters, the rates stay -1 and the target width is the source's 640.
TEST_F(BuilderTest, SameStreamsInANewContainerCopyEveryStream) {
  const char* preset =
      "Format=matroska\nFileExt=mkv\nVideoEncoder=COPY\nAudioEncoder=COPY\n"
      "paraStreamCopy=true\n";
  record_.CropTop = 8;
  record_.CropBottom = 8;
  Sections("paraVideoEncoder=copy\nparaAudioEncoder=copy\n", preset);
  app::TBuildResult result = Build();
  EXPECT_EQ(output_.VideoCodec, "copy");
  EXPECT_EQ(output_.AudioCodec, "copy");
  EXPECT_EQ(output_.SubtitleCodec, "copy");
  EXPECT_EQ(output_.CropTop, 0);  // pictures that are not decoded cannot be cropped
  EXPECT_EQ(output_.VideoFilters, "");
  EXPECT_EQ(output_.VideoBitrate, -1);
  EXPECT_EQ(output_.AudioSampleRate, -1);
  EXPECT_EQ(result.TargetWidth, 640);
  // MP4 takes no copied subtitles.
  Sections("paraVideoEncoder=copy\n", "Format=mp4\nFileExt=mp4\nparaStreamCopy=true\n");
  Build();
  EXPECT_TRUE(output_.DisableSubtitle);
  EXPECT_EQ(output_.SubtitleCodec, "");
}

// MP4 holds text subtitles only as mov_text: a copy into it converts text
// subtitles and leaves picture ones out, saying so; Matroska copies both.
TEST_F(BuilderTest, SameStreamsInMpFourConvertTextSubtitlesAndNamePictureOnesLeftOut) {
  const struct {
    const char* ext;
    const char* codec;  // the source's first subtitle stream ("" none)
    bool text;
    const char* subtitleCodec;  // the output's ("" none)
    const char* notice;         // part of the notice ("" none)
  } rows[] = {
      {"mp4", "", false, "", ""},
      {"mp4", "subrip", true, "mov_text", ""},
      {"mp4", "ass", true, "mov_text", ""},
      {"mp4", "hdmv_pgs_subtitle", false, "",
       "subtitles left out: hdmv_pgs_subtitle subtitles are pictures"},
      {"mp4", "dvd_subtitle", false, "", "dvd_subtitle subtitles are pictures, and a .mp4 file"},
      {"mkv", "dvd_subtitle", false, "copy", ""},
      {"mkv", "subrip", true, "copy", ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.ext) + " " + row.codec);
    // An empty user text still writes the formatInfo7 header, so the user section exists with no
    // keys. The preset carries only the extension and stream copy.
    Sections("", (std::string("FileExt=") + row.ext + "\nparaStreamCopy=true\n").c_str());
    source_.SubtitleCodec = row.codec;
    source_.SubtitleIsText = row.text;
    const app::TBuildResult result = Build();
    EXPECT_EQ(output_.SubtitleCodec, row.subtitleCodec);
    // Subtitles are disabled exactly when the row expects no subtitle codec.
    EXPECT_EQ(output_.DisableSubtitle, *row.subtitleCodec == '\0');
    if (*row.notice) {
      // The notice need only contain the expected words. The dvd_subtitle row expects it to go on
      // to name the .mp4 file.
      EXPECT_NE(result.Notice.find(row.notice), std::string::npos) << result.Notice;
    } else {
      EXPECT_EQ(result.Notice, "");
    }
  }
}

// The user's target (or the run's, over it) becomes the engine's loudnorm
// line wherever sound is encoded; off, absent, no sound or copied sound
// give none.
TEST_F(BuilderTest, LoudnessNormalisationIsAnOptionLineWhereSoundIsEncoded) {
  // Targets of -16 and -23 give a loudnorm line, with the blanks around " -23 " trimmed. "off", an
  // absent key, a run value of 0, no audio encoder or copied sound give none. The run's target
  // replaces the user's.
  const std::string video = kVideoUser;
  const std::string audioOnly =
      "paraVideoEncoder=\nparaAudioEncoder=libmp3lame\nparaSampleRate=44100\n"
      "paraAudioBitRate=192\n";
  const char* videoPreset = "Format=mp4\nFileExt=mp4\n";
  const char* copyPreset = "Format=matroska\nFileExt=mkv\nparaStreamCopy=true\n";
  const struct {
    std::string user;
    const char* preset;
    std::optional<int> run;
    const char* line;  // "" = no loudnorm line
  } rows[] = {
      {video, videoPreset, {}, ""},  // off by default
      {video + "paraLoudness=off\n", videoPreset, {}, ""},
      {video + "paraLoudness=-16\n", videoPreset, {}, "loudnorm=-16"},
      {video + "paraLoudness= -23 \n", videoPreset, {}, "loudnorm=-23"},
      {video + "paraLoudness=-16\n", videoPreset, -23, "loudnorm=-23"},
      {video + "paraLoudness=-16\n", videoPreset, 0, ""},
      {audioOnly + "paraLoudness=-23\n", "Format=mp3\nFileExt=mp3\n", {}, "loudnorm=-23"},
      {audioOnly, "Format=mp3\nFileExt=mp3\n", -16, "loudnorm=-16"},
      {video + "paraAudioEncoder=\nparaLoudness=-16\n", videoPreset, {}, ""},  // no sound
      {"paraLoudness=-16\n", copyPreset, {}, ""},  // copied sound: the setting does not apply
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.user + " run " + (row.run ? std::to_string(*row.run) : "none"));
    Sections(row.user.c_str(), row.preset);
    runLoudness_ = row.run;
    Build();
    // Only the presence of loudnorm and of the expected line inside ExtOptions is checked, not the
    // other option lines.
    const bool any = output_.ExtOptions.find("loudnorm") != std::string::npos;
    EXPECT_EQ(any, *row.line != '\0') << output_.ExtOptions;
    if (*row.line) {
      EXPECT_NE(output_.ExtOptions.find(row.line), std::string::npos);
    }
  }
  // A word that is no target, and a target for copied sound, end the build.
  Sections((video + "paraLoudness=-20\n").c_str(), videoPreset);
  // The last row left no run target, but clearing it makes sure the user's -20 alone decides; it
  // is no accepted target and raises EConvertError.
  runLoudness_.reset();
  EXPECT_THROW(Build(), app::EConvertError);
  Sections("", copyPreset);
  // Copied sound with a run target raises, while the user's -16 on copied sound above was dropped
  // without error.
  runLoudness_ = -16;
  EXPECT_THROW(Build(), app::EConvertError);
}

// The GIF entry fits 1280 x 720 into 480 x 480 with its own shape, giving 480 x 270. It keeps 12
// fps, disables audio for the empty encoder, and puts palettegen and paletteuse into the video
// filters.
TEST_F(BuilderTest, AnimatedGifMakesItsPaletteFromTheClip) {
  Sections("paraVideoEncoder=gif\nparaVideoSize=480x480\nparaFrameRate=12\nparaAudioEncoder=\n",
           "Format=gif\nFileExt=gif\nVideoEncoder=GIF\nparaFitWithin=true\n");
  source_.Width = 1280;
  source_.Height = 720;
  const app::TBuildResult result = Build();
  EXPECT_EQ(result.TargetWidth, 480);
  EXPECT_EQ(result.TargetHeight, 270);
  EXPECT_EQ(output_.FrameRate, "12");
  EXPECT_TRUE(output_.DisableAudio);
  EXPECT_NE(output_.VideoFilters.find("palettegen"), std::string::npos) << output_.VideoFilters;
  EXPECT_NE(output_.VideoFilters.find("paletteuse"), std::string::npos) << output_.VideoFilters;
}
