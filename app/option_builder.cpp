#include "app/option_builder.h"

#include <algorithm>
#include <array>
#include <limits>
#include <numeric>
#include <optional>
#include <utility>

#include "app/ascii_text.h"
#include "app/format_sections.h"
#include "app/h264_levels.h"
#include "app/keep_shape_size.h"
#include "app/output_setting_items.h"
#include "app/quality_mode.h"
#include "app/zoom_rules.h"
#include "media/binding/entry_table.h"
#include "media/probe/av_probe.h"
#include "platform/message_box.h"

namespace app {
namespace {

// Read as the value of a key the user section does not have.
constexpr const char* kAbsentUserKey = "\n";

// value × 1000 as bit/s, when it is above 0 and fits the record's field.
// The product is rounded to a double first, so 12.2 kbit/s is 12200 bit/s
// and not 12199.
bool KbitToBits(double kbit, int32_t* bits) {
  const double x = kbit * 1000.0;
  if (!(x > 0) || x >= static_cast<double>(std::numeric_limits<int32_t>::max()) + 1.0) return false;
  *bits = static_cast<int32_t>(x);
  return true;
}

// Preset `Format` words that name the container of a video output.
constexpr std::array kVideoContainerWords = {"ipod", "3gp", "3g2",    "avi", "psp", "mov",
                                             "vcd",  "flv", "mpegts", "vob", "asf", "dv"};
// ... and of an audio-only output.
constexpr std::array kAudioContainerWords = {"amr",  "ac3", "asf", "aiff",     "au", "voc",
                                             "flac", "flv", "avi", "matroska", "mmf"};
// `paraVideoEncoder` values handed to the engine as the video codec.
constexpr std::array kVideoCodecNames = {
    "mpeg4",   "libxvid",   "mpeg1video", "mpeg2video", "msmpeg4", "msmpeg4v1", "msmpeg4v2",
    "huffyuv", "dvvideo",   "rawvideo",   "h263p",      "h263",    "rv10",      "rv20",
    "ljpeg",   "mjpeg",     "svq1",       "zlib",       "wmv1",    "wmv2",      "libx264",
    "libx265", "libsvtav1", "libvpx-vp9", "libaom-av1", "ffv1",    "prores_ks", "gif"};
// Frame sizes the H.263 encoder takes as they are.
constexpr const char* kH263Sizes = "704x576,352x288,176x144,160x120,128x96";

template <size_t N>
bool OneOf(const std::string& word, const std::array<const char*, N>& words) {
  return std::any_of(words.begin(), words.end(), [&](const char* w) { return word == w; });
}

// Runs a number conversion of the value of `key` in section "formatInfo" +
// code; a value that is not a number is reported with the section and key
// in front of the conversion's own text.
template <typename Convert>
auto Located(int code, const char* key, Convert convert) {
  try {
    return convert();
  } catch (const EConvertError& e) {
    throw EConvertError(FormatSectionName(code) + " / " + key + ": " + e.what());
  }
}

}  // namespace

bool AskThroughMessageSeam(const std::string& caption, const std::string& text) {
  return platform::ShowMessage(caption, text, platform::MsgIcon::Question,
                               platform::MsgButtons::YesNo) == platform::MsgAnswer::Yes;
}

// ---------------------------------------------------------------------------

bool InPresetRange(const platform::IniFile& presets, int formatCode, const std::string& kind,
                   int64_t value) {
  PresetKey key;
  long double compared = static_cast<long double>(value);
  if (kind == kRangeSampleRate) {
    key = PresetKey::SampleRate;
  } else if (kind == kRangeAudioBitRate) {
    key = PresetKey::AudioBitRate;
    compared /= 1000.0L;
  } else if (kind == kRangeVideoBitRate) {
    key = PresetKey::VideoBitRate;
    compared /= 1000.0L;
  } else {
    return false;
  }
  const std::string list = ReadPresetText(presets, formatCode, key, kNoList);
  const size_t firstComma = list.find(',');
  // A first "," at position 0 or none at all (1-based p < 2).
  if (firstComma == std::string::npos || firstComma == 0) return false;
  const size_t lastComma = list.rfind(',');
  const std::string first = list.substr(0, firstComma);
  std::string low = first;
  if (firstComma + 1 < list.size() && SameTextIgnoringCase(first, kAsSource)) {
    const size_t next = list.find(',', firstComma + 1);
    low = list.substr(firstComma + 1,
                      next == std::string::npos ? std::string::npos : next - firstComma - 1);
  }
  const std::string high = firstComma < lastComma ? list.substr(lastComma + 1) : low;
  const char* keyName = KeyInfo(key).Name;
  const long double lowValue = Located(formatCode, keyName, [&] { return NumberValue(low); });
  const long double highValue = Located(formatCode, keyName, [&] { return NumberValue(high); });
  return lowValue <= compared && compared <= highValue;
}

// ---------------------------------------------------------------------------

namespace {

// The bytes of stream `index`'s packets whose time lies in [start, start +
// length) microseconds (length 0: to the end), read from the start of the
// file; -1 when the file cannot be read.
int64_t StreamPacketBytes(AVFormatContext* context, int index, int64_t start, int64_t length) {
  if (lib::av_seek_frame(context, -1, 0, AVSEEK_FLAG_BACKWARD) < 0) return -1;
  const AVRational timeBase = context->streams[index]->time_base;
  const int64_t first = context->start_time == AV_NOPTS_VALUE ? 0 : context->start_time;
  AVPacket* packet = lib::av_packet_alloc();
  if (packet == nullptr) return -1;
  int64_t bytes = 0;
  while (lib::av_read_frame(context, packet) >= 0) {
    if (packet->stream_index == index) {
      const int64_t ts = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
      const int64_t at =
          ts == AV_NOPTS_VALUE ? start : lib::av_rescale_q(ts, timeBase, AV_TIME_BASE_Q) - first;
      if (at >= start && (length <= 0 || at < start + length)) bytes += packet->size;
    }
    lib::av_packet_unref(packet);
  }
  lib::av_packet_free(&packet);
  return bytes;
}

}  // namespace

TSourceProperties ReadSourceProperties(media::TCustomAVProbe& probe) {
  TSourceProperties source;
  source.VideoStreamCount = probe.VideoStreamCount();
  if (probe.FirstVideoStream() >= 0) {
    media::TVideoStreamInfo video;
    probe.GetVideoStreamInfo(probe.FirstVideoStream(), video);
    source.Width = video.Width;
    source.Height = video.Height;
    source.VideoBitRate = video.BitRate;
    // The probe gives the display aspect; the pixel's shape follows from it.
    if (video.DisplayAspectRatio > 0 && video.Width > 0 && video.Height > 0)
      source.PixelAspect =
          static_cast<double>(video.DisplayAspectRatio) * video.Height / video.Width;
    source.FrameRateNum = video.FrameRateNum;
    source.FrameRateDen = video.FrameRateDen;
  }
  if (probe.FirstAudioStream() >= 0) {
    media::TAudioStreamInfo audio;
    probe.GetAudioStreamInfo(probe.FirstAudioStream(), audio);
    source.SampleRate = audio.SampleRate;
    source.AudioBitRate = audio.BitRate;
  }
  AVFormatContext* context = probe.FormatContext();
  if (context != nullptr && context->duration > 0) source.Duration = context->duration;
  const int audio = probe.FirstAudioStream();
  if (context != nullptr && audio >= 0 && audio < static_cast<int>(context->nb_streams))
    source.AudioPacketBytes = [context, audio](int64_t start, int64_t length) {
      return StreamPacketBytes(context, audio, start, length);
    };
  const int subtitle = probe.FirstSubtitleStream();
  if (context != nullptr && subtitle >= 0 && subtitle < static_cast<int>(context->nb_streams)) {
    const AVCodecID id = context->streams[subtitle]->codecpar->codec_id;
    source.SubtitleCodec = lib::avcodec_get_name(id);
    const AVCodecDescriptor* descriptor = lib::avcodec_descriptor_get(id);
    source.SubtitleIsText = descriptor != nullptr && (descriptor->props & AV_CODEC_PROP_TEXT_SUB);
  }
  return source;
}

// ---------------------------------------------------------------------------

namespace {

// The sample rate rule.
void ApplySampleRate(const platform::IniFile& settings, const platform::IniFile& presets, int code,
                     const TSourceProperties& source, media::TOutputOptions& output) {
  const std::string text = ReadUserText(settings, code, UserKey::paraSampleRate, "44100");
  int32_t rate = 0;
  if (text != kAsSource && IsIntegerText(text, &rate)) {
    if (rate > 0) output.AudioSampleRate = rate;
    return;
  }
  if (InPresetRange(presets, code, kRangeSampleRate, source.SampleRate)) {
    output.AudioSampleRate = source.SampleRate;
    return;
  }
  const std::string fallback = ReadPresetText(presets, code, PresetKey::paraSampleRate, "44100");
  if (SameTextIgnoringCase(fallback, kAsSource)) return;
  const int32_t value = Located(code, "paraSampleRate", [&] { return IntegerValue(fallback); });
  if (value > 0) output.AudioSampleRate = value;
}

// The audio bit rate rule.
void ApplyAudioBitRate(const platform::IniFile& settings, const platform::IniFile& presets,
                       int code, const TSourceProperties& source, media::TOutputOptions& output) {
  const std::string text = ReadUserText(settings, code, UserKey::paraAudioBitRate, "128");
  double kbit = 0;
  if (text != kAsSource && IsNumberText(text, &kbit)) {
    KbitToBits(kbit, &output.AudioBitrate);
    return;
  }
  if (InPresetRange(presets, code, kRangeAudioBitRate, source.AudioBitRate)) {
    output.AudioBitrate = source.AudioBitRate;
    return;
  }
  const std::string fallback = ReadPresetText(presets, code, PresetKey::paraAudioBitRate, "128");
  if (SameTextIgnoringCase(fallback, kAsSource) || fallback.empty()) return;
  KbitToBits(Located(code, "paraAudioBitRate", [&] { return NumberValue(fallback); }),
             &output.AudioBitrate);
}

// The video bit rate (V4).
void ApplyVideoBitRate(const platform::IniFile& settings, const platform::IniFile& presets,
                       int code, const TSourceProperties& source, media::TOutputOptions& output) {
  const std::string text = ReadUserText(settings, code, UserKey::paraVideoBitRate, "512");
  int32_t kbit = 0;
  if (text != kAsSource && IsIntegerText(text, &kbit)) {
    KbitToBits(kbit, &output.VideoBitrate);
    return;
  }
  if (InPresetRange(presets, code, kRangeVideoBitRate, source.VideoBitRate)) {
    output.VideoBitrate = source.VideoBitRate;
    return;
  }
  const std::string fallback = ReadPresetText(presets, code, PresetKey::paraVideoBitRate, "256");
  if (SameTextIgnoringCase(fallback, kAsSource)) return;
  KbitToBits(Located(code, "paraVideoBitRate", [&] { return IntegerValue(fallback); }),
             &output.VideoBitrate);
}

void ApplyVolume(const platform::IniFile& settings, int code, media::TOutputOptions& output) {
  const std::string text = ReadUserText(settings, code, UserKey::paraVolume, "3");
  if (text != "256")
    output.AudioVolume = Located(code, "paraVolume", [&] { return IntegerValue(text); });
}

// The frame rate option of a rate as the user wrote it: the decimal
// spellings of the NTSC rates stand for their exact fractions.
std::string FrameRateOption(const std::string& text) {
  static constexpr std::pair<const char*, const char*> kNtscRates[] = {{"23.976", "24000/1001"},
                                                                       {"23.98", "24000/1001"},
                                                                       {"29.97", "30000/1001"},
                                                                       {"59.94", "60000/1001"}};
  for (const auto& [decimal, fraction] : kNtscRates)
    if (text == decimal) return fraction;
  return text;
}

// Adds option lines to the output's own.
void AppendOptionLines(media::TOutputOptions& output, const std::string& lines) {
  if (lines.empty()) return;
  output.ExtOptions = output.ExtOptions.empty() ? lines : output.ExtOptions + "\n" + lines;
}

// Frames per second of the output: its rate option, else the source's.
double OutputFrameRate(const std::string& option, const TSourceProperties& source) {
  const size_t slash = option.find('/');
  int32_t num = 0, den = 0;
  double value = 0;
  if (slash != std::string::npos && IsIntegerText(option.substr(0, slash), &num) &&
      IsIntegerText(option.substr(slash + 1), &den) && num > 0 && den > 0)
    return static_cast<double>(num) / den;
  if (IsNumberText(option, &value) && value > 0) return value;
  if (source.FrameRateNum > 0 && source.FrameRateDen > 0)
    return static_cast<double>(source.FrameRateNum) / source.FrameRateDen;
  return 25;
}

// The picture formats of baseline H.263 (sub-QCIF to 16CIF).
bool IsH263PictureFormat(int width, int height) {
  const std::pair<int, int> formats[] = {
      {128, 96}, {176, 144}, {352, 288}, {704, 576}, {1408, 1152}};
  return std::find(std::begin(formats), std::end(formats), std::make_pair(width, height)) !=
         std::end(formats);
}

// The shape of the output's pixels. Square, except where the format fixes
// the frame's display aspect: VCD shows 4:3; DVD, SVCD and DV show 4:3 or
// 16:9, whichever is nearer to the picture's own aspect (16:9 on DVD only
// at full width; pan and scan fills a 4:3 screen).
void ChoosePixelShape(int target, const std::string& format, const std::string& codec,
                      const std::string& zoom, TZoomGeometry& geometry) {
  const int W = geometry.Width, H = geometry.Height;
  // H.263's standard picture formats have 12:11 pixels, and its streams
  // say so whatever the encoder is told: the picture is fitted for them.
  if (Lower(codec) == "h263" && IsH263PictureFormat(W, H)) {
    geometry.PixelAspectNum = 12;
    geometry.PixelAspectDen = 11;
    return;
  }
  bool fixed = false, wideAllowed = false;
  if (target == 1) {
    fixed = true;
  } else if (target == 3) {
    fixed = true;
    wideAllowed = W >= 704;
  } else if (target == 2 || format == "dv" || codec == "dvvideo") {
    fixed = true;
    wideAllowed = true;
  }
  if (!fixed || W <= 0 || H <= 0) return;
  // Nearer by ratio: above the geometric mean of 4:3 and 16:9.
  const double shown = SourceDisplayAspect(geometry);
  const bool wide = wideAllowed && zoom != kZoomPanScan && shown * shown > 64.0 / 27.0;
  const int aspectNum = wide ? 16 : 4, aspectDen = wide ? 9 : 3;
  const int num = aspectNum * H, den = aspectDen * W;
  const int divisor = std::gcd(num, den);
  geometry.PixelAspectNum = num / divisor;
  geometry.PixelAspectDen = den / divisor;
  geometry.FixedAspect = RatioText(aspectNum, aspectDen);
}

// The H.264 settings of the device, from its preset section: profile,
// entropy coder, B-frames, references, GOP, rate limits and the level. The
// rate limit is the device's (paraMaxBitrate); without one it is the asked
// rate. The level is the device's (paraLevel), or the one the frame size,
// rate and limits need when that is higher.
void ApplyH264Settings(const platform::IniFile& presets, int code, int width, int height,
                       double frameRate, media::TOutputOptions& output) {
  auto number = [&](PresetKey key) {
    int32_t value = -1;
    return IsIntegerText(TrimBlanks(ReadPresetText(presets, code, key)), &value) ? value : -1;
  };
  const std::string profile =
      Lower(TrimBlanks(ReadPresetText(presets, code, PresetKey::paraProfile)));
  const int coder = number(PresetKey::paraCoder);
  const int bframes = number(PresetKey::paraBFrames);
  int refs = number(PresetKey::paraRefs);
  const int gop = number(PresetKey::paraGop);
  const int maxKbit = number(PresetKey::paraMaxBitrate);
  const int bufferKbit = number(PresetKey::paraBufferSize);
  const int deviceLevel = number(PresetKey::paraLevel);

  int64_t maxRate = maxKbit > 0 ? int64_t{maxKbit} * 1000 : std::max(output.VideoBitrate, 0);
  int64_t buffer = bufferKbit > 0 ? int64_t{bufferKbit} * 1000 : 2 * maxRate;
  const int64_t field = std::numeric_limits<int32_t>::max();
  maxRate = std::min(maxRate, field);
  buffer = std::min(buffer, field);
  if (maxRate > 0) output.VideoMaxRate = static_cast<int32_t>(maxRate);
  if (buffer > 0) output.VideoBufSize = static_cast<int32_t>(buffer);
  if (gop > 0) output.GOPSize = gop;

  std::string lines;
  auto line = [&](const std::string& key, const std::string& value) {
    lines += (lines.empty() ? "" : "\n") + key + "=" + value;
  };
  if (!profile.empty()) line("profile", profile);
  TH264Stream stream{profile, width, height, frameRate, maxRate, buffer, 1};
  int level = H264LevelFor(stream);
  if (IsH264Level(deviceLevel)) level = std::max(level, deviceLevel);
  line("level", std::to_string(level));
  if (coder == 0 || coder == 1) line("coder", std::to_string(coder));
  if (bframes >= 0) line("bf", std::to_string(profile == "baseline" ? 0 : bframes));
  if (refs > 0)
    line("refs", std::to_string(std::min(refs, H264MaxReferences(level, width, height))));
  AppendOptionLines(output, lines);
}

bool IsTrueText(const std::string& text) {
  return Lower(TrimBlanks(text)) == "true";
}

// The loudness normalisation: the run's target, else the user's.
void ApplyLoudness(const TBuildContext& context, int code, media::TOutputOptions& output) {
  const std::string word = ReadUserText(context.Settings, code, UserKey::paraLoudness);
  const std::optional<int> target = context.Loudness ? context.Loudness : LoudnessFromWord(word);
  if (!target)
    throw EConvertError(FormatSectionName(code) + ": paraLoudness \"" + word +
                        "\" is not off, -16 or -23");
  if (*target != kLoudnessOff) AppendOptionLines(output, LoudnessOptionLine(*target));
}

// The entry's own option lines: "|" separates them in the preset file.
std::string PresetOptionLines(const platform::IniFile& presets, int code, PresetKey key) {
  std::string lines = TrimBlanks(ReadPresetText(presets, code, key));
  std::replace(lines.begin(), lines.end(), '|', '\n');
  return lines;
}

// An entry that copies every stream as it is: no decoding, no scaling, no
// rate; only the container changes. Matroska carries any subtitle stream as
// it is; MP4 holds text subtitles only as mov_text, so text subtitles are
// converted to it and picture subtitles (DVD, Blu-ray) are left out with a
// notice.
TBuildResult BuildStreamCopy(const std::string& fileExt, const TSourceProperties& source,
                             media::TOutputOptions& output) {
  TBuildResult result;
  if (source.VideoStreamCount < 1) {
    output.DisableVideo = true;
  } else {
    output.VideoCodec = kStreamCopyWord;
    result.VideoOutput = true;
    result.TargetWidth = source.Width;
    result.TargetHeight = source.Height;
  }
  output.AudioCodec = kStreamCopyWord;
  if (Lower(fileExt) == "mkv") {
    output.SubtitleCodec = kStreamCopyWord;
  } else if (source.SubtitleIsText) {
    output.SubtitleCodec = "mov_text";
  } else {
    output.DisableSubtitle = true;
    if (!source.SubtitleCodec.empty())
      result.Notice = "subtitles left out: " + source.SubtitleCodec +
                      " subtitles are pictures, and a ." + Lower(fileExt) +
                      " file holds text subtitles only";
  }
  // A crop cannot apply to pictures that are not decoded.
  for (int32_t* crop : {&output.CropTop, &output.CropBottom, &output.CropLeft, &output.CropRight})
    *crop = 0;
  return result;
}

// The rate control of an entry that has one: the run's choice, else the
// user's mode, quality value and speed preset, else the preset's. Constant
// quality hands the encoder its quality option and no bit rate (VP9 needs
// its rate set to 0 for pure constant quality); average bit rate takes the
// bit rate rule, or the run's rate; fitting a size (two-pass encoders only)
// takes its size from the run, the user or the preset, and leaves the rate
// to the size's plan. Says whether the bit rate rule still applies and the
// size to fit.
struct TRateOutcome {
  bool BitRateRule = false;         // the bit rate rule still applies
  std::optional<int64_t> FitBytes;  // the size to fit
};

TRateOutcome ApplyRateControl(const TBuildContext& context, int code, const std::string& encoder,
                              media::TOutputOptions& output) {
  const platform::IniFile& settings = context.Settings;
  const platform::IniFile& presets = context.Presets;
  const TRateChoice& run = context.Rate;
  auto chosen = [&](UserKey user, PresetKey preset) {
    std::string value = TrimBlanks(ReadUserText(settings, code, user));
    return value.empty() ? TrimBlanks(ReadPresetText(presets, code, preset)) : value;
  };
  const TEncoderQuality* quality = EncoderQuality(encoder);
  std::optional<TQualityMode> mode =
      QualityModeFromWord(chosen(UserKey::paraQualityMode, PresetKey::paraQualityMode));
  if (!mode || quality == nullptr) {
    if (!run.Empty())
      throw EConvertError(FormatSectionName(code) + ": this format has no choice of rate control");
    return {true, std::nullopt};
  }
  if (run.Mode) mode = run.Mode;
  if (run.Quality) mode = TQualityMode::ConstantQuality;
  if (run.VideoKbit) mode = TQualityMode::AverageBitRate;
  if (run.SizeBytes) mode = TQualityMode::FitSize;
  const std::string where = FormatSectionName(code) + " / " + encoder + ": ";

  const std::string speed =
      run.Speed ? *run.Speed : chosen(UserKey::paraSpeed, PresetKey::paraSpeed);
  if (!speed.empty()) {
    if (std::find(quality->Speeds.begin(), quality->Speeds.end(), speed) == quality->Speeds.end())
      throw EConvertError(where + "no speed preset \"" + speed + "\"");
    AppendOptionLines(output, std::string(quality->SpeedOption) + "=" + speed);
  }
  if (*mode == TQualityMode::AverageBitRate) {
    if (!run.VideoKbit) return {true, std::nullopt};
    if (!KbitToBits(*run.VideoKbit, &output.VideoBitrate))
      throw EConvertError(where + "no bit rate " + std::to_string(*run.VideoKbit) + " kbit/s");
    return {false, std::nullopt};
  }
  if (*mode == TQualityMode::FitSize) {
    if (!FitsSizeWith(encoder))
      throw EConvertError(where + "a file size is fitted with libx264, libx265 or libvpx-vp9 only");
    std::optional<int64_t> bytes = run.SizeBytes;
    if (!bytes) {
      const std::string text = chosen(UserKey::paraTargetSize, PresetKey::paraTargetSize);
      bytes = SizeFromText(text);
      if (!bytes) throw EConvertError(where + "no file size \"" + text + "\" (MB)");
    }
    return {false, bytes};
  }
  int32_t crf = 0;
  const std::string value = run.Quality ? std::to_string(*run.Quality)
                                        : chosen(UserKey::paraQuality, PresetKey::paraQuality);
  if (!IsIntegerText(value, &crf) || crf < quality->Lowest || crf > quality->Highest)
    throw EConvertError(where + quality->QualityOption + " " + value + " is outside " +
                        std::to_string(quality->Lowest) + " .. " +
                        std::to_string(quality->Highest));
  AppendOptionLines(output, std::string(quality->QualityOption) + "=" + std::to_string(crf));
  if (encoder == "libvpx-vp9") AppendOptionLines(output, "b=0");
  return {false, std::nullopt};
}

// The audio encoder of a video entry: the user's, else the preset's.
std::string ChosenAudioEncoder(const platform::IniFile& settings, int code,
                               const TEntryDefaults& presetDefaults) {
  std::string audioEncoder =
      ReadUserText(settings, code, UserKey::paraAudioEncoder, kAbsentUserKey);
  if (audioEncoder == kAbsentUserKey) audioEncoder = presetDefaults.AudioEncoder;
  if (audioEncoder == "libamr_nb") audioEncoder = "libopencore_amrnb";
  return audioEncoder;
}

// The plan of an entry that fits `limitBytes`: the duration converted, the
// sound's real size (copied: its packets; encoded: its bit rate over the
// duration) and the container's share leave the video bit rate. Raises
// ESizeDoesNotFit when they leave too little.
TSizeFit PlanJobSizeFit(const TBuildContext& context, int code, const TlvFilesRecord& record,
                        const TSourceProperties& source, int64_t limitBytes,
                        const std::string& audioEncoder, const media::TOutputOptions& output) {
  const int64_t start = std::max<int64_t>(record.TrimStart, 0);
  int64_t length = source.Duration > 0 ? source.Duration - start : -1;
  if (record.TrimLength > 0)
    length = length > 0 ? std::min(length, record.TrimLength) : record.TrimLength;
  TFitSource fit;
  fit.Seconds = length > 0 ? static_cast<double>(length) / 1e6 : 0;
  if (!TrimBlanks(audioEncoder).empty() && source.SampleRate > 0) {
    if (audioEncoder == kStreamCopyWord) {
      const int64_t bytes =
          source.AudioPacketBytes ? source.AudioPacketBytes(start, record.TrimLength) : -1;
      fit.AudioBytes =
          bytes >= 0 ? bytes
                     : static_cast<int64_t>(std::max(source.AudioBitRate, 0) / 8.0 * fit.Seconds);
    } else {
      media::TOutputOptions audio = output;
      ApplyAudioBitRate(context.Settings, context.Presets, code, source, audio);
      fit.AudioBytes = static_cast<int64_t>(std::max(audio.AudioBitrate, 0) / 8.0 * fit.Seconds);
    }
  }
  fit.Width = source.Width - record.CropLeft - record.CropRight;
  fit.Height = source.Height - record.CropTop - record.CropBottom;
  fit.PixelAspect = source.PixelAspect;
  fit.FrameRate = OutputFrameRate(output.FrameRate, source);
  fit.VideoBitRate = source.VideoBitRate;
  TSizeFit result;
  result.LimitBytes = limitBytes;
  result.Encoder = output.VideoCodec;
  result.Plan =
      PlanSizeFit(limitBytes, ReadPresetText(context.Presets, code, PresetKey::FileExt), fit);
  if (!result.Plan.Refusal.empty()) throw ESizeDoesNotFit(result.Plan.Refusal);
  return result;
}

// The palette of an animated GIF is made from the clip itself: the scaled
// pictures are split, one copy gives the palette, the other is drawn with
// it.
constexpr const char* kGifPaletteFilters =
    "split[vvc_gif_a][vvc_gif_b];[vvc_gif_a]palettegen[vvc_gif_p];"
    "[vvc_gif_b][vvc_gif_p]paletteuse";

}  // namespace

TBuildResult BuildConversionOptions(const TBuildContext& context, const TlvFilesRecord& record,
                                    int code, media::TOutputOptions& output,
                                    media::TInputOptions& input, const TSourceProperties& source) {
  const platform::IniFile& settings = context.Settings;
  const platform::IniFile& presets = context.Presets;
  platform::IniFile::ReadScope settingsScope(settings);
  platform::IniFile::ReadScope presetsScope(presets);
  TBuildResult result;

  // 1. Disc target. Its display aspect follows the picture (below).
  const std::string formatText = ReadPresetText(presets, code, PresetKey::Format, kNoList);
  const std::string format = Lower(formatText);
  const std::string userSize = ReadUserText(settings, code, UserKey::paraVideoSize, kNoList);
  struct TDiscTarget {
    const char* Format;
    int Target;
    int Norm;
  };
  static constexpr TDiscTarget kDiscTargets[] = {{"ntsc-dvd", 3, 2},  {"pal-dvd", 3, 1},
                                                 {"ntsc-vcd", 1, 2},  {"pal-vcd", 1, 1},
                                                 {"ntsc-svcd", 2, 2}, {"pal-svcd", 2, 1}};
  for (const TDiscTarget& disc : kDiscTargets) {
    if (format != disc.Format) continue;
    output.Target = disc.Target;
    output.TargetNorm = disc.Norm;
    output.FrameAspectRatio = "4:3";
  }

  // An entry of today's formats that only changes the container.
  if (IsTrueText(ReadPresetText(presets, code, PresetKey::paraStreamCopy))) {
    if (context.Loudness.value_or(kLoudnessOff) != kLoudnessOff)
      throw EConvertError(FormatSectionName(code) +
                          ": the sound is copied as it is, its loudness cannot be changed");
    return BuildStreamCopy(ReadPresetText(presets, code, PresetKey::FileExt), source, output);
  }

  // 2. Audio-only or video output. A user section without the encoder key
  // (no section at all, or a settings file that could not be parsed) takes
  // the preset's own encoder: a video entry must not turn audio-only.
  const TEntryDefaults presetDefaults = ReadEntryDefaults(presets, code).Defaults;
  std::string videoEncoder =
      ReadUserText(settings, code, UserKey::paraVideoEncoder, kAbsentUserKey);
  if (videoEncoder == kAbsentUserKey) videoEncoder = presetDefaults.VideoEncoder;
  if (TrimBlanks(videoEncoder).empty()) {
    result.AudioOnly = true;
    output.AudioCodec =
        ReadUserText(settings, code, UserKey::paraAudioEncoder,
                     presetDefaults.AudioEncoder.empty() ? kAudioOnlyEncoderAbsent
                                                         : presetDefaults.AudioEncoder);
    if (OneOf(format, kAudioContainerWords)) output.FileFormat = format;
    const std::string channels = ReadUserText(settings, code, UserKey::paraChannel, "2");
    int32_t count = 0;
    if (channels != kAsSource && IsIntegerText(channels, &count) && count > 0)
      output.AudioChannels = count;
    ApplySampleRate(settings, presets, code, source, output);
    ApplyAudioBitRate(settings, presets, code, source, output);
    ApplyVolume(settings, code, output);
    ApplyLoudness(context, code, output);
    input.ExtOptions = "vn=1";
    output.DisableVideo = true;
    output.DisableSubtitle = true;
    return result;
  }

  // Entries of today's formats: the frame size is a box the picture is
  // fitted into; their own pixel format and encoder and muxer option lines
  // take the place of the device presets.
  const bool fitWithin = IsTrueText(ReadPresetText(presets, code, PresetKey::paraFitWithin));
  const std::string pixelFormat =
      TrimBlanks(ReadPresetText(presets, code, PresetKey::paraPixelFormat));

  // V1, V2. Video codec and the H.264 preset.
  if (OneOf(videoEncoder, kVideoCodecNames)) {
    output.VideoCodec = videoEncoder;
    // MPEG-2 video means a DVD unless the format names its own disc or
    // container: an SVCD stays an SVCD, and plain MPEG program and transport
    // streams (HD among them) keep their own multiplexer and rates.
    const bool ownContainer =
        format == "mpeg" || format == "mpegts" || OneOf(format, kVideoContainerWords);
    if (videoEncoder == "mpeg2video" && output.Target == 0 && !ownContainer) output.Target = 3;
    if (videoEncoder == "libx264" && !fitWithin) {
      output.VideoPreset = format == "psp"    ? "libx264-psp"
                           : format == "ipod" ? "libx264-ipod"
                           : format == "ps3"  ? "libx264-ps3"
                                              : "libx264-mp4";
    }
    // MPEG-4 under the FourCC the device's players know.
    const std::string tag = TrimBlanks(ReadPresetText(presets, code, PresetKey::paraVideoTag));
    if (videoEncoder == "mpeg4" && tag.size() == 4) output.VideoTag = tag;
    // Xvid writes no B-frames unless asked: the entry's count, where its
    // players decode them.
    if (videoEncoder == "libxvid") {
      int32_t bframes = -1;
      if (IsIntegerText(TrimBlanks(ReadPresetText(presets, code, PresetKey::paraBFrames)),
                        &bframes) &&
          bframes >= 0)
        AppendOptionLines(output, "bf=" + std::to_string(bframes));
    }
  }

  std::string filterText;
  if (source.VideoStreamCount < 1) {
    // V3. Nothing to show: the output carries audio only.
    output.DisableVideo = true;
  } else {
    result.VideoOutput = true;
    const TRateOutcome rateControl = ApplyRateControl(context, code, output.VideoCodec, output);
    if (rateControl.BitRateRule) ApplyVideoBitRate(settings, presets, code, source, output);  // V4
    if (!pixelFormat.empty()) AppendOptionLines(output, "pix_fmt=" + pixelFormat);
    AppendOptionLines(output, PresetOptionLines(presets, code, PresetKey::paraVideoOptions));

    // V5. Frame rate.
    const std::string rate = ReadUserText(settings, code, UserKey::paraFrameRate, "29.97");
    double fps = 0;
    if (rate != kAsSource && IsNumberText(rate, &fps) && fps > 0)
      output.FrameRate = FrameRateOption(rate);

    // V6. Container.
    if (OneOf(format, kVideoContainerWords)) output.FileFormat = formatText;

    // A size to fit decides the bit rate and the frame size.
    if (rateControl.FitBytes) {
      result.SizeFit = PlanJobSizeFit(context, code, record, source, *rateControl.FitBytes,
                                      ChosenAudioEncoder(settings, code, presetDefaults), output);
      output.VideoBitrate = result.SizeFit->Plan.VideoKbit * 1000;
    }

    // V7. Target size.
    const int sw = source.Width, sh = source.Height;
    int W = sw, H = sh;
    std::string size = userSize;
    const size_t x = size.find('x');
    const bool usableX = x != std::string::npos && x > 0 && x + 1 < size.size();
    if (size != kAsSource && usableX) {
      int32_t value = 0;
      W = IsIntegerText(size.substr(0, x), &value) ? value : sw;
      H = IsIntegerText(size.substr(x + 1), &value) ? value : sh;
      if (Lower(output.VideoCodec) == "h263" &&
          std::string(kH263Sizes).find(size) == std::string::npos) {
        if (W > 352) {
          W = 704;
          H = 576;
        } else if (W > 176) {
          W = 352;
          H = 288;
        }
      }
    } else if (size != kAsSource && !fitWithin) {
      const TAskQuestion& ask = context.Ask ? context.Ask : TAskQuestion(AskThroughMessageSeam);
      if (ask("Warning", kFrameSizeQuestion)) {
        W = 320;
        H = 240;
      }
    }
    result.TargetWidth = W;
    result.TargetHeight = H;

    // V8. Untouched crop fields become 0.
    for (int32_t* crop : {&output.CropTop, &output.CropBottom, &output.CropLeft, &output.CropRight})
      if (*crop == -1) *crop = 0;

    // The picture after the crop keeps its shape: scaled down into the box
    // (the chosen size; "as source" is no box), square pixels, no bars.
    std::string zoom = record.Zoom;
    if (fitWithin || result.SizeFit) {
      const bool box = size != kAsSource && usableX;
      TFrameSize fitted = KeepShapeSize(sw - record.CropLeft - record.CropRight,
                                        sh - record.CropTop - record.CropBottom, source.PixelAspect,
                                        box ? W : 0, box ? H : 0);
      if (result.SizeFit) fitted = result.SizeFit->Plan.Frame;
      W = fitted.Width;
      H = fitted.Height;
      result.TargetWidth = W;
      result.TargetHeight = H;
      zoom = kZoomFull;
    }

    // V9. Zoom, on the display aspects of the picture and of the frame.
    TZoomGeometry geometry;
    geometry.SourceWidth = sw;
    geometry.SourceHeight = sh;
    geometry.Width = W;
    geometry.Height = H;
    geometry.CropTop = record.CropTop;
    geometry.CropLeft = record.CropLeft;
    geometry.CropBottom = record.CropBottom;
    geometry.CropRight = record.CropRight;
    geometry.SourcePixelAspect = source.PixelAspect;
    ChoosePixelShape(output.Target, format, output.VideoCodec, zoom, geometry);
    if (!geometry.FixedAspect.empty()) output.FrameAspectRatio = geometry.FixedAspect;
    filterText = ApplyZoom(zoom, geometry, output);
    if (output.VideoCodec == "gif")
      filterText = filterText.empty() ? kGifPaletteFilters : filterText + "," + kGifPaletteFilters;

    // DV of 480 lines is 4:1:1 whatever size the picture is scaled to inside
    // the frame (the engine would go by that size).
    if (output.VideoCodec == "dvvideo" && H == 480) AppendOptionLines(output, "pix_fmt=yuv411p");

    // The H.264 device keys (today's entries carry a profile and level in
    // their option lines instead).
    if (output.VideoCodec == "libx264" && !fitWithin)
      ApplyH264Settings(presets, code, W, H, OutputFrameRate(output.FrameRate, source), output);
  }

  // V10. Filters.
  if (!filterText.empty())
    output.VideoFilters =
        output.VideoFilters.empty() ? filterText : output.VideoFilters + "," + filterText;

  // V11. Audio codec.
  const std::string audioEncoder = ChosenAudioEncoder(settings, code, presetDefaults);
  output.AudioCodec = audioEncoder;
  if (TrimBlanks(audioEncoder).empty()) output.DisableAudio = true;

  // V12. Channels.
  const std::string channels = ReadUserText(settings, code, UserKey::paraChannel, "2");
  int32_t count = 0;
  if (channels != kAsSource && IsIntegerText(channels, &count)) output.AudioChannels = count;

  ApplyVolume(settings, code, output);  // V13
  if (!output.DisableAudio) ApplyLoudness(context, code, output);
  ApplySampleRate(settings, presets, code, source, output);    // V14
  ApplyAudioBitRate(settings, presets, code, source, output);  // V15
  return result;
}

}  // namespace app
