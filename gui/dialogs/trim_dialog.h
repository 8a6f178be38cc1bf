// The trim dialog (`TfrmTrim`, 922 x 574): plays one job's source in a
// player panel of its own, with a seek bar and a range bar whose two
// handles set the start and end marks (to the millisecond); the Start and
// End fields show the marks and take typed times ("0:00:04.900", "4.9"; a
// time outside the clip or crossing the other mark is refused and the
// field shows its mark again); Mark In and Mark Out (keys I and O) set a
// mark at the picture shown. OK writes the start and the length into the
// job's record and the row's "Trimmed Length" column. Keys: Space plays and
// pauses, the left and right arrows step one second back and forward.
//
// Created once and reused: every showing sets everything up again from the
// row it is given.
#pragma once

#include <QDialog>
#include <string>

#include "app/trim_marks.h"
#include "media/player/media_player.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace app {
class TJobList;
class TSeekTransport;
class TVideoWidget;
}  // namespace app

namespace dialogs {

class TTrackBar2;

inline constexpr int kTrimClientWidth = 922;
inline constexpr int kTrimClientHeight = 574;

class TfrmTrim : public QDialog {
  Q_OBJECT

 public:
  TfrmTrim(app::TJobList& jobs, std::string settingsFile, QWidget* owner);
  ~TfrmTrim() override;

  // The row the next showing edits.
  void SetRow(int row) { row_ = row; }
  media::TMediaPlayer& Player() { return player_; }
  const app::TTrimMarks& Marks() const { return handles_.Marks; }
  const TRangeHandles& Handles() const { return handles_; }
  int64_t DurationSeconds() const;
  int64_t DurationUs() const { return durationUs_; }

  void DefaultClick();
  void OkClick();
  // The Mark In and Mark Out buttons and the keys I and O: the mark goes to
  // the time of the picture shown (the seek bar's when stopped).
  void MarkIn();
  void MarkOut();
  void NextFrame();

  app::TVideoWidget* imgPreview = nullptr;
  TTrackBar2* trcPreview = nullptr;
  TTrackBar2* trcPosition = nullptr;
  QLabel* Label1 = nullptr;
  QLineEdit* edtStart = nullptr;
  QLabel* Label2 = nullptr;
  QLineEdit* edtTrimLength = nullptr;
  QLabel* lblTime = nullptr;
  QLabel* lblPTS = nullptr;
  QToolButton* imgbtnPlay = nullptr;
  QToolButton* imgbtnpause = nullptr;
  QToolButton* imgbtnStop = nullptr;
  QToolButton* imgbtnPreFrame = nullptr;
  QToolButton* imgbtnPlaySelection = nullptr;
  QToolButton* imgbtnNextFrame = nullptr;
  QToolButton* imgbtnMarkIn = nullptr;
  QToolButton* imgbtnMarkOut = nullptr;
  QPushButton* btnDefault = nullptr;
  QPushButton* btnOk = nullptr;
  QPushButton* btnCancel = nullptr;
  QToolButton* btnClose = nullptr;

 public slots:
  void done(int result) override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void CreateControls();
  void CreateKeys();
  void FormShow();
  bool OpenInPlayer();
  void ShowMarks();
  void RangeChanged(const TRangeChange& change);
  void StepSeconds(int seconds);
  // Where the marks are drawn, from the marks.
  void PlaceHandles();
  // The time under the seek bar's cursor: the picture shown.
  int64_t ShownTime() const;
  // A field's typed time: previewed while typing (only the handles move),
  // applied when finished (a refused time puts the mark's text back).
  bool TypedMark(QLineEdit* field, bool commit);
  void ShowRefused(QLineEdit* field, bool refused);
  bool eventFilter(QObject* watched, QEvent* event) override;

  app::TJobList& jobs_;
  std::string settingsFile_;
  int row_ = 0;
  std::string fileName_;
  media::TMediaPlayer player_;
  app::TSeekTransport* transport_ = nullptr;
  int64_t durationUs_ = 0;
  app::TTrimMarks committed_;  // the marks the fields last showed
  bool loaded_ = false;        // this showing opened the row's file and loaded its marks
  TRangeHandles handles_;
};

}  // namespace dialogs
