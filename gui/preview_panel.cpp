/*
 * Builds the preview area's widgets at fixed positions for a 385 x 370 panel and lays them out
 * again on each resize. Both bars are owner-drawn: each gets a draw callback that paints a
 * background, a groove, and the played and remaining fills on either side of the thumb position.
 * The skin's thumb picture is drawn last, so it covers the join between the fills. ShowMuted swaps
 * the mute button's picture and keeps the state that Muted() reads.
 */
#include "gui/preview_panel.h"

#include <QResizeEvent>

#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QToolButton>

#include "gui/controls/track_bar2.h"
#include "gui/skin.h"
#include "gui/skin_metrics.h"
#include "gui/video_widget.h"

namespace app {
namespace {

// The least room the panel is given (a small screen at a large scale).
constexpr int kPreviewMinWidth = 385;
// At the least height the video panel keeps 250 - 92 = 158 pixels (see resizeEvent).
constexpr int kPreviewMinHeight = 250;

// Every transport button is 32 x 30 and flat (auto-raised) until hovered; the hint serves as both
// tooltip and accessible name. x and y are only the first position, since resizeEvent moves the
// buttons.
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

// The bars' colours: the background, the part before the thumb and the part after it.
const QColor kBarBack(202, 229, 128);
const QColor kPlayed(242, 145, 38);
const QColor kRest(74, 101, 0);

// A bar drawn by its owner: track, ticks and thumb are user-drawn.
dialogs::TTrackBar2* OwnerDrawnBar(QWidget* parent, const char* name, const char* hint,
                                   const QRect& geometry) {
  auto* bar = new dialogs::TTrackBar2(parent);
  bar->setObjectName(name);
  bar->setAccessibleName(hint);
  bar->setGeometry(geometry);
  bar->SetTrackStyle(dialogs::trUserDrawn);
  bar->SetTickStyle(dialogs::tiUserDrawn);
  bar->SetThumbStyle(dialogs::tsUserDrawn);
  return bar;
}

// The fill from (left, top) to (right, bottom), right and bottom excluded.
void Fill(QPainter& p, int left, int top, int right, int bottom, const QColor& colour) {
  // A zero or negative width or height draws nothing, so a thumb at either end never asks for a
  // reversed rectangle.
  if (right > left && bottom > top) p.fillRect(left, top, right - left, bottom - top, colour);
}

// The track picture: a sunken groove the bars' fills sit in.
void DrawTrackPicture(QPainter& p, int x, int y, int width, int height) {
  p.setPen(kRest.darker(150));
  p.setBrush(Qt::NoBrush);
  // One pixel off each size because a one-pixel pen's outline reaches one pixel past the
  // rectangle; this keeps the groove inside width x height.
  p.drawRoundedRect(x, y, width - 1, height - 1, 3, 3);
}

}  // namespace

TPreviewPanel::TPreviewPanel(QWidget* parent) : QWidget(parent) {
  setObjectName("pnlPreview");
  setMinimumSize(kPreviewMinWidth, kPreviewMinHeight);
  // These are the values resizeEvent reproduces: at 385 x 370 the video panel is 370 - 92 = 278
  // high.
  resize(385, 370);
  pan1 = new QFrame(this);
  pan1->setObjectName("pan1");
  pan1->setAccessibleName("Preview");
  pan1->setGeometry(0, 0, 385, 278);
  // The frame paints its own black background, so the panel is black wherever the video widget
  // draws nothing.
  pan1->setAutoFillBackground(true);
  QPalette black = pan1->palette();
  black.setColor(QPalette::Window, Qt::black);
  pan1->setPalette(black);
  video = new TVideoWidget(pan1);
  video->setObjectName("videoArea");
  video->setGeometry(0, 0, 385, 278);

  // Loaded once and captured by value in both draw callbacks.
  const QPixmap thumb = skin::Picture(skin::kThumbPicture);
  trcPreview = OwnerDrawnBar(this, "trcPreview", "Position", QRect(6, 284, 372, 20));
  // One step per pixel of the bar's 372-pixel width.
  trcPreview->SetMax(372);
  trcPreview->setEnabled(false);
  // x and y are the thumb's position as the bar passes it. The played fill stops at x + 10 and the
  // rest starts at x + 13, both under the 21-pixel thumb drawn after them, so the thumb hides the
  // gap.
  trcPreview->OnDrawThumb = [thumb](dialogs::TTrackBar2* bar, QPainter& p, int x, int y) {
    const int width = bar->width();
    Fill(p, 0, 0, width, 20, kBarBack);
    DrawTrackPicture(p, 1, 2, width - 2, 16);
    Fill(p, 5, 6, x + 10, y + 9, kPlayed);
    Fill(p, x + 13, 5, width - 1, y + 9, kRest);
    // The skin's thumb is 21 x 14: centred on the bar.
    p.drawPixmap(x, (20 - thumb.height()) / 2, thumb);
  };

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
  // Only Play and Mute start enabled among the buttons; the volume bar is left enabled.
  for (QToolButton* b : {imgbtnPause, imgbtnStop, imgbtnSnap, imgbtnPre, imgbtnNext})
    b->setEnabled(false);

  trcVolume = OwnerDrawnBar(this, "trcVolume", "Volume", QRect(304, y + 5, 70, 20));
  // 128 volume steps.
  trcVolume->SetMax(128);
  trcVolume->OnDrawThumb = [thumb](dialogs::TTrackBar2* bar, QPainter& p, int x, int y) {
    const int width = bar->width();
    // Unlike the seek bar, this background is the palette's window colour, so the volume bar
    // blends with the panel.
    Fill(p, 0, 0, width, 20, bar->palette().color(QPalette::Window));
    DrawTrackPicture(p, 1, 4, width - 2, 12);
    Fill(p, 4, 11, x + 1, y + 8, kPlayed);
    Fill(p, x + 13, 7, width - 1, y + 11, kRest);
    p.drawPixmap(x, (20 - thumb.height()) / 2, thumb);
  };

  imgPreview = new QLabel(this);
  imgPreview->setObjectName("imgPreview");
  // Starts over the video panel, hidden, and follows pan1's geometry on each resize.
  imgPreview->setGeometry(pan1->geometry());
  imgPreview->hide();
}

void TPreviewPanel::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Everything below the video panel keeps its place from the foot (92
  // pixels at the first size); the widths follow the panel's.
  const int w = width(), videoHeight = height() - 92;
  // At 385 x 370 this gives the constructor's layout: video 278 high, seek bar at y 284 and 372
  // wide, labels at y 306 with lblPTS at x 299, buttons at y 328 with Mute at 268, and the volume
  // bar at (304, 333).
  pan1->setGeometry(0, 0, w, videoHeight);
  video->setGeometry(0, 0, w, videoHeight);
  imgPreview->setGeometry(pan1->geometry());
  trcPreview->setGeometry(6, videoHeight + 6, w - 13, 20);
  lblTime->move(6, videoHeight + 28);
  lblPTS->move(w - 86, videoHeight + 28);
  const int y = videoHeight + 50;
  int x = 4;
  // The five transport buttons sit 34 pixels apart from x 4 (4, 38, 72, 106, 140). Snapshot stays
  // at 186, while Mute and the volume bar keep their distance from the right edge.
  for (QToolButton* b : {imgbtnPre, imgbtnPlay, imgbtnPause, imgbtnStop, imgbtnNext}) {
    b->move(x, y);
    x += 34;
  }
  imgbtnSnap->move(186, y);
  imgbtnMute->move(w - 117, y);
  trcVolume->move(w - 81, y + 5);
}

void TPreviewPanel::ShowMuted(bool muted) {
  muted_ = muted;
  // Picture 7 shows muted and 6 sound on; the tooltip set at construction is left as it was.
  imgbtnMute->setIcon(QIcon(skin::Picture(skin::kTransportPictures[muted ? 7 : 6])));
  imgbtnMute->setAccessibleName(muted ? "Sound off" : "Mute");
}

}  // namespace app
