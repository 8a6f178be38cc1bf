// The main window's preview area: the black video panel (`pan1`, with the
// player's drawing area over it) and the transport buttons, snapshot and
// mute buttons, the volume and seek bars (owner-drawn in the skin's
// colours) and the two time labels below it. The controls carry their
// names; the preview behaviour is TPreviewControl's. It starts at 385 x 370
// and may be given more room: the video panel takes it (the player fits its
// picture into the panel with the picture's own aspect), the bars widen and
// the buttons and labels keep to the panel's foot.
#pragma once

#include <QWidget>

class QResizeEvent;

class QFrame;
class QLabel;
class QToolButton;

namespace dialogs {
class TTrackBar2;
}

namespace app {

class TVideoWidget;

class TPreviewPanel : public QWidget {
  Q_OBJECT

 public:
  explicit TPreviewPanel(QWidget* parent = nullptr);

  // The mute button's picture and state (0 sound on, 1 muted).
  void ShowMuted(bool muted);
  bool Muted() const { return muted_; }

  QFrame* pan1 = nullptr;
  TVideoWidget* video = nullptr;  // covers pan1: the player draws here
  QToolButton* imgbtnPre = nullptr;
  QToolButton* imgbtnPlay = nullptr;
  QToolButton* imgbtnPause = nullptr;
  QToolButton* imgbtnStop = nullptr;
  QToolButton* imgbtnNext = nullptr;
  QToolButton* imgbtnSnap = nullptr;
  QToolButton* imgbtnMute = nullptr;
  dialogs::TTrackBar2* trcVolume = nullptr;
  dialogs::TTrackBar2* trcPreview = nullptr;
  QLabel* lblTime = nullptr;
  QLabel* lblPTS = nullptr;
  QLabel* imgPreview = nullptr;  // hidden, the panel's size

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  bool muted_ = false;
};

}  // namespace app
