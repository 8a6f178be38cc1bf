#include "app/quality_mode.h"

#include <array>
#include <cstddef>
#include <iterator>

namespace app {
namespace {

constexpr std::array kModes = {TQualityMode::ConstantQuality, TQualityMode::AverageBitRate};
constexpr std::array kAllModes = {TQualityMode::ConstantQuality, TQualityMode::AverageBitRate,
                                  TQualityMode::FitSize};

// By mode, in the enumeration's order: the word the files store and the
// dialog's item.
struct TModeTexts {
  const char* Word;
  const char* Caption;
};
constexpr TModeTexts kModeTexts[] = {
    {"quality", "Quality"}, {"bitrate", "Bit rate"}, {"size", "File size"}};
static_assert(std::size(kModeTexts) == kAllModes.size());

constexpr std::array<const char*, 10> kX26xSpeeds = {"placebo",   "veryslow", "slower", "slow",
                                                     "medium",    "fast",     "faster", "veryfast",
                                                     "superfast", "ultrafast"};
// SVT-AV1 1.4: presets 0 (slowest) to 13.
constexpr std::array<const char*, 14> kSvtSpeeds = {"0", "1", "2", "3",  "4",  "5",  "6",
                                                    "7", "8", "9", "10", "11", "12", "13"};
// libvpx and libaom: cpu-used 0 (slowest) to 8 (libvpx-vp9's good quality
// deadline uses 0 .. 5; higher values fall back to 5 there).
constexpr std::array<const char*, 6> kVpxSpeeds = {"0", "1", "2", "3", "4", "5"};
constexpr std::array<const char*, 9> kAomSpeeds = {"0", "1", "2", "3", "4", "5", "6", "7", "8"};

// The valid ranges are the libraries' own option ranges (FFmpeg 5.1).
const TEncoderQuality kEncoders[] = {
    {"libx264", "crf", 0, 51, "preset", kX26xSpeeds},
    {"libx265", "crf", 0, 51, "preset", kX26xSpeeds},
    {"libsvtav1", "crf", 1, 63, "preset", kSvtSpeeds},
    {"libvpx-vp9", "crf", 0, 63, "cpu-used", kVpxSpeeds},
    {"libaom-av1", "crf", 0, 63, "cpu-used", kAomSpeeds},
};

}  // namespace

std::optional<TQualityMode> QualityModeFromWord(const std::string& word) {
  for (TQualityMode mode : kAllModes)
    if (word == QualityModeWord(mode)) return mode;
  return std::nullopt;
}

const char* QualityModeWord(TQualityMode mode) {
  return kModeTexts[static_cast<size_t>(mode)].Word;
}

std::span<const TQualityMode> QualityModes() {
  return kModes;
}

const char* QualityModeCaption(TQualityMode mode) {
  return kModeTexts[static_cast<size_t>(mode)].Caption;
}

const TEncoderQuality* EncoderQuality(const std::string& encoder) {
  for (const TEncoderQuality& e : kEncoders)
    if (encoder == e.Encoder) return &e;
  return nullptr;
}

}  // namespace app
