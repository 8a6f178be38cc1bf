/*
 * Drives the transport buttons and seek bar of a dialog's player. The button handlers call the
 * player and set the stopped and paused flags. The player's event handlers (FileOpened, Position,
 * State) keep the labels, thumb and buttons in step. FileOpened has to come before Position can
 * move the thumb, because Position leaves the bar alone while the duration is zero. A left press
 * on a watched bar raises the seeking flag, and it is cleared 300 ms after the release's seek, so
 * position reports do not fight the user's drag.
 */
#include "gui/dialogs/dialog_transport.h"

#include <QLabel>
#include <QMouseEvent>
#include <QTimer>
#include <QToolButton>
#include <cmath>

#include "app/clock_text.h"
#include "app/trim_marks.h"
#include "app/trim_range.h"
#include "gui/controls/track_bar2.h"

namespace dialogs {

namespace {
constexpr const char* kZeroClock = "00:00:00";
// How long the seeking flag stays up after a release's seek, so position reports from before the
// seek cannot move the thumb back.
constexpr int kSeekSettleMs = 300;
}  // namespace

TDialogTransport::TDialogTransport(media::TMediaPlayer& player, const TControls& controls,
                                   TSeekScale scale, QObject* parent)
    : QObject(parent), player_(player), c_(controls), scale_(scale) {
  connect(c_.Play, &QToolButton::clicked, this, &TDialogTransport::PlayClick);
  connect(c_.Pause, &QToolButton::clicked, this, &TDialogTransport::PauseClick);
  connect(c_.Stop, &QToolButton::clicked, this, &TDialogTransport::StopClick);
  WatchSeekSource(c_.Seek);
}

// If opening fails, Play and Pause stay disabled with both flags set. If it succeeds, the player
// counts as playing and only Pause is enabled. Stop and Seek are not touched here.
bool TDialogTransport::Open() {
  stopped_ = true;
  paused_ = true;
  if (!OpenFile || !OpenFile()) {
    c_.Play->setEnabled(false);
    c_.Pause->setEnabled(false);
    return false;
  }
  stopped_ = false;
  paused_ = false;
  c_.Play->setEnabled(false);
  c_.Pause->setEnabled(true);
  return true;
}

void TDialogTransport::ShowPlaying() {
  stopped_ = false;
  paused_ = false;
  c_.Play->setEnabled(false);
  c_.Pause->setEnabled(true);
  c_.Stop->setEnabled(true);
  c_.Seek->setEnabled(true);
}

void TDialogTransport::ShowStopped() {
  paused_ = false;
  stopped_ = true;
  c_.Play->setEnabled(true);
  c_.Pause->setEnabled(false);
  c_.Stop->setEnabled(false);
  c_.Seek->setEnabled(false);
}

// A paused player resumes. A stopped one is opened again through OpenFile, and if that fails only
// Play stays enabled. While playing (neither flag set) a click does nothing.
void TDialogTransport::PlayClick() {
  if (paused_) {
    player_.Resume();
    ShowPlaying();
  } else if (stopped_) {
    if (OpenFile && OpenFile()) {
      ShowPlaying();
    } else {
      c_.Play->setEnabled(true);
      c_.Pause->setEnabled(false);
      c_.Stop->setEnabled(false);
      c_.Seek->setEnabled(false);
    }
  }
}

void TDialogTransport::PauseClick() {
  player_.Pause();
  paused_ = true;
  stopped_ = false;
  c_.Play->setEnabled(true);
  c_.Pause->setEnabled(false);
}

// A paused player is resumed before Stop(true). The thumb and both labels go back to zero, and
// AfterStop runs last.
void TDialogTransport::StopClick() {
  if (player_.Paused()) player_.Resume();
  player_.Stop(true);
  c_.Seek->SetPositionL(0);
  ShowStopped();
  c_.Time->setText(kZeroClock);
  c_.Length->setText(kZeroClock);
  if (AfterStop) AfterStop();
}

// The bar's maximum is its width in pixels or the file's rounded seconds. The seeking flag is
// raised around the reset to zero and then restored, so a drag in progress keeps its state.
void TDialogTransport::FileOpened(int64_t duration) {
  duration_ = duration;
  const int64_t seconds = app::RoundedSeconds(duration);
  c_.Length->setText(QString::fromStdString(app::FormatClock(seconds)));
  c_.Seek->SetMax(scale_ == ssPixels ? c_.Seek->width() : static_cast<int>(seconds));
  const bool wasSeeking = seeking_;
  seeking_ = true;
  c_.Seek->SetPositionL(0);
  seeking_ = wasSeeking;
}

// The time label changes even while seeking. Example: a 600-pixel bar, a duration of 120 000 000
// and pts 30 000 000 put the thumb at 30 000 000 x 600 / 120 000 000 = 150, with integer division
// truncating. On the seconds scale with maximum 120 the result is 30, rounded to nearest.
void TDialogTransport::Position(int64_t pts) {
  c_.Time->setText(QString::fromStdString(app::FormatClock(app::RoundedSeconds(pts))));
  if (seeking_ || duration_ <= 0) return;
  const int64_t max = c_.Seek->Max();
  if (scale_ == ssPixels)
    c_.Seek->SetPositionL(static_cast<int>(pts * max / duration_));
  else
    c_.Seek->SetPositionL(
        static_cast<int>(std::nearbyint(static_cast<double>(pts * max) / duration_)));
}

// At the end the player is sought back to zero and paused. Unlike psStop, Stop and Seek stay
// enabled.
void TDialogTransport::State(media::TPlayState state) {
  switch (state) {
    case media::psPause:
      paused_ = true;
      stopped_ = false;
      c_.Play->setEnabled(true);
      c_.Pause->setEnabled(false);
      break;
    case media::psStop:
      ShowStopped();
      break;
    case media::psEnd:
      c_.Play->setEnabled(true);
      c_.Pause->setEnabled(false);
      stopped_ = true;
      player_.Seek(0, false, 0);
      player_.Pause();
      break;
    default:
      break;
  }
}

void TDialogTransport::WatchSeekSource(QWidget* bar) {
  bar->installEventFilter(this);
}

// Converts the thumb's share of the maximum to microseconds: thumb 150 of 600 on a 120 s file
// seeks to 30 000 000. With no maximum or no duration nothing is sought, but the flag is still
// cleared after the settle delay.
void TDialogTransport::SeekToBar() {
  const int max = c_.Seek->Max();
  if (max > 0 && duration_ > 0)
    player_.Seek(0, false,
                 static_cast<int64_t>(static_cast<double>(c_.Seek->PositionL()) / max * duration_));
  QTimer::singleShot(kSeekSettleMs, this, [this] { seeking_ = false; });
}

// Only left buttons count. The filter never consumes the event, so the bar still handles the press
// and release itself.
bool TDialogTransport::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonPress &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    seeking_ = true;
  } else if (event->type() == QEvent::MouseButtonRelease &&
             static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && seeking_) {
    // Let the bar take the release first, then seek to where it ended.
    QTimer::singleShot(0, this, &TDialogTransport::SeekToBar);
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace dialogs
