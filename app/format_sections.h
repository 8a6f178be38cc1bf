// The "formatInfo" sections of the format preset file and of the settings
// file: the section name of an entry, the key layout of both (names, file
// order and the values of absent keys), typed readers key by key and for a
// whole section, and an entry's defaults as the preset's default positions
// choose them.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/ini_file.h"

namespace app {

// "formatInfo" + the code in decimal.
std::string FormatSectionName(int code);

// The text of a list key meaning "no list".
inline constexpr const char* kNoList = "null";
// Frame size, bit rate, sample rate ... item that keeps the source's value.
inline constexpr const char* kAsSource = "as source";

// Splits a list text as the output settings dialog fills its boxes: every
// "," ends an item, the end of the text ends the last one, nothing is
// trimmed; "" gives no items.
std::vector<std::string> SplitFormatList(const std::string& text);

// Keys of a section of the format preset file, in file order.
enum class PresetKey {
  Format,
  FileExt,
  VideoSize,
  iVideoSize,
  VideoBitRate,
  iVideoBitRate,
  FrameRate,
  iFrameRate,
  VideoEncoder,
  iVideoEncoder,
  AudioBitRate,
  iAudioBitRate,
  SampleRate,
  iSampleRate,
  AudioEncoder,
  iAudioEncoder,
  Channel,
  iChannel,
  Volume,
  iVolume,
  paraVideoBitRate,
  paraSampleRate,
  paraAudioBitRate,
  paraBitExact,
  paraMaxBitrate,
  paraBufferSize,
  paraLevel,
  paraQscale,
  paraGop,
  paraCoder,
  // What the device decodes, read by the option builder: the H.264
  // profile, B-frames (also of Xvid) and references, and the FourCC of
  // MPEG-4 in AVI.
  paraProfile,
  paraBFrames,
  paraRefs,
  paraVideoTag,
  // Entries of today's formats. The rate control ("quality" / "bitrate" / "size"),
  // the quality value and the encoder's speed preset; "true" where the
  // frame size is a box the picture is fitted into with its own shape;
  // the pixel format; further encoder and muxer option lines ("|" between
  // lines); "true" where every stream is copied as it is; the file size
  // a "size" entry fits its output into, in MB (10^6 bytes).
  paraQualityMode,
  paraQuality,
  paraSpeed,
  paraFitWithin,
  paraPixelFormat,
  paraVideoOptions,
  paraStreamCopy,
  paraTargetSize,
};

// Keys of a user section of the settings file, in the order the output
// settings dialog writes them.
enum class UserKey {
  Description,
  iVideoSize,
  iVideoBitRate,
  iVideoEncoder,
  iFrameRate,
  iSampleRate,
  iAudioBitRate,
  iChannel,
  iVolume,
  iAudioEncoder,
  paraVideoSize,
  paraVideoBitRate,
  paraFrameRate,
  paraZoom,
  paraVideoEncoder,
  paraBitExact,
  paraMaxBitrate,
  paraBufferSize,
  paraLevel,
  paraQscale,
  paraGop,
  paraCoder,
  paraSampleRate,
  paraAudioBitRate,
  paraChannel,
  paraVolume,
  paraAudioEncoder,
  // Written only for entries with a rate control of their own: the chosen
  // mode, quality value and speed preset ("" = the preset's).
  paraQualityMode,
  paraQuality,
  paraSpeed,
  // The loudness normalisation of an entry with sound (loudness_target.h);
  // absent: off.
  paraLoudness,
  // The file size of the "size" rate control, MB (10^6 bytes).
  paraTargetSize,
};

struct TFormatKeyInfo {
  const char* Name;
  // The value when the key is absent, as text (positions: "0").
  const char* Absent;
};

const TFormatKeyInfo& KeyInfo(PresetKey key);
const TFormatKeyInfo& KeyInfo(UserKey key);
std::span<const PresetKey> PresetKeys();
std::span<const UserKey> UserKeys();
// The H.264 keys, which the dialog copies from the preset file into the
// user section when "H264" is chosen.
std::span<const PresetKey> H264PresetKeys();

// `paraAudioEncoder` of an audio-only output when the key is absent.
inline constexpr const char* kAudioOnlyEncoderAbsent = "libfaac";

// Key by key, with the table's absent value or an explicit one.
std::string ReadPresetText(const platform::IniFile& presets, int code, PresetKey key);
std::string ReadPresetText(const platform::IniFile& presets, int code, PresetKey key,
                           const std::string& absent);
// Integer keys; a value that is not an integer gives the absent value.
int ReadPresetInteger(const platform::IniFile& presets, int code, PresetKey key);
std::string ReadUserText(const platform::IniFile& settings, int code, UserKey key);
std::string ReadUserText(const platform::IniFile& settings, int code, UserKey key,
                         const std::string& absent);
int ReadUserInteger(const platform::IniFile& settings, int code, UserKey key);

// One value list of a preset section: its text and default position.
struct TPresetList {
  std::string Text = "null";  // as read
  int Position = 0;           // absent: 0

