/*
 * Computes a horizontal range track bar's layout once from its shape with ComputeTrackBarGeometry,
 * then answers placement questions from the stored result: thumb and tick x from a position, a
 * position from x, and the marker between two thumbs. The clamp, press and key functions turn
 * input into positions or steps for the widget to apply, and DitherPixel colours the disabled
 * track.
 */
#include "app/track_bar_geometry.h"

namespace dialogs {

bool IsPointerStyle(TThumbStyle style) {
  return style == tsSmallPointer || style == tsMediumPointer || style == tsLargePointer;
}

bool IsRectangleStyle(TThumbStyle style) {
  return style == tsRectangle || style == tsRaisedRectangle || style == tsLoweredRectangle;
}

TTrackBarGeometry ComputeTrackBarGeometry(const TTrackBarShape& shape) {
  TTrackBarGeometry g;
  g.ThumbSize = shape.ThumbSize;
  // A pointer picture sets the thumb size, rectangle thumbs are half as wide as ThumbSize, and the
  // other styles are square.
  if (IsPointerStyle(shape.ThumbStyle)) {
    g.ThumbSize = shape.PointerWidth;
    g.Half = shape.PointerWidth / 2;
    g.ThumbWidth = shape.PointerWidth;
    g.ThumbHeight = shape.PointerHeight;
  } else if (IsRectangleStyle(shape.ThumbStyle)) {
    g.Half = shape.ThumbSize / 4;
    g.ThumbWidth = shape.ThumbSize / 2;
    g.ThumbHeight = shape.ThumbSize;
  } else {
    g.Half = shape.ThumbSize / 2;
    g.ThumbWidth = shape.ThumbSize;
    g.ThumbHeight = shape.ThumbSize;
  }
  g.Height = shape.Height;
  g.Travel = shape.Width - g.ThumbSize;
  g.Range = shape.Max - shape.Min > 0 ? shape.Max - shape.Min : 1;
  // The travel is widened to 64 bits so that travel x Min or Max cannot overflow an int.
  const int64_t travel = g.Travel;
  // With the default shape (width 500, thumb 20, raised rectangle, Min 0, Max 20): Half 5, Travel
  // 480, Range 20, c 5, a 485, m 10, so TrackOffset is 5 and the track runs from 10 to 490, top
  // 20, bottom 30, MarkerHeight 11.
  const int c = static_cast<int>(travel * shape.Min / g.Range) + g.Half;
  const int a = static_cast<int>(travel * shape.Max / g.Range) + g.Half;
  const int m = (shape.Width + c - a) / 2;
  g.TrackOffset = m - g.Half;
  g.Track.Left = m + c - g.Half;
  g.Track.Right = m + a - g.Half;
  g.Track.Top = shape.Height / 2 - shape.TrackSize / 2;
  g.Track.Bottom = shape.Height / 2 + shape.TrackSize / 2;
  g.MarkerHeight = g.Track.Bottom - g.Track.Top + 1;
  return g;
}

int TTrackBarGeometry::ThumbX(int position) const {
  // With the default shape, ThumbX(0) is 5 and ThumbX(20) is 485, so the 10-wide thumb's middle
  // lands on the track's ends.
  return static_cast<int>(static_cast<int64_t>(Travel) * position / Range) + TrackOffset;
}

int TTrackBarGeometry::ThumbY() const {
  return Height / 2 - ThumbHeight / 2;
}

int TTrackBarGeometry::TickX(int position) const {
  // Adding Half puts ticks under the thumb's middle: 10 and 490 for positions 0 and 20 of the
  // default shape.
  return static_cast<int>(static_cast<int64_t>(position) * Travel / Range) + Half + TrackOffset;
}

int TTrackBarGeometry::PositionAt(int x) const {
  // A bar no wider than its thumb has no travel, and returning 0 avoids the division by zero; with
  // the default shape, x = 245 gives 240 x 20 / 480 = 10.
  if (Travel == 0) return 0;
  return static_cast<int>(static_cast<int64_t>(x - Half) * Range / Travel);
}

int TTrackBarGeometry::MarkerX(int lowerX, int upperX) const {
  return (ThumbWidth + lowerX + upperX) / 2;
}

int TTrackBarGeometry::MarkerBackgroundX(int lowerX, int upperX) const {
  const int sum = ThumbWidth + lowerX + upperX;
  // For a non-negative sum this is one pixel left of MarkerX, so the 2-wide strip starts just
  // before the line; a negative sum gives MarkerX itself.
  return sum >= 0 ? (sum >> 1) - 1 : sum / 2;
}

int ClampLowerPosition(int v, int positionU, int min, int max, bool secondThumb) {
  // The second-thumb rule is checked first, so it takes precedence over max and min.
  if (secondThumb && v >= positionU) return positionU - 1;
  if (v > max) return max;
  if (v < min) return min;
  return v;
}

int ClampUpperPosition(int v, int positionL, int max) {
  // Max is checked first, then the value is pushed above the lower thumb, so that rule wins when
  // both apply.
  if (v > max) return max;
  if (positionL >= v) return positionL + 1;
  return v;
}

TBarPress PressAt(const TTrackBarGeometry& geometry, int x, int y, bool shift, bool secondThumb,
                  const TBarRect& lowerThumb, const TBarRect& upperThumb, int positionL,
                  int positionU, int smallChange) {
  TBarPress press;
  // The upper thumb is chosen when the press lies right of the midpoint between the lower thumb's
  // right edge and the upper thumb's left edge: 100 and 200 give 150, so x = 151 picks the upper.
  press.Upper = secondThumb && x > (lowerThumb.Right + upperThumb.Left) / 2;
  const TBarRect& thumb = press.Upper ? upperThumb : lowerThumb;
  const int current = press.Upper ? positionU : positionL;
  if (thumb.Contains(x, y)) {
    press.StartTracking = true;
    return press;
  }
  press.SetPosition = true;
  // Without Shift the press jumps to the position under x; with Shift it steps by smallChange
  // toward the side of the thumb that was pressed.
  if (!shift)
    press.Position = geometry.PositionAt(x);
  else
    press.Position = x >= thumb.Right ? current + smallChange : current - smallChange;
  return press;
}

TBarKeyStep KeyStep(TBarKey key, bool shift, bool secondThumb, int smallChange, int largeChange) {
  TBarKeyStep step;
  // Shift moves the upper thumb only when there is one; bkOther leaves Delta at 0.
  step.Upper = shift && secondThumb;
  switch (key) {
    case bkPageUp:
      step.Delta = largeChange;
      break;
    case bkPageDown:
      step.Delta = -largeChange;
      break;
    case bkLeft:
    case bkDown:
      step.Delta = -smallChange;
      break;
    case bkUp:
    case bkRight:
      step.Delta = smallChange;
      break;
    default:
      break;
  }
  return step;
}

uint32_t DitherPixel(uint32_t trackRgb, int x, int y) {
  constexpr uint32_t kSilver = 0xC0C0C0, kGrey = 0x808080;
  // Pixels whose coordinates add up to an even number keep the track colour.
  if ((x + y) % 2 == 0) return trackRgb;
  return trackRgb == kSilver ? kGrey : kSilver;
}

}  // namespace dialogs
