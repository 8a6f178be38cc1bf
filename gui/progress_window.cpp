/*
 * Builds the fixed-size progress dialog and its preview picture, and routes the user's actions and
 * the batch's reports through the On... callbacks. Each showing resets the controls, starts the
 * 100 ms timer that polls PreviewFrame, and calls OnStartBatch. stopped_ ties the closing paths
 * together: while it is false, Cancel and the close button ask OnAskStop. closeEvent and done both
 * call StopAndWait, which calls OnStopAndWait at most once per showing. BatchEnded sets stopped_
 * first, so a batch that ended by itself closes without asking and without a second stop.
 */
#include "gui/progress_window.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include "app/batch_progress.h"
#include "app/fit_rect.h"
#include "gui/path_label.h"

namespace app {
namespace {

const QColor kPreviewFill(166, 202, 240);

// Caption labels are not kept, because only the value labels beside them change. Rows are 18 high
// and 20 apart.
QLabel* Caption(QWidget* parent, const char* text, int x, int y) {
  auto* label = new QLabel(text, parent);
  label->setGeometry(x, y, 96, 18);
  return label;
}

// An empty label, named so it can be looked up by object name.
QLabel* Value(QWidget* parent, const char* name, int x, int y, int width) {
  auto* label = new QLabel(parent);
  label->setObjectName(name);
  label->setGeometry(x, y, width, 18);
  return label;
}

}  // namespace

TPreviewImage::TPreviewImage(QWidget* parent)
    : QWidget(parent), picture_(kPreviewWidth, kPreviewHeight, QImage::Format_RGB32) {
  setObjectName("imgPreview");
  setFixedSize(kPreviewWidth, kPreviewHeight);
  // A plain field of the fill colour until the first frame is rendered.
  picture_.fill(kPreviewFill);
}

void TPreviewImage::Render(const platform::Bitmap24* frame) {
  // Filling first clears the previous frame. A null or empty frame leaves only the fill, and a
  // fitted frame smaller than the box leaves bands of it.
  picture_.fill(kPreviewFill);
  if (frame != nullptr && !frame->Empty()) {
    // Wraps the frame's pixels without copying them, three bytes per pixel in blue, green, red
    // order with the frame's own stride. The frame must stay valid until drawing ends within this
    // call.
    const QImage source(frame->Bits(), frame->Width(), frame->Height(), frame->Stride(),
                        QImage::Format_BGR888);
    // The destination rectangle inside the 372 x 210 picture that FitRect gives for the frame's
    // size.
    const TPictureRect fitted =
        FitRect({0, 0, frame->Width(), frame->Height()}, {0, 0, kPreviewWidth, kPreviewHeight});
    // A plain stretch: smoothing a full-size frame ten times a second would
    // take the encoders' time.
    QPainter painter(&picture_);
    painter.drawImage(QRect(fitted.Left, fitted.Top, fitted.Width(), fitted.Height()), source);
  }
  update();
}

void TPreviewImage::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.drawImage(0, 0, picture_);
}

