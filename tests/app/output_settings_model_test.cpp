// The output settings dialog's rules without widgets: what the boxes show
// from the two files, the key filters, the checks on leaving a box with
// their messages, Default, and the Ok write that the option builder and a
// real conversion then use.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "app/conversion_batch.h"
#include "app/format_catalogue.h"
#include "app/format_list.h"
#include "app/job_list.h"
#include "app/output_settings_model.h"
#include "platform/message_box.h"
#include "tests/support/fixtures.h"
#include "tests/support/media_fixtures.h"
#include "tests/support/real_libraries.h"

namespace {
namespace fs = std::filesystem;
using Box = app::TSettingsBox;

// Entry 1 with two video encoders and GSM among the audio encoders; entry
// 2600 with a frame-size list holding empty items; entry 2700 audio-only
// without an audio bit-rate list and with one sample rate.
constexpr const char* kPresets = R"([formatInfo1]
VideoSize=320x240,640x480
iVideoSize=1
VideoBitRate=96,128,800
iVideoBitRate=2
FrameRate=15,25,29.97
iFrameRate=1
VideoEncoder=MPEG-4,H264
iVideoEncoder=1
AudioBitRate=64,96,128
iAudioBitRate=2
SampleRate=22050,44100
iSampleRate=1
AudioEncoder=AAC,MP2,GSM
iAudioEncoder=1
Channel=mono 1 channel,stereo 2 channels
iChannel=1
Volume=25%,50%,100%,150%,110%
iVolume=2
paraBitExact=TRUE
paraMaxBitrate=768
paraBufferSize=big
paraLevel=13
paraQscale=0
paraGop=0
paraCoder=0

[formatInfo2600]
VideoSize=320x240,,640x480,
VideoEncoder=MPEG-4
AudioEncoder=MP2

[formatInfo3002]
VideoSize=640x0,480x0
iVideoSize=1
VideoEncoder=GIF
paraFitWithin=true

[formatInfo2700]
VideoSize=null
VideoEncoder=null
AudioBitRate=null
SampleRate=8000
AudioEncoder=MP3
Channel=mono 1 channel,stereo 2 channels
)";

// Reads the whole file as bytes, so a test can compare it exactly and prove that nothing was
// written.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Creates the parent folder first and writes in binary mode, so "\n" stays as given, which the
// byte comparisons with ReadAll rely on.
void WriteAll(const std::string& path, const std::string& text) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// Each test has a user settings file and a presets file in its own folder. Every message box is
// recorded as "caption|text" and answered with Ok.
class OutputSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = testsupport::TempFolder("output_settings");
    settings_ = folder_ + "/settings.ini";
    presets_ = folder_ + "/presets.ini";
    WriteAll(presets_, kPresets);
    platform::SetMessageBoxHandler([this](const platform::MessageRequest& r) {
      messages_.push_back(r.caption + "|" + r.text);
      return platform::MsgAnswer::Ok;
    });
  }
  void TearDown() override { platform::SetMessageBoxHandler(nullptr); }

  // The "<absent>" default tells a missing key apart from a key written with an empty value.
  std::string Read(const std::string& section, const std::string& key) const {
    return platform::IniFile(settings_).ReadString(section, key, "<absent>");
  }
  // Turns every box, in enum order, into "text@index", with "-" appended when the box is disabled,
  // so that one vector compare covers the whole dialog.
  static std::vector<std::string> Shown(const app::TOutputSettingsModel& model) {
    std::vector<std::string> texts;
    for (int i = 0; i < app::kSettingsBoxCount; ++i) {
      const auto& box = model.Box(static_cast<Box>(i));
      texts.push_back(box.Text + "@" + std::to_string(box.ItemIndex) + (box.Enabled ? "" : "-"));
    }
    return texts;
  }

  std::string folder_, settings_, presets_;
  std::vector<std::string> messages_;
};

