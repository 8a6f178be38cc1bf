/*
 * Keeps the destination's full extent on the axis where the source is relatively larger and
 * shrinks the other axis evenly from both sides.
 */
#include "app/fit_rect.h"

#include <cmath>

namespace app {

TPictureRect FitRect(const TPictureRect& source, const TPictureRect& destination) {
  if (source.Width() <= 0 || source.Height() <= 0 || destination.Width() <= 0 ||
      destination.Height() <= 0)
    return destination;
  const double a = static_cast<double>(source.Width()) / destination.Width();
  const double b = static_cast<double>(source.Height()) / destination.Height();
  TPictureRect fitted = destination;
  if (a >= b) {
    const int inset =
        static_cast<int>(std::nearbyint((destination.Height() - source.Height() / a) / 2));
    fitted.Top += inset;
    fitted.Bottom -= inset;
  } else {
    const int inset =
        static_cast<int>(std::nearbyint((destination.Width() - source.Width() / b) / 2));
    fitted.Left += inset;
    fitted.Right -= inset;
  }
  return fitted;
}

}  // namespace app
