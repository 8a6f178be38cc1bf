// The watermark dialog's preview player: opening the job's file in the
// dialog's own player (the frame size, the bars' ranges and the entries
// follow from it), the pictures its hook copies on the decode thread and
// the window shows with the entries of their second, the end of the file,
// the transport (Play, Pause and the seek bar), and closing the file.
#include <QGraphicsPixmapItem>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QLabel>
#include <QSlider>
#include <QToolButton>
#include <algorithm>

#include "app/trim_range.h"
#include "app/watermark_items.h"
#include "gui/controls/track_bar2.h"
#include "gui/dialogs/watermark_dialog.h"
#include "gui/dialogs/watermark_view.h"
#include "gui/seek_transport.h"
#include "gui/skin_metrics.h"
#include "media/player/media_player.h"
#include "media/player/memory_surface.h"
#include "platform/folders.h"

namespace dialogs {

// The seek bar counts whole seconds; a press on it shows the pressed
// second and plays on half a second later.
void TfrmWaterMark::CreateTransport() {
  using Transport = app::TSeekTransport;
  transport_ =
      new Transport(*player_, {imgbtnPlay, imgbtnpause, nullptr, trcPreview, lblTime, lblPTS},
                    {.Scale = Transport::scSeconds,
                     .SeekOn = Transport::soPress,
                     .DragInset = app::skin::kThumbWidth / 2,
                     .RoundThumb = false,
                     .HalfSecondsUp = true,
                     .TimeSuffix = " / ",
                     .AtEnd = Transport::aeRewindPaused},
                    this);
  transport_->OpenFile = [this] {
    return (player_->LibrariesLoaded() || player_->LoadLibraries(platform::MediaLibraryFolder())) &&
           player_->Open(record_.FileName, surface_.get());
  };
  transport_->ConnectButtons();
}

bool TfrmWaterMark::Prepare(const app::TlvFilesRecord& record, bool mute) {
  record_ = record;
  player_->SetOnFileOpen([this](media::TCustomPlayer*, int64_t duration, int32_t width,
                                int32_t height, int32_t& screenWidth, int32_t& screenHeight) {
    // The hidden surface only needs a token size; the hook gets full frames.
    screenWidth = 64;
    screenHeight = 48;
    OnFileOpen(duration, width, height);
  });
  player_->SetOnHook([this](media::TCustomPlayer*, platform::Bitmap24& bitmap, int64_t pts) {
    OnHook(bitmap.Bits(), bitmap.Width(), bitmap.Height(), bitmap.Stride(), pts);
  });
  player_->SetOnState([this](media::TCustomPlayer*, media::TPlayState state) {
    if (state == media::psEnd) OnEnd();
  });
  player_->SetMute(mute);
  player_->SetHook(true);
  const bool opened = transport_->Open();
  if (!opened) {
    // Without a picture the entries can still be edited on the frame size
    // the record's entries need; positions stay as they are.
    OnFileOpen(static_cast<int64_t>(record.DurationSeconds) * 1000000, 0, 0);
  }
  return opened;
}

void TfrmWaterMark::OnFileOpen(int64_t duration, int width, int height) {
  duration_ = std::max<int64_t>(0, duration);
  frameSize_ = QSize(std::max(0, width), std::max(0, height));
  const int seconds = app::DurationInSeconds(duration_);
  loading_ = true;
  trcRange->SetMin(0);
  trcRange->SetMax(seconds);
  trcRange->SetPositionL(0);
  trcRange->SetPositionU(trcRange->Max());
  transport_->FileOpened(duration_);
  trcTextHoriz->setRange(0, frameSize_.width());
  trcTextVert->setRange(0, frameSize_.height());
  loading_ = false;

  QImage black(std::max(1, frameSize_.width()), std::max(1, frameSize_.height()),
               QImage::Format_RGB32);
  black.fill(Qt::black);
  picture_->setPixmap(QPixmap::fromImage(black));
  scene_->setSceneRect(0, 0, black.width(), black.height());
  cropOutline_->setRect(QRectF(record_.CropLeft, record_.CropTop,
                               frameSize_.width() - record_.CropRight - record_.CropLeft,
                               frameSize_.height() - record_.CropBottom - record_.CropTop));
  cropOutline_->setVisible(frameSize_.width() > 0);
  ImgView->Refit();

  for (const app::TWmRec& mark : record_.WaterMarks) AppendEntry(mark);
  SelectEntry(static_cast<int>(entries_.size()) - 1);
}

void TfrmWaterMark::OnHook(const uchar* bits, int width, int height, int stride, int64_t pts) {
  {
    std::lock_guard lock(frameMutex_);
    if (!frameCopyOn_) return;
    frameCopy_ = QImage(bits, width, height, stride, QImage::Format_BGR888).copy();
    framePts_ = pts;
  }
  // One pending request at a time: the window shows the latest picture.
  if (!framePosted_.exchange(true))
    QMetaObject::invokeMethod(
        this, [this] { ShowLatestFrame(); }, Qt::QueuedConnection);
}

void TfrmWaterMark::ShowLatestFrame() {
  framePosted_.store(false);
  QImage frame;
  int64_t pts = 0;
  {
    std::lock_guard lock(frameMutex_);
    if (!frameCopyOn_ || frameCopy_.isNull()) return;
    frame = frameCopy_;
    pts = framePts_;
  }
  picture_->setPixmap(QPixmap::fromImage(frame));
  shownPts_ = pts;
  ++framesShown_;
  for (const TEntry& entry : entries_)
    if (entry.Layer != nullptr) entry.Layer->setVisible(MarkShownAt(entry.Mark, pts));
  transport_->Position(pts);
}

void TfrmWaterMark::OnEnd() {
  {
    // From now on the view keeps the last picture.
    std::lock_guard lock(frameMutex_);
    frameCopyOn_ = false;
    frameCopy_ = QImage();
  }
  atEnd_ = true;
  transport_->State(media::psEnd);
}

void TfrmWaterMark::StopPlayer() {
  if (!player_) return;
  if (transport_ != nullptr) transport_->DropPendingSeek();  // nothing resumes a closed file
  player_->SetHook(false);
  {
    std::lock_guard lock(frameMutex_);
    frameCopyOn_ = false;
  }
  player_->Stop(true);
}

}  // namespace dialogs
