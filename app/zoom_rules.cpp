#include "app/zoom_rules.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "media/engine/converter_options.h"

namespace app {
namespace {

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

std::string SizeText(int width, int height) {
  return std::to_string(width) + "x" + std::to_string(height);
}

// Relative difference below which two display aspects count as equal (the
// probe gives a source's display aspect in single precision).
constexpr long double kSameAspect = 1e-5L;
// What a pixel count may fall short of a whole number by rounding noise.
constexpr long double kPixelNoise = 0.01L;

// An even number of pixels not above `value` (a hair of rounding noise
// below a whole number still counts as that number).
int EvenDown(long double value) {
  return 2 * (Trunc(value + kPixelNoise) / 2);
}

}  // namespace

std::string RatioText(int width, int height) {
  return std::to_string(width) + ":" + std::to_string(height);
}

double SourceDisplayAspect(const TZoomGeometry& g) {
  const int A = g.SourceWidth - g.CropLeft - g.CropRight;
  const int B = g.SourceHeight - g.CropTop - g.CropBottom;
  if (A <= 0 || B <= 0) return 0;
  const double pixel = g.SourcePixelAspect > 0 ? g.SourcePixelAspect : 1.0;
  return A * pixel / B;
}

std::string ApplyZoom(const std::string& zoom, const TZoomGeometry& g,
                      media::TOutputOptions& output) {
  const int W = g.Width, H = g.Height;
  const bool cropSet = g.CropTop > 0 || g.CropLeft > 0 || g.CropBottom > 0 || g.CropRight > 0;
  // The picture after the job's crop, in stored pixels.
  const int A = g.SourceWidth - g.CropLeft - g.CropRight;
  const int B = g.SourceHeight - g.CropTop - g.CropBottom;
  const int pixelNum = g.PixelAspectNum > 0 && g.PixelAspectDen > 0 ? g.PixelAspectNum : 1;
  const int pixelDen = g.PixelAspectNum > 0 && g.PixelAspectDen > 0 ? g.PixelAspectDen : 1;
  const long double sourcePixel = g.SourcePixelAspect > 0 ? g.SourcePixelAspect : 1.0L;
  // Display aspects of the picture and of the output frame; with a size of
  // 0 or less there is nothing to fit, which pads and cuts nothing.
  const bool usable = A > 0 && B > 0 && W > 0 && H > 0;
  const long double shown = usable ? A * sourcePixel / B : 0.0L;
  const long double frame = usable ? static_cast<long double>(W) * pixelNum / pixelDen / H : 0.0L;
  const bool wider = usable && shown > frame * (1 + kSameAspect);
  const bool taller = usable && shown < frame * (1 - kSameAspect);
  const std::string frameAspect =
      !g.FixedAspect.empty() ? g.FixedAspect : RatioText(W * pixelNum, H * pixelDen);
  const std::string setSar = "setsar=" + std::to_string(pixelNum) + "/" + std::to_string(pixelDen);

  if (zoom == kZoomFull) {
    if (cropSet) {
      output.CropTop = g.CropTop;
      output.CropBottom = g.CropBottom;
      output.CropLeft = g.CropLeft;
      output.CropRight = g.CropRight;
    }
    output.FrameSize = SizeText(W, H);
    output.FrameAspectRatio = frameAspect;
    return "";
  }

  if (zoom == kZoomLetterbox) {
    // The picture as large as fits (an even number of pixels, at least 2),
    // in the middle: the bar before it of even size, the one after it
    // takes the rest.
    int padTop = 0, padLeft = 0, iw = W, ih = H;
    if (wider) {
      ih = std::max(EvenDown(H * frame / shown), 2);
      padTop = 2 * ((H - ih) / 4);
    }
    if (taller) {
      iw = std::max(EvenDown(W * shown / frame), 2);
      padLeft = 2 * ((W - iw) / 4);
    }
    output.FrameAspectRatio = frameAspect;
    const std::string pad = "pad=" + std::to_string(W) + ":" + std::to_string(H) + ":" +
                            std::to_string(padLeft) + ":" + std::to_string(padTop) + "," + setSar;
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
    // The part of the picture with the frame's proportions, cut evenly from
    // both sides, fills the frame.
    if (wider) {
      const int side = EvenDown((A - A * frame / shown) / 2);
      output.CropLeft = g.CropLeft + side;
      output.CropRight = g.CropRight + side;
    } else if (taller) {
      const int side = EvenDown((B - B * shown / frame) / 2);
      output.CropTop = g.CropTop + side;
      output.CropBottom = g.CropBottom + side;
    }
    output.FrameSize = SizeText(W, H);
    output.FrameAspectRatio = frameAspect;
    return "";
  }

  if (zoom == kZoomCenter && !usable) {
    output.FrameSize = SizeText(W, H);
    output.FrameAspectRatio = frameAspect;
    return "";
  }
  if (zoom == kZoomCenter) {
    // Black around the picture, in its own pixels, up to the frame's
    // proportions; then the whole is scaled to the frame. The engine leaves
    // the (cropped) picture at its own size for this text.
    int padX = 0, padY = 0;
    if (wider) padY = 2 * ((Trunc(A * sourcePixel / frame + kPixelNoise) - B) / 4);
    if (taller) padX = 2 * ((Trunc(B * frame / sourcePixel + kPixelNoise) - A) / 4);
    output.FrameSize = SizeText(A, B);
    output.FrameAspectRatio = frameAspect;
    return "pad=" + std::to_string(A + 2 * padX) + ":" + std::to_string(B + 2 * padY) + ":" +
           std::to_string(padX) + ":" + std::to_string(padY) + ":black,scale=" + std::to_string(W) +
           ":" + std::to_string(H) + "," + setSar;
  }
  return "";
}

}  // namespace app
