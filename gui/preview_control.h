// How the main window drives its preview: Play with an empty list (Add
// first, then play), Previous and Next, the volume bar and mute button kept
// in the settings and the snapshot button. The transport buttons, the seek
// bar (dragging and the 300 ms rule after a seek), the time labels and the
// rewind at the end of a file are the preview's TSeekTransport. The
// player's events arrive on the user-interface thread.
#pragma once

#include <QObject>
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
class TSeekTransport;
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
  // Saves the shown picture under the next free snapshot names.
  void SnapClick();
  void MuteClick();
  // A click on a job row updates Previous/Next; a double click plays.
  void RowClicked();
  // Files were added: plays the first row when Play asked for the Add.
  void FilesAdded();
  // Volume bar range and position, mute picture and state from the
  // settings (first showing, and after the crop dialog wrote them).
  void LoadVolumeAndMute();

  bool Stopped() const;

 signals:
  // A snapshot was taken: the status line naming what was written.
  void SnapshotSaved(const QString& status);

 public:
  bool PausedByUser() const;
  bool Seeking() const;
  int64_t Duration() const;

 private:
  void UpdatePrevNext();
  void PlayerFileOpen(int64_t duration, int32_t frameWidth, int32_t frameHeight,
                      int32_t& screenWidth, int32_t& screenHeight);
  void VolumeChanged();
  std::string SettingsFile() const;

  TfrmMain& window_;
  TPreviewPanel& panel_;
  media::TMediaPlayer& player_;
  TSeekTransport* transport_ = nullptr;
  int openRow_ = 0;  // the row Play opens
  bool playAfterAdd_ = false;
  bool videoPanelSet_ = false;
};

}  // namespace app
