// The conversion option builder: turns the chosen output format (its
// section of the format preset file and the user's section of the settings
// file) and one job's edits into the task's input and output option records.
//
// No state is kept between jobs: every call opens the ini files it reads.
// A number the preset file must hold but does not (a fallback value or a
// range list item) raises EConvertError, which ends the preparation of the
// whole batch before anything runs.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "app/edit_record.h"
#include "app/loudness_target.h"
#include "app/number_text.h"
#include "app/quality_mode.h"
#include "app/size_fit.h"
#include "media/engine/converter_options.h"
#include "platform/ini_file.h"

namespace media {
class TCustomAVProbe;
}

namespace app {

// ---------------------------------------------------------------------------
// Range test.

// Kinds of InPresetRange and the preset list each reads.
inline constexpr const char* kRangeSampleRate = "audiosamplerate";  // SampleRate, Hz
inline constexpr const char* kRangeAudioBitRate = "audiobitrate";   // AudioBitRate, kbit/s
inline constexpr const char* kRangeVideoBitRate = "videobitrate";   // VideoBitRate, kbit/s

// Whether a source value lies inside the preset list of the format: from
// the first item (the second when the first is "as source") to the last.
// Bit rates are given in bit/s and compared in kbit/s. A list without a ","
// after its first character holds nothing. Raises EConvertError for a bound
// that is not a number.
bool InPresetRange(const platform::IniFile& presets, int formatCode, const std::string& kind,
                   int64_t value);

// ---------------------------------------------------------------------------
// The builder.

// What the builder needs to know of the source (-1: unknown or no stream).
struct TSourceProperties {
  int VideoStreamCount = -1;
  int32_t Width = -1;  // first video stream
  int32_t Height = -1;
  int32_t VideoBitRate = -1;  // bit/s
  int32_t SampleRate = -1;    // first audio stream, Hz
  int32_t AudioBitRate = -1;  // bit/s
  // Width / height of one stored pixel of the first video stream; 0 when
  // the stream does not say (square pixels are assumed then).
  double PixelAspect = 0;
  int32_t FrameRateNum = -1;  // first video stream
  int32_t FrameRateDen = -1;
  // The first subtitle stream's codec ("" when none) and whether it is text
  // (not pictures).
  std::string SubtitleCodec;
  bool SubtitleIsText = false;
  int64_t Duration = -1;  // microseconds; -1 unknown
  // The bytes of the first audio stream's packets from `start` for
  // `length` microseconds (0: to the end): what copied sound adds to a
  // file. Empty, or -1, when it cannot be told.
  std::function<int64_t(int64_t start, int64_t length)> AudioPacketBytes;
};

// Reads them from a probe that has opened the source.
TSourceProperties ReadSourceProperties(media::TCustomAVProbe& probe);

// A yes/no question of the builder (caption, text) -> yes.
using TAskQuestion = std::function<bool(const std::string& caption, const std::string& text)>;

// The question as a yes/no box through the message seam (the default).
bool AskThroughMessageSeam(const std::string& caption, const std::string& text);

// The question asked when the user's frame size has no usable "x".
inline constexpr const char* kFrameSizeQuestion =
    "Error output Video Size.Use the default size 320x240?";

struct TBuildContext {
  platform::IniFile Settings;  // the user's sections and "settings"
  platform::IniFile Presets;   // the format preset file
  // Asks the frame-size question; empty: a "Warning" yes/no box through the
  // message seam.
  TAskQuestion Ask;
  // Replaces parts of the entry's rate control for this run; only entries
  // with a rate control of their own take it (others raise EConvertError).
  TRateChoice Rate{};
  // Replaces the user's loudness normalisation (loudness_target.h) for this
  // run; an entry that copies its sound raises EConvertError for a target.
  std::optional<int> Loudness{};
};

// What the builder decided, for those who show or check it.
struct TBuildResult {
  bool AudioOnly = false;    // the format has no video encoder
  bool VideoOutput = false;  // a video stream is written
  int TargetWidth = 0;       // the frame size of the video output (W x H)
  int TargetHeight = 0;
  // What the output leaves out of the source and why, for the user ("" when
  // nothing): said in the batch's log before the task runs.
  std::string Notice;
  // An entry that fits a file size: the limit and the plan of its two
  // passes (the video bit rate is set in the output record).
  std::optional<TSizeFit> SizeFit;
};

// Entries that fit a file size: a job whose size and duration leave too
// little for the picture raises ESizeDoesNotFit (the job is left out, the
// others go on); the run's size, else the user's paraTargetSize, else the
// preset's, gives the limit.
// Fills the two option records of one job for format `formatCode`:
// disc target, codecs, bit rates, frame rate, frame size with the job's zoom
// and crop, audio parameters with the loudness normalisation, and for
// audio-only formats the switches that
// drop video and subtitles. Entries of today's formats add their rate
// control (a quality value out of the encoder's range or a speed preset it
// does not have raises EConvertError), pixel format and option lines, and
// fit the picture into their frame size with its own shape. `output`
// arrives reset, with FileName and (when
// the job has a crop) the crop fields set; `input` reset with FileName and
// StartTime set.
TBuildResult BuildConversionOptions(const TBuildContext& context, const TlvFilesRecord& record,
                                    int formatCode, media::TOutputOptions& output,
                                    media::TInputOptions& input, const TSourceProperties& source);

}  // namespace app
