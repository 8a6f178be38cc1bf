/*
 * Turns option records into ordered name and value pairs. Each field becomes a pair only under its
 * own condition (set, positive, non-empty or flagged), and times become seconds text with six
 * decimals. The output's creation time becomes UTC text through the C library's time-zone rules.
 * The always-copied output fields are checked against the output's own option lines, so an
 * untouched field does not repeat a name those lines give.
 */
#include "media/engine/record_options.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace media {
namespace {

std::string IntText(int64_t value) {
  return std::to_string(value);
}

// %g keeps six significant digits and drops trailing zeros: a MuxPreload of 0.44f prints as
// "0.44".
std::string FloatText(float value) {
  char text[64];
  std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
  return text;
}

}  // namespace

std::string MicrosecondsText(int64_t microseconds) {
  const bool negative = microseconds < 0;
  // Magnitude in unsigned arithmetic: the most negative value has no
  // positive counterpart.
  const uint64_t magnitude =
      negative ? 0 - static_cast<uint64_t>(microseconds) : static_cast<uint64_t>(microseconds);
  char text[48];
  // -1500000 gives magnitude 1500000 and prints "-1.500000"; 5 prints "0.000005".
  std::snprintf(text, sizeof text, "%s%" PRIu64 ".%06" PRIu64, negative ? "-" : "",
                magnitude / 1000000, magnitude % 1000000);
  return text;
}

TOptionPairs InputRecordOptions(const TInputOptions& options) {
  TOptionPairs pairs;
  if (!options.FileFormat.empty()) pairs.emplace_back("f", options.FileFormat);
  // Any value but kNoTimestamp is written, 0 and negative ones included.
  if (options.StartTime != kNoTimestamp)
    pairs.emplace_back("ss", MicrosecondsText(options.StartTime));
  if (options.ProgramID >= 0) pairs.emplace_back("programid", IntText(options.ProgramID));
  return pairs;
}

std::string TimestampOptionText(double days) {
  if (!(days >= 0)) return {};  // also NaN
  if (days == 0) return "now";
  // Days since 1899-12-30 in local time -> broken-down local time -> UTC
  // through the system's time-zone rules (daylight saving included).
  constexpr double kUnixEpochDays = 25569.0;  // 1970-01-01
  // 25569.5 days gives 43200 seconds, noon of the epoch day in local wall-clock terms.
  const double localSeconds = (days - kUnixEpochDays) * 86400.0;
  // The bound keeps the seconds far inside the int64_t range before they are cast to integers
  // below.
  if (!std::isfinite(localSeconds) || std::fabs(localSeconds) > 1e14) return {};
  const double whole = std::floor(localSeconds);
  int64_t micro = static_cast<int64_t>(std::nearbyint((localSeconds - whole) * 1e6));
  time_t asUtc = static_cast<time_t>(whole);
  // Rounding can reach a whole second: a fraction of 0.9999996 gives 1000000 microseconds, which
  // is carried here into the seconds.
  if (micro >= 1000000) {
    ++asUtc;
    micro -= 1000000;
  }
  std::tm local{};
  gmtime_r(&asUtc, &local);  // the local wall-clock fields
  // -1 lets mktime decide from the zone rules whether daylight saving applies to that wall-clock
  // time.
  local.tm_isdst = -1;
  const time_t utc = std::mktime(&local);
  std::tm out{};
  gmtime_r(&utc, &out);
  char text[80];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%06dZ", out.tm_year + 1900,
                out.tm_mon + 1, out.tm_mday, out.tm_hour, out.tm_min, out.tm_sec,
                static_cast<int>(micro));
  return text;
}

