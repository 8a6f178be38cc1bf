// The watermark dialog's preview view: a graphics view whose scene is in
// source pixels, fitted into the view (aspect kept, centred, no scroll
// bars) over a checkerboard of 13 x 13 squares. Presses and drags with the
// left button are reported in view coordinates; the dialog decides what
// they select and move.
#pragma once

#include <QGraphicsRectItem>
#include <QGraphicsView>

#include "app/watermark_items.h"

namespace dialogs {

// The frame around the selected layer: a dashed outline and a small cross
// at its centre, one screen pixel wide at any zoom. It has no handles; the
// layer under it is dragged.
class TSelectionFrame : public QGraphicsRectItem {
 public:
  using QGraphicsRectItem::QGraphicsRectItem;
  void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
};

class TWaterMarkView : public QGraphicsView {
  Q_OBJECT

 public:
  explicit TWaterMarkView(QWidget* parent = nullptr);

  // Fits the scene rectangle (the frame) into the view again.
  void Refit();
  TViewMapping Mapping() const { return mapping_; }

 signals:
  // A left press on the item under the point (null: on no layer).
  void LayerPressed(QGraphicsItem* item, QPointF viewPoint);
  // The mouse moved with the left button held, since the press at `grab`.
  void LayerDragged(QPointF grab, QPointF now);

 protected:
  void drawBackground(QPainter* painter, const QRectF& rect) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  TViewMapping mapping_;
  bool dragging_ = false;
  QPointF grab_;
};

}  // namespace dialogs
