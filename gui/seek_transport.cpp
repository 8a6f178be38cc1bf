#include "gui/seek_transport.h"

#include <QLabel>
#include <QMouseEvent>
#include <QToolButton>
#include <algorithm>
#include <cmath>
#include <utility>

#include "app/clock_text.h"
#include "app/preview_rules.h"
#include "app/trim_range.h"
#include "gui/controls/track_bar2.h"

namespace app {

namespace {
constexpr int kSeekSettleMs = 300;  // reports leave the thumb alone after a seek
constexpr int kPlayOnMs = 500;      // a press on the bar plays on this much later
// Seek flags: 0 the key frame at the time, 4 any frame; exact: decoded on
// to the picture at the time.
constexpr int kKeyFrame = 0;
constexpr int kAnyFrame = 4;
constexpr int kExactFrame = media::TCustomPlayer::kSeekExact;
}  // namespace

TSeekTransport::TSeekTransport(media::TMediaPlayer& player, const TControls& controls,
                               const TOptions& options, QObject* parent)
    : QObject(parent), player_(player), c_(controls), options_(options) {
  settle_.setSingleShot(true);
  settle_.setInterval(kSeekSettleMs);
  connect(&settle_, &QTimer::timeout, this, [this] { seeking_ = false; });
  playOn_.setSingleShot(true);
  playOn_.setInterval(kPlayOnMs);
  connect(&playOn_, &QTimer::timeout, this, [this] { player_.Resume(); });

  dialogs::TTrackBar2* bar = c_.Seek;
  if (options_.SeekOn == soRelease) {
    // While the left button is held over the bar, the thumb follows the mouse.
    const double inset = options_.DragInset;
    bar->OnMouseMove = [inset](dialogs::TTrackBar2* sender, Qt::MouseButtons buttons,
                               Qt::KeyboardModifiers, int x, int) {
      if (buttons & Qt::LeftButton)
        sender->SetPositionL(SeekBarDragPosition(x, sender->width(), sender->Max(), inset));
    };
    WatchSeekSource(bar);
  } else {
    bar->OnMouseDown = [this](dialogs::TTrackBar2*, Qt::MouseButtons button, Qt::KeyboardModifiers,
                              int x, int) {
      if (button == Qt::LeftButton) Pressed(x);
    };
    bar->OnMouseMove = [this](dialogs::TTrackBar2*, Qt::MouseButtons buttons, Qt::KeyboardModifiers,
                              int x, int) {
      if (buttons & Qt::LeftButton) Dragged(x);
    };
    bar->OnMouseUp = [this](dialogs::TTrackBar2*, Qt::MouseButtons button, Qt::KeyboardModifiers,
                            int, int) {
      if (button == Qt::LeftButton) buttonDown_ = false;
    };
  }
}

void TSeekTransport::ConnectButtons() {
  connect(c_.Play, &QToolButton::clicked, this, &TSeekTransport::PlayClick);
  connect(c_.Pause, &QToolButton::clicked, this, &TSeekTransport::PauseClick);
  if (c_.Stop != nullptr) connect(c_.Stop, &QToolButton::clicked, this, &TSeekTransport::StopClick);
}

int64_t TSeekTransport::WholeSeconds(int64_t microseconds) const {
  return options_.HalfSecondsUp ? std::llround(microseconds / 1e6) : RoundedSeconds(microseconds);
}

QString TSeekTransport::ClockOf(int64_t microseconds) const {
  return QString::fromStdString(FormatClock(WholeSeconds(microseconds)));
}

void TSeekTransport::SetButtons(bool play, bool pause, bool stop) {
  c_.Play->setEnabled(play);
  c_.Pause->setEnabled(pause);
  if (c_.Stop != nullptr) c_.Stop->setEnabled(stop);
  if (c_.WithStop != nullptr) c_.WithStop->setEnabled(stop);
}

void TSeekTransport::ShowPlaying() {
  stopped_ = false;
  paused_ = false;
  SetButtons(false, true, true);
  c_.Seek->setEnabled(true);
}

void TSeekTransport::ShowStopped() {
  paused_ = false;
  stopped_ = true;
  SetButtons(true, false, false);
  c_.Seek->setEnabled(false);
}

void TSeekTransport::ShowClearedLabels() {
  c_.Time->setText(kStoppedClock);
  c_.Length->setText(kStoppedClock);
}

bool TSeekTransport::Open() {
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

bool TSeekTransport::OpenAndPlay() {
  SetButtons(false, false, false);
  const bool opened = OpenFile && OpenFile();
  if (opened)
    ShowPlaying();
  else
    ShowStopped();
  return opened;
}

void TSeekTransport::PlayClick() {
  if (paused_) {
    player_.Resume();
    ShowPlaying();
  } else if (stopped_) {
    OpenAndPlay();
  }
}

void TSeekTransport::PauseClick() {
  playOn_.stop();  // a pending play-on of a press on the bar would undo the pause
  player_.Pause();
  paused_ = true;
  stopped_ = false;
  c_.Play->setEnabled(true);
  c_.Pause->setEnabled(false);
}

void TSeekTransport::StopClick() {
  DropPendingSeek();
  if (player_.Paused()) player_.Resume();
  player_.Stop(true);
  c_.Seek->SetPositionL(0);
  ShowStopped();
  ShowClearedLabels();
  if (AfterStop) AfterStop();
}

void TSeekTransport::FileOpened(int64_t duration) {
  duration_ = duration;
  c_.Length->setText(ClockOf(duration));
  const int64_t seconds = WholeSeconds(duration);
  c_.Seek->SetMax(options_.Scale == scPixels ? c_.Seek->width() : static_cast<int>(seconds));
  c_.Seek->SetPositionL(0);
  seeking_ = false;
}

void TSeekTransport::Position(int64_t pts) {
  if (options_.DropReportsWhenStopped && stopped_) return;
  c_.Time->setText(ClockOf(pts) + QString(options_.TimeSuffix));
  if (Seeking()) return;
  const int max = c_.Seek->Max();
  if (options_.RoundThumb)
    c_.Seek->SetPositionL(SeekBarPosition(max, pts, duration_));
  else
    c_.Seek->SetPositionL(duration_ > 0 ? static_cast<int>(pts * max / duration_) : 0);
}

void TSeekTransport::State(media::TPlayState state) {
  if (state == media::psEnd) {
    AtEnd();
    return;
  }
  if (!options_.FollowPlayerStates) return;
  if (state == media::psPause) {
    paused_ = true;
    stopped_ = false;
    c_.Play->setEnabled(true);
    c_.Pause->setEnabled(false);
  } else if (state == media::psStop) {
    ShowStopped();
  }
}

void TSeekTransport::AtEnd() {
  switch (options_.AtEnd) {
    case aeShowStopped:
      c_.Seek->SetPositionL(0);
      player_.Seek(kAnyFrame, false, 0);
      player_.Pause();
      ShowStopped();
      ShowClearedLabels();
      c_.Time->setText(ClockOf(0) + QString(options_.TimeSuffix));
      break;
    case aeRewindPaused:
      DropPendingSeek();
      c_.Seek->SetPositionL(0);
      player_.Seek(kAnyFrame, false, 0);
      player_.Pause();
      paused_ = true;
      stopped_ = false;
      c_.Play->setEnabled(true);
      c_.Pause->setEnabled(false);
      c_.Seek->setEnabled(false);
      break;
    case aeRewindKeepBar:
      c_.Play->setEnabled(true);
      c_.Pause->setEnabled(false);
      stopped_ = true;
      player_.Seek(kKeyFrame, false, 0);
      player_.Pause();
      break;
  }
}

void TSeekTransport::WatchSeekSource(QWidget* source) {
  source->installEventFilter(this);
}

void TSeekTransport::SeekToBar() {
  aimedAt_.reset();
  SeekTo(SeekTarget(c_.Seek->PositionL(), c_.Seek->Max(), duration_));
}

void TSeekTransport::SeekAfterRelease() {
  const std::optional<int64_t> aimed = std::exchange(aimedAt_, std::nullopt);
  SeekTo(aimed ? *aimed : SeekTarget(c_.Seek->PositionL(), c_.Seek->Max(), duration_));
}

void TSeekTransport::SeekTo(int64_t microseconds) {
  seeking_ = true;
  player_.Seek(SeekFlags(), false, microseconds);
  settle_.start();
}

int TSeekTransport::SeekFlags() const {
  // A picture that stays on screen must be the one asked for; while playing
  // the key frame is near enough and quicker.
  return player_.Paused() ? kExactFrame : kKeyFrame;
}

bool TSeekTransport::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonPress &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    settle_.stop();
    seeking_ = true;
  } else if (event->type() == QEvent::MouseButtonRelease &&
             static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && seeking_) {
    // Let the bar take the release first, then seek to where it ended.
    QTimer::singleShot(0, this, &TSeekTransport::SeekAfterRelease);
  }
  return QObject::eventFilter(watched, event);
}

