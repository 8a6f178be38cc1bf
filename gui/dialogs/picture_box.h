// A fixed-size picture area of a dialog: the widget keeps its own canvas,
// which the owner fills and draws pictures into (fitted, keeping their
// proportions); painting shows the canvas as it is.
#pragma once

#include <QImage>
#include <QWidget>
#include <optional>

#include "app/fit_rect.h"
#include "platform/bitmap24.h"

namespace dialogs {

class TPictureBox : public QWidget {
 public:
  TPictureBox(QWidget* parent, const char* name, int width, int height);

  void Fill(const QColor& colour);
  // Stretches the picture into FitRect of it in the canvas and returns that
  // rectangle shrunk by one pixel on every side; draws nothing and returns
  // nothing for a picture without area. The background is left as it is.
  std::optional<app::TPictureRect> DrawFitted(const platform::Bitmap24& picture);
  const QImage& Canvas() const { return canvas_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage canvas_;
};

// The blue the dialogs' picture areas are filled with: RGB(166, 202, 240).
inline const QColor kPictureBackground{166, 202, 240};

}  // namespace dialogs
