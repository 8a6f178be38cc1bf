// The crop dialog's arithmetic, free of widgets: where the "before" picture
// is shown, the rectangle tracker's corrections while it is dragged, the
// preview margins it stands for, the 10-pixel rule of the margin spin
// edits, the preview margins turned into even source margins and typed
// source margins back into preview margins, the zoom field written on OK,
// and the "after" picture (effects, then the crop).
#pragma once

#include <optional>
#include <string>

#include "app/fit_rect.h"
#include "platform/bitmap24.h"

namespace dialogs {

// Margins: in pixels of the dialog's preview or in source pixels.
struct TCropMargins {
  int Top = 0;
  int Left = 0;
  int Bottom = 0;
  int Right = 0;
  bool operator==(const TCropMargins&) const = default;
};

// A rectangle as left, top, width and height (form coordinates).
struct TBox {
  int Left = 0;
  int Top = 0;
  int Width = 0;
  int Height = 0;
  int Right() const { return Left + Width; }
  int Bottom() const { return Top + Height; }
  bool operator==(const TBox&) const = default;
};

// The tracker's smallest width and height.
inline constexpr int kTrackerMinimum = 10;

// A picture drawn fitted into a canvas: Drawn is where it is stretched to
// (FitRect of the picture into the canvas), Shown the same shrunk by one
// pixel on every side. Nothing for a picture or canvas without area.
struct TFittedPicture {
  app::TPictureRect Drawn;
  app::TPictureRect Shown;
};
std::optional<TFittedPicture> FitPicture(int pictureWidth, int pictureHeight, int canvasWidth,
                                         int canvasHeight);

// The shown rectangle of a picture in an image at (imageLeft, imageTop) of
// the form, in form coordinates.
std::optional<TBox> ShownRectOnForm(int pictureWidth, int pictureHeight, const TBox& image);

// One preview margin in source pixels: scaled by source size / shown size
// (left as it is when the sizes are equal), rounded ties-to-even, then the
// even number not above it (2 x (Round(value) div 2)).
int SourceMargin(int previewMargin, int sourceSize, int shownSize);
// All four: vertical margins with the heights, horizontal with the widths.
TCropMargins RecalcSourceCrop(const TCropMargins& preview, int sourceWidth, int sourceHeight,
                              const TBox& shown);

// Typed source margins made fit for the output: each even (rounded down),
// at least 0, and so that at least kSourceKept pixels of the picture stay on
// each axis (the margin typed last gives way: `vertical`/`horizontal` name
// the axis and `bottomOrRight` the margin of it that was typed).
inline constexpr int kSourceKept = 16;
TCropMargins FitSourceMargins(const TCropMargins& typed, int sourceWidth, int sourceHeight,
                              bool vertical, bool bottomOrRight);
// Source margins in preview pixels, rounded (the tracker's margins).
TCropMargins PreviewFromSource(const TCropMargins& source, int sourceWidth, int sourceHeight,
                               const TBox& shown);

// The tracker bounds for preview margins: the shown rectangle moved in by
// them (width and height held at the tracker's minimum).
TBox TrackerFromMargins(const TBox& shown, const TCropMargins& preview);
// The preview margins a tracker stands for; negative ones become 0.
TCropMargins MarginsFromTracker(const TBox& shown, const TBox& tracker);

// The tracker's edges saved when a drag began, and whether it is a move.
struct TDragStart {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;
  bool MoveMode = false;
};
// Keeps a dragged tracker inside the shown rectangle: the corrections run
// in order on the bounds after the tracker's own step; a resize pins the
// edge that left the picture and keeps the opposite edge where it was at
// button-down, a move keeps the size it had when the step began.
TBox CorrectDrag(const TBox& bounds, const TDragStart& saved, const TBox& shown);

// The 10-pixel rule of a margin spin edit: a change is refused when the
// tracker's size on the spin's axis is 10 pixels or less and the new value
// would not enlarge the rectangle (is not below the last accepted one).
bool MarginChangeAllowed(int trackerSizeOnAxis, int newValue, int lastAccepted);

// The hidden zoom list: "lbox" selects item 1 ("Letterbox"); "orig" and
// "cent" select nothing (-1); anything else item 0 ("Full screen").
int ZoomIndexFor(const std::string& zoom);
// The zoom written on OK. The list is hidden, so the user cannot change it:
// the record's zoom stays as it is unless the selection differs from the
// one made at opening, when item 0 gives "full" and item 1 "lbox".
std::string ZoomAfterOk(const std::string& zoom, int indexAtOpen, int indexNow);

// The colour effect values of the dialog.
struct TEffectValues {
  int Brightness = 255;
  int Contrast = 0;
  int Saturation = 255;
  int Exposure = 0;
  bool Neutral() const {
    return Brightness == 255 && Contrast == 0 && Saturation == 255 && Exposure == 0;
  }
};
// The "after" picture: when any effect is not neutral both colour passes
// run on a copy of the frame; then the area inside the source margins is
// copied out. Empty when the margins leave nothing.
platform::Bitmap24 CroppedPreview(const platform::Bitmap24& frame, const TCropMargins& source,
                                  const TEffectValues& effects);

}  // namespace dialogs
