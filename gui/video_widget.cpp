/*
 * Bridges the player's thread and the UI thread through TSurfaceBuffers. Open sizes the buffers,
 * ShowPicture and FillRect draw into the back buffer, and Update presents it and queues at most
 * one repaint. paintEvent paints whatever buffer Acquire returns. The widget size is mirrored into
 * atomics on resize, so the player thread can read it without touching QWidget. The counters let
 * tests compare pictures presented with pictures painted.
 */
#include "gui/video_widget.h"

#include <QImage>
#include <QPainter>
#include <QResizeEvent>

namespace app {

TVideoWidget::TVideoWidget(QWidget* parent) : QWidget(parent) {
  // paintEvent covers every pixel, with the picture plus a black remainder, so Qt need not clear
  // first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  hostWidth_.store(width());
  hostHeight_.store(height());
}

bool TVideoWidget::Open(int& width, int& height) {
  // Rejects an empty size; the reference arguments are left unchanged here.
  if (width <= 0 || height <= 0) return false;
  buffers_.Resize(width, height);
  Update();
  return true;
}

void TVideoWidget::ShowPicture(const media::TYuvPicture& picture, const media::TSurfaceRect& rect) {
  buffers_.ShowPicture(picture, rect);
}

void TVideoWidget::FillRect(const media::TSurfaceRect& rect, uint8_t red, uint8_t green,
                            uint8_t blue) {
  buffers_.FillRect(rect, red, green, blue);
}

void TVideoWidget::Update() {
  buffers_.Present();
  presented_.fetch_add(1);
  // If a repaint is already pending, that queued call will paint this newest buffer too, so
  // several presents can share one paint.
  if (repaintPending_.exchange(true)) return;
  // Queued to the widget's thread; dropped by Qt if the widget is gone.
  QMetaObject::invokeMethod(
      this,
      [this] {
        // Cleared before update(), so a present arriving during the paint queues another repaint
        // instead of being lost.
        repaintPending_.store(false);
        update();
      },
      Qt::QueuedConnection);
}

bool TVideoWidget::HostSize(int& width, int& height) const {
  width = hostWidth_.load();
  height = hostHeight_.load();
  return width > 0 && height > 0;
}

void TVideoWidget::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // Fresh is sampled before Acquire, and painted_ counts it only when a picture is actually drawn.
  const bool fresh = buffers_.Fresh();
  const media::TSurfaceBuffer* shown = buffers_.Acquire();
  if (shown == nullptr || shown->Width == 0 || shown->Height == 0) {
    p.fillRect(rect(), Qt::black);
    return;
  }
  // The buffer's own bytes, no copy.
  const QImage picture(shown->Bits.data(), shown->Width, shown->Height, shown->Stride,
                       QImage::Format_RGB32);
  p.drawImage(0, 0, picture);
  // The area outside the picture: a 640x480 widget with a 640x360 picture leaves a 640x120 strip,
  // which is filled black.
  const QRegion rest = QRegion(rect()) - QRegion(0, 0, shown->Width, shown->Height);
  for (const QRect& r : rest) p.fillRect(r, Qt::black);
  if (fresh) painted_.fetch_add(1);
}

void TVideoWidget::resizeEvent(QResizeEvent* event) {
  // Stored before the callback, so HostSize already reports the new size when the owner tells its
  // player.
  hostWidth_.store(event->size().width());
  hostHeight_.store(event->size().height());
  if (OnResized) OnResized(event->size().width(), event->size().height());
}

void TVideoWidget::showEvent(QShowEvent*) {
  if (OnExposed) OnExposed();
}

}  // namespace app
