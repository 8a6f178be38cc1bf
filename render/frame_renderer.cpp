/*
 * Applies a task's colour adjustments and watermarks to frames held as 24-bit blue-green-red
 * bitmaps. TFrameRenderer copies the task record's colour settings and watermark list when it is
 * built. Render changes the colours first, then draws each mark that MarkShownAt allows at the
 * frame's time. Text is painted with Qt into a box that is blended onto the frame, and pictures
 * come from a cache with one entry per mark. TBatchFrameHook picks the renderer by task index and
 * keeps the bitmap locked while it renders.
 */
#include "render/frame_renderer.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QString>
#include <algorithm>
#include <cstring>

#include "app/color_effects.h"
#include "app/watermark_items.h"
#include "render/picture_file.h"
#include "render/watermark_text.h"

namespace dialogs {
namespace {

// The picture's pixels as a QImage on the same buffer.
QImage Wrap(platform::Bitmap24& picture) {
  // The QImage works on the bitmap's own buffer, so painting writes straight into its pixels, and
  // the bitmap must outlive the image.
  QImage image(picture.Bits(), picture.Width(), picture.Height(), picture.Stride(),
               QImage::Format_BGR888);
  // Qt uses this resolution to turn a font's point size into pixels.
  image.setDotsPerMeterX(kMarkDotsPerMeter);
  image.setDotsPerMeterY(kMarkDotsPerMeter);
  return image;
}

QColor ToQColor(const app::TWmColor& color) {
  return QColor(color.Red, color.Green, color.Blue);
}

// Copies the frame's pixels under the box (where they exist) into the box.
void CopyFromFrame(const platform::Bitmap24& frame, platform::Bitmap24& box, int left, int top) {
  for (int y = 0; y < box.Height(); ++y) {
    const int frameY = top + y;
    if (frameY < 0 || frameY >= frame.Height()) continue;
    // For example, a 100-pixel box at left = -10 over a 1920-wide frame gets box columns 10..99
    // from frame columns 0..89.
    const int fromX = std::max(0, -left);
    const int toX = std::min(box.Width(), frame.Width() - left);
    // The column range is the same for every row, so a row with no overlap means no row has any.
    if (toX <= fromX) return;
    std::memcpy(box.ScanLine(y) + fromX * 3, frame.ScanLine(frameY) + (left + fromX) * 3,
                static_cast<size_t>(toX - fromX) * 3);
  }
}

}  // namespace

void DrawTextMark(platform::Bitmap24& frame, const app::TWmRec& mark) {
  if (mark.TextWidth <= 0 || mark.TextHeight <= 0) return;
  platform::Bitmap24 box(mark.TextWidth, mark.TextHeight);
  // Without a background colour, the box starts as the frame underneath, so blending it back
  // changes only where text is drawn.
  if (mark.HasBackColor)
    box.Fill(mark.BackColor.Blue, mark.BackColor.Green, mark.BackColor.Red);
  else
    CopyFromFrame(frame, box, mark.TextLeft, mark.TextTop);
  {
    // The painter ends with this block, so all its drawing is in box before BlendOverlay reads it.
    QImage image = Wrap(box);
    QPainter painter(&image);
    painter.setFont(MarkQFont(mark.Font));
    painter.setPen(ToQColor(mark.Font.Color));
    if (mark.HasBackColor) {
      // Opaque mode fills behind the text with the background colour.
      painter.setBackgroundMode(Qt::OpaqueMode);
      painter.setBackground(ToQColor(mark.BackColor));
    }
    painter.drawText(QRect(0, 0, box.Width(), box.Height()), Qt::AlignLeft | Qt::AlignTop,
                     QString::fromStdString(mark.Text));
  }
  BlendOverlay(frame, box, mark.TextLeft, mark.TextTop, mark.TextAlpha);
}

bool ReadMarkPicture(const std::string& file, platform::Bitmap24& pixels,
                     std::optional<TAlphaMask>& alpha) {
  const QImage image = ReadPictureFile(file);
  if (image.isNull()) return false;
  // The mask is cleared first, so a picture without alpha never keeps a mask from an earlier read.
  alpha.reset();
  if (image.hasAlphaChannel()) {
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    // The mask holds width*height values, row by row, one per pixel.
    TAlphaMask mask{argb.width(), argb.height(), {}};
    mask.Values.reserve(static_cast<size_t>(argb.width()) * argb.height());
    for (int y = 0; y < argb.height(); ++y) {
      const QRgb* row = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
      for (int x = 0; x < argb.width(); ++x)
        mask.Values.push_back(static_cast<uint8_t>(qAlpha(row[x])));
    }
    alpha = std::move(mask);
  }
  // Rows are copied one at a time because the QImage's row stride and the bitmap's need not match.
  const QImage bgr = image.convertToFormat(QImage::Format_BGR888);
  pixels.SetSize(bgr.width(), bgr.height());
  for (int y = 0; y < bgr.height(); ++y)
    std::memcpy(pixels.ScanLine(y), bgr.constScanLine(y), static_cast<size_t>(bgr.width()) * 3);
  return true;
}

TFrameRenderer::TFrameRenderer(const app::TlvFilesRecord& record, TRenderLog log)
    : brightness_(record.Brightness),
      contrast_(record.Contrast),
      saturation_(record.Saturation),
      exposure_(record.Exposure),
      marks_(record.WaterMarks),
      log_(std::move(log)) {}

const TFrameRenderer::TPicture& TFrameRenderer::Picture(size_t entry) {
  auto found = pictures_.find(entry);
  // Each entry is read only once. A failed read is kept too, so its message is logged once and the
  // file is not tried again.
  if (found != pictures_.end()) return found->second;
  TPicture& picture = pictures_[entry];
  const std::string& file = marks_[entry].ImageFile;
  picture.Readable = ReadMarkPicture(file, picture.Pixels, picture.Alpha);
  if (!picture.Readable && log_) log_("Watermark picture cannot be read, left out: " + file);
  return picture;
}

void TFrameRenderer::Render(platform::Bitmap24& frame, int64_t pts) {
  // Effects run only when a setting differs from neutral. They run before the marks, so the marks
  // keep their own colours.
  if (brightness_ != app::kNeutralBrightness || contrast_ != app::kNeutralContrast ||
      saturation_ != app::kNeutralSaturation)
    ApplyColorEffect(frame, brightness_, contrast_, saturation_);
  if (exposure_ != app::kNeutralExposure) ApplyExposure(frame, static_cast<float>(exposure_));

  for (size_t i = 0; i < marks_.size(); ++i) {
    const app::TWmRec& mark = marks_[i];
    if (!MarkShownAt(mark, pts)) continue;
    if (mark.Kind == app::kWmKindText && !mark.Text.empty()) {
      DrawTextMark(frame, mark);
    } else if (mark.Kind == app::kWmKindImage && !mark.ImageFile.empty()) {
      const TPicture& picture = Picture(i);
      if (!picture.Readable) continue;
      if (picture.Alpha)
        BlendOverlay(frame, picture.Pixels, *picture.Alpha, mark.ImageLeft, mark.ImageTop,
                     mark.ImageAlpha);
      else
        BlendOverlay(frame, picture.Pixels, mark.ImageLeft, mark.ImageTop, mark.ImageAlpha);
    }
  }
}

void TBatchFrameHook::Add(int taskIndex, std::shared_ptr<TFrameRenderer> renderer) {
  renderers_[taskIndex] = std::move(renderer);
}

void TBatchFrameHook::operator()(media::TCustomMediaConverter*, media::PHookInfo info) const {
  // Without a hook record or a bitmap, nothing is drawn.
  if (info == nullptr || info->Bitmap == nullptr) return;
  const auto found = renderers_.find(info->TaskIndex);
  // Frames of tasks that have no renderer pass through unchanged.
  if (found == renderers_.end()) return;
  platform::Bitmap24& frame = *info->Bitmap;
  // The bitmap stays locked for the whole render and is unlocked when the scope ends, also if
  // Render throws.
  struct TCanvasLock {
    platform::Bitmap24& Frame;
    explicit TCanvasLock(platform::Bitmap24& frame) : Frame(frame) { Frame.Lock(); }
    ~TCanvasLock() { Frame.Unlock(); }
  } canvas(frame);
  found->second->Render(frame, info->PTS);
}

}  // namespace dialogs
