// The transport of an editing dialog's own player: the Play, Pause and Stop
// buttons, the seek bar and the position and length labels, with the
// player's state as the dialog tracks it (stopped, paused, seeking).
//
// Seeking with the mouse: a left press on a watched bar raises the seeking
// flag (position reports then leave the seek bar alone); the release seeks
// the player to the seek bar's share of the duration and clears the flag
// 300 ms later, so a late position report does not pull the thumb back.
//
// User-interface thread, except Stopped()/Paused(), which the player's
// decode thread may read.
#pragma once

#include <QObject>
#include <atomic>
#include <cstdint>
#include <functional>

#include "media/player/media_player.h"

class QLabel;
class QToolButton;

namespace dialogs {

class TTrackBar2;

class TDialogTransport : public QObject {
 public:
  // How the seek bar counts: in pixels of its width (the crop dialog;
  // positions pts x maximum div duration) or in seconds of the file (the
  // trim dialog; positions rounded).
  enum TSeekScale { ssPixels, ssSeconds };

  struct TControls {
    QToolButton* Play = nullptr;
    QToolButton* Pause = nullptr;
    QToolButton* Stop = nullptr;
    TTrackBar2* Seek = nullptr;
    QLabel* Time = nullptr;    // position
    QLabel* Length = nullptr;  // duration
  };

  TDialogTransport(media::TMediaPlayer& player, const TControls& controls, TSeekScale scale,
                   QObject* parent);

  // Opens the dialog's file in the player with the dialog's surface.
  std::function<bool()> OpenFile;
  // After Stop: the video area is repainted.
  std::function<void()> AfterStop;

  // The first opening of a showing: the flags and buttons of a playing or
  // a failed player.
  bool Open();

  void PlayClick();
  void PauseClick();
  void StopClick();

  // Player events (main thread).
  void FileOpened(int64_t duration);
  void Position(int64_t pts);
  void State(media::TPlayState state);

  // Left presses on `bar` raise the seeking flag; the release seeks.
  void WatchSeekSource(QWidget* bar);
  // The release: seek to the seek bar's position.
  void SeekToBar();
  bool Seeking() const { return seeking_; }
  void SetSeeking(bool value) { seeking_ = value; }

  bool Stopped() const { return stopped_.load(); }
  bool Paused() const { return paused_.load(); }
  int64_t Duration() const { return duration_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ShowPlaying();
  void ShowStopped();

  media::TMediaPlayer& player_;
  TControls c_;
  TSeekScale scale_;
  std::atomic<bool> stopped_{true};
  std::atomic<bool> paused_{true};
  bool seeking_ = false;
  int64_t duration_ = 0;  // microseconds
};

}  // namespace dialogs