TOptionPairs OutputRecordOptions(const TOutputOptions& o, const std::vector<TOptionLine>& lines) {
  TOptionPairs pairs;
  auto add = [&](const char* name, std::string value) {
    pairs.emplace_back(name, std::move(value));
  };
  // A field copied always, unless it is untouched and the lines set it.
  auto always = [&](const char* name, std::string value, bool atReset) {
    const bool given = std::any_of(lines.begin(), lines.end(),
                                   [&](const TOptionLine& line) { return line.Key == name; });
    if (!(atReset && given)) add(name, std::move(value));
  };
  if (!o.FileFormat.empty()) add("f", o.FileFormat);
  if (o.PacketSize > 0) add("packetsize", IntText(o.PacketSize));
  if (o.MuxRate > 0) add("muxrate", IntText(o.MuxRate));
  if (o.MuxDelay > 0) add("muxdelay", FloatText(o.MuxDelay));
  if (o.MuxPreload > 0) add("muxpreload", FloatText(o.MuxPreload));
  if (o.DisableAudio) add("an", "1");
  // A volume of 0 is written too; only a negative one is left out.
  if (o.AudioVolume >= 0) add("vol", IntText(o.AudioVolume));
  if (o.AudioChannels > 0) add("ac", IntText(o.AudioChannels));
  if (o.AudioSampleRate > 0) add("ar", IntText(o.AudioSampleRate));
  if (o.AudioBitrate > 0) add("ab", IntText(o.AudioBitrate));
  if (o.AudioBitrateTolerance > 0) add("abt", IntText(o.AudioBitrateTolerance));
  always("alang", o.AudioLanguage, o.AudioLanguage.empty());
  // The reset value of async is 0 and that of vsync is -1 (below); only those values count as
  // untouched.
  always("async", IntText(o.AudioSync), o.AudioSync == 0);
  if (!o.AudioTag.empty()) add("atag", o.AudioTag);
  if (o.DisableVideo) add("vn", "1");
  if (!o.FrameRate.empty()) add("r", o.FrameRate);
  if (!o.FrameAspectRatio.empty()) add("aspect", o.FrameAspectRatio);
  if (o.CropTop > 0) add("croptop", IntText(o.CropTop));
  if (o.CropBottom > 0) add("cropbottom", IntText(o.CropBottom));
  if (o.CropLeft > 0) add("cropleft", IntText(o.CropLeft));
  if (o.CropRight > 0) add("cropright", IntText(o.CropRight));
  if (o.GOPSize > 0) add("g", IntText(o.GOPSize));
  if (o.VideoBitrate > 0) add("vb", IntText(o.VideoBitrate));
  if (o.VideoMaxRate > 0) add("maxrate", IntText(o.VideoMaxRate));
  if (o.VideoMinRate > 0) add("minrate", IntText(o.VideoMinRate));
  if (o.VideoBitrateTolerance > 0) add("bt", IntText(o.VideoBitrateTolerance));
  if (o.VideoBufSize > 0) add("bufsize", IntText(o.VideoBufSize));
  always("vsync", IntText(o.VideoSync), o.VideoSync == -1);
  if (!o.VideoTag.empty()) add("vtag", o.VideoTag);
  always("vlang", o.VideoLanguage, o.VideoLanguage.empty());
  if (o.DisableSubtitle) add("sn", "1");
  always("slang", o.SubtitleLanguage, o.SubtitleLanguage.empty());
  if (o.InputSync) add("isync", "1");
  if (o.CopyTimestamps) add("copyts", "1");
  if (o.StartTime != kNoTimestamp) add("ss", MicrosecondsText(o.StartTime));
  if (o.RecordingTime != kNoTimestamp) add("t", MicrosecondsText(o.RecordingTime));

  const TStreamInfo& info = o.Info;
  // Empty for a negative, NaN or out-of-range time, so no timestamp pair is added then.
  const std::string timestamp = TimestampOptionText(info.Timestamp);
  if (!timestamp.empty()) add("timestamp", timestamp);
  // Metadata pairs share one name and are kept as separate entries, in the order they are added.
  if (info.Year > 0) add("metadata", "year=" + IntText(info.Year));
  if (info.Track > 0) add("metadata", "track=" + IntText(info.Track));
  // The table fixes the order of the text metadata after year and track; empty texts are skipped.
  const std::pair<const char*, const std::string*> texts[] = {
      {"title", &info.Title},     {"author", &info.Author}, {"copyright", &info.Copyright},
      {"comment", &info.Comment}, {"album", &info.Album},   {"genre", &info.Genre}};
  for (const auto& [key, value] : texts)
    if (!value->empty()) add("metadata", std::string(key) + "=" + *value);
  return pairs;
}

}  // namespace media
