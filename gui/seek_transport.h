// The transport of a player shown in a window: the Play, Pause and (where
// there is one) Stop buttons, the seek bar and the position and length
// labels, with the player's state as the window tracks it (stopped, paused,
// seeking). The main window's preview, the crop and trim dialogs and the
// watermark dialog each drive their player through one; TOptions holds
// where they differ. The owner connects its buttons and forwards the
// player's events (FileOpened, Position, State).
//
// Seeking with the mouse, one of two ways:
// - soRelease (main preview, crop, trim): a left press raises the seeking
//   flag, so position reports leave the thumb alone; while the button is
//   held the thumb follows the mouse; the release seeks to the bar's share
//   of the duration and drops the flag 300 ms later, so that a report of a
//   picture from before the seek does not pull the thumb back.
// - soPress (watermark): a left press jumps to the pressed position,
//   pauses, seeks to the picture at it and plays on half a second later; a
//   drag seeks to each position passed. Reports leave the thumb alone while the button is
//   held or the play-on is pending.
// Arrow and page keys on the focused bar move its thumb as the bar itself
// does; they do not seek.
// A seek that leaves the player paused decodes on to the picture at the
// time asked for and shows it (the labels follow the picture shown); while
// playing it goes to the key frame at the time.
//
// User-interface thread, except Stopped()/Paused(), which a player's decode
// thread may read.
#pragma once

#include <QObject>
#include <QTimer>
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>

#include "media/player/media_player.h"

class QLabel;
class QToolButton;
class QWidget;

namespace dialogs {
class TTrackBar2;
}

namespace app {

class TSeekTransport : public QObject {
 public:
  struct TControls {
    QToolButton* Play = nullptr;
    QToolButton* Pause = nullptr;
    QToolButton* Stop = nullptr;  // none in the watermark dialog
    dialogs::TTrackBar2* Seek = nullptr;
    QLabel* Time = nullptr;    // position
    QLabel* Length = nullptr;  // duration
    // Enabled and disabled together with Stop (the main preview's snapshot
    // button).
    QWidget* WithStop = nullptr;
  };

  // How the seek bar counts: pixels of its width (main preview, crop) or
  // whole seconds of the file (trim, watermark).
  enum TScale { scPixels, scSeconds };
  // Where a left press on the bar seeks (see above).
  enum TSeekOn { soRelease, soPress };
  // What the end of the file shows. The player is rewound and paused in
  // every case.
  enum TAtEnd {
    // Main preview: to any frame at the start; shown as after Stop (thumb
    // at 0, bar, Pause and Stop disabled, both labels cleared) with the
    // position at 0; Play opens the file again.
    aeShowStopped,
    // Watermark: to any frame at the start; thumb at 0, bar disabled, Play
    // enabled, Pause disabled; Play plays on from the start.
    aeRewindPaused,
    // Crop and trim: to the key frame at the start; Play enabled, Pause
    // disabled, the thumb and the labels left as they were.
    aeRewindKeepBar,
  };

  struct TOptions {
    TScale Scale = scPixels;
    TSeekOn SeekOn = soRelease;
    // The thumb under the mouse: x / (width - DragInset) of the range
    // (main preview 10.5, crop 15, trim 6.5, watermark 10).
    double DragInset = 0;
    // The thumb of a position report: the share of the range rounded (main
    // preview, trim) or truncated (crop, watermark).
    bool RoundThumb = true;
    // Half seconds round up in the labels and a seconds scale (watermark);
    // otherwise to even.
    bool HalfSecondsUp = false;
    // Follows the time in the position label (watermark: " / ").
    const char* TimeSuffix = "";
    // Pause and Stop reported by the player, also those it makes itself,
    // show in the buttons (crop, trim).
    bool FollowPlayerStates = false;
    // Once shown stopped (Stop, or the end), reports of pictures from
    // before are dropped, so the labels and thumb keep showing the start
    // (main preview).
    bool DropReportsWhenStopped = false;
    TAtEnd AtEnd = aeRewindKeepBar;
  };

  TSeekTransport(media::TMediaPlayer& player, const TControls& controls, const TOptions& options,
                 QObject* parent);

  // Play, Pause and Stop (where there is one) press PlayClick, PauseClick
  // and StopClick (the dialogs; the main preview's Play does more).
  void ConnectButtons();

  // Opens the window's file in the player (true when it opened).
  std::function<bool()> OpenFile;
  // After Stop (the owner repaints the video area).
  std::function<void()> AfterStop;

  // The first opening of a showing: Play disabled; Pause enabled when the
  // file opened. Not opened: stopped and paused.
  bool Open();
  // Opens the file through OpenFile with the buttons disabled meanwhile,
  // then shows playing, or stopped when it did not open.
  bool OpenAndPlay();

  // The buttons: Play resumes a paused player, opens the file again when
  // stopped, and does nothing while playing.
  void PlayClick();
  void PauseClick();
  void StopClick();

  // Player events (user-interface thread).
  void FileOpened(int64_t duration);
  void Position(int64_t pts);
  void State(media::TPlayState state);

  // soRelease: left presses on `source` raise the seeking flag too and its
  // releases seek (the seek bar itself is watched from the start).
  void WatchSeekSource(QWidget* source);
  // Seeks the player to the bar's position.
  void SeekToBar();
  // The next release's seek goes to this time (microseconds) instead of the
  // bar's position (a mark set finer than the bar counts).
  void AimAt(int64_t microseconds) { aimedAt_ = microseconds; }
  // Seeks to a time (microseconds), exactly when paused.
  void SeekTo(int64_t microseconds);
  // soPress: forgets a held button and a pending play-on (the file is
  // closing).
  void DropPendingSeek();
  // Stopped, not paused: Play enabled; Pause, Stop and the bar disabled. A
  // new transport is stopped and paused until its first opening.
  void ShowStopped();

  // Position reports leave the thumb alone (a press or release seek is
  // under way).
  bool Seeking() const;
  bool Stopped() const { return stopped_.load(); }
  bool Paused() const { return paused_.load(); }
  int64_t Duration() const { return duration_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void SetButtons(bool play, bool pause, bool stop);
  void ShowPlaying();
  void ShowClearedLabels();
  void AtEnd();
  void Pressed(int x);
  void Dragged(int x);
  int64_t WholeSeconds(int64_t microseconds) const;
  int SeekFlags() const;
  // A release's seek: to the time aimed at, else to the bar's position.
  void SeekAfterRelease();
  QString ClockOf(int64_t microseconds) const;

  media::TMediaPlayer& player_;
  TControls c_;
  TOptions options_;
  std::atomic<bool> stopped_{true};
  std::atomic<bool> paused_{true};
  int64_t duration_ = 0;            // microseconds
  bool seeking_ = false;            // soRelease: pressed, or released less than 300 ms ago
  QTimer settle_;                   // soRelease: drops seeking_ after a release's seek
  std::optional<int64_t> aimedAt_;  // the next SeekToBar's time
  bool buttonDown_ = false;         // soPress: the left button is held on the bar
  QTimer playOn_;                   // soPress: plays on half a second after a press
};

}  // namespace app
