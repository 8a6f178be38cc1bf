/*
 * Paints the selection frame in screen pixels and runs the preview view: it fits the frame-sized
 * scene into the viewport, draws a fixed checkerboard behind it, and turns left-button presses and
 * drags into signals. Refit rebuilds the TViewMapping from the scene rectangle and viewport size
 * and applies its scale as the view transform, and resizeEvent calls it on each resize.
 * mousePressEvent finds the topmost item with data(0) set, remembers the press point and emits
 * LayerPressed. mouseMoveEvent reports drags from that point only while the press hit such an
 * item.
 */
#include "gui/dialogs/watermark_view.h"

#include <QGraphicsItem>
#include <QMouseEvent>
#include <QPainter>

namespace dialogs {
namespace {

constexpr int kCheckerSquare = 13;

constexpr int kCentreMarkArm = 5;  // screen pixels

}  // namespace

void TSelectionFrame::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
  const QRectF frame = rect();
  painter->save();
  // Drawn in screen pixels so the frame and the mark keep their size when
  // the view zooms; black under white dashes stays visible on any picture.
  const QTransform toScreen = painter->worldTransform();
  painter->resetTransform();
  // The item's rectangle in screen coordinates; the cross is centred there.
  const QRectF shown = toScreen.mapRect(frame);
  const QPointF centre = shown.center();
  // The solid black pass comes first, so the white dashed pass drawn over it leaves black in the
  // dash gaps.
  for (const auto& [colour, style] :
       {std::pair{QColor(Qt::black), Qt::SolidLine}, std::pair{QColor(Qt::white), Qt::DashLine}}) {
    QPen pen(colour, 1, style);
    pen.setCosmetic(true);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    // Trimming one pixel right and bottom keeps the outline inside the mapped rectangle.
    painter->drawRect(shown.adjusted(0, 0, -1, -1));
    painter->drawLine(QPointF(centre.x() - kCentreMarkArm, centre.y()),
                      QPointF(centre.x() + kCentreMarkArm, centre.y()));
    painter->drawLine(QPointF(centre.x(), centre.y() - kCentreMarkArm),
                      QPointF(centre.x(), centre.y() + kCentreMarkArm));
  }
  painter->restore();
}

TWaterMarkView::TWaterMarkView(QWidget* parent) : QGraphicsView(parent) {
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setFrameShape(QFrame::NoFrame);
  setAlignment(Qt::AlignCenter);
  // No anchors, so only Refit sets the transform and centres the frame after a resize.
  setTransformationAnchor(QGraphicsView::NoAnchor);
  setResizeAnchor(QGraphicsView::NoAnchor);
  setRenderHint(QPainter::SmoothPixmapTransform);
  setCacheMode(QGraphicsView::CacheNone);
}

void TWaterMarkView::Refit() {
  if (scene() == nullptr) return;
  const QRectF frame = scene()->sceneRect();
  mapping_ = TViewMapping(static_cast<int>(frame.width()), static_cast<int>(frame.height()),
                          viewport()->width(), viewport()->height());
  // The same scale on both axes keeps the aspect; centerOn then puts the frame's centre in the
  // middle of the viewport.
  setTransform(QTransform::fromScale(mapping_.Scale(), mapping_.Scale()));
  centerOn(frame.center());
}

void TWaterMarkView::drawBackground(QPainter* painter, const QRectF&) {
  // The checkerboard starts at the view's top-left corner, whatever the zoom.
  painter->save();
  painter->resetTransform();
  const QRect area = viewport()->rect();
  for (int y = 0; y < area.height(); y += kCheckerSquare)
    for (int x = 0; x < area.width(); x += kCheckerSquare) {
      // A square is grey when its column and row parity match, so the square at (0, 0) is grey and
      // its right neighbour white.
      const bool grey = (x / kCheckerSquare) % 2 == (y / kCheckerSquare) % 2;
      painter->fillRect(x, y, kCheckerSquare, kCheckerSquare,
                        grey ? QColor(176, 176, 176) : QColor(Qt::white));
    }
  painter->restore();
}

void TWaterMarkView::resizeEvent(QResizeEvent* event) {
  QGraphicsView::resizeEvent(event);
  Refit();
}

void TWaterMarkView::mousePressEvent(QMouseEvent* event) {
  // Other buttons are ignored and never reach the base class.
  if (event->button() != Qt::LeftButton) return;
  const QPointF point = event->position();
  QGraphicsItem* hit = nullptr;
  // items() lists the items under the point topmost first, so the first with data(0) set is the
  // upper layer there.
  for (QGraphicsItem* item : items(point.toPoint()))
    if (item->data(0).isValid()) {  // layers carry their kind
      hit = item;
      break;
    }
  // A press off every layer still emits LayerPressed with a null item, but starts no drag.
  dragging_ = hit != nullptr;
  grab_ = point;
  emit LayerPressed(hit, point);
}

void TWaterMarkView::mouseMoveEvent(QMouseEvent* event) {
  // Each move sends the original press point and the current one, so the receiver gets the total
  // offset since the press, not a single step.
  if (dragging_ && (event->buttons() & Qt::LeftButton)) emit LayerDragged(grab_, event->position());
}

void TWaterMarkView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) dragging_ = false;
}

}  // namespace dialogs
