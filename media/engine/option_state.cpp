/*
 * Turns option name/value pairs, as typed on a command line, into fields of a TOptionState.
 * ApplyOption looks the name up in a fixed table. A listed name runs its handler, which parses the
 * value and writes context.State, or works through context.Host, context.Store or the engine log.
 * Any other name goes to the generic option store. Bad values raise EngineException with a message
 * naming the option and the raw value. Some handlers read fields that earlier options set: the
 * crop options compare against the frame size from -s, and the -new* options need an output file
 * to exist already.
 */
#include "media/engine/option_state.h"

#include <charconv>
#include <cmath>
#include <ctime>
#include <limits>
#include <string_view>

#include "media/binding/engine_log.h"
#include "media/binding/entry_table.h"
#include "media/binding/option_store.h"
#include "media/engine/codec_presets.h"
#include "media/engine/converter_options.h"
#include "media/engine/engine_exception.h"
#include "media/engine/target_presets.h"
#include "platform/folders.h"

namespace media {

void ResetOptionState(TOptionState& state) {
  // Assigning a default-constructed state resets every field at once, including the stream maps,
  // metadata and filter chains collected so far.
  state = TOptionState{};
}

int StreamIdFor(const TOptionState& state, int index) {
  // Returns 0 for any index outside 0..kMaxStreams-1, so callers may pass an unchecked index.
  // Otherwise it returns the id that -streamid stored for that stream, or the default value when
  // none was given.
  return index >= 0 && index < kMaxStreams ? state.StreamIds[static_cast<size_t>(index)] : 0;
}

// --- Number conversions ------------------------------------------------------

namespace {

[[noreturn]] void RaiseInvalidNumber(const std::string& name, const std::string& value,
                                     const char* expected) {
  // [[noreturn]] lets callers use this in place of a return value. The message quotes the value as
  // given, untrimmed, and names the kind of value that was expected.
  throw EngineException::Format("Invalid value \"%s\" for option \"%s\": %s is expected",
                                value.c_str(), name.c_str(), expected);
}

// Drops one leading "+"; false when a second sign follows it.
bool SkipPlus(std::string_view& text) {
  // from_chars does not accept a leading '+', so one is removed here. Examples: "+5" becomes "5"
  // (true), "+-5" and "++5" give false, and "-5" is left as it is (true). A lone "+" leaves "",
  // which the caller's parse then refuses.
  if (text.empty() || text.front() != '+') return true;
  text.remove_prefix(1);
  return text.empty() || (text.front() != '+' && text.front() != '-');
}

// Reads a whole decimal integer (optional sign) from `text`; false when the
// text is anything else or out of range.
template <typename T>
bool ReadWholeInteger(std::string_view text, T& out) {
  if (!SkipPlus(text)) return false;
  // The whole text must be consumed and the value must fit T, so "12x", "" and "3000000000" (for
  // int) all give false. from_chars also refuses leading spaces, which is why callers trim first.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
  return error == std::errc() && end == text.data() + text.size();
}

// Reads a leading decimal integer (optional sign) and moves `text` past it.
bool ReadLeadingInteger(std::string_view& text, long long& out) {
  // Parses a copy so that `text` moves only on success. The cut is measured from text.data(), so a
  // skipped '+' is consumed too: "+3:4" gives 3 and leaves ":4".
  std::string_view digits = text;
  if (!SkipPlus(digits)) return false;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), out);
  if (error != std::errc()) return false;
  text.remove_prefix(static_cast<size_t>(end - text.data()));
  return true;
}

bool ReadWholeFloat(std::string_view text, double& out) {
  if (!SkipPlus(text)) return false;
  // general format accepts "1.5" and "1e20" but not hex. The isfinite check then refuses "inf" and
  // "nan".
  const auto [end, error] =
      std::from_chars(text.data(), text.data() + text.size(), out, std::chars_format::general);
  return error == std::errc() && end == text.data() + text.size() && std::isfinite(out);
}

}  // namespace

int ParseIntValue(const std::string& name, const std::string& value) {
  int result = 0;
  // Surrounding spaces are trimmed first, so " 42 " gives 42. "4.2" and "42abc" raise.
  if (!ReadWholeInteger(TrimText(value), result)) RaiseInvalidNumber(name, value, "an integer");
  return result;
}

int64_t ParseInt64Value(const std::string& name, const std::string& value) {
  int64_t result = 0;
  if (!ReadWholeInteger(TrimText(value), result)) RaiseInvalidNumber(name, value, "an integer");
  return result;
}

float ParseFloatValue(const std::string& name, const std::string& value) {
  // Parsed as a double and then held to float range, so the cast cannot produce infinity. For
  // example, "1e39" is refused, while "1e-50" quietly becomes 0.
  double result = 0;
  if (!ReadWholeFloat(TrimText(value), result) ||
      std::fabs(result) > std::numeric_limits<float>::max()) {
    RaiseInvalidNumber(name, value, "a number");
  }
  return static_cast<float>(result);
}