// Box order: size, video encoder, video bit rate, frame rate, zoom, sample
// rate, audio encoder, audio bit rate, channel, volume. "-" marks disabled.
TEST_F(OutputSettingsTest, ShowingFillsTheBoxesFromStoredPositionsOrTheStoredTexts) {
  struct Case {
    const char* name;
    const char* settings;  // null: no settings file
    std::vector<std::string> shown;
  };
  // In the second case a stored index of -1 shows the para text: 500x300 at -1. A frame rate text
  // that matches an item takes that item's position, so 29.97 shows at 2. An index past the list,
  // such as channel 5, shows an empty box. With -1 and no stored text, the video bit rate shows
  // the preset's default item 800 but stays at -1.
  const Case cases[] = {
      {"no settings file: entry 1 with every first item",
       nullptr,
       {"320x240@0", "MPEG-4@0", "96@0", "15@0", "Full screen@0", "22050@0", "AAC@0", "64@0",
        "mono 1 channel@0", "25%@0"}},
      {"typed values shown from the text keys, or their defaults",
       "[formatInfo1]\niVideoSize=-1\nparaVideoSize=500x300\niVideoBitRate=-1\n"
       "iFrameRate=-1\nparaFrameRate=29.97\niSampleRate=-1\niAudioBitRate=-1\n"
       "paraAudioBitRate=96.5\niVideoEncoder=1\niAudioEncoder=2\niChannel=5\niVolume=-1\n"
       "paraZoom=pan\n",
       {"500x300@-1", "H264@1", "800@-1", "29.97@2", "Pan and Scan@2", "44100@-1", "GSM@2",
        "96.5@-1", "@-1", "@-1"}},
      {"zoom center names no item; a frame rate text that is no item selects none",
       "[formatInfo1]\nparaZoom=center\niFrameRate=-1\nparaFrameRate=12\niVideoSize=1\n",
       {"640x480@1", "MPEG-4@0", "96@0", "@-1", "@-1", "22050@0", "AAC@0", "64@0",
        "mono 1 channel@0", "25%@0"}},
      {"an audio-only entry disables the video group and the audio bit rate without a list",
       "[settings]\nFormatCode=2700\nFormatName=MP3 MPEG Layer-3 Audio (*.mp3)\n",
       {"@-1-", "@-1-", "@-1-", "@-1-", "Full screen@0-", "8000@0", "MP3@0", "@-1-",
        "mono 1 channel@0", "@-1"}},
  };
  // The settings file is removed each time, so one case's file never leaks into the next. A null
  // settings text means no file at all.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(settings_);
    if (c.settings) WriteAll(settings_, c.settings);
    app::TOutputSettingsModel model(settings_, presets_);
    model.Show();
    EXPECT_EQ(Shown(model), c.shown);
  }
}

// With no settings file the format box shows the dialog's own default name and row -1, because no
// list row is chosen. Ok stores a different, shorter FormatName and maps the items through the
// encoder tables: MPEG-4 to mpeg4 and AAC to libfaac.
TEST_F(OutputSettingsTest, WithoutSettingsOkStoresEntryOneUnderTheDialogsDefaultName) {
  app::TOutputSettingsModel model(settings_, presets_);
  model.Show();
  EXPECT_EQ(model.FormatBoxText(), "Apple iPod Video MPEG-4 Movie (*.mp4)");
  EXPECT_EQ(model.FormatBoxRow(), -1);
  EXPECT_EQ(model.ChosenCode(), "1");
  model.Ok();
  EXPECT_EQ(Read("settings", "FormatCode"), "1");
  EXPECT_EQ(Read("settings", "FormatName"), "iPod Video MPEG-4");
  EXPECT_EQ(Read("formatInfo1", "Description"), "iPod Video MPEG-4");
  EXPECT_EQ(Read("formatInfo1", "paraVideoEncoder"), "mpeg4");
  EXPECT_EQ(Read("formatInfo1", "paraAudioEncoder"), "libfaac");
  EXPECT_EQ(Read("lstformat", "0"), "1");
  EXPECT_TRUE(messages_.empty());
}

