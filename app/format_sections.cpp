/*
 * Reads the "formatInfo" sections of the preset file and of the settings file through parallel key
 * tables. In each, a key's enum value indexes a table of name and absent text, and compile-time
 * checks keep the tables the same length and in enum order. The whole-section readers hold one
 * read scope and list the section's keys in lower case. They read only the keys that are present
 * and give every other key its table text. Preset value lists split on commas, and their default
 * position picks the item that EntryDefaults turns into encoder names. ReadEntryDefaults does the
 * same from the file, reading only the format, the extension and the two encoder lists.
 */
#include "app/format_sections.h"

#include <algorithm>
#include <iterator>

#include "app/ascii_text.h"
#include "app/number_text.h"
#include "app/output_setting_items.h"

namespace app {

namespace {

// Every PresetKey in enum order. KeyInfo indexes kPresetKeyInfo by the enum's value, so an entry
// moved here or in the info table would give a key another key's name; the static_asserts below
// reject that.
constexpr PresetKey kPresetKeys[] = {
    PresetKey::Format,           PresetKey::FileExt,          PresetKey::VideoSize,
    PresetKey::iVideoSize,       PresetKey::VideoBitRate,     PresetKey::iVideoBitRate,
    PresetKey::FrameRate,        PresetKey::iFrameRate,       PresetKey::VideoEncoder,
    PresetKey::iVideoEncoder,    PresetKey::AudioBitRate,     PresetKey::iAudioBitRate,
    PresetKey::SampleRate,       PresetKey::iSampleRate,      PresetKey::AudioEncoder,
    PresetKey::iAudioEncoder,    PresetKey::Channel,          PresetKey::iChannel,
    PresetKey::Volume,           PresetKey::iVolume,          PresetKey::paraVideoBitRate,
    PresetKey::paraSampleRate,   PresetKey::paraAudioBitRate, PresetKey::paraBitExact,
    PresetKey::paraMaxBitrate,   PresetKey::paraBufferSize,   PresetKey::paraLevel,
    PresetKey::paraQscale,       PresetKey::paraGop,          PresetKey::paraCoder,
    PresetKey::paraProfile,      PresetKey::paraBFrames,      PresetKey::paraRefs,
    PresetKey::paraVideoTag,     PresetKey::paraQualityMode,  PresetKey::paraQuality,
    PresetKey::paraSpeed,        PresetKey::paraFitWithin,    PresetKey::paraPixelFormat,
    PresetKey::paraVideoOptions, PresetKey::paraStreamCopy,   PresetKey::paraTargetSize,
};

// Name and absent text of each preset key, at its enum index. A missing list key reads as "null",
// which Items() turns into no items, so its default position chooses nothing.
constexpr TFormatKeyInfo kPresetKeyInfo[] = {
    {"Format", "null"},
    {"FileExt", "mp4"},
    {"VideoSize", "null"},
    {"iVideoSize", "0"},
    {"VideoBitRate", "null"},
    {"iVideoBitRate", "0"},
    {"FrameRate", "null"},
    {"iFrameRate", "0"},
    {"VideoEncoder", "null"},
    {"iVideoEncoder", "0"},
    {"AudioBitRate", "null"},
    {"iAudioBitRate", "0"},
    {"SampleRate", "null"},
    {"iSampleRate", "0"},
    {"AudioEncoder", "null"},
    {"iAudioEncoder", "0"},
    {"Channel", "null"},
    {"iChannel", "0"},
    {"Volume", "null"},
    {"iVolume", "0"},
    {"paraVideoBitRate", "256"},
    {"paraSampleRate", "44100"},
    {"paraAudioBitRate", "128"},
    {"paraBitExact", ""},
    {"paraMaxBitrate", ""},
    {"paraBufferSize", ""},
    {"paraLevel", ""},
    {"paraQscale", ""},
    {"paraGop", ""},
    {"paraCoder", ""},
    {"paraProfile", ""},
    {"paraBFrames", ""},
    {"paraRefs", ""},
    {"paraVideoTag", ""},
    {"paraQualityMode", ""},
    {"paraQuality", ""},
    {"paraSpeed", ""},
    {"paraFitWithin", ""},
    {"paraPixelFormat", ""},
    {"paraVideoOptions", ""},
    {"paraStreamCopy", ""},
    {"paraTargetSize", ""},
};

// The order here is the order of TPresetSection::H264, whose seven slots ReadPresetSection fills
// by index from this table.
constexpr PresetKey kH264Keys[] = {
    PresetKey::paraBitExact, PresetKey::paraMaxBitrate, PresetKey::paraBufferSize,
    PresetKey::paraLevel,    PresetKey::paraQscale,     PresetKey::paraGop,
    PresetKey::paraCoder,
};

// Every UserKey in enum order. ReadUserSection walks kUserKeyInfo by index and relies on this
// order matching it.
constexpr UserKey kUserKeys[] = {
    UserKey::Description,     UserKey::iVideoSize,     UserKey::iVideoBitRate,
    UserKey::iVideoEncoder,   UserKey::iFrameRate,     UserKey::iSampleRate,
    UserKey::iAudioBitRate,   UserKey::iChannel,       UserKey::iVolume,
    UserKey::iAudioEncoder,   UserKey::paraVideoSize,  UserKey::paraVideoBitRate,
    UserKey::paraFrameRate,   UserKey::paraZoom,       UserKey::paraVideoEncoder,
    UserKey::paraBitExact,    UserKey::paraMaxBitrate, UserKey::paraBufferSize,
    UserKey::paraLevel,       UserKey::paraQscale,     UserKey::paraGop,
    UserKey::paraCoder,       UserKey::paraSampleRate, UserKey::paraAudioBitRate,
    UserKey::paraChannel,     UserKey::paraVolume,     UserKey::paraAudioEncoder,
    UserKey::paraQualityMode, UserKey::paraQuality,    UserKey::paraSpeed,
    UserKey::paraLoudness,    UserKey::paraTargetSize,
};

constexpr UserKey kQualityUserKeys[] = {UserKey::paraQualityMode, UserKey::paraQuality,
                                        UserKey::paraSpeed};

// Absent values as the option builder reads them; the positions, which only
// the output settings dialog reads, as it reads them.
constexpr TFormatKeyInfo kUserKeyInfo[] = {
    {"Description", ""},        {"iVideoSize", "0"},         {"iVideoBitRate", "0"},
    {"iVideoEncoder", "0"},     {"iFrameRate", "0"},         {"iSampleRate", "0"},
    {"iAudioBitRate", "0"},     {"iChannel", "0"},           {"iVolume", "0"},
    {"iAudioEncoder", "0"},     {"paraVideoSize", "null"},   {"paraVideoBitRate", "512"},
    {"paraFrameRate", "29.97"}, {"paraZoom", "lbox"},        {"paraVideoEncoder", ""},
    {"paraBitExact", ""},       {"paraMaxBitrate", ""},      {"paraBufferSize", ""},
    {"paraLevel", ""},          {"paraQscale", ""},          {"paraGop", ""},
    {"paraCoder", ""},          {"paraSampleRate", "44100"}, {"paraAudioBitRate", "128"},
    {"paraChannel", "2"},       {"paraVolume", "3"},         {"paraAudioEncoder", ""},
    {"paraQualityMode", ""},    {"paraQuality", ""},         {"paraSpeed", ""},
    {"paraLoudness", ""},       {"paraTargetSize", ""},
};

// These equal sizes keep every index taken from an enum value inside its info table.
static_assert(std::size(kPresetKeys) == std::size(kPresetKeyInfo));
static_assert(std::size(kUserKeys) == std::size(kUserKeyInfo));
static_assert(std::size(kUserKeys) == kUserKeyCount);

// True only when each table element's enum value equals its position. For example, if VideoSize
// came second, index 1 would hold 2 and the static_assert would fail.
constexpr bool KeysInEnumOrder() {
  for (size_t i = 0; i < std::size(kPresetKeys); ++i) {
    if (static_cast<size_t>(kPresetKeys[i]) != i) return false;
  }
  for (size_t i = 0; i < std::size(kUserKeys); ++i) {
    if (static_cast<size_t>(kUserKeys[i]) != i) return false;
  }
  return true;
}
static_assert(KeysInEnumOrder(), "formatInfo key tables out of order");

// Blanks are trimmed before the check, so " 3 " gives 3, while "29.97", "null" and "" give the
// fallback.
int IntegerOr(const std::string& text, int fallback) {
  int32_t value = 0;
  return IsIntegerText(TrimBlanks(text), &value) ? value : fallback;
}

// The key names present in a section, lower-cased.
std::vector<std::string> PresentKeys(const platform::IniFile& ini, const std::string& section) {
  // Lower-cased so that Contains matches key names without regard to letter case.
  std::vector<std::string> keys = ini.ReadSectionKeys(section);
  for (auto& key : keys) key = Lower(key);
  return keys;
}

// The name is lowered as well, so "FileExt" matches a file key written "fileext".
bool Contains(const std::vector<std::string>& lowerKeys, const char* name) {
  return std::find(lowerKeys.begin(), lowerKeys.end(), Lower(name)) != lowerKeys.end();
}

}  // namespace

// Code 12 gives "formatInfo12"; a negative code keeps its minus sign, as in "formatInfo-3".
std::string FormatSectionName(int code) {
  return "formatInfo" + std::to_string(code);
}

// "a,,b," gives "a", "", "b" and "": a trailing comma makes an empty last item, and blanks stay
// inside the items.
std::vector<std::string> SplitFormatList(const std::string& text) {
  std::vector<std::string> items;
  if (text.empty()) return items;
  std::string item;
  for (char c : text) {
    if (c == ',') {
      items.push_back(item);
      item.clear();
    } else {
      item += c;
    }
  }
  items.push_back(item);
  return items;
}

// The static_asserts above keep this index in range for every enumerator.
const TFormatKeyInfo& KeyInfo(PresetKey key) {
  return kPresetKeyInfo[static_cast<size_t>(key)];
}
const TFormatKeyInfo& KeyInfo(UserKey key) {
  return kUserKeyInfo[static_cast<size_t>(key)];
}
std::span<const PresetKey> PresetKeys() {
  return kPresetKeys;
}
std::span<const UserKey> UserKeys() {
  return kUserKeys;
}
std::span<const UserKey> QualityUserKeys() {
  return kQualityUserKeys;
}
std::span<const PresetKey> H264PresetKeys() {
  return kH264Keys;
}

std::string ReadPresetText(const platform::IniFile& presets, int code, PresetKey key) {
  return ReadPresetText(presets, code, key, KeyInfo(key).Absent);
}

std::string ReadPresetText(const platform::IniFile& presets, int code, PresetKey key,
                           const std::string& absent) {
  return presets.ReadString(FormatSectionName(code), KeyInfo(key).Name, absent);
}

// The absent value comes from the table's text: "0" for positions, and 0 for any text that is not
// an integer.
int ReadPresetInteger(const platform::IniFile& presets, int code, PresetKey key) {
  const int absent = IntegerOr(KeyInfo(key).Absent, 0);
  return presets.ReadInteger(FormatSectionName(code), KeyInfo(key).Name, absent);
}

std::string ReadUserText(const platform::IniFile& settings, int code, UserKey key) {
  return ReadUserText(settings, code, key, KeyInfo(key).Absent);
}

std::string ReadUserText(const platform::IniFile& settings, int code, UserKey key,
                         const std::string& absent) {
  return settings.ReadString(FormatSectionName(code), KeyInfo(key).Name, absent);
}

int ReadUserInteger(const platform::IniFile& settings, int code, UserKey key) {
  const int absent = IntegerOr(KeyInfo(key).Absent, 0);
  return settings.ReadInteger(FormatSectionName(code), KeyInfo(key).Name, absent);
}

// The match with "null" is exact and case-sensitive, so "NULL" would be split into one item; ""
// gives no items through SplitFormatList.
std::vector<std::string> TPresetList::Items() const {
  if (Text == kNoList) return {};
  return SplitFormatList(Text);
}

// A position outside the items gives none. For example, Position 3 with "a,b", a negative
// position, or any position on an empty list.
std::optional<std::string> TPresetList::DefaultItem() const {
  auto items = Items();
  if (Position < 0 || Position >= static_cast<int>(items.size())) return std::nullopt;
  return items[Position];
}

TPresetSection ReadPresetSection(const platform::IniFile& presets, int code) {
  platform::IniFile::ReadScope scope(presets);  // one parse for all keys
  TPresetSection section;
  section.Code = code;
  const std::string name = FormatSectionName(code);
  const auto present = PresentKeys(presets, name);
  // An empty section has no keys but still exists, so it counts as present.
  section.Present = !present.empty() || presets.SectionExists(name);
  // Keys not in the file take the table's absent text with no further read.
  auto text = [&](PresetKey key) {
    const TFormatKeyInfo& info = KeyInfo(key);
    return Contains(present, info.Name) ? presets.ReadString(name, info.Name, info.Absent)
                                        : std::string(info.Absent);
  };
  auto list = [&](PresetKey listKey, PresetKey positionKey) {
    TPresetList result;
    result.Text = text(listKey);
    // A position that is not an integer text becomes 0.
    result.Position = IntegerOr(text(positionKey), 0);
    return result;
  };
  section.Format = text(PresetKey::Format);
  section.FileExt = text(PresetKey::FileExt);
  section.VideoSize = list(PresetKey::VideoSize, PresetKey::iVideoSize);
  section.VideoBitRate = list(PresetKey::VideoBitRate, PresetKey::iVideoBitRate);
  section.FrameRate = list(PresetKey::FrameRate, PresetKey::iFrameRate);
  section.VideoEncoder = list(PresetKey::VideoEncoder, PresetKey::iVideoEncoder);
  section.AudioBitRate = list(PresetKey::AudioBitRate, PresetKey::iAudioBitRate);
  section.SampleRate = list(PresetKey::SampleRate, PresetKey::iSampleRate);
  section.AudioEncoder = list(PresetKey::AudioEncoder, PresetKey::iAudioEncoder);
  section.Channel = list(PresetKey::Channel, PresetKey::iChannel);
  section.Volume = list(PresetKey::Volume, PresetKey::iVolume);
  section.paraVideoBitRate = text(PresetKey::paraVideoBitRate);
  section.paraSampleRate = text(PresetKey::paraSampleRate);
  section.paraAudioBitRate = text(PresetKey::paraAudioBitRate);
  // H264[i] takes the i-th key of kH264Keys.
  for (size_t i = 0; i < std::size(kH264Keys); ++i) section.H264[i] = text(kH264Keys[i]);
  // Only "true" counts, after trimming and in any letter case; "yes" or "1" gives false.
  section.FitWithin = Lower(TrimBlanks(text(PresetKey::paraFitWithin))) == "true";
  section.StreamCopy = Lower(TrimBlanks(text(PresetKey::paraStreamCopy))) == "true";
  section.QualityMode = text(PresetKey::paraQualityMode);
  section.Quality = text(PresetKey::paraQuality);
  section.Speed = text(PresetKey::paraSpeed);
  return section;
}

// Found tells a key written empty apart from an absent key, since both can hold "" in Values.
TUserSection ReadUserSection(const platform::IniFile& settings, int code) {
  platform::IniFile::ReadScope scope(settings);  // one parse for all keys
  TUserSection section;
  section.Code = code;
  const std::string name = FormatSectionName(code);
  const auto present = PresentKeys(settings, name);
  section.Present = !present.empty() || settings.SectionExists(name);
  // Index i is both the kUserKeyInfo slot and the UserKey value, which KeysInEnumOrder ensures.
  for (size_t i = 0; i < kUserKeyCount; ++i) {
    const TFormatKeyInfo& info = kUserKeyInfo[i];
    section.Found[i] = Contains(present, info.Name);
    section.Values[i] =
        section.Found[i] ? settings.ReadString(name, info.Name, info.Absent) : info.Absent;
  }
  return section;
}

// ---------------------------------------------------------------------------
// An entry's defaults.

std::string PresetMuxerName(const std::string& format, bool audioOnly) {
  // "flv", "avi" and "asf" appear in both lists, so they are passed on for video and for
  // audio-only outputs.
  static constexpr const char* kVideoContainers[] = {"ipod", "3gp", "3g2",    "avi", "psp", "mov",
                                                     "vcd",  "flv", "mpegts", "vob", "asf", "dv"};
  static constexpr const char* kAudioContainers[] = {"amr",  "ac3", "asf", "aiff",     "au", "voc",
                                                     "flac", "flv", "avi", "matroska", "mmf"};
  // Disc targets map to their muxer in any letter case. Any other format is returned lower-cased
  // only when it is on the list for its kind: "AVI" for video gives "avi", while "mp4" gives "".
  const std::string word = Lower(format);
  if (word == "ntsc-dvd" || word == "pal-dvd") return "dvd";
  if (word == "ntsc-vcd" || word == "pal-vcd") return "vcd";
  if (word == "ntsc-svcd" || word == "pal-svcd") return "svcd";
  auto in = [&](const auto& words) {
    return std::any_of(std::begin(words), std::end(words),
                       [&](const char* w) { return word == w; });
  };
  if (audioOnly ? in(kAudioContainers) : in(kVideoContainers)) return word;
  return "";
}

TEntryDefaults EntryDefaults(const TPresetSection& preset) {
  TEntryDefaults defaults;
  // Audio-only when the video encoder list is "null" or empty.
  defaults.AudioOnly = preset.VideoEncoder.Items().empty();
  defaults.Muxer = PresetMuxerName(preset.Format, defaults.AudioOnly);
  defaults.FileExt = preset.FileExt;
  if (!defaults.AudioOnly) {
    auto item = preset.VideoEncoder.DefaultItem();
    // An item that VideoEncoderForItem does not map, or a missing default item, leaves
    // VideoEncoder "".
    if (item) defaults.VideoEncoder = VideoEncoderForItem(*item).value_or("");
  }
  auto audioItem = preset.AudioEncoder.DefaultItem();
  // The audio encoder is read for video outputs too; without a default item it stays "".
  if (audioItem) defaults.AudioEncoder = AudioEncoderForItem(*audioItem).value_or("");
  return defaults;
}

TPresetDefaults ReadEntryDefaults(const platform::IniFile& presets, int code) {
  platform::IniFile::ReadScope scope(presets);  // one parse for all keys
  TPresetDefaults result;
  const std::string name = FormatSectionName(code);
  // A section without a Format key still counts as present.
  const std::string format = ReadPresetText(presets, code, PresetKey::Format, "\n");
  // The section is present when it has a Format key or exists at all; otherwise the defaults stay
  // empty.
  result.Present = format != "\n" || presets.SectionExists(name);
  if (!result.Present) return result;
  TPresetSection preset;
  preset.Code = code;
  preset.Present = true;
  // The sentinel is swapped for the table's absent "null", so PresetMuxerName sees a missing
  // format as "null" and gives "".
  preset.Format = format == "\n" ? KeyInfo(PresetKey::Format).Absent : format;
  preset.FileExt = ReadPresetText(presets, code, PresetKey::FileExt);
  preset.VideoEncoder.Text = ReadPresetText(presets, code, PresetKey::VideoEncoder);
  // The position is read only when there are items to choose from; otherwise it stays 0, which
  // saves a parse of the file.
  if (!preset.VideoEncoder.Items().empty()) {
    preset.VideoEncoder.Position = ReadPresetInteger(presets, code, PresetKey::iVideoEncoder);
  }
  preset.AudioEncoder.Text = ReadPresetText(presets, code, PresetKey::AudioEncoder);
  if (!preset.AudioEncoder.Items().empty()) {
    preset.AudioEncoder.Position = ReadPresetInteger(presets, code, PresetKey::iAudioEncoder);
  }
  // EntryDefaults uses only Format, FileExt and the two encoder lists, which are the fields filled
  // here.
  result.Defaults = EntryDefaults(preset);
  return result;
}

}  // namespace app
