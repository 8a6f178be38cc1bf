/*
 * Applies the arithmetic of rect_tracker_geometry.h to a live widget, which moves, resizes, paints
 * and reports the results. A left press records the bounds, the anchor point and the zone hit.
 * Each later move hands the zone, the bounds and the anchor to DragStep, applies the bounds it
 * returns and keeps its new anchor. The left release ends the drag. Every move or resize of the
 * widget, whatever its cause, re-places the companion through Follow.
 */
#include "gui/controls/rect_tracker.h"

#include <QMouseEvent>
#include <QPainter>

namespace dialogs {

namespace {

Qt::CursorShape Shape(TTrackerCursor cursor) {
  switch (cursor) {
    case tcSizeWE:
      return Qt::SizeHorCursor;
    case tcSizeNS:
      return Qt::SizeVerCursor;
    case tcSizeNWSE:
      return Qt::SizeFDiagCursor;
    case tcSizeNESW:
      return Qt::SizeBDiagCursor;
    case tcSizeAll:
      return Qt::SizeAllCursor;
    default:
      return Qt::ArrowCursor;
  }
}

// Right and bottom become the width and height by subtraction: Left 5 and Right 65 give a width of
// 60.
QRect ToQRect(const TTrackerRect& r) {
  return QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
}

}  // namespace

TRectTracker::TRectTracker(QWidget* parent) : QWidget(parent) {
  // Lies over other controls: only the frame and the handles are drawn.
  setAttribute(Qt::WA_NoSystemBackground);
  setAutoFillBackground(false);
  setMinimumSize(kTrackerMinSize, kTrackerMinSize);
  setMouseTracking(true);  // moves without a button set the cursor
  resize(65, 65);
}

TTrackerRect TRectTracker::GetTrackRect() const {
  return TrackRect(Bounds());
}

void TRectTracker::SetBounds(const TTrackerBounds& bounds) {
  const TTrackerBounds b = Constrain(bounds);
  setGeometry(b.Left, b.Top, b.Width, b.Height);
}

// The tracker cannot be its own companion, so assigning itself clears the companion instead.
void TRectTracker::SetAcControl(QWidget* control) {
  if (control == this) {
    acControl_ = nullptr;
    return;
  }
  acControl_ = control;
  if (control == nullptr) return;
  // adjusting_ keeps Follow from re-placing the control while the tracker is being placed around
  // it.
  adjusting_ = true;
  SetBounds(TrackerAround({control->x(), control->y(), control->width(), control->height()}));
  adjusting_ = false;
}

void TRectTracker::Follow() {
  if (acControl_.isNull() || adjusting_) return;
  const TTrackerBounds c = CompanionBounds(Bounds());
  // A negative width or height from CompanionBounds is passed as zero.
  acControl_->setGeometry(c.Left, c.Top, std::max(c.Width, 0), std::max(c.Height, 0));
}

void TRectTracker::moveEvent(QMoveEvent*) {
  Follow();
}

void TRectTracker::resizeEvent(QResizeEvent*) {
  Follow();
}

void TRectTracker::SetTrackerCursor(TTrackerCursor cursor) {
  cursor_ = cursor;
  setCursor(Shape(cursor));
}

void TRectTracker::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // A black pen and brush under "destination or not source": frame dots
  // and handles come out white over whatever lies beneath.
  p.setCompositionMode(QPainter::RasterOp_NotSourceOrDestination);
  QPen dotted(Qt::black, 1, Qt::DotLine);
  p.setPen(dotted);
  p.setBrush(Qt::NoBrush);
  // The rectangle shrinks by one pixel because a one-pixel pen reaches one pixel past the right
  // and bottom edges.
  p.drawRect(ToQRect(InnerRect(width(), height())).adjusted(0, 0, -1, -1));
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::black);
  for (const TTrackerRect& handle : HandlePaintOrder(width(), height()))
    p.drawRect(ToQRect(handle));
}

void TRectTracker::mousePressEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  if (event->button() == Qt::LeftButton) {
    pressed_ = Bounds();
    anchorX_ = at.x();
    anchorY_ = at.y();
    zone_ = HitTest(at.x(), at.y());
  }
  if (OnMouseDown) OnMouseDown(this, event->button(), event->modifiers(), at.x(), at.y());
}

void TRectTracker::mouseMoveEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  if (zone_ != kTrackerIdle) {
    const TDragStep step = DragStep(zone_, Bounds(), anchorX_, anchorY_, at.x(), at.y());
    anchorX_ = step.AnchorX;
    anchorY_ = step.AnchorY;
    // One bounds change for the edges and corners; a move sets the left
    // edge, then the top one.
    if (zone_ == 8) {
      move(step.Bounds.Left, y());
      move(x(), step.Bounds.Top);
    } else {
      SetBounds(step.Bounds);
    }
  }
  // The cursor follows the zone under the pointer after any drag step, whether or not a button is
  // held.
  SetTrackerCursor(ZoneCursor(HitTest(at.x(), at.y())));
  if (OnMouseMove) OnMouseMove(this, event->buttons(), event->modifiers(), at.x(), at.y());
}

void TRectTracker::mouseReleaseEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  const bool left = event->button() == Qt::LeftButton;
  if (left) {
    // Anchors of -1 and the idle zone end the drag, so later moves only set the cursor.
    anchorX_ = anchorY_ = -1;
    zone_ = kTrackerIdle;
  }
  if (OnMouseUp) OnMouseUp(this, event->button(), event->modifiers(), at.x(), at.y());
  // OnChange comes after OnMouseUp, and only when a left-button drag left the bounds different
  // from those at the press; a plain click reports nothing.
  if (left && Bounds() != pressed_ && OnChange) OnChange(this, GetTrackRect());
}

}  // namespace dialogs
