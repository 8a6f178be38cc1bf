// Fitting a file size: what a size-limited output ("Fit 10 MB", or a size
// the user types) may spend on its picture. The size as the user writes it
// (MB means 10^6 bytes), the container's own bytes per second, the video
// bit rate the size leaves once the sound and the container are paid for,
// the frame size that bit rate carries (1080p, 720p, 540p or 360p, never
// above the source), the refusal of a size too small for the clip, and the
// corrected rate of a second pass that ended over its limit.
//
// No encoding here: the two passes run as engine tasks (two_pass_fit.h).
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

#include "app/keep_shape_size.h"

namespace app {

// MB as the user types it: 10^6 bytes (not 2^20).
inline constexpr int64_t kBytesPerMegabyte = 1000000;
// The share of the limit the picture, the sound and the container may
// fill: the encoder's rate control is not exact.
inline constexpr double kSizeFillShare = 0.97;
// Below this video bit rate (kbit/s) a job is refused: nothing watchable.
inline constexpr int kLowestFitVideoKbit = 150;
// The frame size ladder keeps at least this many bits per pixel and frame.
inline constexpr double kLowestBitsPerPixel = 0.05;
// A second pass over the limit runs again at rate x limit / actual x this.
inline constexpr double kRetryShare = 0.98;

// The encoders a size is fitted with (their second pass reads the first's
// statistics): libx264, libx265 and libvpx-vp9.
bool FitsSizeWith(const std::string& encoder);

// The size a custom size starts at in the output settings dialog.
inline constexpr double kDefaultFitMegabytes = 25;

// "25MB", "25 MB", "25mb", "9.5MB" or a plain number of MB -> bytes; none
// for anything else (other units, 0, below 0.1 MB, above 100 000 MB).
std::optional<int64_t> SizeFromText(const std::string& text);
// "25 MB", "9.5 MB".
std::string SizeText(int64_t bytes);

// What the container adds per second of the clip (headers, indexes and
// packet framing), in bytes, by the output's file extension ("mp4", "mkv",
// "webm"); other containers take the largest measured figure.
double ContainerBytesPerSecond(const std::string& fileExtension);

// What the plan needs to know of the job.
struct TFitSource {
  double Seconds = 0;      // the duration converted (after the trim)
  int64_t AudioBytes = 0;  // the sound as the output will hold it; 0 without sound
  int Width = 0;           // the picture after the crop, stored pixels
  int Height = 0;
  double PixelAspect = 0;    // width / height of a stored pixel; <= 0: square
  double FrameRate = 0;      // frames per second of the output; <= 0: 30 is assumed
  int64_t VideoBitRate = 0;  // the source's own, bit/s; <= 0: unknown
};

struct TFitPlan {
  std::string Refusal;          // why the size cannot be met; "" when it can
  int VideoKbit = 0;            // the average video bit rate of both passes
  TFrameSize Frame;             // the output's frame size
  bool CappedBySource = false;  // the source's own rate is lower than the size allows
};

// video kbit/s = (limit x 8 x 0.97 - audio bits - container bits) / seconds,
// never above the source's own rate; the largest rung of the ladder whose
// bits per pixel stay at the floor or above (the smallest rung when none
// does); refused below kLowestFitVideoKbit with a text that names the size
// and the duration.
TFitPlan PlanSizeFit(int64_t limitBytes, const std::string& fileExtension,
                     const TFitSource& source);

// The limit and plan of one job.
struct TSizeFit {
  int64_t LimitBytes = 0;
  TFitPlan Plan;
  std::string Encoder;  // libx264, libx265 or libvpx-vp9
};

// A job whose size and duration leave too little for the picture.
class ESizeDoesNotFit : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The bit rate of the one further second pass when the output came out at
// `actualBytes` over `limitBytes`.
int RetryVideoKbit(int videoKbit, int64_t limitBytes, int64_t actualBytes);

}  // namespace app
