/*
 * Builds the modal file information dialog and fills it from a worker thread. Prepare raises a
 * generation counter, shows the reading text and starts a thread that reads a copy of the model
 * with a converter of its own. That thread posts its result back to the window's thread, where
 * Finished ignores any generation but the latest, stores the model and lets Refresh copy its texts
 * into the labels and read-only boxes. Every started thread stays in readers_ until the destructor
 * joins it. A hook installed through SetFileInfoProbeHook runs on each reading thread before the
 * read.
 */
#include "gui/file_info_dialog.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPushButton>
#include <exception>
#include <utility>

#include "app/global_object.h"
#include "gui/read_seam.h"
#include "platform/message_box.h"

namespace app {
namespace {

// A function-local static is built once, on first use, even if that first use is on a reading
// thread. Both SetFileInfoProbeHook and every reading reach the same seam through it.
TReadSeam& FileInfoReadSeam() {
  static TReadSeam seam;
  return seam;
}

// Pixel layout of a group's rows. A caption starts at x 14 and a value box at x 120. Each row is
// 30 pixels below the one before it.
constexpr int kCaptionLeft = 14;
constexpr int kValueLeft = 120;
constexpr int kValueWidth = 240;
constexpr int kRowHeight = 30;

// One "caption: value box" line of a group.
QLineEdit* ValueRow(QWidget* group, const char* name, const char* caption, int row) {
  // The first row sits 24 pixels below the group's top, clear of the group's title. For example,
  // row 4 gives 24 + 4 * 30 = 144, so the Total Frame box ends at 168 inside the 180-high video
  // group.
  const int top = 24 + row * kRowHeight;
  auto* label = new QLabel(caption, group);
  // The caption is 120 - 14 - 4 = 102 wide, so it stops 4 pixels short of the box. It sits 2
  // pixels lower so its 22-high text lines up with the 24-high box.
  label->setGeometry(kCaptionLeft, top + 2, kValueLeft - kCaptionLeft - 4, 22);
  auto* box = new QLineEdit(group);
  box->setObjectName(name);
  box->setReadOnly(true);
  box->setGeometry(kValueLeft, top, kValueWidth, 24);
  label->setBuddy(box);
  return box;
}

}  // namespace

TfrmFileInfo::TfrmFileInfo(QWidget* owner) : QDialog(owner) {
  setObjectName("frmFileInfo");
  setWindowTitle("File information");
  setFixedSize(kFileInfoWidth, kFileInfoHeight);
  setModal(true);

  auto* nameCaption = new QLabel("File Name:", this);
  nameCaption->setGeometry(24, 14, 90, 22);
  lblSourceName = new QLabel(this);
  lblSourceName->setObjectName("lblSourceName");
  lblSourceName->setGeometry(114, 14, 290, 22);
  auto* lengthCaption = new QLabel("Duration:", this);
  lengthCaption->setGeometry(24, 40, 90, 22);
  lblFileLength = new QLabel(this);
  lblFileLength->setObjectName("lblFileLength");
  lblFileLength->setGeometry(114, 40, 290, 22);

  auto* video = new QGroupBox("Video ", this);
  video->setObjectName("grpVideo");
  video->setGeometry(16, 72, 388, 180);
  edtFormat = ValueRow(video, "edtFormat", "Format:", 0);
  edtResloution = ValueRow(video, "edtResloution", "Resolution:", 1);
  edtBitRate = ValueRow(video, "edtBitRate", "Bit Rate:", 2);
  edtFrameRate = ValueRow(video, "edtFrameRate", "Frame Rate:", 3);
  edtTotalFrame = ValueRow(video, "edtTotalFrame", "Total Frame:", 4);

  auto* audio = new QGroupBox("Audio", this);
  audio->setObjectName("grpAudio");
  audio->setGeometry(16, 260, 388, 150);
  edtAudioForamt = ValueRow(audio, "edtAudioForamt", "Format:", 0);
  edtAudioBitRate = ValueRow(audio, "edtAudioBitRate", "Bit Rate:", 1);
  edtSampleRate = ValueRow(audio, "edtSampleRate", "Sample Rate:", 2);
  edtChannel = ValueRow(audio, "edtChannel", "Channel:", 3);

  auto* ok = new QPushButton("&Ok", this);
  ok->setObjectName("btnOk");
  ok->setGeometry(314, 422, 90, 30);
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

void SetFileInfoProbeHook(std::function<void(const std::string& file)> hook) {
  FileInfoReadSeam().Set(std::move(hook));
}

TfrmFileInfo::~TfrmFileInfo() {
  // A reading posts its end to this dialog: each one ends before it goes.
  for (std::thread& reader : readers_) reader.join();
}

void TfrmFileInfo::Prepare(const std::string& fileName) {
  setFixedSize(kFileInfoWidth, kFileInfoHeight);
  // Each call gets a fresh number: the first Prepare gets 1 and the next gets 2. If reading 1 ends
  // after the second Prepare, Finished drops it, and reading_ stays true until reading 2 ends.
  const int generation = ++generation_;
  reading_ = true;
  lblSourceName->setText(kFileInfoReadingText);
  lblFileLength->clear();
  // The reading works on a copy of the texts (a file without video keeps
  // the previous showing's boxes) with a converter of its own; it only
  // posts its end back, so the window never waits on it.
  readers_.emplace_back([this, generation, fileName, model = model_]() mutable {
    std::string error;
    try {
      // The hook runs inside the try block, so a std::exception thrown by it ends up as the error
      // message, just like a failure of the read itself.
      FileInfoReadSeam().Call(fileName);
      media::TMediaConverter converter;
      // This fills the thread's own copy of the model. If it throws, the partly filled copy is
      // still posted below along with the error text.
      model.Show(converter, fileName);
    } catch (const std::exception& e) {
      error = e.what();
    }
    // With this dialog as the context object and a queued connection, Finished runs later on the
    // window's thread. The model and error are captured by value, so nothing on the reading
    // thread's stack is reached.
    QMetaObject::invokeMethod(
        this, [this, generation, model, error] { Finished(generation, model, error); },
        Qt::QueuedConnection);
  });
}

void TfrmFileInfo::Finished(int generation, const TFileInfoModel& model, const std::string& error) {
  // This is a stale reading from an earlier Prepare. Its model is thrown away, and any error it
  // carries is never shown.
  if (generation != generation_) return;
  reading_ = false;
  // The model is taken even when error is set, so the boxes show whatever the copy holds. That can
  // be the previous showing's texts.
  model_ = model;
  Refresh();
  // The message comes after Refresh, so the boxes are already filled behind it.
  if (!error.empty())
    platform::ShowMessage(kProductTitle, error, platform::MsgIcon::Error, platform::MsgButtons::Ok);
}

void TfrmFileInfo::Refresh() {
  const TFileInfoTexts& t = model_.Texts();
  auto text = [](const std::string& value) { return QString::fromStdString(value); };
  lblSourceName->setText(text(t.Name));
  lblSourceName->setFixedWidth(t.WideName ? kFileInfoWideNameWidth : 290);
  lblFileLength->setText(text(t.Duration));
  edtFormat->setText(text(t.Format));
  edtResloution->setText(text(t.Resolution));
  edtBitRate->setText(text(t.VideoBitRate));
  edtFrameRate->setText(text(t.FrameRate));
  edtTotalFrame->setText(text(t.TotalFrame));
  edtAudioForamt->setText(text(t.AudioFormat));
  edtAudioBitRate->setText(text(t.AudioBitRate));
  edtSampleRate->setText(text(t.SampleRate));
  edtChannel->setText(text(t.Channel));
}

}  // namespace app
