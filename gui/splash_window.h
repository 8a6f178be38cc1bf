// The splash window: a borderless window centred on the screen with one
// picture (skin/videocover.jpg, else a built-in one), sized to it. A
// 2000 ms timer closes it at its first tick after which the main window is
// showing; until then it keeps ticking.
#pragma once

#include <QLabel>
#include <QTimer>

namespace app {

inline constexpr int kSplashInterval = 2000;  // milliseconds

class TfrmSplash : public QLabel {
  Q_OBJECT

 public:
  // `mainWindow` is the window whose showing ends the splash.
  explicit TfrmSplash(QWidget* mainWindow);

  // Shows the window, centred, and paints it at once.
  void ShowNow();
  // One timer tick: closes the splash when the main window is showing.
  // Returns true when it closed.
  bool Tick();

 private:
  QWidget* mainWindow_;
  QTimer timer_;
};

}  // namespace app