TEST_F(OutputSettingsTest, ChoosingAnotherEntryLoadsItsStoredPositionsWithoutTextFallback) {
  // Entry 2600 stores -1 with a typed size. The text is not used when that entry is chosen, unlike
  // when Show loads the current entry.
  WriteAll(settings_,
           "[formatInfo2600]\niVideoSize=-1\nparaVideoSize=720x576\n"
           "[formatInfo1]\niVideoSize=1\nparaZoom=lbox\n");
  app::TOutputSettingsModel model(settings_, presets_);
  model.Show();
  ASSERT_EQ(Shown(model)[4], "Letterbox@1");

  app::TFormatList& list = model.List();
  // Category rows are found by their number. Choosing the category row itself fails, and after
  // Toggle expands it the entry sits on the next row.
  const int category = list.FindCategoryRow(26);
  ASSERT_GE(category, 0);
  EXPECT_FALSE(model.ChooseRow(category));  // a category row chooses nothing
  ASSERT_TRUE(list.Toggle(category));
  ASSERT_TRUE(model.ChooseRow(category + 1));
  EXPECT_EQ(model.ChosenCode(), "2600");
  EXPECT_EQ(model.ChosenName(), "MPEG-1 Video (*.mpg)");
  EXPECT_EQ(model.FormatBoxText(), "MPEG-1 Video (*.mpg)");
  EXPECT_EQ(model.FormatBoxRow(), category + 1);
  // The stored -1 leaves the frame size empty; the list keeps its empty items.
  EXPECT_EQ(model.Box(Box::VideoSize).Items,
            (std::vector<std::string>{"320x240", "", "640x480", ""}));
  EXPECT_EQ(model.Box(Box::VideoSize).Text, "");
  EXPECT_EQ(model.Box(Box::VideoSize).ItemIndex, -1);
  EXPECT_EQ(Shown(model)[4], "Full screen@0");  // no paraZoom stored: "full"

  // An entry without a user section: every first item.
  const int audio = list.FindCategoryRow(27);
  ASSERT_TRUE(list.Toggle(audio));
  ASSERT_TRUE(model.ChooseRow(audio + 1));
  EXPECT_EQ(model.ChosenCode(), "2700");
  EXPECT_EQ(Shown(model)[5], "8000@0");
  EXPECT_EQ(Shown(model)[6], "MP3@0");
  // Choosing rows and loading their boxes leaves the settings file byte for byte as it was until
  // Ok.
  EXPECT_EQ(ReadAll(settings_),
            "[formatInfo2600]\niVideoSize=-1\nparaVideoSize=720x576\n"
            "[formatInfo1]\niVideoSize=1\nparaZoom=lbox\n");  // nothing written before Ok

  // Ok stores the chosen entry and writes 0 for each category expanded in the list. For the
  // audio-only entry it writes -1 as the video encoder position and no video encoder name.
  model.Ok();
  EXPECT_EQ(Read("settings", "FormatCode"), "2700");
  EXPECT_EQ(Read("settings", "FormatName"), "MP3 MPEG Layer-3 Audio (*.mp3)");
  EXPECT_EQ(Read("lstformat", "26"), "0");  // expanded in the dialog's list
  EXPECT_EQ(Read("lstformat", "27"), "0");
  EXPECT_EQ(Read("formatInfo2700", "paraAudioEncoder"), "libmp3lame");
  EXPECT_EQ(Read("formatInfo2700", "iVideoEncoder"), "-1");
  EXPECT_EQ(Read("formatInfo2700", "paraVideoEncoder"), "<absent>");
}

TEST_F(OutputSettingsTest, KeyFilters) {
  struct Case {
    Box box;
    const char* text;
    char key;
    app::TKeyVerdict verdict;
    bool numericalMessage;
  };
  using V = app::TKeyVerdict;
  // The frame size box takes digits, backspace and a single lowercase "x". A second "x", a capital
  // "X" or a letter is dropped silently. The bit rate and sample rate boxes drop "." and letters
  // with a "Please enter numerical." message, and list-only boxes let every key pass.
  const Case cases[] = {
      {Box::VideoSize, "", '5', V::Pass, false},
      {Box::VideoSize, "320", 'x', V::Pass, false},
      {Box::VideoSize, "320x", '\b', V::Pass, false},
      {Box::VideoSize, "320x", 'x', V::Discard, false},
      {Box::VideoSize, "320", 'X', V::Discard, false},
      {Box::VideoSize, "", 'a', V::Discard, false},
      {Box::VideoBitRate, "96", '.', V::Discard, true},
      {Box::VideoBitRate, "96", '0', V::Pass, false},
      {Box::SampleRate, "", 'k', V::Discard, true},
      {Box::AudioBitRate, "96", '.', V::Discard, true},
      {Box::AudioBitRate, "96", '\b', V::Pass, false},
      {Box::Channel, "", 'z', V::Pass, false},  // list-only boxes take no keys of their own
  };
  app::TOutputSettingsModel model(settings_, presets_);
  model.Show();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " + " + c.key);
    // Messages are cleared per case, so each case expects only its own message.
    messages_.clear();
    model.SetText(c.box, c.text);
    EXPECT_EQ(model.FilterKey(c.box, c.key), c.verdict);
    EXPECT_EQ(messages_,
              c.numericalMessage
                  ? std::vector<std::string>{"Vey Video Converter|Please enter numerical."}
                  : std::vector<std::string>{});
  }
}

