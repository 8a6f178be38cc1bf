/*
 * Runs the end-of-batch power-off behind a visible countdown. ShutDownComputer either calls a
 * replacement handler or opens a non-modal TfrmShutDownCountdown that deletes itself when closed.
 * A one-second timer drives Tick, which lowers the count and powers off at zero. The "Shut down
 * now" button reaches the same PowerOffNow. Cancel rejects the dialog, and finishing the dialog in
 * any way stops the timer.
 */
#include "gui/shutdown_countdown.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include "gui/system_actions.h"

namespace app {
namespace {

// Empty by default, which selects the countdown window.
std::function<void()> shutDownHandler;  // main thread only

}  // namespace

TfrmShutDownCountdown::TfrmShutDownCountdown(QWidget* parent, int seconds)
    : QDialog(parent), secondsLeft_(seconds) {
  setObjectName("frmShutDownCountdown");
  setWindowTitle("Shut down");
  setFixedSize(340, 120);
  lblCountdown = new QLabel(CountdownText(secondsLeft_), this);
  lblCountdown->setObjectName("lblCountdown");
  lblCountdown->setGeometry(16, 16, 308, 40);
  lblCountdown->setWordWrap(true);
  auto* btnNow = new QPushButton("Shut down now", this);
  btnNow->setObjectName("btnShutDownNow");
  btnNow->setGeometry(110, 76, 110, 28);
  auto* btnCancel = new QPushButton("Cancel", this);
  btnCancel->setObjectName("btnCancel");
  btnCancel->setGeometry(230, 76, 94, 28);
  btnCancel->setDefault(true);
  connect(btnNow, &QPushButton::clicked, this, &TfrmShutDownCountdown::PowerOffNow);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  timer_ = new QTimer(this);
  timer_->setInterval(1000);
  connect(timer_, &QTimer::timeout, this, &TfrmShutDownCountdown::Tick);
  // Stops the timer on accept and reject alike, including the Cancel path that never passes
  // through PowerOffNow, so no tick arrives after the dialog ends.
  connect(this, &QDialog::finished, timer_, &QTimer::stop);
  timer_->start();
}

QString TfrmShutDownCountdown::CountdownText(int seconds) {
  return QString("The conversion is over. The computer will shut down in %1 second%2.")
      .arg(seconds)
      .arg(seconds == 1 ? "" : "s");
}

void TfrmShutDownCountdown::Tick() {
  // Clamped, so a count started at 0 or below stays at 0; with 1 second left, the first tick shows
  // 0 and powers off.
  if (secondsLeft_ > 0) --secondsLeft_;
  lblCountdown->setText(CountdownText(secondsLeft_));
  if (secondsLeft_ == 0) PowerOffNow();
}

void TfrmShutDownCountdown::PowerOffNow() {
  // Guards against a second run, for example a button click after the final tick, so PoweringOff
  // is emitted and PowerOff is requested once.
  if (done_) return;
  done_ = true;
  timer_->stop();
  // Sleep is released before logind is asked to power off, and the dialog is accepted last.
  ReleaseSleep();
  emit PoweringOff();
  PowerOffComputer();
  accept();
}

void SetShutDownHandler(std::function<void()> handler) {
  shutDownHandler = std::move(handler);
}

void ShutDownComputer(QWidget* parent) {
  if (shutDownHandler) return shutDownHandler();
  auto* countdown = new TfrmShutDownCountdown(parent);
  countdown->setAttribute(Qt::WA_DeleteOnClose);
  countdown->show();
}

}  // namespace app
