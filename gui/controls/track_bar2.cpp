/*
 * Keeps the bar in an off-screen canvas in horizontal coordinates. For a vertical bar, ToBar swaps
 * x and y on input, and paintEvent draws the canvas through a transposing transform. Setters store
 * the value and rebuild the pictures or geometry it affects. Most then ask for a full paint
 * through Repaint, while position setters call DrawThumbs. The full paint happens lazily in
 * paintEvent: it clears the canvas, draws track and ticks and forgets the saved backgrounds.
 * DrawThumbs then restores the pixels saved under the previous thumbs and marker, saves those
 * under the new places and draws the thumbs.
 */
#include "gui/controls/track_bar2.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTransform>
#include <algorithm>
#include <vector>

namespace dialogs {

namespace {

// Silver and grey are the inner lines of the raised and lowered bevels.
const QColor kSilver(192, 192, 192);
const QColor kGrey(128, 128, 128);

// Lines on the edges of r (right and bottom excluded), then the same inset
// by one pixel: outer left/top, outer right/bottom, inner left/top, inner
// right/bottom.
void Bevel(QPainter& p, const QRect& r, const QColor& outerLT, const QColor& outerRB,
           const QColor& innerLT, const QColor& innerRB) {
  auto edges = [&](const QRect& q, const QColor& lt, const QColor& rb) {
    // A rectangle without area is skipped: for a 2x2 picture the inner rectangle is empty and gets
    // no lines.
    if (q.width() <= 0 || q.height() <= 0) return;
    p.setPen(lt);
    p.drawLine(q.left(), q.top(), q.right(), q.top());
    p.drawLine(q.left(), q.top(), q.left(), q.bottom());
    p.setPen(rb);
    p.drawLine(q.right(), q.top(), q.right(), q.bottom());
    p.drawLine(q.left(), q.bottom(), q.right(), q.bottom());
  };
  edges(r, outerLT, outerRB);
  edges(r.adjusted(1, 1, -1, -1), innerLT, innerRB);
}

QRect ToQRect(const TBarRect& r) {
  return QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
}

// The pointer pictures: a body with a tip towards the track.
QSize PointerSize(TThumbStyle style) {
  switch (style) {
    case tsSmallPointer:
      return {11, 14};
    case tsMediumPointer:
      return {15, 19};
    default:
      return {21, 26};
  }
}

}  // namespace

TTrackBar2::TTrackBar2(QWidget* parent) : QWidget(parent) {
  tickColor_ = palette().color(QPalette::Button);
  thumbColor_ = palette().color(QPalette::Button);
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_OpaquePaintEvent);
  resize(500, 50);
  UpdateDither();
  UpdateTick();
  UpdateThumb();
  // UpdateTrack runs after UpdateThumb because it reads the thumb picture's size as the pointer
  // size; Rebuild keeps the same order.
  UpdateTrack();
}

int TTrackBar2::Length() const {
  return orientation_ == toVertical ? height() : width();
}

int TTrackBar2::Thickness() const {
  return orientation_ == toVertical ? width() : height();
}

QPoint TTrackBar2::ToBar(const QPointF& point) const {
  const QPoint p = point.toPoint();
  // A vertical bar swaps the axes: a press at widget point (10, 200) is 200 along the bar and 10
  // across it.
  return orientation_ == toVertical ? QPoint(p.y(), p.x()) : p;
}

QRect TTrackBar2::ToWidget(const QRect& r) const {
  return orientation_ == toVertical ? QRect(r.y(), r.x(), r.height(), r.width()) : r;
}

// --- property setters -------------------------------------------------------

void TTrackBar2::SetMax(int value) {
  if (value == max_) return;
  max_ = value;
  // Only positionU_ is pulled in to the new maximum, and no OnChange is sent for it; SetMin does
  // the same for positionL_.
  if (positionU_ > max_) positionU_ = max_;
  UpdateTrack();  // the thumbs' places follow the new range at once
  Repaint();
}

void TTrackBar2::SetMin(int value) {
  if (value == min_) return;
  min_ = value;
  if (positionL_ < min_) positionL_ = min_;
  UpdateTrack();
  Repaint();
}

void TTrackBar2::SetOrientation(TOrientation value) {
  if (value == orientation_) return;
  orientation_ = value;
  const bool tall = height() >= width();
  // The widget is turned to match: a 500x50 bar made vertical becomes 50x500, a shape that
  // resizeEvent also reads as vertical.
  if ((value == toVertical) != tall) resize(height(), width());
  Rebuild();
}