TfrmProgress::TfrmProgress(QWidget* owner) : QDialog(owner) {
  setObjectName("frmProgress");
  setWindowTitle(kProgressCaption);
  setModal(true);
  setFixedSize(kProgressWidth, kProgressHeight);

  imgPreview = new TPreviewImage(this);
  imgPreview->move(24, 12);
  lblSnapStatus = new QLabel(this);
  lblSnapStatus->setObjectName("lblSnapStatus");
  // Plain text, so file names are shown as given and never read as rich text.
  lblSnapStatus->setTextFormat(Qt::PlainText);
  // Covers the bottom 20 pixels of the preview picture (y 202 to 222) across its full width.
  lblSnapStatus->setGeometry(24, 12 + kPreviewHeight - 20, kPreviewWidth, 20);
  lblSnapStatus->setStyleSheet(
      "background: rgba(255, 250, 220, 230); color: black; padding: 0 4px;");
  lblSnapStatus->hide();

  Caption(this, "Current Time:", 24, 232);
  lblTime = Value(this, "lblTime", 124, 232, 272);
  Caption(this, "Length:", 24, 252);
  lblLength = Value(this, "lblLength", 124, 252, 272);
  Caption(this, "File Size:", 24, 272);
  lblSize = Value(this, "lblSize", 124, 272, 272);
  Caption(this, "Progress:", 24, 292);
  lblProgress = Value(this, "lblProgress", 124, 292, 272);
  Caption(this, "File:", 24, 312);
  lblOutput = new TPathLabel(this);
  lblOutput->setObjectName("lblOutput");
  lblOutput->setGeometry(124, 312, 272, 18);
  Caption(this, "Time Left:", 24, 332);
  lblTimeLeft = Value(this, "lblTimeLeft", 124, 332, 272);

  progbarFile = new QProgressBar(this);
  progbarFile->setObjectName("progbarFile");
  progbarFile->setGeometry(24, 356, 372, 20);
  progbarFile->setRange(0, 100);
  progbarFile->setTextVisible(true);

  ckShutDown = new QCheckBox("Shut down computer after conversion", this);
  ckShutDown->setObjectName("ckShutDown");
  ckShutDown->setGeometry(24, 384, 372, 20);
  ckOpen = new QCheckBox("Open the output folder after conversion", this);
  ckOpen->setObjectName("ckOpen");
  ckOpen->setGeometry(24, 404, 372, 20);

  imgbtnSnap = new QToolButton(this);
  imgbtnSnap->setObjectName("imgbtnSnap");
  imgbtnSnap->setToolTip("Save snapshot picture");
  imgbtnSnap->setAccessibleName("Save snapshot picture");
  imgbtnSnap->setIcon(QIcon::fromTheme("camera-photo"));
  imgbtnSnap->setText("Snap");
  imgbtnSnap->setGeometry(24, 428, 56, 24);
  btnPause = new QPushButton("Pause", this);
  btnPause->setObjectName("btnPause");
  btnPause->setGeometry(160, 428, 74, 24);
  btnResume = new QPushButton("Resume", this);
  btnResume->setObjectName("btnResume");
  btnResume->setGeometry(241, 428, 74, 24);
  btnCancel = new QPushButton("Cancel", this);
  btnCancel->setObjectName("btnCancel");
  btnCancel->setGeometry(322, 428, 74, 24);

  Timer1 = new QTimer(this);
  Timer1->setInterval(100);
  // A null from PreviewFrame skips the render, so the picture drawn last stays on screen.
  connect(Timer1, &QTimer::timeout, this, [this] {
    if (const platform::Bitmap24* frame = PreviewFrame ? PreviewFrame() : nullptr)
      imgPreview->Render(frame);
  });
  connect(btnPause, &QPushButton::clicked, this, &TfrmProgress::PauseClick);
  connect(btnResume, &QPushButton::clicked, this, &TfrmProgress::ResumeClick);
  // Cancel goes through the overridden reject, so it asks OnAskStop first.
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(imgbtnSnap, &QToolButton::clicked, this, [this] {
    if (OnSnapshot) OnSnapshot();
  });
}

TfrmProgress::~TfrmProgress() = default;

void TfrmProgress::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Centres on the owner's frame: an owner centred at (600, 400) puts this 420 x 460 window's
  // top-left at (390, 170).
  if (parentWidget() != nullptr) {
    const QRect owner = parentWidget()->frameGeometry();
    move(owner.center() - QPoint(width() / 2, height() / 2));
  }
  setWindowTitle(kProgressCaption);
  for (QLabel* label : {lblTime, lblLength, lblSize, lblProgress, lblTimeLeft}) label->clear();
  lblOutput->SetPath({});
  // The open-folder box is checked again at each showing; the shut-down box keeps its earlier
  // state.
  ckOpen->setChecked(true);
  btnPause->setEnabled(true);
  btnResume->setEnabled(false);
  // Clears the previous batch's frame.
  imgPreview->Render(nullptr);
  lblSnapStatus->hide();
  progbarFile->setRange(0, 100);
  progbarFile->setValue(0);
  // This showing's batch is running, so Cancel and close ask again.
  stopped_ = false;
  Timer1->start();
  // Called last, after every control has been reset.
  if (OnStartBatch) OnStartBatch();
}

