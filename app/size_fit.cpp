#include "app/size_fit.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "app/ascii_text.h"
#include "app/number_text.h"

namespace app {
namespace {

// Container bytes per second of the clip, measured on this program's own
// outputs (vvc-cli transcode) of 640x360 25 fps clips with motion, 10 s and
// 60 s long, video at 300, 1000 and 3000 kbit/s (x264 into MP4 and MKV,
// VP9 into WebM) with AAC or Opus sound at 128 kbit/s: (file size - the sum
// of the packet sizes ffprobe lists) / duration. The largest of the six
// runs per container, rounded up to the next 50: MP4 704 (10 s; 586 at
// 60 s), MKV 602 (524), WebM 618 (549). Short clips cost the most per
// second: headers and the index do not shrink with the duration.
struct TContainerOverhead {
  const char* Extension;
  double BytesPerSecond;
};
constexpr TContainerOverhead kOverheads[] = {
    {"mp4", 750},
    {"mkv", 650},
    {"webm", 650},
};
// Other containers: the largest measured figure.
constexpr double kUnknownOverhead = 750;

struct TRung {
  int Width, Height;
};
// The frame size ladder, largest first.
constexpr TRung kLadder[] = {{1920, 1080}, {1280, 720}, {960, 540}, {640, 360}};

std::string DurationText(double seconds) {
  const long total = std::lround(seconds);
  char text[32];
  if (total >= 3600)
    std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", total / 3600, total / 60 % 60, total % 60);
  else
    std::snprintf(text, sizeof text, "%ld:%02ld", total / 60, total % 60);
  return text;
}

}  // namespace

bool FitsSizeWith(const std::string& encoder) {
  return encoder == "libx264" || encoder == "libx265" || encoder == "libvpx-vp9";
}

std::optional<int64_t> SizeFromText(const std::string& text) {
  std::string number = TrimBlanks(text);
  if (number.size() >= 2 && Lower(number.substr(number.size() - 2)) == "mb")
    number = TrimBlanks(number.substr(0, number.size() - 2));
  double megabytes = 0;
  if (number.empty() || !IsNumberText(number, &megabytes)) return std::nullopt;
  if (!(megabytes >= 0.1 && megabytes <= 100000)) return std::nullopt;
  return static_cast<int64_t>(std::llround(megabytes * kBytesPerMegabyte));
}

std::string SizeText(int64_t bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%g MB", static_cast<double>(bytes) / kBytesPerMegabyte);
  return text;
}

double ContainerBytesPerSecond(const std::string& fileExtension) {
  const std::string extension = Lower(fileExtension);
  for (const TContainerOverhead& o : kOverheads)
    if (extension == o.Extension) return o.BytesPerSecond;
  return kUnknownOverhead;
}

TFitPlan PlanSizeFit(int64_t limitBytes, const std::string& fileExtension,
                     const TFitSource& source) {
  TFitPlan plan;
  const std::string fits = SizeText(limitBytes) + " and " + DurationText(source.Seconds);
  if (!(source.Seconds > 0)) {
    plan.Refusal = "the size cannot be fitted: the clip's duration is not known";
    return plan;
  }
  const double bits = static_cast<double>(limitBytes) * 8 * kSizeFillShare -
                      static_cast<double>(source.AudioBytes) * 8 -
                      ContainerBytesPerSecond(fileExtension) * 8 * source.Seconds;
  double kbit = bits / source.Seconds / 1000;
  if (kbit < kLowestFitVideoKbit) {
    plan.Refusal = fits + " do not fit: that leaves " +
                   std::to_string(std::max(0L, std::lround(kbit))) +
                   " kbit/s for the picture, and at least " + std::to_string(kLowestFitVideoKbit) +
                   " are needed; choose a larger size or a shorter part of the clip";
    return plan;
  }
  if (source.VideoBitRate > 0 && kbit * 1000 > static_cast<double>(source.VideoBitRate)) {
    kbit = static_cast<double>(source.VideoBitRate) / 1000;
    plan.CappedBySource = true;
  }
  plan.VideoKbit = static_cast<int>(std::floor(kbit));
  const double fps = source.FrameRate > 0 ? source.FrameRate : 30;
  for (const TRung& rung : kLadder) {
    plan.Frame =
        KeepShapeSize(source.Width, source.Height, source.PixelAspect, rung.Width, rung.Height);
    const double pixels = static_cast<double>(plan.Frame.Width) * plan.Frame.Height * fps;
    if (pixels > 0 && plan.VideoKbit * 1000.0 / pixels >= kLowestBitsPerPixel) break;
  }
  return plan;
}

int RetryVideoKbit(int videoKbit, int64_t limitBytes, int64_t actualBytes) {
  if (actualBytes <= 0) return videoKbit;
  return static_cast<int>(
      std::floor(static_cast<double>(videoKbit) * limitBytes / actualBytes * kRetryShare));
}

}  // namespace app