  // The items; none for "null" and for "".
  std::vector<std::string> Items() const;
  // The item at the default position, or none.
  std::optional<std::string> DefaultItem() const;
};

// A whole section of the format preset file.
struct TPresetSection {
  int Code = 0;
  bool Present = false;  // the section exists
  std::string Format;    // absent: "null"
  std::string FileExt;   // absent: "mp4"
  TPresetList VideoSize, VideoBitRate, FrameRate, VideoEncoder;
  TPresetList AudioBitRate, SampleRate, AudioEncoder, Channel, Volume;
  std::string paraVideoBitRate;  // absent: "256"
  std::string paraSampleRate;    // absent: "44100"
  std::string paraAudioBitRate;  // absent: "128"
  // The H.264 keys in the order of H264PresetKeys(); absent: "".
  std::array<std::string, 7> H264;
  // Today's entries: fitted into the frame size with the picture's shape,
  // or every stream copied; the rate control's mode, value and speed
  // (absent: "").
  bool FitWithin = false;
  bool StreamCopy = false;
  std::string QualityMode, Quality, Speed;
};
TPresetSection ReadPresetSection(const platform::IniFile& presets, int code);

inline constexpr size_t kUserKeyCount = static_cast<size_t>(UserKey::paraTargetSize) + 1;
// The user keys the dialog writes only for entries with a rate control.
std::span<const UserKey> QualityUserKeys();

// A whole user section of the settings file, every key as text, absent keys
// with the table's absent values.
struct TUserSection {
  int Code = 0;
  bool Present = false;  // the section exists
  std::array<std::string, kUserKeyCount> Values;
  std::array<bool, kUserKeyCount> Found{};  // the key is in the file

  const std::string& Value(UserKey key) const { return Values[static_cast<size_t>(key)]; }
  bool Has(UserKey key) const { return Found[static_cast<size_t>(key)]; }
};
TUserSection ReadUserSection(const platform::IniFile& settings, int code);

// ---------------------------------------------------------------------------
// An entry's defaults.

// The muxer name the conversion hands to the engine for a preset `Format`
// (disc targets name their muxer: "ntsc-dvd" -> "dvd"); "" when the engine
// chooses the muxer from the output file's extension.
std::string PresetMuxerName(const std::string& format, bool audioOnly);

// The defaults of an entry: what the preset's default positions choose.
struct TEntryDefaults {
  bool AudioOnly = false;    // no video encoder list
  std::string Muxer;         // PresetMuxerName; "" = by extension
  std::string FileExt;       // without the point
  std::string VideoEncoder;  // `paraVideoEncoder` of the default item ("" audio-only)
  std::string AudioEncoder;  // `paraAudioEncoder` of the default item ("" none)
};
TEntryDefaults EntryDefaults(const TPresetSection& preset);
// The same from the file, reading only the keys it needs (every read parses
// the file, so this is the cheap way through the whole catalogue). Empty
// (`Present` false) when the section is missing.
struct TPresetDefaults {
  bool Present = false;
  TEntryDefaults Defaults;
};
TPresetDefaults ReadEntryDefaults(const platform::IniFile& presets, int code);

}  // namespace app