void TfrmProgress::PauseClick() {
  if (OnPause) OnPause();
  btnPause->setEnabled(false);
  btnResume->setEnabled(true);
}

void TfrmProgress::ResumeClick() {
  if (OnResume) OnResume();
  btnResume->setEnabled(false);
  btnPause->setEnabled(true);
}

void TfrmProgress::StopAndWait() {
  // The timer stops on every call, even when the batch was already stopped.
  Timer1->stop();
  // Keeps OnStopAndWait to once per showing; a later call, such as done after closeEvent, returns
  // here.
  if (stopped_) return;
  stopped_ = true;
  if (OnStopAndWait) OnStopAndWait();
}

void TfrmProgress::closeEvent(QCloseEvent* event) {
  // If declined, the close is ignored and the batch keeps running. With no OnAskStop set, or the
  // batch already stopped, it stops without asking.
  if (!stopped_ && OnAskStop && !OnAskStop()) {
    event->ignore();
    return;
  }
  StopAndWait();
  QDialog::closeEvent(event);
}

void TfrmProgress::reject() {
  // QDialog::reject goes on to done, which does the stopping.
  if (!stopped_ && OnAskStop && !OnAskStop()) return;
  QDialog::reject();
}

void TfrmProgress::done(int result) {
  StopAndWait();
  QDialog::done(result);
}

void TfrmProgress::BatchEnded() {
  stopped_ = true;  // nothing left to stop
  Timer1->stop();
  // accept goes through done, whose StopAndWait returns at once because stopped_ is set, so
  // OnStopAndWait is not called for a batch that ended by itself.
  if (isVisible()) accept();
}

void TfrmProgress::ShowProgress(const TProgressView& view) {
  const int percent = ProgressPercent(view.CurrentDuration, view.TotalDuration);
  progbarFile->setValue(percent);
  // Durations are in microseconds and the size in bytes, cut to whole seconds and kilobytes:
  // 2,999,999 shows as 2 Second and 1,999 as 1 kb.
  lblTime->setText(QString::number(view.CurrentDuration / 1000000) + " Second");
  lblLength->setText(QString::number(view.TotalDuration / 1000000) + " Second");
  lblSize->setText(QString::number(view.CurrentSize / 1000) + " kb");
  lblOutput->SetPath(QString::fromStdString(view.Source));
  ShowTimeLeft(view.TaskSecondsLeft, view.BatchSecondsLeft, view.BatchPercent);
  // A space and the pass are appended only when Pass is not empty.
  const QString counter = QString::fromStdString(TaskCounterText(view.TaskIndex, view.TaskCount) +
                                                 (view.Pass.empty() ? "" : " " + view.Pass));
  // The signal fires only when the text changes, not on every report with the same counter.
  if (lblProgress->text() != counter) {
    lblProgress->setText(counter);
    emit TaskCounterShown(counter);
  }
}

void TfrmProgress::ShowSnapshotStatus(const QString& status) {
  lblSnapStatus->setText(
      lblSnapStatus->fontMetrics().elidedText(status, Qt::ElideMiddle, kPreviewWidth - 8));
  lblSnapStatus->setToolTip(status);
  lblSnapStatus->show();
  // Raised so it stays above the preview picture it overlaps.
  lblSnapStatus->raise();
}

void TfrmProgress::ShowTaskFinished() {
  // Only the bar changes; the labels keep the last report.
  progbarFile->setValue(100);
}

void TfrmProgress::ShowTimeLeft(double taskSeconds, double batchSeconds, int batchPercent) {
  lblTimeLeft->setText(QString::fromStdString(TimeLeftText(taskSeconds) +
                                              " (all: " + TimeLeftText(batchSeconds) + ")"));
  setWindowTitle(QString::fromStdString(BatchTitle(batchPercent, kProgressCaption)));
}

bool TfrmProgress::OpenFolderChecked() const {
  return ckOpen->isChecked();
}

bool TfrmProgress::ShutDownChecked() const {
  return ckShutDown->isChecked();
}

}  // namespace app
