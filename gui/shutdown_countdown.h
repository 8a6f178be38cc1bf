// Switching the computer off at the end of a batch, with a warning first:
// a small window counts 60 seconds down; "Cancel" keeps the computer on,
// "Shut down now" does not wait. At the end the sleep inhibitor is released
// and logind is asked to power off. The window does not block: the batch's
// windows close meanwhile. Tests replace the whole action with a handler.
#pragma once

#include <QDialog>
#include <functional>

class QLabel;
class QTimer;

namespace app {

class TfrmShutDownCountdown : public QDialog {
  Q_OBJECT

 public:
  explicit TfrmShutDownCountdown(QWidget* parent, int seconds = 60);
  int SecondsLeft() const { return secondsLeft_; }
  // The text for a number of seconds left.
  static QString CountdownText(int seconds);

 signals:
  // Emitted once, when the computer is asked to power off.
  void PoweringOff();

 private:
  void Tick();
  void PowerOffNow();

  int secondsLeft_;
  bool done_ = false;
  QLabel* lblCountdown = nullptr;
  QTimer* timer_ = nullptr;
};

// Replaces ShutDownComputer's action (empty: the countdown window).
void SetShutDownHandler(std::function<void()> handler);

// Shows the countdown window (deleted when closed) or runs the handler.
void ShutDownComputer(QWidget* parent);

}  // namespace app