void TTrackBar2::SetTrackSize(int value) {
  if (value == trackSize_) return;
  trackSize_ = value;
  UpdateTrack();
  Repaint();
}

void TTrackBar2::SetTrackStyle(TTrackStyle value) {
  if (value == trackStyle_) return;
  trackStyle_ = value;
  Repaint();
}

void TTrackBar2::SetTrackColor(const QColor& value) {
  if (value == trackColor_) return;
  trackColor_ = value;  // the dither pattern keeps the colour it was built with
  Repaint();
}

void TTrackBar2::SetTickSize(int value) {
  if (value == tickSize_) return;
  tickSize_ = value;
  UpdateTick();
  Repaint();
}

void TTrackBar2::SetTickStyle(TTickStyle value) {
  if (value == tickStyle_) return;
  tickStyle_ = value;
  // Line ticks reset the tick colour to black, replacing any colour set before.
  if (value == tiLine) tickColor_ = Qt::black;
  UpdateTick();
  Repaint();
}

void TTrackBar2::SetTickColor(const QColor& value) {
  if (value == tickColor_) return;
  tickColor_ = value;
  UpdateTick();
  Repaint();
}

void TTrackBar2::SetTickOrientation(TTickOrientation value) {
  if (value == tickOrientation_) return;
  tickOrientation_ = value;
  Rebuild();
}

void TTrackBar2::SetTickInterval(int value) {
  if (value == tickInterval_) return;
  tickInterval_ = value;
  // No picture depends on the interval; the full paint redraws the ticks with it.
  Repaint();
}

void TTrackBar2::SetPositionL(int value) {
  if (value == positionL_) return;
  // The early return compares the raw value, so whatever ClampLowerPosition returns is stored and
  // OnChange fires even when it equals the old position. OnChange runs before the thumbs are
  // redrawn.
  positionL_ = ClampLowerPosition(value, positionU_, min_, max_, secondThumb_);
  Changed();
  DrawThumbs();
}

void TTrackBar2::SetPositionU(int value) {
  if (value == positionU_) return;
  positionU_ = ClampUpperPosition(value, positionL_, max_);
  Changed();
  DrawThumbs();
}

void TTrackBar2::SetThumbSize(int value) {
  if (value == thumbSize_) return;
  thumbSize_ = value;
  Rebuild();
}

void TTrackBar2::SetThumbStyle(TThumbStyle value) {
  if (value == thumbStyle_) return;
  thumbStyle_ = value;
  Rebuild();
}

void TTrackBar2::SetThumbColor(const QColor& value) {
  if (value == thumbColor_) return;
  thumbColor_ = value;
  UpdateThumb();
  Repaint();
}

void TTrackBar2::SetSecondThumb(bool value) {
  if (value == secondThumb_) return;
  secondThumb_ = value;
  UpdateThumb();
  Repaint();
}

void TTrackBar2::SetDitherThumb(bool value) {
  if (value == ditherThumb_) return;
  ditherThumb_ = value;
  // The hatching only shows while the bar is disabled, so an enabled bar needs no repaint.
  if (!isEnabled()) Repaint();
}

void TTrackBar2::SetCtl3D(bool value) {
  if (value == ctl3D_) return;
  ctl3D_ = value;
  // Turning Ctl3D off changes no style; turning it on forces the lowered track and makes plain or
  // lowered rectangle thumbs raised.
  if (!value) return;
  trackStyle_ = trLowered;
  if (thumbStyle_ == tsRectangle || thumbStyle_ == tsLoweredRectangle)
    SetThumbStyle(tsRaisedRectangle);
  Repaint();
}

void TTrackBar2::Rebuild() {
  UpdateThumb();
  UpdateTrack();
  Repaint();
}

void TTrackBar2::Repaint() {
  // Drawing is deferred: the flag makes the next paintEvent redraw the whole canvas, and until
  // then DrawThumbs leaves the canvas untouched.
  fullPaintDue_ = true;
  update();
}

void TTrackBar2::Changed() {
  if (OnChange) OnChange(this);
}

// --- pictures and geometry ---------------------------------------------------