TEST_F(OutputSettingsTest, ChecksOnLeavingABox) {
  struct Case {
    const char* code;
    Box box;
    const char* typed;
    bool accepted;
    std::string message;  // caption|text, "" for none
    const char* after;    // the box's text afterwards
    int index;            // and its position
  };
  const std::string title = "Vey Video Converter|";
  // A frame size with an odd or zero side is corrected and put back in the box: 321x241 becomes
  // 320x240, 0x480 becomes 2x480 and -3x240 becomes -2x240. "as source" in any case and anywhere
  // in the text is accepted for frame size, but the video bit rate takes only the lowercase text.
  // A rejected value selects item 1, which is 640x480, 128 or 96, even where the preset's position
  // is 2. With the single sample rate of entry 2700 the typed text stays at -1.
  const Case cases[] = {
      {"1", Box::VideoSize, "320x240", true, "", "320x240", -1},
      {"1", Box::VideoSize, "321x241", false,
       "Input Error!|Frame Size must be a multiple of 2.\nThe correct value:320x240", "320x240",
       -1},
      {"1", Box::VideoSize, "0x480", false,
       "Input Error!|Frame Size must be a multiple of 2.\nThe correct value:2x480", "2x480", -1},
      {"1", Box::VideoSize, "-3x240", false,
       "Input Error!|Frame Size must be a multiple of 2.\nThe correct value:-2x240", "-2x240", -1},
      {"1", Box::VideoSize, "AS SOURCE", true, "", "AS SOURCE", -1},
      {"1", Box::VideoSize, "keep it As Source", true, "", "keep it As Source", -1},
      {"1", Box::VideoSize, "640X480", false, title + "Frame Size is not a valid value!", "640x480",
       1},
      {"1", Box::VideoSize, "10x20x30", false, title + "Frame Size is not a valid value!",
       "640x480", 1},
      {"1", Box::VideoBitRate, "as source", true, "", "as source", -1},
      {"1", Box::VideoBitRate, "96.5", false, title + "Video BitRate is not a valid value!", "128",
       1},
      {"1", Box::VideoBitRate, "As Source", false, title + "Video BitRate is not a valid value!",
       "128", 1},
      {"1", Box::SampleRate, "4.5", false, title + "Audio SampleRate is not a valid value!",
       "44100", 1},
      {"1", Box::AudioBitRate, "96.5", true, "", "96.5", -1},
      {"1", Box::AudioBitRate, "fast", false, title + "Audio BitRate is not a valid value!", "96",
       1},
      // A width alone: only where the picture keeps its shape.
      {"3002", Box::VideoSize, "320x0", true, "", "320x0", -1},
      {"1", Box::VideoSize, "320x0", false,
       "Input Error!|Frame Size must be a multiple of 2.\nThe correct value:320x2", "320x2", -1},
      // One item only: the text stays as typed.
      {"2700", Box::SampleRate, "x1", false, title + "Audio SampleRate is not a valid value!", "x1",
       -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.code) + ": " + c.typed);
    // Only FormatCode is written, so every case starts from an empty user section for its entry.
    WriteAll(settings_, std::string("[settings]\nFormatCode=") + c.code + "\n");
    app::TOutputSettingsModel model(settings_, presets_);
    model.Show();
    messages_.clear();
    model.SetText(c.box, c.typed);
    EXPECT_EQ(model.Leave(c.box), c.accepted);
    EXPECT_EQ(messages_,
              c.message.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.message});
    EXPECT_EQ(model.Box(c.box).Text, c.after);
    EXPECT_EQ(model.Box(c.box).ItemIndex, c.index);
  }
}

