#include "gui/preview_control.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QToolButton>
#include <algorithm>
#include <cstdio>

#include "app/global_object.h"
#include "app/preview_rules.h"
#include "app/settings_keys.h"
#include "gui/controls/track_bar2.h"
#include "gui/desktop_actions.h"
#include "gui/job_list_model.h"
#include "gui/job_list_view.h"
#include "gui/main_window.h"
#include "gui/preview_panel.h"
#include "gui/video_widget.h"
#include "media/binding/library_loader.h"
#include "platform/folders.h"
#include "platform/ini_file.h"
#include "render/snapshot_saver.h"

namespace app {

namespace {

constexpr int kSeekSettleMs = 300;  // positions leave the seek bar alone after a seek
constexpr int kAnyFrame = 4;

// A 24-bit bitmap's pixels as a QImage over the same bytes.
QImage View(const platform::Bitmap24& bitmap) {
  return QImage(bitmap.Bits(), bitmap.Width(), bitmap.Height(), bitmap.Stride(),
                QImage::Format_BGR888);
}

platform::Bitmap24 ToBitmap(const QImage& image) {
  const QImage bgr = image.convertToFormat(QImage::Format_BGR888);
  platform::Bitmap24 bitmap(bgr.width(), bgr.height());
  for (int y = 0; y < bgr.height(); ++y)
    std::copy_n(bgr.constScanLine(y), 3 * bgr.width(), bitmap.ScanLine(y));
  return bitmap;
}

}  // namespace

TPreviewControl::TPreviewControl(TfrmMain& window, TPreviewPanel& panel,
                                 media::TMediaPlayer& player)
    : QObject(&panel), window_(window), panel_(panel), seekBar_(panel.trcPreview), player_(player) {
  seekSettle_.setSingleShot(true);
  seekSettle_.setInterval(kSeekSettleMs);
  connect(&seekSettle_, &QTimer::timeout, this, [this] { seeking_ = false; });

  connect(panel_.imgbtnPlay, &QToolButton::clicked, this, &TPreviewControl::PlayClick);
  connect(panel_.imgbtnPause, &QToolButton::clicked, this, &TPreviewControl::PauseClick);
  connect(panel_.imgbtnStop, &QToolButton::clicked, this, &TPreviewControl::StopPreview);
  connect(panel_.imgbtnNext, &QToolButton::clicked, this, &TPreviewControl::NextClick);
  connect(panel_.imgbtnPre, &QToolButton::clicked, this, &TPreviewControl::PreviousClick);
  connect(panel_.imgbtnSnap, &QToolButton::clicked, this, &TPreviewControl::SnapClick);
  // The mute button acts on the press.
  connect(panel_.imgbtnMute, &QToolButton::pressed, this, &TPreviewControl::MuteClick);

  // While the left button is held over a bar, its position follows the mouse.
  panel_.trcPreview->OnMouseMove = [](dialogs::TTrackBar2* bar, Qt::MouseButtons buttons,
                                      Qt::KeyboardModifiers, int x, int) {
    if (buttons.testFlag(Qt::LeftButton))
      bar->SetPositionL(SeekBarDragPosition(x, bar->width(), bar->Max()));
  };
  panel_.trcVolume->OnMouseMove = [](dialogs::TTrackBar2* bar, Qt::MouseButtons buttons,
                                     Qt::KeyboardModifiers, int x, int) {
    if (buttons.testFlag(Qt::LeftButton))
      bar->SetPositionL(VolumeDragPosition(x, bar->width(), bar->Max()));
  };
  panel_.trcVolume->OnChange = [this](dialogs::TTrackBar2*) { VolumeChanged(); };
  // Presses and releases on the seek bar start and end a seek.
  panel_.trcPreview->installEventFilter(this);

  panel_.video->OnResized = [this](int width, int height) {
    if (player_.FileOpen()) player_.SurfaceResized(width, height);
  };
  panel_.video->OnExposed = [this] {
    if (player_.FileOpen()) player_.SurfaceExposed();
  };

  player_.SetOnFileOpen([this](media::TCustomPlayer*, int64_t duration, int32_t width,
                               int32_t height, int32_t& screenWidth, int32_t& screenHeight) {
    PlayerFileOpen(duration, width, height, screenWidth, screenHeight);
  });
  player_.SetOnPosition([this](media::TCustomPlayer*, int64_t pts) { PlayerPosition(pts); });
  player_.SetOnState([this](media::TCustomPlayer*, media::TPlayState s) { PlayerState(s); });
}

std::string TPreviewControl::SettingsFile() const {
  return window_.GlobalObject() ? window_.GlobalObject()->SettingsFileName() : std::string();
}

void TPreviewControl::SetTransport(bool play, bool pause, bool stop, bool snap) {
  panel_.imgbtnPlay->setEnabled(play);
  panel_.imgbtnPause->setEnabled(pause);
  panel_.imgbtnStop->setEnabled(stop);
  panel_.imgbtnSnap->setEnabled(snap);
}

void TPreviewControl::UpdatePrevNext() {
  const TPrevNext e = PrevNextEnabled(window_.SelectedRow(), window_.Jobs().RowCount());
  panel_.imgbtnPre->setEnabled(e.Previous);
  panel_.imgbtnNext->setEnabled(e.Next);
}

void TPreviewControl::RowClicked() {
  UpdatePrevNext();
}

void TPreviewControl::PlayClick() {
  UpdatePrevNext();
  if (paused_) {
    // The file already open continues, whatever row is selected now.
    paused_ = false;
    stopped_ = false;
    SetTransport(false, true, panel_.imgbtnStop->isEnabled(), true);
    if (player_.Paused()) player_.Resume();
    return;
  }
  if (!player_.LibrariesLoaded() && !player_.LoadLibraries(platform::ProgramFolder() + "LibAV")) {
    window_.Log(media::LibraryLoader().GetLastErrMsg());
    return;
  }
  videoPanelSet_ = true;
  if (window_.Jobs().RowCount() > 0) {
    int row = window_.SelectedRow();
    if (row < 0) {
      row = 0;
      window_.JobView().SelectRow(0);
    }
    OpenRow(row);
    return;
  }
  playAfterAdd_ = true;
  window_.AddClick();
}

void TPreviewControl::OpenRow(int row) {
  SetTransport(false, false, false, false);
  player_.Open(window_.Jobs().Record(row).FileName, panel_.video);
  stopped_ = false;
  paused_ = false;
  panel_.trcPreview->setEnabled(true);
  SetTransport(false, true, true, true);
}

void TPreviewControl::FilesAdded() {
  if (!playAfterAdd_) return;
  playAfterAdd_ = false;
  if (window_.Jobs().RowCount() > 0) PlayClick();
}

void TPreviewControl::PauseClick() {
  if (paused_) return;
  if (!player_.Paused()) player_.Pause();
  paused_ = true;
  stopped_ = false;
  SetTransport(true, false, true, true);
}

void TPreviewControl::ShowStopped() {
  panel_.lblTime->setText(kStoppedClock);
  panel_.lblPTS->setText(kStoppedClock);
}

void TPreviewControl::StopPreview() {
  if (player_.Paused()) player_.Resume();
  player_.Stop(true);
  MoveSeekBar(0);
  panel_.trcPreview->setEnabled(false);
  stopped_ = true;
  paused_ = false;
  SetTransport(true, false, false, false);
  ShowStopped();
  panel_.pan1->update();
}

void TPreviewControl::NextClick() {
  UpdatePrevNext();
  const int a = std::max(window_.SelectedRow(), 0);
  if (a + 1 < window_.Jobs().RowCount()) window_.JobView().SelectRow(a + 1);
  PlayClick();
}

void TPreviewControl::PreviousClick() {
  UpdatePrevNext();
  const int a = std::max(window_.SelectedRow(), 0);
  if (a > 0) window_.JobView().SelectRow(a - 1);
  PlayClick();
}

void TPreviewControl::MoveSeekBar(int position) {
  const bool was = seeking_;
  seeking_ = true;
  panel_.trcPreview->SetPositionL(position);
  seeking_ = was;
}

void TPreviewControl::PlayerFileOpen(int64_t duration, int32_t frameWidth, int32_t frameHeight,
                                     int32_t& screenWidth, int32_t& screenHeight) {
  window_.Log(player_.Probe().GetInfoText());
  char line[160];
  std::snprintf(line, sizeof line, "duration: %f, frame size: %dx%d", duration / 1000000.0,
                frameWidth, frameHeight);
  window_.Log(line);
  if (videoPanelSet_) {
    // The picture is drawn at the panel's size.
    screenWidth = panel_.video->width();
    screenHeight = panel_.video->height();
  }
  duration_ = duration;
  panel_.lblPTS->setText(QString::fromStdString(ClockText(duration)));
  panel_.trcPreview->SetTickInterval(1);
  panel_.trcPreview->SetMax(panel_.trcPreview->width());
  panel_.trcPreview->setEnabled(duration > 0);
  player_.SetAudioVolume(panel_.trcVolume->PositionL());
  platform::IniFile settings(SettingsFile());
  const int mute = settings::ReadInteger(settings, settings::Key::Mute);
  if (mute == 0 || mute == 1) player_.SetMute(mute == 1);
  MoveSeekBar(0);
  seeking_ = false;
}

void TPreviewControl::PlayerPosition(int64_t pts) {
  // Once shown stopped (Stop, or rewound at the end) the panel shows the
  // start; reports of pictures shown before that may still be on their way
  // from the player's event thread and would move the label and bar back.
  if (stopped_) return;
  panel_.lblTime->setText(QString::fromStdString(ClockText(pts)));
  if (!seeking_)
    panel_.trcPreview->SetPositionL(SeekBarPosition(panel_.trcPreview->Max(), pts, duration_));
}

void TPreviewControl::PlayerState(media::TPlayState state) {
  if (state != media::psEnd) return;
  // Rewound and paused in the player, shown as stopped: the next Play
  // opens the file again.
  MoveSeekBar(0);
  player_.Seek(kAnyFrame, false, 0);
  player_.Pause();
  paused_ = false;
  stopped_ = true;
  SetTransport(true, false, false, false);
  panel_.trcPreview->setEnabled(false);
  ShowStopped();
  panel_.lblTime->setText(QString::fromStdString(ClockText(0)));
}

bool TPreviewControl::eventFilter(QObject* watched, QEvent* event) {
  if (watched == seekBar_) {
    if (event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
      seekSettle_.stop();
      seeking_ = true;
    } else if (event->type() == QEvent::MouseButtonRelease &&
               static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && seeking_) {
      // Let the bar take the release first, then seek where it stands.
      QTimer::singleShot(0, this, [this] {
        const dialogs::TTrackBar2& bar = *panel_.trcPreview;
        player_.Seek(0, false, SeekTarget(bar.PositionL(), bar.Max(), duration_));
        seekSettle_.start();
      });
    }
  }
  return QObject::eventFilter(watched, event);
}

void TPreviewControl::VolumeChanged() {
  const int volume = panel_.trcVolume->PositionL();
  player_.SetAudioVolume(volume);
  platform::IniFile settings(SettingsFile());
  settings::WriteInteger(settings, settings::Key::Volume, volume);
}

void TPreviewControl::MuteClick() {
  const bool muted = !panel_.Muted();
  player_.SetMute(muted);
  panel_.ShowMuted(muted);
  platform::IniFile settings(SettingsFile());
  settings::WriteInteger(settings, settings::Key::Mute, muted ? 1 : 0);
}

void TPreviewControl::LoadVolumeAndMute() {
  platform::IniFile settings(SettingsFile());
  panel_.trcVolume->SetMin(0);
  panel_.trcVolume->SetMax(settings::kMaxVolume);
  const auto handler = std::move(panel_.trcVolume->OnChange);
  panel_.trcVolume->OnChange = nullptr;  // showing a stored value writes nothing
  panel_.trcVolume->SetPositionL(
      settings::VolumeForDisplay(settings::ReadInteger(settings, settings::Key::Volume)));
  panel_.trcVolume->OnChange = handler;
  const int mute = settings::ReadInteger(settings, settings::Key::Mute);
  if (mute == 0 || mute == 1) panel_.ShowMuted(mute == 1);
}

void TPreviewControl::SnapClick() {
  const platform::Bitmap24& shown = player_.CurrentPicture();
  if (shown.Width() <= 0) return;
  const platform::Bitmap24 full = shown;
  // The small picture: the panel's size, filled with the image's brush
  // (white), the picture stretched over all of it.
  QImage small(panel_.video->size(), QImage::Format_BGR888);
  small.fill(Qt::white);
  small = View(full).scaled(small.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  platform::IniFile settings(SettingsFile());
  SaveSnapshot(settings, full, ToBitmap(small));
  OpenUrl(settings::ReadText(settings, settings::Key::SnapOutPutDir));
}

}  // namespace app
