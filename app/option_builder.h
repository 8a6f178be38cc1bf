// The conversion option builder: turns the chosen output format (its
// section of the format preset file and the user's section of the settings
// file) and one job's edits into the task's input and output option records,
// and names the output file.
//
// No state is kept between jobs: every call opens the ini files it reads.
// A number the preset file must hold but does not (a fallback value or a
// range list item) raises EConvertError, which ends the preparation of the
// whole batch before anything runs.
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

#include "app/edit_record.h"
#include "media/engine/converter_options.h"
#include "platform/ini_file.h"

namespace media {
class TCustomAVProbe;
}

namespace app {

// A text that had to be a number was not one. Raised by the builder, the
// text names the section and key it came from first:
// "formatInfo2102 / paraVideoBitRate: 'abc' is not a valid integer value".
class EConvertError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// ---------------------------------------------------------------------------
// Texts as numbers.

// The whole text is a decimal 32-bit signed integer (optional sign).
bool IsIntegerText(const std::string& text, int32_t* value = nullptr);
// The whole text is an integer or a finite decimal number with "." as the
// decimal separator (optional sign and exponent).
bool IsNumberText(const std::string& text, double* value = nullptr);
// The same, raising EConvertError for a text that is not one.
int32_t IntegerValue(const std::string& text);
double NumberValue(const std::string& text);

// ---------------------------------------------------------------------------
// Output file name.

// The first free name in `folder` (a trailing "/" is added when missing):
// the source's name without folder and extension + "_(new)" + extension,
// else + "_(new_1)", "_(new_2)", ... A name is taken when anything of that
// name exists there, or when `reserved` says so (names given to earlier
// jobs of the same batch, whose files are only created when they run).
using TNameReserved = std::function<bool(const std::string&)>;
std::string MakeOutputFileNameIn(const std::string& folder, const std::string& sourcePath,
                                 const std::string& extension, const TNameReserved& reserved = {});

// The same in the folder `OutPutDir` of the settings file. When that folder
// does not exist and cannot be created, the "Warning" box of the write-time
// folder rule is shown, the default output folder is created and stored, and
// the name is formed there (the folder that failed could not take the file).
std::string MakeOutputFileName(platform::IniFile& settings, const std::string& sourcePath,
                               const std::string& extension, const TNameReserved& reserved = {});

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
};

// Reads them from a probe that has opened the source.
TSourceProperties ReadSourceProperties(media::TCustomAVProbe& probe);

// A yes/no question of the builder (caption, text) -> yes.
using TAskQuestion = std::function<bool(const std::string& caption, const std::string& text)>;

// The question asked when the user's frame size has no usable "x".
inline constexpr const char* kFrameSizeQuestion =
    "Error output Video Size.Use the default size 320x240?";

struct TBuildContext {
  platform::IniFile Settings;  // the user's sections and "settings"
  platform::IniFile Presets;   // the format preset file
  // Asks the frame-size question; empty: a "Warning" yes/no box through the
  // message seam.
  TAskQuestion Ask;
};

// What the builder decided, for those who show or check it.
struct TBuildResult {
  bool AudioOnly = false;    // the format has no video encoder
  bool VideoOutput = false;  // a video stream is written
  int TargetWidth = 0;       // the frame size of the video output (W x H)
  int TargetHeight = 0;
};

// Fills the two option records of one job for format `formatCode`:
// disc target, codecs, bit rates, frame rate, frame size with the job's zoom
// and crop, audio parameters, and for audio-only formats the switches that
// drop video and subtitles. `output` arrives reset, with FileName and (when
// the job has a crop) the crop fields set; `input` reset with FileName and
// StartTime set.
TBuildResult BuildConversionOptions(const TBuildContext& context, const TlvFilesRecord& record,
                                    int formatCode, media::TOutputOptions& output,
                                    media::TInputOptions& input, const TSourceProperties& source);

// ---------------------------------------------------------------------------
// Zoom.

// The geometry the zoom rules work on: source size (sw, sh), target size
// (W, H), the job's crop margins, the shape of the source's stored pixels
// and the shape of the output's pixels (square unless the output format
// fixes its display aspect, as a DVD does).
struct TZoomGeometry {
  int SourceWidth = 0;
  int SourceHeight = 0;
  int Width = 0;
  int Height = 0;
  int CropTop = 0;
  int CropLeft = 0;
  int CropBottom = 0;
  int CropRight = 0;
  double SourcePixelAspect = 1.0;  // width / height of a source pixel; <= 0: square
  int PixelAspectNum = 1;          // the output's pixel aspect
  int PixelAspectDen = 1;
  // The output frame's display aspect text when the format fixes it
  // ("4:3", "16:9"); empty: W x pixel aspect : H.
  std::string FixedAspect{};
};

// The display aspect of the source's picture after the job's crop.
double SourceDisplayAspect(const TZoomGeometry& geometry);

// Applies the zoom rule to the frame size, aspect ratio and crop fields of
// `output` and returns the filter text it needs ("" for none). Every rule
// works on display aspects (stored size x pixel aspect), gives an output of
// the target size W x H, and keeps the proportions of the picture it shows:
// "full" stretches the picture over the frame; "lbox" fits the whole
// picture in and pads the rest with black; "pan" fills the frame and cuts
// what sticks out on both sides; "center" pads the picture to the frame's
// proportions and then scales it to the frame. Anything else does nothing.
std::string ApplyZoom(const std::string& zoom, const TZoomGeometry& geometry,
                      media::TOutputOptions& output);

}  // namespace app
