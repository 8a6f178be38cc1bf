// Colours and geometry of the two owner-drawn lists of the main window: the
// job list (`lvFIles`) and the format drop-down (`lst1`). Plain arithmetic
// so the widgets only paint what these functions say.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "app/fit_rect.h"

namespace app {

struct TRgb {
  uint8_t Red = 0;
  uint8_t Green = 0;
  uint8_t Blue = 0;
  bool operator==(const TRgb&) const = default;
};

// Left, top, right and bottom; right and bottom exclusive, as the lists'
// item bounds.
using TRect = TPictureRect;

struct TPoint {
  int X = 0;
  int Y = 0;
  bool operator==(const TPoint&) const = default;
};

// ---------------------------------------------------------------------------
// Job list rows.

struct TJobRowStyle {
  TRect Bounds;               // the item's bounds narrowed by 1 at both sides
  TRgb Fill;                  // background
  std::optional<TRgb> Frame;  // one-pixel frame of a selected row
};

// Odd rows (0-based) RGB(226, 230, 246), even rows white; a selected row
// RGB(185, 204, 236) with a RGB(122, 160, 218) frame while the list has the
// focus, RGB(229, 236, 248) with a RGB(152, 181, 226) frame otherwise.
TJobRowStyle JobRowStyle(const TRect& itemBounds, int row, bool selected, bool focused);

// The check box of the first column: a rectangle drawn with a 2-pixel pen,
// and for a checked row a tick of two lines through three points.
struct TCheckMark {
  TRect Box;                     // (left + 2, top + 2) to (left + 14, bottom - 2)
  std::array<TPoint, 3> Tick{};  // (left + 4, top + 6), (left + 6, top + 11), (left + 11, top + 5)
};
TCheckMark JobCheckMark(const TRect& itemBounds);
inline constexpr int kJobCheckPenWidth = 2;
// Space the check box takes before the caption's label rectangle.
inline constexpr int kJobCheckAreaWidth = 16;
// The caption's label rectangle is narrowed by this at the left and right.
inline constexpr int kJobCaptionInset = 3;

// ---------------------------------------------------------------------------
// Format drop-down rows.

inline constexpr TRgb kFormatRowBack{246, 247, 248};
inline constexpr TRgb kFormatFocusFill{185, 204, 236};
inline constexpr TRgb kFormatFocusFrame{122, 160, 218};
inline constexpr TRgb kFormatEntryText{0, 0, 128};  // navy

struct TFormatRowLayout {
  TRect Inner;                      // the row narrowed by 3 at the left and right
  std::optional<TRect> FocusFill;   // focused row: inside a 2-pixel margin
  std::optional<TRect> FocusFrame;  // focused row: inside a 1-pixel margin
  int GlyphLeft = 0;                // category: expand glyph
  int IconLeft = 0;                 // category: icon
  int TextLeft = 0;                 // caption or entry name
  int TextTop = 0;
};
// Positions inside a drop-down row; `rowRect` is the row's full rectangle.
TFormatRowLayout FormatRowLayout(const TRect& rowRect, bool isCategory, bool focused);

// The top of a picture of `pictureHeight` centred vertically in the row.
int CentredTop(const TRect& rowRect, int pictureHeight);

// A press on a category row at `x` (relative to the row's left) toggles it
// when it falls on the first 20 pixels.
inline constexpr int kCategoryToggleWidth = 20;
bool PressTogglesCategory(int x);

}  // namespace app
