// The preview's drawing area: a widget that is also the player's video
// surface. The player's event-loop thread draws into a back buffer (each
// picture converted once, at its final size, into the buffer it is painted
// from) and presents it; the widget then paints the latest presented
// buffer on the user-interface thread. The player never waits for that
// thread: presenting is a pointer swap, and the repaint request is a
// queued call that is not repeated while one is pending.
//
// Stop the player before the widget goes.
#pragma once

#include <QWidget>
#include <atomic>
#include <functional>

#include "media/player/surface_buffers.h"
#include "media/player/video_surface.h"

namespace app {

class TVideoWidget : public QWidget, public media::TVideoSurface {
  Q_OBJECT

 public:
  explicit TVideoWidget(QWidget* parent = nullptr);

  // TVideoSurface, called on the player's event-loop thread.
  bool Open(int& width, int& height) override;
  void ShowPicture(const media::TYuvPicture& picture, const media::TSurfaceRect& rect) override;
  void FillRect(const media::TSurfaceRect& rect, uint8_t red, uint8_t green, uint8_t blue) override;
  void Update() override;
  void Close() override {}
  // Any thread.
  bool HostSize(int& width, int& height) const override;

  // Presented pictures the widget has painted (bench and tests).
  int PaintedCount() const { return painted_.load(); }
  int PresentedCount() const { return presented_.load(); }

  // The drawing area changed size or became visible again (user-interface
  // thread); the owner tells its player.
  std::function<void(int width, int height)> OnResized;
  std::function<void()> OnExposed;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  media::TSurfaceBuffers buffers_{media::blBgrx32};
  std::atomic<int> hostWidth_{0}, hostHeight_{0};
  std::atomic<bool> repaintPending_{false};
  std::atomic<int> painted_{0}, presented_{0};
};

}  // namespace app