void SetCodecName(TOptionState& state, AVMediaType type, const std::string& value) {
  // An empty value leaves the state untouched. Any type other than audio or subtitle selects the
  // video fields. The name is cleared first, so "copy" sets the copy flag and leaves no codec
  // name; any other value is stored as the name.
  if (value.empty()) return;
  std::string* name = &state.VideoCodecName;
  bool* copy = &state.VideoStreamCopy;
  if (type == AVMEDIA_TYPE_AUDIO) {
    name = &state.AudioCodecName;
    copy = &state.AudioStreamCopy;
  } else if (type == AVMEDIA_TYPE_SUBTITLE) {
    name = &state.SubtitleCodecName;
    copy = &state.SubtitleStreamCopy;
  }
  name->clear();
  if (value == "copy") {
    *copy = true;
  } else {
    *name = value;
  }
}

// --- Option handlers -----------------------------------------------------------

namespace {

using THandler = void (*)(TOptionContext& context, const std::string& name,
                          const std::string& value);

void Log(TOptionContext& context, TLogLevel level, const std::string& text) {
  // Every handler's message is logged under the context's LogSender, at the level given.
  EngineLog().LogMessage(context.LogSender, level, text);
}

// Field setters by value kind: "flag" is true unless the value is exactly
// "0"; "any" sets true whatever the value.
template <bool TOptionState::*Field>
void Flag(TOptionContext& context, const std::string&, const std::string& value) {
  context.State.*Field = value != "0";
}
template <bool TOptionState::*Field>
void AnyTrue(TOptionContext& context, const std::string&, const std::string&) {
  context.State.*Field = true;
}
template <int TOptionState::*Field>
void Int(TOptionContext& context, const std::string& name, const std::string& value) {
  // ParseIntValue raises before the assignment, so a refused value leaves the field as it was.
  context.State.*Field = ParseIntValue(name, value);
}
template <int TOptionState::*Field>
void PositiveInt(TOptionContext& context, const std::string& name, const std::string& value) {
  // Zero or a negative number is accepted without an error but changes nothing. For example, "-ar
  // 0" keeps the sample rate set earlier.
  const int number = ParseIntValue(name, value);
  if (number > 0) context.State.*Field = number;
}
template <float TOptionState::*Field>
void Float(TOptionContext& context, const std::string& name, const std::string& value) {
  context.State.*Field = ParseFloatValue(name, value);
}
// Stores the value exactly as given, untrimmed and possibly empty.
template <std::string TOptionState::*Field>
void Text(TOptionContext& context, const std::string&, const std::string& value) {
  context.State.*Field = value;
}

int64_t ParseTime(const std::string& name, const std::string& value, bool duration) {
  int64_t microseconds = 0;
  // The last argument picks the parse mode. With 1 the value is read as a length, so "90" and
  // "1:30" both give 90,000,000 µs. With 0 it is read as a date. The result is always in
  // microseconds.
  if (lib::av_parse_time(&microseconds, value.c_str(), duration ? 1 : 0) < 0) {
    throw EngineException::Format("Invalid %s for %s: %s", duration ? "duration" : "date",
                                  name.c_str(), value.c_str());
  }
  return microseconds;
}

template <int64_t TOptionState::*Field>
void Duration(TOptionContext& context, const std::string& name, const std::string& value) {
  // Used for -ss and -itsoffset; both are stored in microseconds.
  context.State.*Field = ParseTime(name, value, true);
}

void DoNothing(TOptionContext& context, const std::string& name, const std::string&) {
  // The value is ignored. Listing these names keeps them out of the generic store, which would
  // otherwise receive them.
  Log(context, llInfo, "Do nothing: option - " + name);
}

void LogLevel(TOptionContext&, const std::string& name, const std::string& value) {
  try {
    // Whatever SetLogLevelByName raises is replaced by a message that names the option and the
    // expected value.
    EngineLog().SetLogLevelByName(value);
  } catch (const std::exception&) {
    RaiseInvalidNumber(name, value, "a level name or an integer");
  }
}

void TimeLimit(TOptionContext& context, const std::string&, const std::string&) {
  // Only logs a warning and sets no limit; the value is ignored.
  Log(context, llWarning, "Warning: -timelimit not implemented on Windows");
}

void Todo(TOptionContext&, const std::string& name, const std::string&) {
  // Raises on every use, so a listed name such as -threads is refused instead of reaching the
  // store.
  throw EngineException("TODO: option - " + name);
}

void ForcedFormat(TOptionContext& context, const std::string&, const std::string& value) {
  // "pgmyuv" is turned into the image2 format plus a compatibility flag. Any other value is stored
  // verbatim as the forced format.
  if (value == "pgmyuv") {
    context.State.FileFormat = "image2";
    context.State.PgmyuvCompatibility = true;
    Log(context, llInfo, "pgmyuv format is deprecated, use image2");
  } else {
    context.State.FileFormat = value;
  }
}

// Reads "number", then (when more follows) one separator character and the
// next number, `count` numbers at most; false on anything else.
bool ReadNumberList(std::string_view text, long long* numbers, int count, int& read) {
  // Any single character separates the numbers. With count 4: "0:1:0:2" reads 4, "0:1" reads 2,
  // and "1.5" reads 1 and 5. "0:1:" fails because an empty tail follows the separator, and a fifth
  // number fails because text is left over.
  read = 0;
  while (read < count) {
    if (!ReadLeadingInteger(text, numbers[read])) return false;
    ++read;
    if (text.empty()) return true;
    text.remove_prefix(1);  // the separator
  }
  return false;  // text left over
}

[[noreturn]] void RaiseSyntax(const std::string& name, const std::string& value,
                              const char* syntax) {
  throw EngineException::Format("Invalid value \"%s\" for option \"%s\", required syntax is \"%s\"",
                                value.c_str(), name.c_str(), syntax);
}

bool AllInRange(const long long* numbers, int count, long long low, long long high) {
  for (int i = 0; i < count; ++i) {
    // Both bounds are inclusive.
    if (numbers[i] < low || numbers[i] > high) return false;
  }
  return true;
}

void Map(TOptionContext& context, const std::string& name, const std::string& value) {
  static constexpr const char* kSyntax = "file:stream[:syncfile:syncstream]";
  long long numbers[4] = {};
  int read = 0;
  // Exactly 2 or 4 numbers are accepted, each in 0..INT_MAX, so the casts below are exact. For
  // example, "0:1:2" (three numbers) is refused.
  if (!ReadNumberList(value, numbers, 4, read) || (read != 2 && read != 4) ||
      !AllInRange(numbers, read, 0, std::numeric_limits<int>::max())) {
    RaiseSyntax(name, value, kSyntax);
  }
  TStreamMap map;
  map.FileIndex = static_cast<int>(numbers[0]);
  map.StreamIndex = static_cast<int>(numbers[1]);
  // With only two numbers, sync follows the mapped stream itself: "0:1" syncs on file 0, stream 1.
  // "0:1:1:0" syncs on file 1, stream 0 instead.
  map.SyncFileIndex = read == 4 ? static_cast<int>(numbers[2]) : map.FileIndex;
  map.SyncStreamIndex = read == 4 ? static_cast<int>(numbers[3]) : map.StreamIndex;
  context.State.StreamMaps.push_back(map);
}

void MapMetaData(TOptionContext& context, const std::string& name, const std::string& value) {
  long long numbers[2] = {};
  int read = 0;
  // Exactly two non-negative numbers are required, the output file first and then the input file.
  if (!ReadNumberList(value, numbers, 2, read) || read != 2 ||
      !AllInRange(numbers, read, 0, std::numeric_limits<int>::max())) {
    RaiseSyntax(name, value, "outfile:infile");
  }
  context.State.MetaDataMaps.push_back(
      TMetaDataMap{static_cast<int>(numbers[0]), static_cast<int>(numbers[1])});
}

void RecordingTime(TOptionContext& context, const std::string& name, const std::string& value) {
  context.State.RecordingTime = ParseTime(name, value, true);
  // Besides storing the length in microseconds, this passes it to the host when there is one.
  if (context.Host) context.Host->SetTotalDuration(context.State.RecordingTime);
}

void ItsScale(TOptionContext& context, const std::string& name, const std::string& value) {
  std::string_view rest = value;
  long long stream = 0;
  // The check needs a non-negative index followed by at least a separator and one more character.
  // For "0:1.5": the index is 0, the rest is ":1.5", the separator is dropped, and the scale
  // becomes 1.5.
  if (!ReadLeadingInteger(rest, stream) || rest.size() < 2 || stream < 0) {
    RaiseSyntax(name, value, "stream:scale");
  }
  // A stream index past the array gets its own message rather than the syntax message.
  if (stream >= kMaxStreams) {
    throw EngineException::Format("stream index over MAX_STREAMS(%d)", kMaxStreams);
  }
  rest.remove_prefix(1);  // the separator
  double scale = 0;
  if (!ReadWholeFloat(TrimText(rest), scale)) RaiseInvalidNumber(name, value, "a number");
  context.State.InputTsScale[static_cast<size_t>(stream)] = scale;
}

void Timestamp(TOptionContext& context, const std::string& name, const std::string& value) {
  const int64_t microseconds = ParseTime(name, value, false);
  // The date is parsed in microseconds and stored as whole seconds, rounded by nearbyint. For
  // example, 1,600,000 µs gives 2.
  context.State.RecordingTimestamp = static_cast<int64_t>(std::nearbyint(microseconds / 1e6));
}

void FileSizeLimit(TOptionContext& context, const std::string& name, const std::string& value) {
  // Accepts the full 64-bit range; no bound is applied here.
  context.State.LimitFilesize = ParseInt64Value(name, value);
}

void Metadata(TOptionContext& context, const std::string&, const std::string& value) {
  // The value is split at the first '='. So "title=a=b" gives the key "title" and the value "a=b".
  // Entries are appended, so repeated keys are all kept.
  const size_t equals = value.find('=');
  if (equals == std::string::npos) throw EngineException("Missing =");
  context.State.Metadata.emplace_back(value.substr(0, equals), value.substr(equals + 1));
}

void Target(TOptionContext& context, const std::string&, const std::string& value) {
  std::string type = TrimText(value);
  std::string norm = "auto";
  // The prefixes are tried in order and the first match wins. "pal-dvd" gives norm "pal" and type
  // "dvd". A value without a prefix keeps norm "auto" and is passed on whole as the type.
  for (const char* prefix : {"pal-", "ntsc-", "film-"}) {
    const std::string_view p = prefix;
    if (type.compare(0, p.size(), p) == 0) {
      norm = std::string(p.substr(0, p.size() - 1));
      type.erase(0, p.size());
      break;
    }
  }
  ApplyTarget(context, type, norm, "ntsc");
}

void BitstreamFilter(TOptionContext& context, const std::string& name, const std::string& value) {
  const std::string text = TrimText(value);
  // An empty value, or one that starts with '=', is ignored without an error.
  if (text.empty() || text.front() == '=') return;
  const size_t equals = text.find('=');
  TBitstreamFilter filter;
  filter.Name = text.substr(0, equals);
  // "name=args" is split at the first '=', and a value without '=' has no arguments. The name must
  // be known to av_bsf_get_by_name, otherwise the whole text is quoted in the error.
  if (equals != std::string::npos) filter.Arguments = text.substr(equals + 1);
  filter.Filter = lib::av_bsf_get_by_name(filter.Name.c_str());
  if (!filter.Filter) throw EngineException("Unknown bitstream filter " + text);
  // The chain is chosen by the option's first letter: absf goes to audio, vbsf to video, and
  // anything else to subtitles.
  TBitstreamFilterChain& chain = name[0] == 'a'   ? context.State.AudioBitstreamFilters
                                 : name[0] == 'v' ? context.State.VideoBitstreamFilters
                                                  : context.State.SubtitleBitstreamFilters;
  chain.push_back(std::move(filter));
}

void Preset(TOptionContext& context, const std::string& name, const std::string& value) {
  // The option name is passed on so that ApplyPreset can tell apre, vpre, spre and fpre apart.
  ApplyPreset(context, name, value);
}

// Limits of the rates and sizes an output may ask for, checked as the
// option is read so that an absurd value is refused before any work: no
// encoder or container takes more than 1000 pictures a second, bit rates
// are at least 1 bit/s and stay in the int range that every encoder and
// muxer can hold, and a picture side stays within what the scaler and the
// encoders allocate (the limit an input's picture is held to as well).
constexpr int kMaxFrameRate = 1000;                               // pictures per second
constexpr int64_t kMaxBitRate = std::numeric_limits<int>::max();  // bits per second
constexpr int kMaxFrameSide = 16384;                              // pixels

// A decimal number with an optional SI prefix ("-5", "1e20", "800k").
bool IsNumberWithPrefix(const std::string& value) {
  // One trailing k, K, M, G or T is removed, and what remains must be a whole finite number. So
  // "800k" and "1.5M" pass, while "k", "abc" and "5kk" fail.
  const std::string trimmed = TrimText(value);
  std::string_view text = trimmed;
  if (!text.empty() && std::string_view("kKMGT").find(text.back()) != std::string_view::npos)
    text.remove_suffix(1);
  double number = 0;
  return ReadWholeFloat(text, number);
}

void BitRate(TOptionContext& context, const std::string& name, const std::string& value) {
  if (TrimText(value).empty()) return;
  // The first letter picks the stream type: "ab" is audio, while "b" and "vb" are video.
  const AVMediaType type = name[0] == 'a' ? AVMEDIA_TYPE_AUDIO : AVMEDIA_TYPE_VIDEO;
  AVCodecContext* options = context.Store.CodecOptions(type);
  if (options == nullptr) return;  // no option sets (never for a task)
  // The previous rate is kept so that a refused value can be restored.
  const int64_t before = options->bit_rate;
  // The store parses the value itself. The code below only decides whether the result may stand.
  const bool taken = context.Store.SetGenericOption(name, value);
  // Text that is no number at all stays the store's to refuse (it logs
  // it); a number out of range is refused here, naming the option.
  if (!taken && !IsNumberWithPrefix(value)) return;
  // 0 sets no target: the encoder's own rate control (VP9's constant
  // quality asks for it).
  if (!taken || options->bit_rate < 0 || options->bit_rate > kMaxBitRate) {
    // For example, if the store takes "3G" as 3,000,000,000, that exceeds kMaxBitRate. The earlier
    // rate is then restored before the raise, so the refused value never stays in the options.
    options->bit_rate = before;
    RaiseInvalidNumber(name, value, "a bit rate from 0 (none) to 2147483647 bits/s");
  }
  // Rates of 1 to 999 bits/s are kept but trigger a warning. 0 gives no warning.
  if (options->bit_rate > 0 && options->bit_rate < 1000) {
    Log(context, llWarning,
        "WARNING: The bitrate parameter is set too low. It takes bits/s as argument, not "
        "kbits/s");
  }
}

void FrameRate(TOptionContext& context, const std::string& name, const std::string& value) {
  if (value.empty()) return;
  AVRational rate{0, 0};
  // av_parse_video_rate accepts forms such as "25" and "30000/1001". An empty value is skipped
  // before this call and leaves the rate unchanged.
  if (lib::av_parse_video_rate(&rate, value.c_str()) < 0) {
    throw EngineException("Incorrect frame rate");
  }
  // av_cmp_q compares the rationals exactly, so 1000/1 passes and 1001/1 is refused.
  if (av_cmp_q(rate, AVRational{kMaxFrameRate, 1}) > 0)
    RaiseInvalidNumber(name, value, "a frame rate of at most 1000 per second");
  // FrameRateGiven records that the rate was set explicitly rather than left at its default.
  context.State.FrameRate = rate;
  context.State.FrameRateGiven = true;
}

void FrameSize(TOptionContext& context, const std::string& name, const std::string& value) {
  if (value.empty()) return;
  int width = 0;
  int height = 0;
  if (lib::av_parse_video_size(&width, &height, value.c_str()) < 0) {
    throw EngineException("Incorrect frame size");
  }
  // Each side is checked on its own, so "16384x16384" passes and "16385x100" is refused.
  if (width > kMaxFrameSide || height > kMaxFrameSide)
    RaiseInvalidNumber(name, value, "a picture size of at most 16384x16384");
  context.State.FrameWidth = width;
  context.State.FrameHeight = height;
}

void Aspect(TOptionContext& context, const std::string&, const std::string& value) {
  double ratio = 0;
  const size_t colon = value.find(':');
  // "16:9" gives about 1.778 and "1.85" gives 1.85. A part that does not parse counts as 0, so
  // "4:0", "x:3" and "abc" all end in the refusal below.
  if (colon != std::string::npos) {
    int width = 0;
    int height = 0;
    if (!ReadWholeInteger(TrimText(std::string_view(value).substr(0, colon)), width)) width = 0;
    if (!ReadWholeInteger(TrimText(std::string_view(value).substr(colon + 1)), height)) height = 0;
    ratio = height > 0 ? static_cast<double>(width) / height : 0;
  } else if (!ReadWholeFloat(TrimText(value), ratio)) {
    ratio = 0;
  }
  // A negative ratio would give a negative sample aspect ratio later on.
  if (!(ratio > 0)) throw EngineException("Incorrect aspect ratio.");
  context.State.FrameAspectRatio = ratio;
}

void PixelFormat(TOptionContext& context, const std::string&, const std::string& value) {
  // "list" only logs each known pixel format with its component count and the depth of its first
  // component, then returns with the state unchanged.
  if (value == "list") {
    Log(context, llInfo, "Pixel formats: name, components, bits of the first component");
    for (int i = 0; i < AV_PIX_FMT_NB; ++i) {
      const AVPixFmtDescriptor* descriptor =
          lib::av_pix_fmt_desc_get(static_cast<AVPixelFormat>(i));
      if (!descriptor) continue;
      Log(context, llInfo,
          std::string(descriptor->name) + " " + std::to_string(descriptor->nb_components) + " " +
              std::to_string(descriptor->comp[0].depth));
    }
    return;
  }
  // An unknown name yields AV_PIX_FMT_NONE and raises, so a bad value never reaches the state.
  const AVPixelFormat format = lib::av_get_pix_fmt(value.c_str());
  if (format == AV_PIX_FMT_NONE) {
    throw EngineException::Format("Unknown pixel format requested: %s", value.c_str());
  }
  context.State.FramePixFmt = format;
}

template <int TOptionState::*Band>
void CropVertical(TOptionContext& context, const std::string& name, const std::string& value) {
  const int band = ParseIntValue(name, value);
  // Compares against the height set so far, so -s must come first. For example, with a height of
  // 480, "-croptop 16" stores 16 and leaves 464, and a later "-cropbottom 16" leaves 448. A band
  // of 0 or less is ignored, and one at or above the current height raises.
  if (band <= 0) return;
  if (band >= context.State.FrameHeight) {
    throw EngineException(
        "Vertical crop dimensions are outside the range of the original image.\n"
        "Remember to crop first and scale second.");
  }
  Log(context, llWarning, "CropXXX is deprecated in favor of the crop avfilter");
  context.State.*Band = band;
  context.State.FrameHeight -= band;
}

template <int TOptionState::*Band>
void CropHorizontal(TOptionContext& context, const std::string& name, const std::string& value) {
  // This is the width counterpart: each positive band is subtracted from FrameWidth, and a band at
  // or above the current width raises.
  const int band = ParseIntValue(name, value);
  if (band <= 0) return;
  if (band >= context.State.FrameWidth) {
    throw EngineException(
        "Horizontal crop dimensions are outside the range of the original image.\n"
        "Remember to crop first and scale second.");
  }
  Log(context, llWarning, "CropXXX is deprecated in favor of the crop avfilter");
  context.State.*Band = band;
  context.State.FrameWidth -= band;
}

void Pad(TOptionContext&, const std::string&, const std::string&) {
  // Every padding option raises, whatever its value.
  throw EngineException("Please use vfilters=pad");
}

void QScale(TOptionContext& context, const std::string& name, const std::string& value) {
  const float quality = ParseFloatValue(name, value);
  // The valid range is greater than 0 and at most 255. ParseFloatValue has already refused
  // non-numbers.
  if (quality <= 0 || quality > 255) throw EngineException("qscale must be > 0.0 and <= 255");
  context.State.VideoQScale = quality;
}

template <AVMediaType Type>
void Codec(TOptionContext& context, const std::string&, const std::string& value) {
  SetCodecName(context.State, Type, value);
}

void Pass(TOptionContext& context, const std::string& name, const std::string& value) {
  const int pass = ParseIntValue(name, value);
  // Only 1 and 2 are valid; anything else raises before DoPass changes.
  if (pass != 1 && pass != 2) throw EngineException("pass number can be only 1 or 2");
  context.State.DoPass = pass;
}

void Vstats(TOptionContext& context, const std::string&, const std::string&) {
  // The value is ignored. The name is built from the local time, so at 14:05:09 it becomes
  // "vstats_140509.log" in the program folder. The 16-byte buffer holds the six digits and the
  // terminator.
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char clock[16];
  std::strftime(clock, sizeof clock, "%H%M%S", &local);
  context.State.VstatsFilename = platform::ProgramFolder() + "vstats_" + clock + ".log";
}

void Vhook(TOptionContext& context, const std::string&, const std::string& value) {
  // '|' is the separator when it appears anywhere, and a space otherwise. So "lib.so|-x 5" gives
  // {"lib.so", "-x 5"}. Empty pieces are dropped, so "a  b" gives {"a", "b"}.
  const char separator = value.find('|') != std::string::npos ? '|' : ' ';
  std::vector<std::string> arguments;
  size_t start = 0;
  // Using <= lets the last piece be taken. Moving start to end+1 past the size then ends the loop.
  while (start <= value.size()) {
    size_t end = value.find(separator, start);
    if (end == std::string::npos) end = value.size();
    if (end > start) arguments.push_back(value.substr(start, end - start));
    start = end + 1;
  }
  // Raises when there are no pieces, no host, or the host returns nonzero. FrameHooksEnabled is
  // set only when the host accepts the hook.
  if (arguments.empty() || !context.Host || context.Host->AddFrameHook(arguments) != 0) {
    throw EngineException("Failed to add video hook function: " + value);
  }
  context.State.FrameHooksEnabled = true;
}

template <std::vector<uint16_t> TOptionState::*Matrix>
void QuantMatrix(TOptionContext& context, const std::string&, const std::string& value) {
  std::vector<uint16_t> coefficients;
  std::string_view rest = value;
  // Exactly 64 comma-separated coefficients are read, each from 1 to 65535. Every coefficient
  // before the last must be followed by a comma. The error reports the zero-based position, and
  // the field is replaced only after all 64 have parsed.
  for (int i = 0; i < 64; ++i) {
    const size_t comma = rest.find(',');
    if (comma == std::string_view::npos && i < 63) {
      throw EngineException::Format("Syntax error in matrix \"%s\" at coeff %d", value.c_str(), i);
    }
    // A coefficient of 0 would make the encoder divide by zero.
    int coefficient = 0;
    if (!ReadWholeInteger(TrimText(rest.substr(0, comma)), coefficient) || coefficient < 1 ||
        coefficient > 65535) {
      throw EngineException::Format("Syntax error in matrix \"%s\" at coeff %d", value.c_str(), i);
    }
    coefficients.push_back(static_cast<uint16_t>(coefficient));
    if (comma != std::string_view::npos) rest.remove_prefix(comma + 1);
  }
  context.State.*Matrix = std::move(coefficients);
}

template <uint32_t TOptionState::*Tag>
void CodecTag(TOptionContext& context, const std::string& name, const std::string& value) {
  // The length is checked in bytes, so the value must be exactly four chars.
  if (value.size() != 4) {
    const char* kind = name[0] == 'a' ? "audio" : name[0] == 'v' ? "video" : "subtitle";
    throw EngineException(std::string(kind) + " tag parameter must be 4 chars");
  }
  const auto byte = [&](size_t i) { return static_cast<uint32_t>(static_cast<uint8_t>(value[i])); };
  // The first character goes in the lowest byte: "XVID" gives 'X' | 'V'<<8 | 'I'<<16 | 'D'<<24.
  // Each char goes through uint8_t, so bytes above 127 do not sign-extend into the higher bytes.
  context.State.*Tag = byte(0) | (byte(1) << 8) | (byte(2) << 16) | (byte(3) << 24);
}

template <AVMediaType Type>
void NewStream(TOptionContext& context, const std::string&, const std::string&) {
  // These options must follow the first output file. Otherwise, or without a host, they raise.
  if (!context.Host || context.Host->OutputFileCount() == 0) {
    throw EngineException("At least one output file must be specified");
  }
  context.Host->NewStream(Type);
}

void StreamId(TOptionContext& context, const std::string& name, const std::string& value) {
  const size_t colon = value.find(':');
  // A colon with text on both sides is required, so "0:256" gives index 0 and id 256. ":5", "5:"
  // and "5" are refused.
  if (colon == std::string::npos || colon == 0 || colon + 1 == value.size()) {
    RaiseSyntax(name, value, "index:value");
  }
  const int index = ParseIntValue(name, value.substr(0, colon));
  const int id = ParseIntValue(name, value.substr(colon + 1));
  // A negative index gets the syntax message, and one at or past kMaxStreams gets its own message.
  // Any int is accepted as the id.
  if (index < 0) RaiseSyntax(name, value, "index:value");
  if (index >= kMaxStreams) {
    throw EngineException::Format("stream index over MAX_STREAMS(%d)", kMaxStreams);
  }
  context.State.StreamIds[static_cast<size_t>(index)] = id;
}

void SampleFormat(TOptionContext& context, const std::string&, const std::string& value) {
  // "list" only logs each known sample format with its bytes per sample, then returns with the
  // state unchanged.
  if (value == "list") {
    Log(context, llInfo, "Sample formats: name, bytes per sample");
    for (int i = 0; i < AV_SAMPLE_FMT_NB; ++i) {
      const auto format = static_cast<AVSampleFormat>(i);
      const char* formatName = lib::av_get_sample_fmt_name(format);
      if (!formatName) continue;
      Log(context, llInfo,
          std::string(formatName) + " " + std::to_string(lib::av_get_bytes_per_sample(format)));
    }
    return;
  }
  // Any other value is looked up with av_get_sample_fmt, its result is stored, and
  // AudioSampleFmtGiven marks that a value was given.
  context.State.AudioSampleFmt = lib::av_get_sample_fmt(value.c_str());
  context.State.AudioSampleFmtGiven = true;
}

// The handler receives the option name as well as the value. That lets one handler serve several
// names, such as BitRate, BitstreamFilter, Preset and CodecTag.
struct TOptionDef {
  const char* Name;
  THandler Handler;
};

// The option table: every name the engine handles itself. Names not listed
// go to the generic option store.
constexpr TOptionDef kOptions[] = {
    // General and logging
    {"L", DoNothing},
    {"h", DoNothing},
    {"version", DoNothing},
    {"formats", DoNothing},
    {"codecs", DoNothing},
    {"bsfs", DoNothing},
    {"protocols", DoNothing},
    {"filters", DoNothing},
    {"i", DoNothing},
    {"y", DoNothing},
    {"benchmark", DoNothing},
    {"loglevel", LogLevel},
    {"v", Int<&TOptionState::Verbose>},
    {"timelimit", TimeLimit},
    {"threads", Todo},
    {"dump", Flag<&TOptionState::DoPktDump>},
    {"hex", Flag<&TOptionState::DoHexDump>},
    {"xerror", AnyTrue<&TOptionState::ExitOnError>},
    // Files and timing
    {"f", ForcedFormat},
    {"map", Map},
    {"map_meta_data", MapMetaData},
    {"t", RecordingTime},
    {"ss", Duration<&TOptionState::StartTime>},
    {"itsoffset", Duration<&TOptionState::InputTsOffset>},
    {"itsscale", ItsScale},
    {"timestamp", Timestamp},
    {"fs", FileSizeLimit},
    {"metadata", Metadata},
    {"re", Flag<&TOptionState::RateEmu>},
    {"loop_input", Flag<&TOptionState::LoopInput>},
    {"loop_output", Int<&TOptionState::LoopOutput>},
    {"programid", Int<&TOptionState::ProgramId>},
    {"target", Target},
    {"dframes", Int<&TOptionState::MaxDataFrames>},
    {"copyts", AnyTrue<&TOptionState::CopyTs>},
    {"shortest", Flag<&TOptionState::Shortest>},
    {"copyinkf", Int<&TOptionState::CopyInitialNonkeyframes>},
    {"dts_delta_threshold", Float<&TOptionState::DtsDeltaThreshold>},
    {"vsync", Int<&TOptionState::VideoSyncMethod>},
    {"async", Int<&TOptionState::AudioSyncMethod>},
    {"adrift_threshold", Float<&TOptionState::AudioDriftThreshold>},
    {"isync", Flag<&TOptionState::InputSync>},
    {"muxdelay", Float<&TOptionState::MuxMaxDelay>},
    {"muxpreload", Float<&TOptionState::MuxPreload>},
    {"absf", BitstreamFilter},
    {"vbsf", BitstreamFilter},
    {"sbsf", BitstreamFilter},
    {"apre", Preset},
    {"vpre", Preset},
    {"spre", Preset},
    {"fpre", Preset},
    // Video
    {"b", BitRate},
    {"vb", BitRate},
    {"vframes", Int<&TOptionState::MaxVideoFrames>},
    {"r", FrameRate},
    {"s", FrameSize},
    {"aspect", Aspect},
    {"pix_fmt", PixelFormat},
    {"croptop", CropVertical<&TOptionState::FrameTopBand>},
    {"cropbottom", CropVertical<&TOptionState::FrameBottomBand>},
    {"cropleft", CropHorizontal<&TOptionState::FrameLeftBand>},
    {"cropright", CropHorizontal<&TOptionState::FrameRightBand>},
    {"padtop", Pad},
    {"padbottom", Pad},
    {"padleft", Pad},
    {"padright", Pad},
    {"padcolor", Pad},
    {"intra", Flag<&TOptionState::IntraOnly>},
    {"vn", Flag<&TOptionState::VideoDisable>},
    {"vdt", Int<&TOptionState::VideoDiscard>},
    {"qscale", QScale},
    {"rc_override", Text<&TOptionState::VideoRcOverride>},
    {"vcodec", Codec<AVMEDIA_TYPE_VIDEO>},
    {"me_threshold", Int<&TOptionState::MeThreshold>},
    {"sameq", Flag<&TOptionState::SameQuality>},
    {"pass", Pass},
    {"passlogfile", Text<&TOptionState::PassLogFilename>},
    {"deinterlace", Flag<&TOptionState::DoDeinterlace>},
    {"psnr", Flag<&TOptionState::DoPsnr>},
    {"vstats", Vstats},
    {"vstats_file", Text<&TOptionState::VstatsFilename>},
    {"vhook", Vhook},
    {"vfilters", Text<&TOptionState::VideoFilters>},
    {"vf", Text<&TOptionState::VideoFilters>},
    {"intra_matrix", QuantMatrix<&TOptionState::IntraMatrix>},
    {"inter_matrix", QuantMatrix<&TOptionState::InterMatrix>},
    {"top", Int<&TOptionState::TopFieldFirst>},
    {"dc", Int<&TOptionState::IntraDcPrecision>},
    {"vtag", CodecTag<&TOptionState::VideoCodecTag>},
    {"newvideo", NewStream<AVMEDIA_TYPE_VIDEO>},
    {"vlang", Text<&TOptionState::VideoLanguage>},
    {"qphist", Flag<&TOptionState::QpHistogram>},
    {"force_fps", Flag<&TOptionState::ForceFps>},
    {"streamid", StreamId},
    {"vc", Int<&TOptionState::VideoChannel>},
    {"tvstd", Text<&TOptionState::VideoStandard>},
    // Audio and subtitles
    {"ab", BitRate},
    {"aframes", Int<&TOptionState::MaxAudioFrames>},
    {"aq", Float<&TOptionState::AudioQScale>},
    {"ar", PositiveInt<&TOptionState::AudioSampleRate>},
    {"ac", PositiveInt<&TOptionState::AudioChannels>},
    {"an", Flag<&TOptionState::AudioDisable>},
    {"acodec", Codec<AVMEDIA_TYPE_AUDIO>},
    {"atag", CodecTag<&TOptionState::AudioCodecTag>},
    {"vol", Int<&TOptionState::AudioVolume>},
    {"loudnorm", Int<&TOptionState::LoudnessTarget>},
    {"newaudio", NewStream<AVMEDIA_TYPE_AUDIO>},
    {"alang", Text<&TOptionState::AudioLanguage>},
    {"sample_fmt", SampleFormat},
    {"sn", Flag<&TOptionState::SubtitleDisable>},
    {"scodec", Codec<AVMEDIA_TYPE_SUBTITLE>},
    {"newsubtitle", NewStream<AVMEDIA_TYPE_SUBTITLE>},
    {"slang", Text<&TOptionState::SubtitleLanguage>},
    {"stag", CodecTag<&TOptionState::SubtitleCodecTag>},
};

const TOptionDef* FindOption(const std::string& name) {
  // Linear search with an exact, case-sensitive match; the first entry with the name wins.
  for (const TOptionDef& option : kOptions) {
    if (name == option.Name) return &option;
  }
  // No entry matches, so the caller sends the name to the generic store.
  return nullptr;
}

}  // namespace

bool IsEngineOption(const std::string& name) {
  // True exactly for the names in the table; they never reach the generic store.
  return FindOption(name) != nullptr;
}

void ApplyOption(TOptionContext& context, const std::string& name, const std::string& value) {
  if (const TOptionDef* option = FindOption(name)) {
    // A handler may raise EngineException, which goes straight to the caller. The state may
    // already hold values from earlier options.
    option->Handler(context, name, value);
  } else {
    // Whether the store accepted the value is not checked here.
    context.Store.SetGenericOption(name, value);
  }
}

}  // namespace media