TEST_F(OutputSettingsTest, DefaultTakesThePresetPositionsAndWritesNothing) {
  // Default should ignore these stored values entirely and take every position from the preset.
  WriteAll(settings_, "[formatInfo1]\nparaZoom=pan\niVideoSize=-1\nparaVideoSize=100x100\n");
  const std::string before = ReadAll(settings_);
  app::TOutputSettingsModel model(settings_, presets_);
  model.Show();
  // Channel is moved to item 0 so the test can see Default put it back to the preset's position 1.
  model.SelectItem(Box::Channel, 0);
  model.Default();
  // The preset names no zoom: Letterbox, as a conversion without a stored
  // zoom uses.
  EXPECT_EQ(Shown(model), (std::vector<std::string>{"640x480@1", "H264@1", "800@2", "25@1",
                                                    "Letterbox@1", "44100@1", "MP2@1", "128@2",
                                                    "stereo 2 channels@1", "100%@2"}));
  // Default changes only the boxes: the file bytes stay the same.
  EXPECT_EQ(ReadAll(settings_), before);
}

TEST_F(OutputSettingsTest, DefaultRestoresTheZoomOfTheEntrysPreset) {
  for (const auto& [preset, shown] : {std::pair{"", "Letterbox@1"},
                                      {"full", "Full screen@0"},
                                      {"lbox", "Letterbox@1"},
                                      {"pan", "Pan and Scan@2"}}) {
    SCOPED_TRACE(preset);
    std::string presets = kPresets;
    // 14 is the length of "[formatInfo1]\n", so the zoom key goes right below the section header.
    // The empty case leaves the preset without a zoom, which shows Letterbox.
    if (*preset != '\0')
      presets.insert(presets.find("[formatInfo1]\n") + 14,
                     std::string("paraZoom=") + preset + "\n");
    WriteAll(presets_, presets);
    // The user had chosen another zoom.
    WriteAll(settings_, "[formatInfo1]\nparaZoom=center\n");
    app::TOutputSettingsModel model(settings_, presets_);
    model.Show();
    model.Default();
    EXPECT_EQ(Shown(model)[4], shown);
  }
}

// Every key of the user section after Ok, including the table lookups, the
// H.264 copies and the keys that keep their earlier values.
TEST_F(OutputSettingsTest, OkWritesTheUserSection) {
  // These stored values show which keys Ok keeps: a buffer size of "big" in the preset is no
  // number, and Qscale and Gop of 0 in the preset are not above 0, so 555, 7 and 250 stay.
  // paraVolume 999 stays because 110% has no step.
  WriteAll(settings_,
           "[formatInfo1]\nparaZoom=center\nparaBufferSize=555\nparaGop=250\nparaQscale=7\n"
           "paraVolume=999\n");
  app::TOutputSettingsModel model(settings_, presets_);
  model.Show();
  model.SetText(Box::VideoSize, "640x360");
  model.SelectItem(Box::VideoEncoder, 1);  // H264
  model.SelectItem(Box::FrameRate, 2);
  model.SetText(Box::AudioBitRate, "96.5");
  model.SelectItem(Box::AudioEncoder, 2);  // GSM
  model.SelectItem(Box::Channel, 1);       // overwritten by GSM
  model.SelectItem(Box::Volume, 4);        // "110%": no volume step
  model.Ok();

  // GSM forces sample rate 8000 and one channel, even though stereo at index 1 is stored as
  // iChannel. The video bit rate writes item 0, "96". The typed 96.5 audio bit rate is written
  // with position -1.
  const std::vector<std::pair<const char*, const char*>> expected = {
      {"Description", "iPod Video MPEG-4"},
      {"iVideoSize", "-1"},
      {"iVideoBitRate", "0"},
      {"iVideoEncoder", "1"},
      {"iFrameRate", "2"},
      {"iSampleRate", "0"},
      {"iAudioBitRate", "-1"},
      {"iChannel", "1"},
      {"iVolume", "4"},
      {"iAudioEncoder", "2"},
      {"paraVideoSize", "640x360"},
      {"paraVideoBitRate", "96"},
      {"paraFrameRate", "29.97"},
      {"paraZoom", "center"},  // the empty zoom box writes nothing
      {"paraVideoEncoder", "libx264"},
      {"paraBitExact", "TRUE"},
      {"paraMaxBitrate", "768"},
      {"paraBufferSize", "555"},  // "big" is no number
      {"paraLevel", "13"},
      {"paraQscale", "7"},  // 0 is not above 0
      {"paraGop", "250"},
      {"paraCoder", "0"},
      {"paraSampleRate", "8000"},
      {"paraAudioBitRate", "96.5"},
      {"paraChannel", "1"},
      {"paraVolume", "999"},
      {"paraAudioEncoder", "libgsm"},
  };
  for (const auto& [key, value] : expected) EXPECT_EQ(Read("formatInfo1", key), value) << key;
  // The key count must match exactly, so Ok writes no keys beyond the listed ones.
  EXPECT_EQ(platform::IniFile(settings_).ReadSectionKeys("formatInfo1").size(), expected.size());

  // Volume 150% and stereo without GSM.
  model.Show();
  // Worked through: 150% scales to 150*256/100 = 384. Leaving GSM gives stereo back its "2" and
  // the sample rate its stored item 0, 22050.
  model.SelectItem(Box::Volume, 3);
  model.SelectItem(Box::AudioEncoder, 0);
  model.SelectItem(Box::VideoEncoder, 0);
  model.Ok();
  EXPECT_EQ(Read("formatInfo1", "paraVolume"), "384");
  EXPECT_EQ(Read("formatInfo1", "paraChannel"), "2");
  EXPECT_EQ(Read("formatInfo1", "paraSampleRate"), "22050");
  EXPECT_EQ(Read("formatInfo1", "paraVideoEncoder"), "mpeg4");
}

