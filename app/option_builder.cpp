#include "app/option_builder.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <limits>
#include <system_error>

#include "app/folder_rules.h"
#include "app/format_catalogue.h"
#include "app/settings_keys.h"
#include "media/probe/av_probe.h"
#include "platform/message_box.h"

namespace app {
namespace {

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

bool EqualNoCase(const std::string& a, const std::string& b) {
  return Lower(a) == Lower(b);
}

std::string TrimBlanks(const std::string& text) {
  size_t begin = 0, end = text.size();
  while (begin < end && static_cast<unsigned char>(text[begin]) <= ' ') ++begin;
  while (end > begin && static_cast<unsigned char>(text[end - 1]) <= ' ') --end;
  return text.substr(begin, end - begin);
}

// Drops the fractional part; values outside the int range (and NaN) are
// held at its ends so that broken geometry never becomes undefined.
int Trunc(long double value) {
  if (std::isnan(value)) return 0;
  if (value >= static_cast<long double>(std::numeric_limits<int>::max()))
    return std::numeric_limits<int>::max();
  if (value <= static_cast<long double>(std::numeric_limits<int>::min()))
    return std::numeric_limits<int>::min();
  return static_cast<int>(value);
}

// value × 1000 as bit/s, when it is above 0 and fits the record's field.
// The product is rounded to a double first, so 12.2 kbit/s is 12200 bit/s
// and not 12199.
bool KbitToBits(double kbit, int32_t* bits) {
  const double x = kbit * 1000.0;
  if (!(x > 0) || x >= static_cast<double>(std::numeric_limits<int32_t>::max()) + 1.0) return false;
  *bits = static_cast<int32_t>(Trunc(x));
  return true;
}

std::string SizeText(int width, int height) {
  return std::to_string(width) + "x" + std::to_string(height);
}

std::string RatioText(int width, int height) {
  return std::to_string(width) + ":" + std::to_string(height);
}

bool AskThroughMessageSeam(const std::string& caption, const std::string& text) {
  return platform::ShowMessage(caption, text, platform::MsgIcon::Question,
                               platform::MsgButtons::YesNo) == platform::MsgAnswer::Yes;
}

// Preset `Format` words that name the container of a video output.
constexpr std::array kVideoContainerWords = {"ipod", "3gp", "3g2",    "avi", "psp", "mov",
                                             "vcd",  "flv", "mpegts", "vob", "asf", "dv"};
// ... and of an audio-only output.
constexpr std::array kAudioContainerWords = {"amr",  "ac3", "asf", "aiff",     "au", "voc",
                                             "flac", "flv", "avi", "matroska", "mmf"};
// `paraVideoEncoder` values handed to the engine as the video codec.
constexpr std::array kVideoCodecNames = {
    "mpeg4",   "libxvid", "mpeg1video", "mpeg2video", "msmpeg4", "msmpeg4v1", "msmpeg4v2",
    "huffyuv", "dvvideo", "rawvideo",   "h263p",      "h263",    "rv10",      "rv20",
    "ljpeg",   "mjpeg",   "svq1",       "zlib",       "wmv1",    "wmv2",      "libx264"};
// Frame sizes the H.263 encoder takes as they are.
constexpr const char* kH263Sizes = "704x576,352x288,176x144,160x120,128x96";

template <size_t N>
bool OneOf(const std::string& word, const std::array<const char*, N>& words) {
  return std::any_of(words.begin(), words.end(), [&](const char* w) { return word == w; });
}

}  // namespace

// ---------------------------------------------------------------------------

bool IsIntegerText(const std::string& text, int32_t* value) {
  const char* first = text.data();
  const char* last = first + text.size();
  if (first != last && *first == '+') {
    ++first;
    if (first == last || *first == '-') return false;
  }
  int32_t parsed = 0;
  const auto [end, error] = std::from_chars(first, last, parsed);
  if (error != std::errc() || end != last) return false;
  if (value != nullptr) *value = parsed;
  return true;
}

bool IsNumberText(const std::string& text, double* value) {
  // [sign] digits [. digits] [e [sign] digits], at least one digit before
  // the exponent; from_chars would also take "inf", "nan" and hex.
  size_t i = 0;
  const size_t n = text.size();
  if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
  size_t digits = 0;
  while (i < n && std::isdigit(static_cast<unsigned char>(text[i]))) ++i, ++digits;
  if (i < n && text[i] == '.') {
    ++i;
    while (i < n && std::isdigit(static_cast<unsigned char>(text[i]))) ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < n && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
    size_t exponentDigits = 0;
    while (i < n && std::isdigit(static_cast<unsigned char>(text[i]))) ++i, ++exponentDigits;
    if (exponentDigits == 0) return false;
  }
  if (i != n) return false;
  const char* first = text.data();
  if (*first == '+') ++first;
  double parsed = 0;
  const auto [end, error] = std::from_chars(first, text.data() + n, parsed);
  if (error != std::errc() || end != text.data() + n || !std::isfinite(parsed)) return false;
  if (value != nullptr) *value = parsed;
  return true;
}

int32_t IntegerValue(const std::string& text) {
  int32_t value = 0;
  if (!IsIntegerText(TrimBlanks(text), &value))
    throw EConvertError("'" + text + "' is not a valid integer value");
  return value;
}

double NumberValue(const std::string& text) {
  double value = 0;
  if (!IsNumberText(TrimBlanks(text), &value))
    throw EConvertError("'" + text + "' is not a valid floating point value");
  return value;
}

// ---------------------------------------------------------------------------

std::string MakeOutputFileNameIn(const std::string& folder, const std::string& sourcePath,
                                 const std::string& extension) {
  std::string base = folder;
  if (base.empty() || base.back() != '/') base += '/';
  base += std::filesystem::path(sourcePath).stem().string();
  auto taken = [](const std::string& name) {
    std::error_code error;
    const auto status = std::filesystem::symlink_status(name, error);
    return status.type() != std::filesystem::file_type::not_found &&
           status.type() != std::filesystem::file_type::none;
  };
  std::string candidate = base + "_(new)" + extension;
  for (int n = 1; taken(candidate); ++n)
    candidate = base + "_(new_" + std::to_string(n) + ")" + extension;
  return candidate;
}

std::string MakeOutputFileName(platform::IniFile& settings, const std::string& sourcePath,
                               const std::string& extension) {
  const std::string folder = ApplyWriteTimeFolderRule(settings, settings::Key::OutPutDir);
  return MakeOutputFileNameIn(folder, sourcePath, extension);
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
  if (firstComma + 1 < list.size() && EqualNoCase(first, kAsSource)) {
    const size_t next = list.find(',', firstComma + 1);
    low = list.substr(firstComma + 1,
                      next == std::string::npos ? std::string::npos : next - firstComma - 1);
  }
  const std::string high = firstComma < lastComma ? list.substr(lastComma + 1) : low;
  const long double lowValue = NumberValue(low);
  const long double highValue = NumberValue(high);
  return lowValue <= compared && compared <= highValue;
}

// ---------------------------------------------------------------------------

TSourceProperties ReadSourceProperties(media::TCustomAVProbe& probe) {
  TSourceProperties source;
  source.VideoStreamCount = probe.VideoStreamCount();
  if (probe.FirstVideoStream() >= 0) {
    media::TVideoStreamInfo video;
    probe.GetVideoStreamInfo(probe.FirstVideoStream(), video);
    source.Width = video.Width;
    source.Height = video.Height;
    source.VideoBitRate = video.BitRate;
  }
  if (probe.FirstAudioStream() >= 0) {
    media::TAudioStreamInfo audio;
    probe.GetAudioStreamInfo(probe.FirstAudioStream(), audio);
    source.SampleRate = audio.SampleRate;
    source.AudioBitRate = audio.BitRate;
  }
  return source;
}

// ---------------------------------------------------------------------------

std::string ApplyZoom(const std::string& zoom, const TZoomGeometry& g,
                      media::TOutputOptions& output) {
  const int sw = g.SourceWidth, sh = g.SourceHeight, W = g.Width, H = g.Height;
  const bool cropSet = g.CropTop > 0 || g.CropLeft > 0 || g.CropBottom > 0 || g.CropRight > 0;
  // Ratios of source to target; a size of 0 or less gives no ratio at all
  // (both 0), which pads nothing.
  const bool sizesUsable = sw > 0 && sh > 0 && W > 0 && H > 0;
  const long double rw = sizesUsable ? static_cast<long double>(sw) / W : 0.0L;
  const long double rh = sizesUsable ? static_cast<long double>(sh) / H : 0.0L;

  if (zoom == kZoomFull) {
    if (cropSet) {
      output.CropTop = g.CropTop;
      output.CropBottom = g.CropBottom;
      output.CropLeft = g.CropLeft;
      output.CropRight = g.CropRight;
    }
    output.FrameSize = SizeText(W, H);
    output.FrameAspectRatio = RatioText(W, H);
    return "";
  }

  if (zoom == kZoomLetterbox) {
    int padTop = 0, padBottom = 0, padLeft = 0, padRight = 0;
    const bool sameSize = W == sw && H == sh;
    if (!sameSize && rw > rh) {
      const int hs = 2 * (Trunc(sh / rw) / 2);
      padTop = padBottom = 2 * ((H - hs) / 4);
    } else if (!sameSize && rw < rh) {
      const int ws = 2 * (Trunc(sw / rh) / 2);
      padLeft = padRight = 2 * ((W - ws) / 4);
    }
    const int iw = W - padLeft - padRight;
    const int ih = H - padTop - padBottom;
    output.FrameAspectRatio = RatioText(iw, ih);
    const std::string pad = "pad=" + std::to_string(W) + ":" + std::to_string(H) + ":" +
                            std::to_string(padLeft) + ":" + std::to_string(padTop);
    if (cropSet) {
      // The engine cuts the margins itself (the output's crop fields keep
      // them) before it runs this filter text, so the text only scales the
      // cropped picture into the letterbox and pads it; cutting the margins
      // here as well would cut the picture twice.
      return "scale=" + std::to_string(iw) + ":" + std::to_string(ih) + "," + pad;
    }
    output.FrameSize = SizeText(iw, ih);
    return pad;
  }

  if (zoom == kZoomPanScan) {
    const int A = sw - g.CropLeft - g.CropRight;
    const int B = sh - g.CropTop - g.CropBottom;
    if (A > 0 && B > 0) {
      const long double fourThirds = 4.0L / 3.0L;
      const long double ratio = static_cast<long double>(A) / B;
      if (ratio > fourThirds) {
        const long double x = (ratio - fourThirds) * A;
        const int side = 2 * ((std::abs(Trunc(x) / 2) + g.CropLeft) / 2);
        output.CropLeft = output.CropRight = side;
      } else if (ratio < fourThirds) {
        const long double y = (static_cast<long double>(B) / A - fourThirds) * B;
        const int side = 2 * ((std::abs(Trunc(y) / 2) + g.CropTop) / 2);
        output.CropTop = output.CropBottom = side;
      }
    }
    output.FrameSize = SizeText(W, H);
    output.FrameAspectRatio = RatioText(W, H);
    return "";
  }

  if (zoom == kZoomCenter) {
    const int padY = sizesUsable ? 2 * ((H - 2 * (Trunc(sh / rw) / 2)) / 4) : 0;
    const int padX = sizesUsable ? 2 * ((W - 2 * (Trunc(sw / rh) / 2)) / 4) : 0;
    std::array<int, 4> pad = {sw, sh, 0, 0};  // width, height, x, y
    std::string size = SizeText(W, H);
    const auto padRows = [&] {
      size = SizeText(W, H);
      pad = {sw, sh + 2 * padY, 0, padY};
    };
    const auto padColumns = [&] {
      size = SizeText(W - 2 * padX, H);
      pad = {sw + 2 * padX, sh, padX, 0};
    };
    const auto padNothing = [&] {
      size = SizeText(W, H);
      pad = {sw, sh, 0, 0};
    };
    if (W <= sw && H >= sh) padRows();
    if (W >= sw && H <= sh) padColumns();
    if (W >= sw && H >= sh) {
      if (rw > rh)
        padRows();
      else if (rw < rh)
        padColumns();
      else
        padNothing();
    }
    if (W <= sw && H <= sh) {
      if (rw > rh) {
        size = SizeText(W, H);
        pad = {W, H, 0, padY};
      } else if (rw < rh) {
        padColumns();
      } else {
        padNothing();
      }
    }
    if (W == sw && H == sh) size = SizeText(W, H);
    output.FrameSize = size;
    output.FrameAspectRatio = RatioText(W, H);
    return "pad=" + std::to_string(pad[0]) + ":" + std::to_string(pad[1]) + ":" +
           std::to_string(pad[2]) + ":" + std::to_string(pad[3]) + ":black";
  }
  return "";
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
  if (EqualNoCase(fallback, kAsSource)) return;
  const int32_t value = IntegerValue(fallback);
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
  if (EqualNoCase(fallback, kAsSource) || fallback.empty()) return;
  KbitToBits(NumberValue(fallback), &output.AudioBitrate);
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
  if (EqualNoCase(fallback, kAsSource)) return;
  KbitToBits(IntegerValue(fallback), &output.VideoBitrate);
}

void ApplyVolume(const platform::IniFile& settings, int code, media::TOutputOptions& output) {
  const std::string text = ReadUserText(settings, code, UserKey::paraVolume, "3");
  if (text != "256") output.AudioVolume = IntegerValue(text);
}

}  // namespace

