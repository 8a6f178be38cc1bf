/*
 * Maps a crop between three frames of reference: the source picture, its preview fitted into a
 * canvas on the form, and the tracker box dragged over that preview. Margins go from preview to
 * source by scaling and rounding down to even values, and back by scaling alone. FitSourceMargins
 * keeps the typed source margins from eating the picture. CorrectDrag keeps the tracker inside the
 * shown picture. CroppedPreview cuts the source frame by the source margins after any colour
 * effects. Margins are always ordered Top, Left, Bottom, Right.
 */
#include "app/crop_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/color_effects.h"

namespace dialogs {

std::optional<TFittedPicture> FitPicture(int pictureWidth, int pictureHeight, int canvasWidth,
                                         int canvasHeight) {
  if (pictureWidth <= 0 || pictureHeight <= 0 || canvasWidth <= 0 || canvasHeight <= 0)
    return std::nullopt;
  TFittedPicture fitted;
  fitted.Drawn =
      app::FitRect({0, 0, pictureWidth, pictureHeight}, {0, 0, canvasWidth, canvasHeight});
  // Shown is Drawn inset by one pixel on every side, so it is two pixels narrower and shorter than
  // the fitted rectangle.
  fitted.Shown = {fitted.Drawn.Left + 1, fitted.Drawn.Top + 1, fitted.Drawn.Right - 1,
                  fitted.Drawn.Bottom - 1};
  return fitted;
}

std::optional<TBox> ShownRectOnForm(int pictureWidth, int pictureHeight, const TBox& image) {
  const auto fitted = FitPicture(pictureWidth, pictureHeight, image.Width, image.Height);
  if (!fitted) return std::nullopt;
  const app::TPictureRect& s = fitted->Shown;
  return TBox{image.Left + s.Left, image.Top + s.Top, s.Width(), s.Height()};
}

int SourceMargin(int previewMargin, int sourceSize, int shownSize) {
  double value = previewMargin;
  if (sourceSize != shownSize && shownSize > 0)
    value = previewMargin * (static_cast<double>(sourceSize) / shownSize);
  // Rounds to the nearest pixel, then drops to an even value: preview 15 with source 1920 shown at
  // 640 gives 45, which becomes 44.
  return 2 * (static_cast<int>(std::nearbyint(value)) / 2);
}

TCropMargins RecalcSourceCrop(const TCropMargins& preview, int sourceWidth, int sourceHeight,
                              const TBox& shown) {
  // Vertical margins scale with the heights and horizontal ones with the widths.
  return {SourceMargin(preview.Top, sourceHeight, shown.Height),
          SourceMargin(preview.Left, sourceWidth, shown.Width),
          SourceMargin(preview.Bottom, sourceHeight, shown.Height),
          SourceMargin(preview.Right, sourceWidth, shown.Width)};
}

TCropMargins FitSourceMargins(const TCropMargins& typed, int sourceWidth, int sourceHeight,
                              bool vertical, bool bottomOrRight) {
  // A negative margin becomes 0 and an odd one drops to the even value below it.
  auto even = [](int value) { return std::max(0, value) / 2 * 2; };
  TCropMargins m{even(typed.Top), even(typed.Left), even(typed.Bottom), even(typed.Right)};
  // The typed margin gives way; the other one of its axis only when it
  // alone leaves too little.
  auto fit = [&](int& changed, int& other, int size) {
    // With room 50 (size minus kSourceKept), Top 40 and Bottom 30 where Bottom was typed: Top
    // stays 40 and Bottom shrinks to 10. Had Top been 60, it would first drop to 50 and Bottom to
    // 0.
    const int room = std::max(0, size - kSourceKept);
    other = std::min(other, even(room));
    changed = std::min(changed, even(room - other));
  };
  if (vertical) {
    if (bottomOrRight)
      fit(m.Bottom, m.Top, sourceHeight);
    else
      fit(m.Top, m.Bottom, sourceHeight);
  } else {
    if (bottomOrRight)
      fit(m.Right, m.Left, sourceWidth);
    else
      fit(m.Left, m.Right, sourceWidth);
  }
  return m;
}

TCropMargins PreviewFromSource(const TCropMargins& source, int sourceWidth, int sourceHeight,
                               const TBox& shown) {
  auto scale = [](int margin, int sourceSize, int shownSize) {
    // No even rounding here, so a source margin of 44 shown at a third becomes 15.
    if (sourceSize <= 0 || sourceSize == shownSize) return margin;
    return static_cast<int>(std::nearbyint(margin * (static_cast<double>(shownSize) / sourceSize)));
  };
  return {scale(source.Top, sourceHeight, shown.Height),
          scale(source.Left, sourceWidth, shown.Width),
          scale(source.Bottom, sourceHeight, shown.Height),
          scale(source.Right, sourceWidth, shown.Width)};
}

TBox TrackerFromMargins(const TBox& shown, const TCropMargins& preview) {
  return {shown.Left + preview.Left, shown.Top + preview.Top,
          std::max(kTrackerMinimum, shown.Width - preview.Right - preview.Left),
          std::max(kTrackerMinimum, shown.Height - preview.Bottom - preview.Top)};
}

TCropMargins MarginsFromTracker(const TBox& shown, const TBox& tracker) {
  const int top = tracker.Top - shown.Top;
  const int left = tracker.Left - shown.Left;
  // The far margins are what is left of the shown size past the tracker. Negative results are
  // clamped to 0 below.
  TCropMargins m{top, left, shown.Height - tracker.Height - top,
                 shown.Width - tracker.Width - left};
  m.Top = std::max(0, m.Top);
  m.Left = std::max(0, m.Left);
  m.Bottom = std::max(0, m.Bottom);
  m.Right = std::max(0, m.Right);
  return m;
}

TBox CorrectDrag(const TBox& bounds, const TDragStart& saved, const TBox& shown) {
  // In move mode the box keeps the width and height it arrived with. When resizing, the edge that
  // was not dragged stays at its saved place.
  const int FL = shown.Left, FT = shown.Top, FW = shown.Width, FH = shown.Height;
  const int W0 = bounds.Width, H0 = bounds.Height;
  TBox b = bounds;
  // The tracker keeps its minimum size whatever it is asked for.
  auto set = [&b](int left, int top, int width, int height) {
    b = {left, top, std::max(kTrackerMinimum, width), std::max(kTrackerMinimum, height)};
  };
  // The inner rectangle (2 pixels inside the bounds) is re-read before each
  // test.
  auto innerRight = [&b] { return b.Left + b.Width - 2; };
  auto innerBottom = [&b] { return b.Top + b.Height - 2; };
  // The left and top tests allow the box to stick out by up to two pixels before snapping it back.
  if (b.Left + 2 < FL) {
    if (saved.MoveMode)
      set(FL, b.Top, W0, b.Height);
    else
      set(FL, b.Top, saved.Right - FL, b.Height);
  }
  if (b.Top + 2 < FT) {
    if (saved.MoveMode)
      set(b.Left, FT, b.Width, H0);
    else
      set(b.Left, FT, b.Width, saved.Bottom - FT);
  }
  // The corner case is tested before the right and bottom ones, so both axes snap together. The
  // later tests re-read the corrected box.
  if (innerRight() - FL > FW && innerBottom() - FT > FH) {
    if (saved.MoveMode)
      set(FW + FL - W0, FH + FT - H0, W0, H0);
    else
      set(saved.Left, saved.Top, FW + FL - saved.Left, FH + FT - saved.Top);
  }
  if (innerRight() - FL > FW) {
    if (saved.MoveMode)
      set(FW + FL - W0, b.Top, W0, b.Height);
    else
      set(saved.Left, b.Top, FW + FL - saved.Left, b.Height);
  }
  if (innerBottom() - FT >= FH) {
    if (saved.MoveMode)
      set(b.Left, FH + FT - H0, b.Width, H0);
    else
      set(b.Left, saved.Top, b.Width, FH + FT - saved.Top);
  }
  return b;
}

bool MarginChangeAllowed(int trackerSizeOnAxis, int newValue, int lastAccepted) {
  // At the minimum tracker size a margin may only shrink. Growing it would shrink the tracker
  // further.
  return trackerSizeOnAxis > kTrackerMinimum || newValue < lastAccepted;
}

int ZoomIndexFor(const std::string& zoom) {
  if (zoom == "lbox") return 1;
  // Any zoom other than "lbox", "orig" or "cent" maps to index 0.
  if (zoom == "orig" || zoom == "cent") return -1;
  return 0;
}

std::string ZoomAfterOk(const std::string& zoom, int indexAtOpen, int indexNow) {
  // An untouched choice keeps the exact zoom string, so "orig" or "cent" survive an OK.
  if (indexNow == indexAtOpen) return zoom;
  if (indexNow == 0) return "full";
  if (indexNow == 1) return "lbox";
  return zoom;
}

platform::Bitmap24 CroppedPreview(const platform::Bitmap24& frame, const TCropMargins& source,
                                  const TEffectValues& effects) {
  platform::Bitmap24 output;
  const int left = std::max(0, source.Left), top = std::max(0, source.Top);
  const int width = frame.Width() - left - std::max(0, source.Right);
  const int height = frame.Height() - top - std::max(0, source.Bottom);
  // Margins that leave no pixel give an empty bitmap.
  if (width <= 0 || height <= 0) return output;
  platform::Bitmap24 recoloured;
  const platform::Bitmap24* working = &frame;
  // Neutral effects skip the copy and read the frame directly. Otherwise the effects apply to a
  // full copy, before cropping.
  if (!effects.Neutral()) {
    recoloured = frame;
    ApplyColorEffect(recoloured, effects.Brightness, effects.Contrast, effects.Saturation);
    ApplyExposure(recoloured, static_cast<float>(effects.Exposure));
    working = &recoloured;
  }
  output.SetSize(width, height);
  // Each row copies three bytes per pixel, starting three bytes per left pixel into the source
  // row.
  for (int y = 0; y < height; ++y)
    std::memcpy(output.ScanLine(y), working->ScanLine(top + y) + left * 3,
                static_cast<size_t>(width) * 3);
  return output;
}

}  // namespace dialogs
