// How the main window drives its preview: the transport buttons and their
// enabling, Play with an empty list (Add first, then play), the seek bar
// with dragging and the 300 ms rule after a seek, the time labels, the
// volume bar and mute button kept in the settings, the rewind at the end of
// a file, the bars' drawing and the snapshot button. The player's events
// arrive on the user-interface thread.
#pragma once

#include <QObject>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <string>

#include "media/player/media_player.h"
#include "platform/bitmap24.h"

namespace dialogs {
class TTrackBar2;
}

namespace app {

class TPreviewPanel;
class TfrmMain;

class TPreviewControl : public QObject {
  Q_OBJECT

 public:
  TPreviewControl(TfrmMain& window, TPreviewPanel& panel, media::TMediaPlayer& player);

  void PlayClick();
  void PauseClick();
  void StopPreview();
  void NextClick();
  void PreviousClick();
  void SnapClick();
  void MuteClick();
  // A click on a job row updates Previous/Next; a double click plays.
  void RowClicked();
  // Files were added: plays the first row when Play asked for the Add.
  void FilesAdded();
  // Volume bar range and position, mute picture and state from the
  // settings (first showing, and after the crop dialog wrote them).
  void LoadVolumeAndMute();

  bool Stopped() const { return stopped_; }
  bool PausedByUser() const { return paused_; }
  bool Seeking() const { return seeking_; }
  int64_t Duration() const { return duration_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void UpdatePrevNext();
  void OpenRow(int row);
  void PlayerFileOpen(int64_t duration, int32_t frameWidth, int32_t frameHeight,
                      int32_t& screenWidth, int32_t& screenHeight);
  void PlayerPosition(int64_t pts);
  void PlayerState(media::TPlayState state);
  void SetTransport(bool play, bool pause, bool stop, bool snap);
  void ShowStopped();
  // The seek bar moved by the program, not by the user.
  void MoveSeekBar(int position);
  void VolumeChanged();
  std::string SettingsFile() const;

  TfrmMain& window_;
  TPreviewPanel& panel_;
  // The watched seek bar, compared by address: the filter still sees its
  // events while the panel (this object's parent) is being destroyed.
  const QObject* const seekBar_;
  media::TMediaPlayer& player_;
  bool stopped_ = true;
  bool paused_ = false;
  bool seeking_ = false;
  bool playAfterAdd_ = false;
  bool videoPanelSet_ = false;
  int64_t duration_ = 0;
  QTimer seekSettle_;  // clears seeking_ 300 ms after a seek request
};

}  // namespace app
