// Fitting a picture into an area: the largest rectangle of the picture's
// proportions centred in the area, scaling up as well as down. Used to show
// converted frames in the progress window and previews in the dialogs.
#pragma once

namespace app {

// Left, top, right and bottom; right and bottom are exclusive.
struct TPictureRect {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;
  int Width() const { return Right - Left; }
  int Height() const { return Bottom - Top; }
  bool operator==(const TPictureRect&) const = default;
};

// With a = source width / destination width and b = source height /
// destination height: when a >= b the result spans the destination's width
// and its top and bottom move inwards by Round((destination height - source
// height / a) / 2) each; otherwise it spans the height and its sides move
// inwards by Round((destination width - source width / b) / 2). Round is to
// the nearest integer, ties to even. A source or destination without area
// gives the destination unchanged.
TPictureRect FitRect(const TPictureRect& source, const TPictureRect& destination);

}  // namespace app