void TTrackBar2::UpdateTrack() {
  TTrackBarShape shape;
  shape.Width = Length();
  shape.Height = Thickness();
  shape.Min = min_;
  shape.Max = max_;
  shape.ThumbSize = thumbSize_;
  shape.TrackSize = trackSize_;
  shape.ThumbStyle = thumbStyle_;
  shape.PointerWidth = thumb_.width();
  shape.PointerHeight = thumb_.height();
  geometry_ = ComputeTrackBarGeometry(shape);
  // For pointer thumbs the geometry decides the thumb size, and it is written back.
  if (IsPointerStyle(thumbStyle_)) thumbSize_ = geometry_.ThumbSize;
  // The marker background is a column two pixels wide and at least one pixel tall, so the image is
  // never empty.
  markerBack_ = QImage(2, std::max(geometry_.MarkerHeight, 1), QImage::Format_RGB32);
}

void TTrackBar2::UpdateThumb() {
  // Only pointer styles build a mask; a null mask makes ComposeThumb draw the thumb opaque.
  thumbMask_ = QImage();
  if (thumbStyle_ == tsUserDrawn) {
    thumb_ = QImage(std::max(thumbSize_, 1), std::max(thumbSize_, 1), QImage::Format_RGB32);
    thumb_.fill(thumbColor_);
  } else if (IsRectangleStyle(thumbStyle_)) {
    // Rectangle thumbs are half as wide as tall: a size of 20 gives a 10x20 picture.
    thumb_ = QImage(std::max(thumbSize_ / 2, 1), std::max(thumbSize_, 1), QImage::Format_RGB32);
    thumb_.fill(thumbColor_);
    QPainter p(&thumb_);
    const QRect r(0, 0, thumb_.width(), thumb_.height());
    if (thumbStyle_ == tsRectangle) {
      p.setPen(Qt::black);
      p.drawRect(r.adjusted(0, 0, -1, -1));
    } else if (thumbStyle_ == tsRaisedRectangle) {
      Bevel(p, r, Qt::white, Qt::black, kSilver, kGrey);
    } else {
      Bevel(p, r, Qt::black, Qt::white, kGrey, kSilver);
    }
  } else {
    // Pointer pictures are data of this control: drawn here, with a mask
    // that is black where the pointer is and white where the bar shows.
    const QSize size = PointerSize(thumbStyle_);
    // The tip is on the top row unless the ticks are on the bottom/right side only; then it is on
    // the bottom row.
    const bool up = tickOrientation_ != toBottomRight;
    thumb_ = QImage(size, QImage::Format_RGB32);
    thumb_.fill(Qt::black);
    thumbMask_ = QImage(size, QImage::Format_RGB32);
    thumbMask_.fill(Qt::white);
    // tip is both the tip's x and the height of its slopes. For the 11x14 pointer pointing up, tip
    // is 5, the slopes run from (5, 0) to (0, 5) and (10, 5), and the straight body fills rows 5
    // to 13.
    const int w = size.width(), h = size.height(), tip = w / 2;
    QPolygon shape;
    if (up)
      shape << QPoint(tip, 0) << QPoint(w - 1, tip) << QPoint(w - 1, h - 1) << QPoint(0, h - 1)
            << QPoint(0, tip);
    else
      shape << QPoint(0, 0) << QPoint(w - 1, 0) << QPoint(w - 1, h - 1 - tip) << QPoint(tip, h - 1)
            << QPoint(0, h - 1 - tip);
    QPainter picture(&thumb_);
    picture.setPen(Qt::black);
    picture.setBrush(thumbColor_);
    picture.drawPolygon(shape);
    QPainter mask(&thumbMask_);
    mask.setPen(Qt::black);
    mask.setBrush(Qt::black);
    mask.drawPolygon(shape);
  }
  // The saved backgrounds take the thumb's size, so a restore covers exactly what a thumb covered.
  const QSize size = thumb_.size();
  lowerBack_ = QImage(size, QImage::Format_RGB32);
  upperBack_ = QImage(size, QImage::Format_RGB32);
}

void TTrackBar2::UpdateTick() {
  // Line and user-drawn ticks need no picture; tick_ keeps whatever it held.
  if (tickStyle_ != tiSquare && tickStyle_ != tiRaisedSquare && tickStyle_ != tiLoweredSquare)
    return;
  const int s = std::max(tickSize_, 1);
  tick_ = QImage(s, s, QImage::Format_RGB32);
  tick_.fill(tickColor_);
  QPainter p(&tick_);
  const QRect r(0, 0, s, s);
  if (tickStyle_ == tiSquare) {
    p.setPen(Qt::black);
    p.drawRect(r.adjusted(0, 0, -1, -1));
  } else if (tickStyle_ == tiRaisedSquare) {
    // The inner bevel lines take the tick colour, so only the outer pair shows.
    Bevel(p, r, Qt::white, Qt::black, tickColor_, tickColor_);
  } else {
    Bevel(p, r, Qt::black, Qt::white, tickColor_, tickColor_);
  }
}