// A left press: the thumb jumps to the pressed position and the player,
// paused, decodes on to the picture at it; playing goes on half a second
// later.
void TSeekTransport::Pressed(int x) {
  const int max = c_.Seek->Max();
  if (max <= 0 || !player_.FileOpen()) return;
  buttonDown_ = true;
  const int position = SeekBarPressPosition(x, c_.Seek->width() - options_.DragInset, max);
  c_.Seek->SetPositionL(position);
  player_.Pause();
  // The seek stays inside the file: past its end the player would report
  // the end of the file.
  player_.Seek(kExactFrame, false,
               std::min(SeekTarget(position, max, duration_), std::max<int64_t>(0, duration_ - 1)));
  playOn_.start();
}

// Dragging with the left button held: the thumb follows and the player
// (paused by the press) seeks to the picture at each position passed.
void TSeekTransport::Dragged(int x) {
  const int max = c_.Seek->Max();
  if (max <= 0 || !player_.FileOpen()) return;
  const int position = SeekBarPressPosition(x, c_.Seek->width() - options_.DragInset, max);
  if (position == c_.Seek->PositionL()) return;
  c_.Seek->SetPositionL(position);
  player_.Seek(SeekFlags(), false, SeekTarget(position, max, duration_));
}

void TSeekTransport::DropPendingSeek() {
  playOn_.stop();
  buttonDown_ = false;
}

bool TSeekTransport::Seeking() const {
  return options_.SeekOn == soRelease ? seeking_ : buttonDown_ || playOn_.isActive();
}

}  // namespace app
