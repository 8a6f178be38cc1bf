// The range track bar's arithmetic without any widget: the thumb offset and
// travel, the track rectangle, where thumbs, ticks and the marker line go,
// which position a mouse press or drag means, how positions are clamped,
// what the keys do and the disabled-state dither pattern.
//
// Everything is for the horizontal layout; the widget maps a vertical bar
// onto it by exchanging x and y (and width and height). Integer divisions
// truncate toward zero. The arithmetic needs Max > Min and a bar wider than
// its thumb (positive travel); the geometry guards the divisions so that a
// bar outside those limits draws at offset 0 instead of failing.
#pragma once

#include <cstdint>

namespace dialogs {

enum TOrientation { toHorizontal, toVertical };
enum TTrackStyle { trUserDrawn, trFlat, trRaised, trLowered };
enum TTickStyle { tiUserDrawn, tiLine, tiSquare, tiRaisedSquare, tiLoweredSquare };
enum TTickOrientation { toTopLeft, toBottomRight, toBoth };
enum TThumbStyle {
  tsUserDrawn,
  tsRectangle,
  tsRaisedRectangle,
  tsLoweredRectangle,
  tsSmallPointer,
  tsMediumPointer,
  tsLargePointer
};

// left, top, right, bottom; right and bottom excluded.
struct TBarRect {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;
  bool Empty() const { return Right <= Left || Bottom <= Top; }
  bool Contains(int x, int y) const { return x >= Left && x < Right && y >= Top && y < Bottom; }
  bool operator==(const TBarRect&) const = default;
};

bool IsPointerStyle(TThumbStyle style);
bool IsRectangleStyle(TThumbStyle style);

// What the geometry is computed from.
struct TTrackBarShape {
  int Width = 500;
  int Height = 50;
  int Min = 0;
  int Max = 20;
  int ThumbSize = 20;
  int TrackSize = 10;
  TThumbStyle ThumbStyle = tsRaisedRectangle;
  // Pointer styles: the size of the pointer picture (its width then becomes
  // the thumb size).
  int PointerWidth = 0;
  int PointerHeight = 0;
};

struct TTrackBarGeometry {
  int ThumbSize = 0;   // after a pointer picture decided it
  int Half = 0;        // thumb offset
  int ThumbWidth = 0;  // the thumb picture
  int ThumbHeight = 0;
  int Travel = 0;  // width - ThumbSize
  int Range = 1;   // Max - Min (1 when not positive)
  int Height = 0;
  int TrackOffset = 0;
  TBarRect Track;
  // The marker line's background strip: 2 wide, track height + 1 high.
  int MarkerHeight = 0;

  int ThumbX(int position) const;
  int ThumbY() const;
  int TickX(int position) const;
  // The position a press or a drag at x asks for (not yet clamped).
  int PositionAt(int x) const;
  // The marker between two thumbs drawn at lowerX and upperX.
  int MarkerX(int lowerX, int upperX) const;
  int MarkerBackgroundX(int lowerX, int upperX) const;
};

TTrackBarGeometry ComputeTrackBarGeometry(const TTrackBarShape& shape);

// The stored value of PositionL / PositionU after setting v (the setters
// raise the change event whenever v differed from the old value, even when
// the clamp gives the old value back).
int ClampLowerPosition(int v, int positionU, int min, int max, bool secondThumb);
int ClampUpperPosition(int v, int positionL, int max);

// What a left-button press at x does.
struct TBarPress {
  bool Upper = false;          // the upper thumb is concerned
  bool StartTracking = false;  // inside that thumb: dragging starts
  bool SetPosition = false;    // otherwise the position becomes Position
  int Position = 0;
};
TBarPress PressAt(const TTrackBarGeometry& geometry, int x, int y, bool shift, bool secondThumb,
                  const TBarRect& lowerThumb, const TBarRect& upperThumb, int positionL,
                  int positionU, int smallChange);

enum TBarKey { bkPageUp, bkPageDown, bkLeft, bkRight, bkUp, bkDown, bkOther };
// A key press: which thumb it moves and by how much (0: none).
struct TBarKeyStep {
  bool Upper = false;
  int Delta = 0;
};
TBarKeyStep KeyStep(TBarKey key, bool shift, bool secondThumb, int smallChange, int largeChange);

// The 8 x 8 dither pattern as 0xRRGGBB: the track colour, with every pixel
// whose coordinates add up to an odd number silver (grey when the track
// colour is itself silver).
uint32_t DitherPixel(uint32_t trackRgb, int x, int y);

}  // namespace dialogs
