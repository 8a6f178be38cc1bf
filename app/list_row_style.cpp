/*
 * Pure geometry and colour choices for the two owner-drawn lists. Each function takes a row's
 * rectangle and state and returns rectangles, points and colours for the widget to paint.
 */
#include "app/list_row_style.h"

namespace app {

TJobRowStyle JobRowStyle(const TRect& itemBounds, int row, bool selected, bool focused) {
  TJobRowStyle style;
  style.Bounds = {itemBounds.Left + 1, itemBounds.Top, itemBounds.Right - 1, itemBounds.Bottom};
  if (selected) {
    style.Fill = focused ? TRgb{185, 204, 236} : TRgb{229, 236, 248};
    style.Frame = focused ? TRgb{122, 160, 218} : TRgb{152, 181, 226};
  } else {
    // With row 0-based, rows 1, 3, 5 are tinted and rows 0, 2, 4 are white.
    style.Fill = row % 2 != 0 ? TRgb{226, 230, 246} : TRgb{255, 255, 255};
  }
  return style;
}

TCheckMark JobCheckMark(const TRect& r) {
  TCheckMark mark;
  // The box is 12 pixels wide and follows the row's height, while the tick points depend only on
  // the row's top-left corner.
  mark.Box = {r.Left + 2, r.Top + 2, r.Left + 14, r.Bottom - 2};
  mark.Tick = {TPoint{r.Left + 4, r.Top + 6}, TPoint{r.Left + 6, r.Top + 11},
               TPoint{r.Left + 11, r.Top + 5}};
  return mark;
}

TFormatRowLayout FormatRowLayout(const TRect& rowRect, bool isCategory, bool focused) {
  TFormatRowLayout layout;
  if (focused) {
    layout.FocusFill =
        TRect{rowRect.Left + 2, rowRect.Top + 2, rowRect.Right - 2, rowRect.Bottom - 2};
    layout.FocusFrame =
        TRect{rowRect.Left + 1, rowRect.Top + 1, rowRect.Right - 1, rowRect.Bottom - 1};
  }
  layout.Inner = {rowRect.Left + 3, rowRect.Top, rowRect.Right - 3, rowRect.Bottom};
  const int left = layout.Inner.Left;
  layout.GlyphLeft = left + 1;
  layout.IconLeft = left + 20;
  // Positions are relative to Inner, which is already 3 in: a category's text starts at
  // rowRect.Left + 48, an entry's at rowRect.Left + 28.
  layout.TextLeft = isCategory ? left + 45 : left + 25;
  layout.TextTop = rowRect.Top + 2;
  return layout;
}

int CentredTop(const TRect& rowRect, int pictureHeight) {
  // Integer division rounds down: a row from 10 to 30 with a 16-pixel picture gives top 12.
  return rowRect.Top + (rowRect.Bottom - rowRect.Top - pictureHeight) / 2;
}

bool PressTogglesCategory(int x) {
  // The toggle area is x from 0 through 19.
  return x >= 0 && x < kCategoryToggleWidth;
}

}  // namespace app
