/*
 * Keeps a canvas of the widget's fixed size, white at first, which the owner fills or draws a
 * fitted picture into. Each change schedules a repaint, and painting copies the canvas unchanged.
 */
#include "gui/dialogs/picture_box.h"

#include <QPainter>

#include "app/crop_geometry.h"

namespace dialogs {

TPictureBox::TPictureBox(QWidget* parent, const char* name, int width, int height)
    : QWidget(parent), canvas_(width, height, QImage::Format_RGB32) {
  setObjectName(name);
  setFixedSize(width, height);
  canvas_.fill(Qt::white);
}

void TPictureBox::Fill(const QColor& colour) {
  canvas_.fill(colour);
  update();
}

std::optional<app::TPictureRect> TPictureBox::DrawFitted(const platform::Bitmap24& picture) {
  const auto fitted =
      FitPicture(picture.Width(), picture.Height(), canvas_.width(), canvas_.height());
  // FitPicture gives nothing for a picture without area, so the canvas is left untouched.
  if (!fitted) return std::nullopt;
  // The picture's bits are wrapped, not copied, as BGR rows with the picture's own stride.
  const QImage source(picture.Bits(), picture.Width(), picture.Height(), picture.Stride(),
                      QImage::Format_BGR888);
  QPainter painter(&canvas_);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  const app::TPictureRect& r = fitted->Drawn;
  painter.drawImage(QRect(r.Left, r.Top, r.Width(), r.Height()), source);
  update();
  return fitted->Shown;
}

void TPictureBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.drawImage(0, 0, canvas_);
}

}  // namespace dialogs
