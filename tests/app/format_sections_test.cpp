// The "formatInfo" sections: list texts, absent values, keys in any letter
// case, the key tables, and an entry's defaults from its default positions.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "app/ascii_text.h"
#include "app/format_sections.h"
#include "platform/ini_file.h"
#include "tests/support/fixtures.h"

namespace {

using app::Lower;
using app::PresetKey;
using app::UserKey;
using platform::IniFile;

// The temporary stream is flushed and closed at the end of its statement, before the IniFile opens
// the path. Each test passes its own tag, so tests do not share a file.
IniFile FileWith(const std::string& tag, const std::string& text) {
  const std::string path = testsupport::TempFolder(tag) + "/file.ini";
  std::ofstream(path) << text;
  return IniFile(path);
}
// Splitting is at every comma, keeping empty items and surrounding spaces. An empty text gives no
// items, while "," gives two empty ones.
TEST(FormatSections, SplitsListsAsTheDialogFillsItsBoxes) {
  struct Case {
    const char* text;
    std::vector<std::string> items;
  };
  const Case cases[] = {
      {"", {}},
      {"320x240", {"320x240"}},
      {"as source,8000,48000", {"as source", "8000", "48000"}},
      {"a,,b,", {"a", "", "b", ""}},
      {" a , b", {" a ", " b"}},
      {",", {"", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(app::SplitFormatList(c.text), c.items);
  }
  // Position indexes the split items. Any position outside them, negative or past the end, gives
  // no default item.
  app::TPresetList list;
  EXPECT_TRUE(list.Items().empty());  // "null"
  EXPECT_FALSE(list.DefaultItem());
  list.Text = "a,b";
  list.Position = 1;
  EXPECT_EQ(list.DefaultItem(), "b");
  list.Position = 2;
  EXPECT_FALSE(list.DefaultItem());
  list.Position = -1;
  EXPECT_FALSE(list.DefaultItem());
}

// Only a [settings] section exists, so the preset for 2603 is absent and every field holds its
// fallback value.
TEST(FormatSections, MissingSectionsReadTheAbsentValues) {
  const IniFile empty = FileWith("format_sections_empty", "[settings]\nFormatCode=1\n");
  const app::TPresetSection preset = app::ReadPresetSection(empty, 2603);
  EXPECT_FALSE(preset.Present);
  EXPECT_EQ(preset.Format, "null");
  EXPECT_EQ(preset.FileExt, "mp4");
  EXPECT_EQ(preset.VideoSize.Text, "null");
  EXPECT_EQ(preset.Volume.Position, 0);
  EXPECT_EQ(preset.paraVideoBitRate, "256");
  EXPECT_EQ(preset.paraSampleRate, "44100");
  EXPECT_EQ(preset.paraAudioBitRate, "128");
  EXPECT_EQ(preset.H264[0], "");

  // The user section's absent values are the option builder's.
  const app::TUserSection user = app::ReadUserSection(empty, 2603);
  EXPECT_FALSE(user.Present);
  struct Case {
    UserKey key;
    const char* value;
  };
  const Case cases[] = {
      {UserKey::paraVideoSize, "null"},   {UserKey::paraVideoBitRate, "512"},
      {UserKey::paraFrameRate, "29.97"},  {UserKey::paraZoom, "lbox"},
      {UserKey::paraVideoEncoder, ""},    {UserKey::paraAudioEncoder, ""},
      {UserKey::paraChannel, "2"},        {UserKey::paraSampleRate, "44100"},
      {UserKey::paraAudioBitRate, "128"}, {UserKey::paraVolume, "3"},
      {UserKey::iVideoSize, "0"},         {UserKey::Description, ""},
  };
  // The whole-section read and the single-key read must agree, and Has must stay false for values
  // that were only filled in.
  for (const Case& c : cases) {
    SCOPED_TRACE(app::KeyInfo(c.key).Name);
    EXPECT_EQ(user.Value(c.key), c.value);
    EXPECT_FALSE(user.Has(c.key));
    EXPECT_EQ(app::ReadUserText(empty, 2603, c.key), c.value);
  }
  // The extra argument replaces only the absent value; the last check of the next test shows an
  // empty value that is present still wins.
  EXPECT_EQ(app::ReadUserText(empty, 2603, UserKey::paraAudioEncoder, app::kAudioOnlyEncoderAbsent),
            "libfaac");
}

TEST(FormatSections, ReadsKeysInAnyLetterCase) {
  // The section appears twice, once in capitals. The preset values are expected from the
  // capitalised section and paraZoom from the other, with key names in any letter case.
  const IniFile file = FileWith("format_sections_case",
                                "[FORMATINFO2108]\n"
                                "format=mpegts\n"
                                "FILEEXT=ts\n"
                                "videoencoder=MPEG2VIDEO,H264\n"
                                "IVIDEOENCODER=1\n"
                                "iVolume=x\n"
                                "paraLevel=41\n"
                                "\n"
                                "[formatInfo2108]\n"
                                "paraZoom=pan\n"
                                "paraAudioEncoder=\n");
  const app::TPresetSection preset = app::ReadPresetSection(file, 2108);
  EXPECT_TRUE(preset.Present);
  EXPECT_EQ(preset.Format, "mpegts");
  EXPECT_EQ(preset.FileExt, "ts");
  // IVIDEOENCODER=1 selects the second item of "MPEG2VIDEO,H264".
  EXPECT_EQ(preset.VideoEncoder.DefaultItem(), "H264");
  EXPECT_EQ(preset.Volume.Position, 0);  // not an integer
  EXPECT_EQ(preset.H264[3], "41");       // paraLevel
  EXPECT_EQ(app::ReadPresetInteger(file, 2108, PresetKey::iVideoEncoder), 1);

  const app::TUserSection user = app::ReadUserSection(file, 2108);
  EXPECT_TRUE(user.Present);
  EXPECT_EQ(user.Value(UserKey::paraZoom), "pan");
  // Present but empty is not absent.
  EXPECT_TRUE(user.Has(UserKey::paraAudioEncoder));
  EXPECT_EQ(user.Value(UserKey::paraAudioEncoder), "");
  EXPECT_EQ(app::ReadUserText(file, 2108, UserKey::paraAudioEncoder, app::kAudioOnlyEncoderAbsent),
            "");
}

// Names are lower-cased before insertion, so two keys differing only in letter case would fail
// here.
TEST(FormatSections, KeyTablesNameEveryKeyOnce) {
  std::set<std::string> preset;
  for (PresetKey key : app::PresetKeys())
    EXPECT_TRUE(preset.insert(Lower(app::KeyInfo(key).Name)).second);
  std::set<std::string> user;
  for (UserKey key : app::UserKeys())
    EXPECT_TRUE(user.insert(Lower(app::KeyInfo(key).Name)).second);
  EXPECT_EQ(preset.size(), 42u);
  EXPECT_EQ(user.size(), app::kUserKeyCount);
  for (PresetKey key : app::H264PresetKeys()) {
    // Every H.264 key of the preset file has its user-section twin.
    EXPECT_TRUE(user.count(Lower(app::KeyInfo(key).Name))) << app::KeyInfo(key).Name;
  }
}

// Format words match in any case: the DVD, SVCD and VCD words map to dvd, svcd and vcd. ipod, PSP
// and mpegts give a muxer only for video, matroska and mmf only for audio, asf for both, and
// anything else gives none.
TEST(EntryNeeds, MuxerNamesFollowTheOptionBuildersWords) {
  struct Case {
    const char* format;
    bool audioOnly;
    const char* muxer;
  };
  const Case cases[] = {
      {"NTSC-DVD", false, "dvd"},  {"pal-dvd", true, "dvd"},
      {"pal-svcd", false, "svcd"}, {"ntsc-vcd", false, "vcd"},
      {"ipod", false, "ipod"},     {"ipod", true, ""},
      {"PSP", false, "psp"},       {"mpegts", false, "mpegts"},
      {"matroska", false, ""},     {"matroska", true, "matroska"},
      {"asf", true, "asf"},        {"asf", false, "asf"},
      {"mmf", true, "mmf"},        {"mmf", false, ""},
      {"mp4", false, ""},          {"ps3", false, ""},
      {"null", false, ""},         {"", true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.format) + (c.audioOnly ? " audio" : " video"));
    EXPECT_EQ(app::PresetMuxerName(c.format, c.audioOnly), c.muxer);
  }
}

// The defaults are the list items at their positions: "H264" at position 1 becomes libx264 and
// "AAC" becomes libfaac. The muxer comes from the format word.
TEST(EntryNeeds, DefaultsComeFromTheDefaultPositions) {
  app::TPresetSection preset;
  preset.Format = "ipod";
  preset.FileExt = "mp4";
  preset.VideoEncoder = {"MPEG-4,H264", 1};
  preset.AudioEncoder = {"AAC", 0};
  app::TEntryDefaults d = app::EntryDefaults(preset);
  EXPECT_FALSE(d.AudioOnly);
  EXPECT_EQ(d.Muxer, "ipod");
  EXPECT_EQ(d.VideoEncoder, "libx264");
  EXPECT_EQ(d.AudioEncoder, "libfaac");

  // A "null" video item makes the entry audio-only, which also switches the muxer to the
  // audio-only rules.
  preset.VideoEncoder = {"null", 0};
  d = app::EntryDefaults(preset);
  EXPECT_TRUE(d.AudioOnly);
  EXPECT_EQ(d.Muxer, "");  // "ipod" is no audio-only container word
  EXPECT_EQ(d.VideoEncoder, "");
}

}  // namespace
