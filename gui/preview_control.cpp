/*
 * Connects the main window's preview panel to the media player. TSeekTransport handles play,
 * pause, stop, the seek bar and the time labels. This class adds the rest: which job row is
 * opened, loading the media libraries on first play, Add-then-play on an empty list, and Previous
 * and Next. It also keeps volume and mute in the settings file and saves snapshots. The player's
 * file-open, position and state callbacks are routed into PlayerFileOpen and the transport.
 * openRow_ must be set before OpenAndPlay, because the transport's OpenFile callback reads it.
 */
#include "gui/preview_control.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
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
#include "gui/seek_transport.h"
#include "gui/video_widget.h"
#include "media/binding/library_loader.h"
#include "platform/folders.h"
#include "platform/ini_file.h"
#include "render/snapshot_saver.h"

namespace app {

namespace {

// A 24-bit bitmap's pixels as a QImage over the same bytes.
QImage View(const platform::Bitmap24& bitmap) {
  // QImage uses the bitmap's bytes without copying, so the view is valid only while the bitmap
  // lives and keeps its buffer.
  return QImage(bitmap.Bits(), bitmap.Width(), bitmap.Height(), bitmap.Stride(),
                QImage::Format_BGR888);
}

// Copies line by line because QImage pads each scan line to 4 bytes; exactly 3 × width bytes are
// copied per line, for example 303 for a width of 101, and the padding is skipped.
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
    : QObject(&panel), window_(window), panel_(panel), player_(player) {
  // The transport drives the panel's play, pause, stop, seek bar, time, PTS and snapshot widgets;
  // its drag inset is half the thumb width.
  transport_ =
      new TSeekTransport(player_,
                         {panel_.imgbtnPlay, panel_.imgbtnPause, panel_.imgbtnStop,
                          panel_.trcPreview, panel_.lblTime, panel_.lblPTS, panel_.imgbtnSnap},
                         {.Scale = TSeekTransport::scPixels,
                          .DragInset = kBarThumbWidth / 2.0,
                          .RoundThumb = true,
                          .DropReportsWhenStopped = true,
                          .AtEnd = TSeekTransport::aeShowStopped},
                         this);
  transport_->ShowStopped();  // as the panel is made: nothing open yet
  // The panel shows the row playing whether or not its file opened; the
  // log tells why one did not.
  transport_->OpenFile = [this] {
    player_.Open(window_.Jobs().Record(openRow_).FileName, panel_.video);
    return true;
  };
  // After a stop, the panel's pan1 area is repainted.
  transport_->AfterStop = [this] { panel_.pan1->update(); };

  connect(panel_.imgbtnPlay, &QToolButton::clicked, this, &TPreviewControl::PlayClick);
  connect(panel_.imgbtnPause, &QToolButton::clicked, this, &TPreviewControl::PauseClick);
  connect(panel_.imgbtnStop, &QToolButton::clicked, this, &TPreviewControl::StopPreview);
  connect(panel_.imgbtnNext, &QToolButton::clicked, this, &TPreviewControl::NextClick);
  connect(panel_.imgbtnPre, &QToolButton::clicked, this, &TPreviewControl::PreviousClick);
  connect(panel_.imgbtnSnap, &QToolButton::clicked, this, &TPreviewControl::SnapClick);
  // The mute button acts on the press.
  connect(panel_.imgbtnMute, &QToolButton::pressed, this, &TPreviewControl::MuteClick);

  // While the left button is held over the volume bar, its position follows the mouse.
  panel_.trcVolume->OnMouseMove = [](dialogs::TTrackBar2* bar, Qt::MouseButtons buttons,
                                     Qt::KeyboardModifiers, int x, int) {
    // Only a held left button moves the bar; VolumeDragPosition maps x within the bar's width onto
    // 0..Max.
    if (buttons.testFlag(Qt::LeftButton))
      bar->SetPositionL(VolumeDragPosition(x, bar->width(), bar->Max()));
  };
  panel_.trcVolume->OnChange = [this](dialogs::TTrackBar2*) { VolumeChanged(); };

  panel_.video->OnResized = [this](int width, int height) {
    // Resize and expose reach the player only while a file is open.
    if (player_.FileOpen()) player_.SurfaceResized(width, height);
  };
  panel_.video->OnExposed = [this] {
    if (player_.FileOpen()) player_.SurfaceExposed();
  };

  player_.SetOnFileOpen([this](media::TCustomPlayer*, int64_t duration, int32_t width,
                               int32_t height, int32_t& screenWidth, int32_t& screenHeight) {
    PlayerFileOpen(duration, width, height, screenWidth, screenHeight);
  });
  // Position and state events from the player go straight to the transport.
  player_.SetOnPosition([this](media::TCustomPlayer*, int64_t pts) { transport_->Position(pts); });
  player_.SetOnState([this](media::TCustomPlayer*, media::TPlayState s) { transport_->State(s); });
}

bool TPreviewControl::Stopped() const {
  return transport_->Stopped();
}

bool TPreviewControl::PausedByUser() const {
  return transport_->Paused();
}

bool TPreviewControl::Seeking() const {
  return transport_->Seeking();
}

int64_t TPreviewControl::Duration() const {
  return transport_->Duration();
}

std::string TPreviewControl::SettingsFile() const {
  // Without a global object the settings file name is empty.
  return window_.GlobalObject() ? window_.GlobalObject()->SettingsFileName() : std::string();
}

void TPreviewControl::UpdatePrevNext() {
  // Previous and Next are enabled from the selected row and the row count.
  const TPrevNext e = PrevNextEnabled(window_.SelectedRow(), window_.Jobs().RowCount());
  panel_.imgbtnPre->setEnabled(e.Previous);
  panel_.imgbtnNext->setEnabled(e.Next);
}

void TPreviewControl::RowClicked() {
  UpdatePrevNext();
}

void TPreviewControl::PlayClick() {
  UpdatePrevNext();
  // When paused, Play resumes the open file even if another row is now selected.
  if (transport_->Paused()) {
    // The file already open continues, whatever row is selected now.
    transport_->PlayClick();
    return;
  }
  // Libraries load once, on the first Play; a failure logs the loader's message and plays nothing.
  if (!player_.LibrariesLoaded() && !player_.LoadLibraries(platform::MediaLibraryFolder())) {
    window_.Log(media::LibraryLoader().GetLastErrMsg());
    return;
  }
  // From now on PlayerFileOpen sizes the picture to the video panel.
  videoPanelSet_ = true;
  if (window_.Jobs().RowCount() > 0) {
    int row = window_.SelectedRow();
    // With no selection, row 0 is selected and played.
    if (row < 0) {
      row = 0;
      window_.JobView().SelectRow(0);
    }
    // Set before OpenAndPlay because the OpenFile callback reads openRow_.
    openRow_ = row;
    transport_->OpenAndPlay();
    return;
  }
  // An empty list asks for an Add; FilesAdded then starts playing if rows arrived.
  playAfterAdd_ = true;
  window_.AddClick();
}

void TPreviewControl::FilesAdded() {
  if (!playAfterAdd_) return;
  // The request is cleared before playing, so a later FilesAdded does not replay.
  playAfterAdd_ = false;
  if (window_.Jobs().RowCount() > 0) PlayClick();
}

void TPreviewControl::PauseClick() {
  transport_->PauseClick();
}

void TPreviewControl::StopPreview() {
  transport_->StopClick();
}

void TPreviewControl::NextClick() {
  UpdatePrevNext();
  // No selection counts as row 0. With three rows, Next selects row 1, while Previous keeps row 0
  // and plays it. At the last row Next plays the same row again.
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

void TPreviewControl::PlayerFileOpen(int64_t duration, int32_t frameWidth, int32_t frameHeight,
                                     int32_t& screenWidth, int32_t& screenHeight) {
  window_.Log(player_.Probe().GetInfoText());
  // snprintf cuts the line at 159 characters.
  char line[160];
  // duration is printed divided by 1 000 000: 90000000 prints as 90.000000.
  std::snprintf(line, sizeof line, "duration: %f, frame size: %dx%d", duration / 1000000.0,
                frameWidth, frameHeight);
  window_.Log(line);
  // Unless Play has set videoPanelSet_, the screen size keeps the value the player passed in.
  if (videoPanelSet_) {
    // The picture is drawn at the panel's size.
    screenWidth = panel_.video->width();
    screenHeight = panel_.video->height();
  }
  transport_->FileOpened(duration);
  // Each newly opened file gets the volume bar's current position.
  player_.SetAudioVolume(panel_.trcVolume->PositionL());
  platform::IniFile settings(SettingsFile());
  const int mute = settings::ReadInteger(settings, settings::Key::Mute);
  // A stored mute is applied only when it is exactly 0 or 1; any other value leaves the player's
  // mute unchanged.
  if (mute == 0 || mute == 1) player_.SetMute(mute == 1);
}

void TPreviewControl::VolumeChanged() {
  const int volume = panel_.trcVolume->PositionL();
  // Each volume change is applied and written to the settings at once.
  player_.SetAudioVolume(volume);
  platform::IniFile settings(SettingsFile());
  settings::WriteInteger(settings, settings::Key::Volume, volume);
}

void TPreviewControl::MuteClick() {
  // The new state is the opposite of what the panel shows, not of what the player reports.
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
  // OnChange is detached while the stored value is shown, so VolumeChanged neither sets the
  // player's volume nor writes the value back; it is restored afterwards.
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
  // A width of zero or less means there is no picture yet, and nothing is saved.
  if (shown.Width() <= 0) return;
  const platform::Bitmap24 full = shown;
  // The small picture: the panel's size, filled with the image's brush
  // (white), the picture stretched over all of it.
  QImage small(panel_.video->size(), QImage::Format_BGR888);
  small.fill(Qt::white);
  // The picture is stretched to the panel's size whatever its shape, so 1920×1080 into a 640×480
  // panel is squeezed.
  small = View(full).scaled(small.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  platform::IniFile settings(SettingsFile());
  // The full-size and small pictures are saved together, and the result becomes the status text.
  const TSnapshotResult result = SaveSnapshot(settings, full, ToBitmap(small));
  emit SnapshotSaved(QString::fromStdString(SnapshotStatusText(result)));
  // The snapshot output folder from the settings is opened after every save.
  OpenUrl(settings::ReadText(settings, settings::Key::SnapOutPutDir));
}

}  // namespace app
