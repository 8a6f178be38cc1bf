#include "app/keep_shape_size.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace app {

TFrameSize KeepShapeSize(int width, int height, double pixelAspect, int boxWidth, int boxHeight) {
  if (width <= 0 || height <= 0) return {};
  // Square pixels: the stored width becomes the width the picture is shown at.
  const double shownWidth = pixelAspect > 0 ? width * pixelAspect : width;
  const double shownHeight = height;
  double scale = 1.0;
  if (boxWidth > 0 && boxHeight > 0) {
    // The box stands the way the picture stands.
    if ((shownHeight > shownWidth) != (boxHeight > boxWidth)) std::swap(boxWidth, boxHeight);
    scale = std::min({1.0, boxWidth / shownWidth, boxHeight / shownHeight});
  } else if (boxWidth > 0) {
    scale = std::min(1.0, boxWidth / shownWidth);
  }
  // Even sides, rounded down so the frame never leaves the box, at least 2.
  auto even = [](double side) { return std::max(2, static_cast<int>(std::floor(side / 2)) * 2); };
  const double w = shownWidth * scale, h = shownHeight * scale;
  // Rounding down each side alone may bend the shape by a pixel; the
  // nearer even value is taken where it still fits.
  auto nearest = [&](double side, int limit) {
    const int down = even(side);
    const int up = down + 2;
    return up <= limit && (up - side) < (side - down) ? up : down;
  };
  // Never above the box nor above the picture's own (even) size.
  const int limitW = even(std::ceil(shownWidth)), limitH = even(std::ceil(shownHeight));
  return {nearest(w, boxWidth > 0 ? std::min(boxWidth, limitW) : limitW),
          nearest(h, boxHeight > 0 ? std::min(boxHeight, limitH) : limitH)};
}

}  // namespace app