void TTrackBar2::UpdateDither() {
  dither_ = QImage(8, 8, QImage::Format_RGB32);
  // Alpha is masked off and each pixel set opaque; in the shown code the 8x8 pattern is built only
  // at construction, from the colour held then.
  const uint32_t rgb = trackColor_.rgb() & 0xFFFFFF;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) dither_.setPixel(x, y, 0xFF000000u | DitherPixel(rgb, x, y));
}

// --- drawing -------------------------------------------------------------------

void TTrackBar2::FullPaint() {
  fullPaintDue_ = false;
  // The canvas is reallocated only when its size changes, and it is at least 1x1.
  if (canvas_.size() != QSize(Length(), Thickness()))
    canvas_ = QImage(std::max(Length(), 1), std::max(Thickness(), 1), QImage::Format_RGB32);
  canvas_.fill(palette().color(QPalette::Window));
  // OnPaint is called after the clear and before the track, ticks and thumbs are drawn.
  if (OnPaint) OnPaint(this);
  // The canvas was just redrawn, so the saved backgrounds are stale; kNone marks that none may be
  // restored.
  savedLower_ = savedUpper_ = savedMarker_ = QPoint(kNone, 0);
  {
    QPainter p(&canvas_);
    DrawTrack(p);
    DrawTicks(p);
  }
  // fullPaintDue_ is already false here, so DrawThumbs draws instead of deferring.
  DrawThumbs();
}

void TTrackBar2::DrawTrack(QPainter& p) {
  if (trackStyle_ == trUserDrawn) {
    if (OnDrawTrack) OnDrawTrack(this, p);
    return;
  }
  const QRect r = ToQRect(geometry_.Track);
  if (r.width() <= 0 || r.height() <= 0) return;
  p.setPen(Qt::black);
  // A disabled bar fills the track with the dither pattern instead of the track colour.
  p.setBrush(isEnabled() ? QBrush(trackColor_) : QBrush(dither_));
  p.drawRect(r.adjusted(0, 0, -1, -1));
  p.setBrush(Qt::NoBrush);
  if (trackStyle_ == trRaised)
    Bevel(p, r, Qt::white, Qt::black, kSilver, kGrey);
  else if (trackStyle_ == trLowered)
    Bevel(p, r, Qt::black, Qt::white, kGrey, kSilver);
}

void TTrackBar2::DrawTicks(QPainter& p) {
  p.setPen(tickColor_);
  const int step = std::max(tickInterval_, 1);  // a loop needs a positive step
  std::vector<int> rows;
  if (tickOrientation_ == toTopLeft || tickOrientation_ == toBoth) rows.push_back(2);
  // Bottom ticks end two pixels above the edge: a 50-pixel bar with 6-pixel ticks starts them at y
  // 42, so they cover rows 42 to 47.
  if (tickOrientation_ == toBottomRight || tickOrientation_ == toBoth)
    rows.push_back(Thickness() - tickSize_ - 2);
  // With min 0, max 20 and interval 5, the ticks stand at 0, 5, 10, 15 and 20.
  for (int position = min_; position <= max_; position += step) {
    const int x = geometry_.TickX(position);
    for (int y : rows) {
      switch (tickStyle_) {
        case tiLine:
          p.drawLine(x, y, x, y + tickSize_ - 1);
          break;
        case tiUserDrawn:
          if (OnDrawTick) OnDrawTick(this, p, x, y, position);
          break;
        default:
          // Square ticks are centred on x: a 6-pixel square starts at x - 3.
          p.drawImage(x - tickSize_ / 2, y, tick_);
          break;
      }
    }
    if (position > max_ - step) break;  // no overflow past the largest integer
  }
}

