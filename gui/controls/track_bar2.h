// TTrackBar2: a track bar with one thumb or two (PositionL, and PositionU
// with SecondThumb), drawn by the control itself or piece by piece by its
// owner through OnDrawTrack / OnDrawThumb / OnDrawTick. The bar is kept in
// a picture of its own: a full paint draws track, ticks and thumbs into it,
// and a position change only puts back the background saved under each
// thumb and draws the thumb at its new place. The arithmetic lives in
// track_bar_geometry.h.
//
// User-interface thread only.
#pragma once

#include <QColor>
#include <QImage>
#include <QWidget>
#include <functional>

#include "app/track_bar_geometry.h"

class QPainter;

namespace dialogs {

class TTrackBar2;

using TNotifyEvent = std::function<void(TTrackBar2* sender)>;
using TDrawTrackEvent = std::function<void(TTrackBar2* sender, QPainter& canvas)>;
using TDrawThumbEvent = std::function<void(TTrackBar2* sender, QPainter& canvas, int x, int y)>;
using TDrawTickEvent =
    std::function<void(TTrackBar2* sender, QPainter& canvas, int x, int y, int position)>;
// The button pressed or released (for a move: the buttons held), the
// modifiers, and x, y along and across the bar.
using TBarMouseEvent = std::function<void(TTrackBar2* sender, Qt::MouseButtons buttons,
                                          Qt::KeyboardModifiers modifiers, int x, int y)>;

class TTrackBar2 : public QWidget {
  Q_OBJECT

 public:
  explicit TTrackBar2(QWidget* parent = nullptr);

  int Max() const { return max_; }
  void SetMax(int value);
  int Min() const { return min_; }
  void SetMin(int value);
  TOrientation Orientation() const { return orientation_; }
  void SetOrientation(TOrientation value);
  int TrackSize() const { return trackSize_; }
  void SetTrackSize(int value);
  TTrackStyle TrackStyle() const { return trackStyle_; }
  void SetTrackStyle(TTrackStyle value);
  QColor TrackColor() const { return trackColor_; }
  void SetTrackColor(const QColor& value);
  int TickSize() const { return tickSize_; }
  void SetTickSize(int value);
  TTickStyle TickStyle() const { return tickStyle_; }
  void SetTickStyle(TTickStyle value);
  QColor TickColor() const { return tickColor_; }
  void SetTickColor(const QColor& value);
  TTickOrientation TickOrientation() const { return tickOrientation_; }
  void SetTickOrientation(TTickOrientation value);
  int TickInterval() const { return tickInterval_; }
  void SetTickInterval(int value);
  int PositionL() const { return positionL_; }
  void SetPositionL(int value);
  int PositionU() const { return positionU_; }
  void SetPositionU(int value);
  int SmallChange() const { return smallChange_; }
  void SetSmallChange(int value) { smallChange_ = value; }
  int LargeChange() const { return largeChange_; }
  void SetLargeChange(int value) { largeChange_ = value; }
  int ThumbSize() const { return thumbSize_; }
  void SetThumbSize(int value);
  TThumbStyle ThumbStyle() const { return thumbStyle_; }
  void SetThumbStyle(TThumbStyle value);
  QColor ThumbColor() const { return thumbColor_; }
  void SetThumbColor(const QColor& value);
  bool SecondThumb() const { return secondThumb_; }
  void SetSecondThumb(bool value);
  bool DitherThumb() const { return ditherThumb_; }
  void SetDitherThumb(bool value);
  // Ctl3D on: lowered track, raised rectangle thumbs.
  bool Ctl3D() const { return ctl3D_; }
  void SetCtl3D(bool value);
  bool TrackingL() const { return trackingL_; }
  bool TrackingU() const { return trackingU_; }

  // The geometry in force (horizontal coordinates).
  const TTrackBarGeometry& Geometry() const { return geometry_; }
  // Where the control drew its thumbs (empty for user-drawn thumbs).
  TBarRect LowerThumbRect() const { return lowerThumbRect_; }
  TBarRect UpperThumbRect() const { return upperThumbRect_; }
  // The bar as drawn (for tests and grabs).
  const QImage& Canvas() const { return canvas_; }

  TNotifyEvent OnChange;
  TNotifyEvent OnPaint;
  TDrawTrackEvent OnDrawTrack;
  TDrawThumbEvent OnDrawThumb;
  TDrawTickEvent OnDrawTick;
  TBarMouseEvent OnMouseDown;
  TBarMouseEvent OnMouseMove;
  TBarMouseEvent OnMouseUp;

  QSize sizeHint() const override { return {500, 50}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  // The operations of the bar, in the order a full paint uses them.
  void UpdateTrack();
  void DrawTrack(QPainter& p);
  void UpdateTick();
  void DrawTicks(QPainter& p);
  void UpdateThumb();
  void DrawThumbs();
  void UpdateDither();
  void Changed();
  void FullPaint();
  void Rebuild();  // thumb pictures and geometry, then a repaint
  void Repaint();

  int Length() const;     // along the bar
  int Thickness() const;  // across it
  QPoint ToBar(const QPointF& widgetPoint) const;
  QRect ToWidget(const QRect& barRect) const;
  QImage ComposeThumb(int x, int y) const;

  int max_ = 20, min_ = 0;
  TOrientation orientation_ = toHorizontal;
  int trackSize_ = 10;
  TTrackStyle trackStyle_ = trLowered;
  QColor trackColor_ = Qt::white;
  int tickSize_ = 6;
  TTickStyle tickStyle_ = tiRaisedSquare;
  QColor tickColor_;
  TTickOrientation tickOrientation_ = toBoth;
  int tickInterval_ = 1;
  int positionL_ = 0, positionU_ = 10;
  int smallChange_ = 1, largeChange_ = 2;
  int thumbSize_ = 20;
  TThumbStyle thumbStyle_ = tsRaisedRectangle;
  QColor thumbColor_;
  bool secondThumb_ = false;
  bool ditherThumb_ = true;
  bool ctl3D_ = true;
  bool trackingL_ = false, trackingU_ = false;

  TTrackBarGeometry geometry_;
  QImage canvas_;  // the bar in horizontal coordinates
  bool fullPaintDue_ = true;
  QImage thumb_, thumbMask_;
  QImage tick_;
  QImage dither_;
  // Backgrounds saved under the lower thumb, the upper thumb and the marker.
  QImage lowerBack_, upperBack_, markerBack_;
  static constexpr int kNone = 0x7FFFFFFF;
  QPoint savedLower_{kNone, 0}, savedUpper_{kNone, 0}, savedMarker_{kNone, 0};
  TBarRect lowerThumbRect_, upperThumbRect_;
};

}  // namespace dialogs