// What Ok writes is what the next conversion uses: the typed frame size and
// video bit rate reach the encoded file.
TEST_F(OutputSettingsTest, TheWrittenSectionDrivesTheConversion) {
  // This test encodes a real file and so needs the real codec libraries loaded.
  testsupport::LoadRealLibraries();
  WriteAll(presets_,
           "[formatInfo7]\nFormat=avi\nFileExt=avi\nVideoSize=320x240,640x480\n"
           "VideoBitRate=800,1600\nFrameRate=25\nVideoEncoder=MPEG-4\nAudioBitRate=64\n"
           "SampleRate=44100\nAudioEncoder=MP2\nChannel=stereo 2 channels\nVolume=100%\n");
  WriteAll(settings_, "[settings]\nFormatCode=7\n");
  app::TOutputSettingsModel model(settings_, presets_);
  model.Show();
  model.SetText(Box::VideoSize, "176x144");
  // Each typed value must pass Leave before Ok writes it.
  ASSERT_TRUE(model.Leave(Box::VideoSize));
  model.SetText(Box::VideoBitRate, "100");
  ASSERT_TRUE(model.Leave(Box::VideoBitRate));
  model.Ok();

  media::TMediaConverter converter;
  app::TJobList jobs;
  app::TlvFilesRecord record;
  record.FileName = testsupport::Mpeg4Aac640x480();
  jobs.AddRow(record, "");
  const std::string out = folder_ + "/out";
  fs::create_directories(out);
  // PrepareBatch reads the two files that Ok just wrote. The typed 100 becomes 100000 in the
  // task's video bit rate.
  const app::TBatchPlan plan = app::PrepareBatch(
      converter, jobs,
      {platform::IniFile(settings_), platform::IniFile(presets_), nullptr, std::nullopt, out});
  ASSERT_EQ(plan.Tasks.size(), 1u);
  EXPECT_EQ(plan.Tasks[0].Output.VideoBitrate, 100000);
  bool finished = false;
  // The assertion right after StartTask expects this callback to have run for task 0 by then.
  converter.OnTerminate = [&](media::TCustomMediaConverter*, const media::TTerminateInfo& info) {
    if (info.TaskIndex == 0) finished = info.Finished;
  };
  converter.StartTask(0);
  ASSERT_TRUE(finished);
  const std::string file = plan.Tasks[0].OutputFile;
  EXPECT_EQ(testsupport::FfprobeEntries(file, "stream=codec_name,width,height", "v:0"),
            "codec_name=mpeg4\nwidth=176\nheight=144\n");
  // 100 kbit/s of video and 64 of audio; the preset's first rate would give
  // 800 kbit/s of video alone.
  const std::string rate = testsupport::FfprobeEntries(file, "format=bit_rate");
  ASSERT_EQ(rate.rfind("bit_rate=", 0), 0u) << rate;
  // A total under 400000 shows that the typed 100 kbit/s was used, not the preset's 800 kbit/s.
  EXPECT_LT(std::stoi(rate.substr(9)), 400000) << rate;
  EXPECT_TRUE(messages_.empty());
}

}  // namespace