QImage TTrackBar2::ComposeThumb(int x, int y) const {
  QImage scratch;
  if (thumbMask_.isNull()) {
    // Without a mask, the thumb is an opaque copy of its picture.
    scratch = thumb_.copy();
  } else {
    // A transparent sprite: the background where the mask is white.
    scratch = canvas_.copy(x, y, thumb_.width(), thumb_.height());
    for (int row = 0; row < scratch.height(); ++row) {
      auto* out = reinterpret_cast<QRgb*>(scratch.scanLine(row));
      const auto* mask = reinterpret_cast<const QRgb*>(thumbMask_.constScanLine(row));
      const auto* picture = reinterpret_cast<const QRgb*>(thumb_.constScanLine(row));
      // The mask is white (all bits set) outside the pointer and black inside, and the picture is
      // black outside. The AND keeps the background outside and clears it inside, then the OR adds
      // the pointer.
      for (int col = 0; col < scratch.width(); ++col)
        out[col] = (out[col] & mask[col]) | picture[col];
    }
  }
  if (!isEnabled() && ditherThumb_ && !scratch.isNull()) {
    // Hatch the face: the area of the colour found at the centre.
    const int w = scratch.width(), h = scratch.height();
    // The face is the region of the centre pixel's colour connected to it, found by a flood fill
    // that stops at any other colour, such as the border lines.
    const QRgb face = scratch.pixel(w / 2, h / 2);
    std::vector<QPoint> todo{QPoint(w / 2, h / 2)};
    std::vector<bool> seen(static_cast<size_t>(w) * h, false);
    while (!todo.empty()) {
      const QPoint q = todo.back();
      todo.pop_back();
      if (q.x() < 0 || q.y() < 0 || q.x() >= w || q.y() >= h) continue;
      const size_t i = static_cast<size_t>(q.y()) * w + q.x();
      if (seen[i] || scratch.pixel(q) != face) continue;
      seen[i] = true;
      todo.insert(todo.end(), {QPoint(q.x() + 1, q.y()), QPoint(q.x() - 1, q.y()),
                               QPoint(q.x(), q.y() + 1), QPoint(q.x(), q.y() - 1)});
    }
    // The pattern is indexed by the pixel's canvas position modulo 8, not by its place in the
    // thumb.
    for (int row = 0; row < h; ++row)
      for (int col = 0; col < w; ++col)
        if (seen[static_cast<size_t>(row) * w + col])
          scratch.setPixel(col, row, dither_.pixel((x + col) % 8, (y + row) % 8));
  }
  return scratch;
}

void TTrackBar2::DrawThumbs() {
  // While a full paint is due, the canvas is about to be redrawn, so thumbs drawn now would be
  // lost.
  if (fullPaintDue_ || canvas_.isNull()) {
    update();  // the next full paint draws them
    return;
  }
  QPainter p(&canvas_);
  // 1. Put back what lay under the thumbs and the marker.
  if (savedMarker_.x() != kNone) p.drawImage(savedMarker_, markerBack_);
  if (savedUpper_.x() != kNone) p.drawImage(savedUpper_, upperBack_);
  if (savedLower_.x() != kNone) p.drawImage(savedLower_, lowerBack_);
  // 2. The new places.
  const int y = geometry_.ThumbY();
  const int x = geometry_.ThumbX(positionL_);
  const int x2 = geometry_.ThumbX(positionU_);
  const int markerX = geometry_.MarkerX(x, x2);
  const QPoint markerAt(geometry_.MarkerBackgroundX(x, x2), geometry_.Track.Top);
  // 3. Save the backgrounds there.
  lowerBack_ = canvas_.copy(x, y, thumb_.width(), thumb_.height());
  savedLower_ = QPoint(x, y);
  // SetSecondThumb forces a full paint, so saved upper and marker places never outlive the second
  // thumb.
  if (secondThumb_) {
    upperBack_ = canvas_.copy(x2, y, thumb_.width(), thumb_.height());
    savedUpper_ = QPoint(x2, y);
    markerBack_ = canvas_.copy(markerAt.x(), markerAt.y(), 2, std::max(geometry_.MarkerHeight, 1));
    savedMarker_ = markerAt;
  }
  if (thumbStyle_ == tsUserDrawn) {
    // 4. The owner draws; the thumb rectangles are not recorded.
    if (OnDrawThumb) {
      OnDrawThumb(this, p, x, y);
      if (secondThumb_) OnDrawThumb(this, p, x2, y);
    }
  } else {
    // 5. The control draws.
    p.drawImage(x, y, ComposeThumb(x, y));
    lowerThumbRect_ = {x, y, x + thumb_.width(), y + thumb_.height()};
    if (secondThumb_) {
      p.drawImage(x2, y, ComposeThumb(x2, y));
      p.setPen(Qt::black);
      // The marker line is drawn after both thumbs, so it lies over them where they cross it.
      p.drawLine(markerX, geometry_.Track.Bottom, markerX, geometry_.Track.Top);
      upperThumbRect_ = {x2, y, x2 + thumb_.width(), y + thumb_.height()};
    }
  }
  update();
}

