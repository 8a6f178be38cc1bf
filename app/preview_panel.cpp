/*
 * Lays out the preview panel at fixed pixel positions: a black video frame, a seek slider, two
 * time labels, a row of picture buttons, a volume slider and a hidden label over the frame. The
 * seek slider and every button but Play and Mute start disabled. ShowMuted records the muted state
 * and swaps the mute button's picture and accessible name to match it.
 */
#include "app/preview_panel.h"

#include <QFrame>
#include <QLabel>
#include <QSlider>
#include <QToolButton>

#include "app/skin.h"
#include "app/skin_metrics.h"

namespace app {
namespace {

// Each button is 32 by 30 pixels, with its hint as both tooltip and accessible name; the callers
// space them 34 pixels apart, with wider gaps before Snapshot and before Mute.
QToolButton* PictureButton(QWidget* parent, const char* name, const char* picture, const char* hint,
                           int x, int y) {
  auto* button = new QToolButton(parent);
  button->setObjectName(name);
  button->setAccessibleName(hint);
  button->setToolTip(hint);
  button->setIcon(QIcon(skin::Picture(picture)));
  button->setIconSize(QSize(skin::kTransportPictureSize, skin::kTransportPictureSize));
  button->setAutoRaise(true);
  button->setGeometry(x, y, 32, 30);
  return button;
}

}  // namespace

TPreviewPanel::TPreviewPanel(QWidget* parent) : QWidget(parent) {
  setObjectName("pnlPreview");
  setFixedSize(385, 370);
  pan1 = new QFrame(this);
  pan1->setObjectName("pan1");
  pan1->setAccessibleName("Preview");
  pan1->setGeometry(0, 0, 385, 278);
  pan1->setAutoFillBackground(true);
  // Auto-fill paints the frame with its palette's Window colour, set here to black.
  QPalette black = pan1->palette();
  black.setColor(QPalette::Window, Qt::black);
  pan1->setPalette(black);

  trcPreview = new QSlider(Qt::Horizontal, this);
  trcPreview->setObjectName("trcPreview");
  trcPreview->setAccessibleName("Position");
  trcPreview->setGeometry(6, 284, 372, 20);
  // The maximum equals the slider's 372-pixel width, so one step is one pixel.
  trcPreview->setMaximum(372);
  trcPreview->setEnabled(false);

  lblTime = new QLabel("00:00:00", this);
  lblTime->setObjectName("lblTime");
  lblTime->setGeometry(6, 306, 80, 16);
  lblPTS = new QLabel("00:00:00", this);
  lblPTS->setObjectName("lblPTS");
  lblPTS->setGeometry(299, 306, 80, 16);
  lblPTS->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

  const int y = 328;
  imgbtnPre = PictureButton(this, "imgbtnPre", skin::kTransportPictures[3], "Previous", 4, y);
  imgbtnPlay = PictureButton(this, "imgbtnPlay", skin::kTransportPictures[0], "Play", 38, y);
  imgbtnPause = PictureButton(this, "imgbtnPause", skin::kTransportPictures[1], "Pause", 72, y);
  imgbtnStop = PictureButton(this, "imgbtnStop", skin::kTransportPictures[2], "Stop", 106, y);
  imgbtnNext = PictureButton(this, "imgbtnNext", skin::kTransportPictures[4], "Next", 140, y);
  imgbtnSnap = PictureButton(this, "imgbtnSnap", skin::kTransportPictures[5], "Snapshot", 186, y);
  imgbtnMute = PictureButton(this, "imgbtnMute", skin::kTransportPictures[6], "Mute", 268, y);
  for (QToolButton* b : {imgbtnPause, imgbtnStop, imgbtnSnap, imgbtnPre, imgbtnNext})
    b->setEnabled(false);

  trcVolume = new QSlider(Qt::Horizontal, this);
  trcVolume->setObjectName("trcVolume");
  trcVolume->setAccessibleName("Volume");
  // Sits 5 pixels below the top of the button row, at y 333.
  trcVolume->setGeometry(304, y + 5, 70, 20);
  trcVolume->setRange(0, 128);

  imgPreview = new QLabel(this);
  imgPreview->setObjectName("imgPreview");
  // Covers exactly the video frame's rectangle; created after the frame, it stacks above it while
  // shown.
  imgPreview->setGeometry(pan1->geometry());
  imgPreview->hide();
}

void TPreviewPanel::ShowMuted(bool muted) {
  muted_ = muted;
  imgbtnMute->setIcon(QIcon(skin::Picture(skin::kTransportPictures[muted ? 7 : 6])));
  imgbtnMute->setAccessibleName(muted ? "Sound off" : "Mute");
}

}  // namespace app