TBuildResult BuildConversionOptions(const TBuildContext& context, const TlvFilesRecord& record,
                                    int code, media::TOutputOptions& output,
                                    media::TInputOptions& input, const TSourceProperties& source) {
  const platform::IniFile& settings = context.Settings;
  const platform::IniFile& presets = context.Presets;
  platform::IniFile::ReadScope settingsScope(settings);
  platform::IniFile::ReadScope presetsScope(presets);
  TBuildResult result;

  // 1. Disc target.
  const std::string formatText = ReadPresetText(presets, code, PresetKey::Format, kNoList);
  const std::string format = Lower(formatText);
  const std::string userSize = ReadUserText(settings, code, UserKey::paraVideoSize, kNoList);
  struct TDiscTarget {
    const char* Format;
    int Target;
    int Norm;
    const char* WideSize;  // the size that makes the aspect 16:9; null: always 4:3
  };
  static constexpr TDiscTarget kDiscTargets[] = {
      {"ntsc-dvd", 3, 2, "720x480"}, {"pal-dvd", 3, 1, "720x576"}, {"ntsc-vcd", 1, 2, nullptr},
      {"pal-vcd", 1, 1, nullptr},    {"ntsc-svcd", 2, 2, nullptr}, {"pal-svcd", 2, 1, nullptr}};
  for (const TDiscTarget& disc : kDiscTargets) {
    if (format != disc.Format) continue;
    output.Target = disc.Target;
    output.TargetNorm = disc.Norm;
    output.FrameAspectRatio =
        disc.WideSize != nullptr && userSize == disc.WideSize ? "16:9" : "4:3";
  }

  // 2. Audio-only or video output.
  const std::string videoEncoder = ReadUserText(settings, code, UserKey::paraVideoEncoder, "");
  if (TrimBlanks(videoEncoder).empty()) {
    result.AudioOnly = true;
    output.AudioCodec =
        ReadUserText(settings, code, UserKey::paraAudioEncoder, kAudioOnlyEncoderAbsent);
    if (OneOf(format, kAudioContainerWords)) output.FileFormat = format;
    const std::string channels = ReadUserText(settings, code, UserKey::paraChannel, "2");
    int32_t count = 0;
    if (channels != kAsSource && IsIntegerText(channels, &count) && count > 0)
      output.AudioChannels = count;
    ApplySampleRate(settings, presets, code, source, output);
    ApplyAudioBitRate(settings, presets, code, source, output);
    ApplyVolume(settings, code, output);
    input.ExtOptions = "vn=1";
    output.DisableVideo = true;
    output.DisableSubtitle = true;
    return result;
  }

  // V1, V2. Video codec and the H.264 preset.
  if (OneOf(videoEncoder, kVideoCodecNames)) {
    output.VideoCodec = videoEncoder;
    // MPEG-2 video means a DVD unless the format already named its disc
    // (an SVCD stays an SVCD, with its own multiplexer and rates).
    if (videoEncoder == "mpeg2video" && output.Target == 0) output.Target = 3;
    if (videoEncoder == "libx264") {
      output.VideoPreset = format == "psp"    ? "libx264-psp"
                           : format == "ipod" ? "libx264-ipod"
                           : format == "ps3"  ? "libx264-ps3"
                                              : "libx264-mp4";
    }
  }

  std::string filterText;
  if (source.VideoStreamCount < 1) {
    // V3. Nothing to show: the output carries audio only.
    output.DisableVideo = true;
  } else {
    result.VideoOutput = true;
    ApplyVideoBitRate(settings, presets, code, source, output);  // V4

    // V5. Frame rate.
    const std::string rate = ReadUserText(settings, code, UserKey::paraFrameRate, "29.97");
    double fps = 0;
    if (rate != kAsSource && IsNumberText(rate, &fps) && fps > 0) output.FrameRate = rate;

    // V6. Container.
    if (OneOf(format, kVideoContainerWords)) output.FileFormat = formatText;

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
    } else if (size != kAsSource) {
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

    // V9. Zoom.
    TZoomGeometry geometry;
    geometry.SourceWidth = sw;
    geometry.SourceHeight = sh;
    geometry.Width = W;
    geometry.Height = H;
    geometry.CropTop = record.CropTop;
    geometry.CropLeft = record.CropLeft;
    geometry.CropBottom = record.CropBottom;
    geometry.CropRight = record.CropRight;
    filterText = ApplyZoom(record.Zoom, geometry, output);
  }

  // V10. Filters.
  if (!filterText.empty())
    output.VideoFilters =
        output.VideoFilters.empty() ? filterText : output.VideoFilters + "," + filterText;

  // V11. Audio codec.
  std::string audioEncoder = ReadUserText(settings, code, UserKey::paraAudioEncoder, "");
  if (audioEncoder == "libamr_nb") audioEncoder = "libopencore_amrnb";
  output.AudioCodec = audioEncoder;
  if (TrimBlanks(audioEncoder).empty()) output.DisableAudio = true;

  // V12. Channels.
  const std::string channels = ReadUserText(settings, code, UserKey::paraChannel, "2");
  int32_t count = 0;
  if (channels != kAsSource && IsIntegerText(channels, &count)) output.AudioChannels = count;

  ApplyVolume(settings, code, output);                         // V13
  ApplySampleRate(settings, presets, code, source, output);    // V14
  ApplyAudioBitRate(settings, presets, code, source, output);  // V15
  return result;
}

}  // namespace app
