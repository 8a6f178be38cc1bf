// The rectangle tracker's arithmetic without any widget: its eight handles
// and the move zone, the hit test, the cursor of each zone, one drag step
// of the mouse, the size constraint, the track rectangle and the placement
// of the companion control.
//
// Zones: 0 left, 1 right, 2 top, 3 bottom edge handle; 4 top-left, 5
// top-right, 6 bottom-left, 7 bottom-right corner; 8 inside (move); 9
// nowhere. Handles are 5 x 5 squares; areas exclude their right and bottom.
#pragma once

#include <array>

namespace dialogs {

inline constexpr int kTrackerMinSize = 10;  // width and height never go below
inline constexpr int kTrackerHandle = 5;
inline constexpr int kTrackerIdle = 9;  // the zone when no drag is in progress
inline constexpr int kCompanionInset = 5;

// A control's bounds in its parent.
struct TTrackerBounds {
  int Left = 0;
  int Top = 0;
  int Width = 0;
  int Height = 0;
  bool operator==(const TTrackerBounds&) const = default;
};

// left, top, right, bottom; right and bottom excluded.
struct TTrackerRect {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;
  bool Contains(int x, int y) const { return x >= Left && x < Right && y >= Top && y < Bottom; }
  bool operator==(const TTrackerRect&) const = default;
};

enum TTrackerCursor { tcDefault, tcSizeWE, tcSizeNS, tcSizeNWSE, tcSizeNESW, tcSizeAll };

// Where the edge handles start: ceil(size / 2) - 3.
int HandleMid(int size);
// The area of a zone 0..8 in a width x height control.
TTrackerRect ZoneRect(int zone, int width, int height);
// The zone under (x, y), in client coordinates: 4, 7, 6, 5, 0, 1, 2, 3, 8
// are tried in this order, 9 when none holds the point.
int TrackerHitTest(int x, int y, int width, int height);
TTrackerCursor ZoneCursor(int zone);
// The eight handles in the order they are painted.
std::array<TTrackerRect, 8> HandlePaintOrder(int width, int height);
// The dotted frame: (2, 2, width - 2, height - 2).
TTrackerRect InnerRect(int width, int height);

// The platform's size constraint: a width or height below the minimum
// becomes the minimum; the position stays as asked.
TTrackerBounds Constrain(TTrackerBounds bounds);

// One mouse move during a drag of `zone` with the mouse at (x, y) in client
// coordinates: the new bounds (constrained) and the anchor, which follows
// the mouse for edges that only change the size.
struct TDragStep {
  TTrackerBounds Bounds;
  int AnchorX = 0;
  int AnchorY = 0;
};
TDragStep DragStep(int zone, const TTrackerBounds& bounds, int anchorX, int anchorY, int x, int y);

// The inner rectangle seen from the parent.
TTrackerRect TrackRect(const TTrackerBounds& bounds);
// The companion control kept 5 pixels inside the tracker, and the tracker
// that puts a companion there.
TTrackerBounds CompanionBounds(const TTrackerBounds& tracker);
TTrackerBounds TrackerAround(const TTrackerBounds& companion);

}  // namespace dialogs
