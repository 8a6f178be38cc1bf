/*
 * Computes a rectangle tracker's zones and drags in plain integers, with no state of its own.
 * ZoneRect places the eight 5-pixel handles, using HandleMid for the edge handles, and the move
 * area. TrackerHitTest and ZoneCursor use those areas for the mouse, and HandlePaintOrder uses
 * them for drawing. DragStep turns each mouse move into new bounds passed through Constrain, and
 * the caller carries the bounds and anchor from one step to the next. TrackRect, CompanionBounds
 * and TrackerAround convert between the tracker's bounds and what it frames in the parent.
 */
#include "app/rect_tracker_geometry.h"

namespace dialogs {

// For a non-negative size this is ceil(size / 2) - 3, so a 5-pixel handle starting here covers the
// middle pixel: width 21 gives 10 + 1 - 3 = 8, handle pixels 8..12 around pixel 10; width 20 gives
// 7, pixels 7..11.
int HandleMid(int size) {
  return size / 2 + size % 2 - 3;
}

TTrackerRect ZoneRect(int zone, int width, int height) {
  constexpr int s = kTrackerHandle;
  const int mx = HandleMid(width), my = HandleMid(height);
  // Edge handles are centred on their side and corners sit flush; at width 10 (the minimum) mx is
  // 2, so the top handle's pixels 2..6 overlap both top corners.
  switch (zone) {
    case 0:
      return {0, my, s, my + s};
    case 1:
      return {width - s, my, width, my + s};
    case 2:
      return {mx, 0, mx + s, s};
    case 3:
      return {mx, height - s, mx + s, height};
    case 4:
      return {0, 0, s, s};
    case 5:
      return {width - s, 0, width, s};
    case 6:
      return {0, height - s, s, height};
    case 7:
      return {width - s, height - s, width, height};
    case 8:
      return InnerRect(width, height);
    default:
      return {};
  }
}

int TrackerHitTest(int x, int y, int width, int height) {
  // Corners are tried before edges so they win where a small control makes them overlap, and the
  // move zone comes last because InnerRect also covers the handles.
  static constexpr int kOrder[] = {4, 7, 6, 5, 0, 1, 2, 3, 8};
  for (int zone : kOrder)
    if (ZoneRect(zone, width, height).Contains(x, y)) return zone;
  return kTrackerIdle;
}

TTrackerCursor ZoneCursor(int zone) {
  static constexpr TTrackerCursor kCursors[] = {tcSizeWE,   tcSizeWE,   tcSizeNS,
                                                tcSizeNS,   tcSizeNWSE, tcSizeNESW,
                                                tcSizeNESW, tcSizeNWSE, tcSizeAll};
  // Zone 9 (idle) and any other value outside 0..8 give the default cursor.
  return zone >= 0 && zone < 9 ? kCursors[zone] : tcDefault;
}

std::array<TTrackerRect, 8> HandlePaintOrder(int width, int height) {
  // Handles painted later lie over earlier ones where they overlap.
  return {ZoneRect(4, width, height), ZoneRect(0, width, height), ZoneRect(6, width, height),
          ZoneRect(2, width, height), ZoneRect(3, width, height), ZoneRect(5, width, height),
          ZoneRect(1, width, height), ZoneRect(7, width, height)};
}

TTrackerRect InnerRect(int width, int height) {
  return {2, 2, width - 2, height - 2};
}

TTrackerBounds Constrain(TTrackerBounds bounds) {
  if (bounds.Width < kTrackerMinSize) bounds.Width = kTrackerMinSize;
  if (bounds.Height < kTrackerMinSize) bounds.Height = kTrackerMinSize;
  return bounds;
}

TDragStep DragStep(int zone, const TTrackerBounds& bounds, int anchorX, int anchorY, int x, int y) {
  // Left and top edges move the control with the mouse, so the mouse stays at the same client
  // point and the anchor is kept; right and bottom edges only resize, so the anchor follows the
  // mouse in cases 1, 3, 5, 6 and 7.
  const int dx = x - anchorX, dy = y - anchorY;
  const int l = bounds.Left, t = bounds.Top, w = bounds.Width, h = bounds.Height;
  // The guards keep the opposite edge still once the rectangle is at its
  // minimum and the drag would shrink it further.
  const bool canMoveLeft = w > kTrackerMinSize || dx <= 0;
  const bool canMoveTop = h > kTrackerMinSize || dy <= 0;
  // topStuck freezes only the vertical part of a top-corner drag, so the corner still follows the
  // mouse sideways while the height is at its minimum.
  const bool topStuck = h <= kTrackerMinSize && dy > 0;
  TDragStep step{bounds, anchorX, anchorY};
  TTrackerBounds& b = step.Bounds;
  switch (zone) {
    case 0:
      // Example: w = 30, dx = -4 moves the left edge 4 pixels left and gives width 34; with w = 10
      // and dx = 3 the edge stays.
      if (canMoveLeft) b = {l + dx, t, w - dx, h};
      break;
    case 1:
      // The width may fall below the minimum here; Constrain lifts it afterwards.
      b.Width = w + dx;
      step.AnchorX = x;
      break;
    case 2:
      if (canMoveTop) b = {l, t + dy, w, h - dy};
      break;
    case 3:
      b.Height = h + dy;
      step.AnchorY = y;
      break;
    case 4:
      // When the width is at its minimum and the drag would shrink it, only the top edge may still
      // follow.
      if (canMoveLeft)
        b = topStuck ? TTrackerBounds{l + dx, t, w - dx, h}
                     : TTrackerBounds{l + dx, t + dy, w - dx, h - dy};
      else if (canMoveTop)
        b = {l, t + dy, w, h - dy};
      break;
    case 5:
      b = topStuck ? TTrackerBounds{l, t, w + dx, h} : TTrackerBounds{l, t + dy, w + dx, h - dy};
      step.AnchorX = x;
      break;
    case 6:
      // The height changes from the bottom here, so only the left edge needs its guard.
      b = canMoveLeft ? TTrackerBounds{l + dx, t, w - dx, h + dy} : TTrackerBounds{l, t, w, h + dy};
      step.AnchorY = y;
      break;
    case 7:
      b = {l, t, w + dx, h + dy};
      step.AnchorX = x;
      step.AnchorY = y;
      break;
    case 8:
      // Moving keeps the size, and the anchor stays because the grab point moves with the control.
      b.Left = l + dx;
      b.Top = t + dy;
      break;
    default:
      break;
  }
  // Applied to every zone, so each step ends at least kTrackerMinSize wide and high, with the
  // position as computed.
  b = Constrain(b);
  return step;
}

TTrackerRect TrackRect(const TTrackerBounds& bounds) {
  // InnerRect shifted by the bounds' position into parent coordinates.
  return {bounds.Left + 2, bounds.Top + 2, bounds.Left + bounds.Width - 2,
          bounds.Top + bounds.Height - 2};
}

TTrackerBounds CompanionBounds(const TTrackerBounds& tracker) {
  constexpr int i = kCompanionInset;
  // TrackerAround adds back the same inset on each side, so TrackerAround(CompanionBounds(t))
  // equals t.
  return {tracker.Left + i, tracker.Top + i, tracker.Width - 2 * i, tracker.Height - 2 * i};
}

TTrackerBounds TrackerAround(const TTrackerBounds& companion) {
  constexpr int i = kCompanionInset;
  return {companion.Left - i, companion.Top - i, companion.Width + 2 * i, companion.Height + 2 * i};
}

}  // namespace dialogs