void TTrackBar2::paintEvent(QPaintEvent*) {
  // A size change since the last full paint also forces one.
  if (fullPaintDue_ || canvas_.size() != QSize(Length(), Thickness())) FullPaint();
  QPainter p(this);
  // QTransform(0, 1, 1, 0, 0, 0) maps canvas (x, y) to widget (y, x), the inverse of ToBar, so the
  // horizontal canvas shows as a vertical bar.
  if (orientation_ == toVertical) p.setTransform(QTransform(0, 1, 1, 0, 0, 0));
  p.drawImage(0, 0, canvas_);
}

// --- events ---------------------------------------------------------------------

void TTrackBar2::resizeEvent(QResizeEvent*) {
  // The shape decides the orientation; a square counts as vertical.
  orientation_ = height() >= width() ? toVertical : toHorizontal;
  Rebuild();
}

void TTrackBar2::changeEvent(QEvent* event) {
  // Enabling or disabling switches the track and thumbs between colour and dither, which needs a
  // full paint.
  if (event->type() == QEvent::EnabledChange) Repaint();
  QWidget::changeEvent(event);
}

void TTrackBar2::focusInEvent(QFocusEvent* event) {
  Repaint();
  QWidget::focusInEvent(event);
}

void TTrackBar2::focusOutEvent(QFocusEvent* event) {
  Repaint();
  QWidget::focusOutEvent(event);
}

void TTrackBar2::keyPressEvent(QKeyEvent* event) {
  TBarKey key = bkOther;
  switch (event->key()) {
    case Qt::Key_PageUp:
      key = bkPageUp;
      break;
    case Qt::Key_PageDown:
      key = bkPageDown;
      break;
    case Qt::Key_Left:
      key = bkLeft;
      break;
    case Qt::Key_Right:
      key = bkRight;
      break;
    case Qt::Key_Up:
      key = bkUp;
      break;
    case Qt::Key_Down:
      key = bkDown;
      break;
    default:
      break;
  }
  // KeyStep decides the amount and whether it moves the upper thumb, given Shift and the two
  // change sizes.
  const TBarKeyStep step = KeyStep(key, event->modifiers().testFlag(Qt::ShiftModifier),
                                   secondThumb_, smallChange_, largeChange_);
  if (step.Delta != 0) {
    if (step.Upper)
      SetPositionU(positionU_ + step.Delta);
    else
      SetPositionL(positionL_ + step.Delta);
    event->accept();
    return;
  }
  // Keys that move nothing go to QWidget, which ignores them so they can reach the parent.
  QWidget::keyPressEvent(event);
}

void TTrackBar2::mousePressEvent(QMouseEvent* event) {
  const QPoint at = ToBar(event->position());
  // OnMouseDown gets every button, in bar coordinates, before focus is taken.
  if (OnMouseDown) OnMouseDown(this, event->button(), event->modifiers(), at.x(), at.y());
  setFocus(Qt::MouseFocusReason);
  if (event->button() != Qt::LeftButton) return;
  const TBarPress press =
      PressAt(geometry_, at.x(), at.y(), event->modifiers().testFlag(Qt::ShiftModifier),
              secondThumb_, lowerThumbRect_, upperThumbRect_, positionL_, positionU_, smallChange_);
  // PressAt decides between grabbing a thumb to drag and setting a position directly.
  if (press.StartTracking) {
    (press.Upper ? trackingU_ : trackingL_) = true;
  } else if (press.SetPosition) {
    if (press.Upper)
      SetPositionU(press.Position);
    else
      SetPositionL(press.Position);
  }
}

void TTrackBar2::mouseMoveEvent(QMouseEvent* event) {
  const QPoint at = ToBar(event->position());
  if (OnMouseMove) OnMouseMove(this, event->buttons(), event->modifiers(), at.x(), at.y());
  // While a thumb is grabbed, each move sets its position from the x along the bar.
  if (trackingU_)
    SetPositionU(geometry_.PositionAt(at.x()));
  else if (trackingL_)
    SetPositionL(geometry_.PositionAt(at.x()));
}

void TTrackBar2::mouseReleaseEvent(QMouseEvent* event) {
  // Only the left button's release ends a drag.
  if (event->button() == Qt::LeftButton) trackingL_ = trackingU_ = false;
  const QPoint at = ToBar(event->position());
  if (OnMouseUp) OnMouseUp(this, event->button(), event->modifiers(), at.x(), at.y());
}

}  // namespace dialogs
