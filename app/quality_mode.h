// How a catalogue entry's video rate is controlled: constant quality (the
// encoder's quality value with its speed preset) or an average bit rate.
// The mode's words as the preset and settings files write them, and per
// encoder the option that takes the quality value, its valid range and the
// speed presets the encoder offers.
//
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace app {

enum class TQualityMode {
  ConstantQuality,  // "quality": the quality value decides, the bit rate follows
  AverageBitRate,   // "bitrate": the bit rate decides
  FitSize,          // "size": two passes at the bit rate a file size leaves (size_fit.h)
};

// "quality" / "bitrate" / "size"; none for any other word (also "").
std::optional<TQualityMode> QualityModeFromWord(const std::string& word);
const char* QualityModeWord(TQualityMode mode);
// The modes in the order the output settings dialog offers them (fitting a
// size is chosen by the catalogue's "Fit" entries and vvc-cli convert
// --size, not offered there).
std::span<const TQualityMode> QualityModes();
// The output settings dialog's items: "Quality" (constant quality) / "Bit
// rate" (average bit rate) / "File size".
const char* QualityModeCaption(TQualityMode mode);

// What constant quality means for one encoder.
struct TEncoderQuality {
  const char* Encoder;        // "libx264"
  const char* QualityOption;  // the encoder's option taking the value: "crf"
  int Lowest;                 // best quality the option takes
  int Highest;                // smallest files
  const char* SpeedOption;    // the encoder's speed preset option: "preset", "cpu-used"
  // Speed presets from slowest to fastest, as the option takes them.
  std::span<const char* const> Speeds;
};

// A rate control chosen for one run (vvc-cli convert's options), not
// stored: each part that is set replaces the entry's own.
struct TRateChoice {
  std::optional<TQualityMode> Mode;
  std::optional<int> Quality;        // the encoder's quality value
  std::optional<std::string> Speed;  // one of the encoder's Speeds
  std::optional<int> VideoKbit;      // the average bit rate, kbit/s
  std::optional<int64_t> SizeBytes;  // the file size to fit (sets FitSize)
  bool Empty() const { return !Mode && !Quality && !Speed && !VideoKbit && !SizeBytes; }
};

// The encoder's constant-quality description; none for an encoder without
// a quality mode here (the entry then runs at its bit rate).
const TEncoderQuality* EncoderQuality(const std::string& encoder);

}  // namespace app
