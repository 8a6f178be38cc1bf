// The progress window of a running batch (`TfrmProgress`): fixed 420 x 460,
// modal, centred on its owner. Showing it starts the batch; Pause, Resume
// and Cancel control it; closing it in any way stops the batch and waits
// for the worker threads. It shows the current task's times, size, counter,
// source and percentage, the time left for the task and for the batch (with
// the batch percentage in the title), and the latest converted frame,
// fitted and repainted every 100 ms. The snapshot button saves that frame.
//
// The window knows nothing of tasks and jobs: whoever runs the batch sets
// the On... actions and feeds it reports, all in the user-interface thread.
#pragma once

#include <QDialog>
#include <QImage>
#include <functional>
#include <string>

#include "platform/bitmap24.h"

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;
class QToolButton;

namespace app {

class TPathLabel;

inline constexpr int kProgressWidth = 420;
inline constexpr int kProgressHeight = 460;
inline constexpr int kPreviewWidth = 372;
inline constexpr int kPreviewHeight = 210;
inline constexpr const char* kProgressCaption = "Progress";

// The preview picture: the latest frame fitted into 372 x 210 on the
// window's blue, rendered into a picture of its own (the small snapshot).
class TPreviewImage : public QWidget {
 public:
  explicit TPreviewImage(QWidget* parent);
  // Fills the picture with RGB(166, 202, 240) and draws `frame` fitted.
  void Render(const platform::Bitmap24* frame);
  const QImage& Picture() const { return picture_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage picture_;
};

// What one progress report shows.
struct TProgressView {
  int64_t CurrentDuration = 0;
  int64_t TotalDuration = -1;
  int64_t CurrentSize = 0;
  int TaskIndex = 0;
  int TaskCount = 0;
  std::string Source;
  std::string Pass;  // "pass 1/2" of a job converted in two passes, else ""
  double TaskSecondsLeft = -1;
  double BatchSecondsLeft = -1;
  int BatchPercent = 0;
};

class TfrmProgress : public QDialog {
  Q_OBJECT

 public:
  explicit TfrmProgress(QWidget* owner);
  ~TfrmProgress() override;

  // Set by whoever runs the batch.
  std::function<void()> OnStartBatch;  // when the window is shown
  std::function<void()> OnPause;
  std::function<void()> OnResume;
  std::function<void()> OnStopAndWait;  // when the window closes
  // Asked before Cancel, Escape or the close button stop a running batch;
  // false keeps it running. None set: stop without asking.
  std::function<bool()> OnAskStop;
  std::function<void()> OnSnapshot;  // the snapshot button
  // The frame the 100 ms repaint draws; null when there is none, or none
  // newer than the one drawn last (the picture would come out the same).
  std::function<const platform::Bitmap24*()> PreviewFrame;

  void ShowProgress(const TProgressView& view);
  // The task's percentage as 100 (a task that ran to its end).
  void ShowTaskFinished();
  // Time left and the title from the batch's state (between reports too).
  void ShowTimeLeft(double taskSeconds, double batchSeconds, int batchPercent);
  // The status line over the foot of the picture after a snapshot (the
  // files written); hidden again at the next showing.
  void ShowSnapshotStatus(const QString& status);
  // Closes the window when the batch has ended by itself.
  void BatchEnded();

  bool OpenFolderChecked() const;
  bool ShutDownChecked() const;
  const QImage& PreviewPicture() const { return imgPreview->Picture(); }

  // The controls, for the main window's tests and the screenshots.
  QLabel* lblTime = nullptr;
  QLabel* lblLength = nullptr;
  QLabel* lblSize = nullptr;
  QLabel* lblProgress = nullptr;
  TPathLabel* lblOutput = nullptr;  // the source path, cut in the middle to fit
  QLabel* lblTimeLeft = nullptr;
  QProgressBar* progbarFile = nullptr;
  QCheckBox* ckShutDown = nullptr;
  QCheckBox* ckOpen = nullptr;
  QPushButton* btnPause = nullptr;
  QPushButton* btnResume = nullptr;
  QPushButton* btnCancel = nullptr;
  QToolButton* imgbtnSnap = nullptr;
  QLabel* lblSnapStatus = nullptr;
  TPreviewImage* imgPreview = nullptr;
  QTimer* Timer1 = nullptr;

 signals:
  // The task counter label changed ("[2/3]").
  void TaskCounterShown(const QString& text);

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void done(int result) override;
  void reject() override;

 private:
  void PauseClick();
  void ResumeClick();
  void StopAndWait();

  bool stopped_ = false;  // this showing's batch was stopped or has ended
};

}  // namespace app
