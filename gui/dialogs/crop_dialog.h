// The crop and video effect dialog (`TfrmCrop`, 920 x 575): plays one job's
// source in a player of its own whose pictures never reach the screen,
// shows the current picture on the left with the rectangle tracker over it
// and the cropped, recoloured picture on the right, and on OK writes the
// margins and the four effect values into the job's record. It opens on the
// Crop page, whose margins are in source pixels and can be typed (even
// numbers; the tracker follows) or set by dragging the tracker. "Detect"
// puts the black bars found in the file into the rectangle. When the job
// has no crop yet, the bars are looked for in the background as the dialog
// opens and, when there are any, offered on the Crop page: one click cuts
// them.
//
// The main window re-creates the dialog before each showing. The player's
// hook copies each picture into the frame copy on the decode thread; the
// 100 ms tick reads it on the user-interface thread; a mutex guards it.
#pragma once

#include <QDialog>
#include <future>
#include <memory>
#include <mutex>
#include <string>

#include "app/crop_geometry.h"
#include "media/player/media_player.h"
#include "platform/bitmap24.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QPushButton;
class QSlider;
class QSpinBox;
class QTabWidget;
class QTimer;
class QToolButton;

namespace app {
class TJobList;
class TSeekTransport;
}  // namespace app
namespace media {
class TVideoSurface;
}

namespace dialogs {

class TPictureBox;
class TRectTracker;
class TTrackBar2;

inline constexpr int kCropClientWidth = 920;
inline constexpr int kCropClientHeight = 575;

class TfrmCrop : public QDialog {
  Q_OBJECT

 public:
  // Edits row `row` of `jobs`; volume and mute go to `settingsFile`.
  TfrmCrop(app::TJobList& jobs, int row, std::string settingsFile, QWidget* owner);
  ~TfrmCrop() override;

  // The player (tests wait for its pictures).
  media::TMediaPlayer& Player() { return player_; }
  // Where the source picture is shown (form coordinates); empty until the
  // first picture is drawn.
  const TBox& ShownRect() const { return shown_; }
  // The source margins the preview uses now (the margin fields show them).
  const TCropMargins& SourceMargins() const { return sourceMargins_; }
  // The tracker's margins in preview pixels.
  const TCropMargins& PreviewMargins() const { return previewMargins_; }
  // One preview tick (the timer runs it every 100 ms).
  void Tick();
  // Finds the black bars of the file and puts them into the rectangle.
  void DetectClick();
  // The background look for black bars at opening is over (found or not).
  bool BarsLookedFor() const { return barsLookedFor_; }
  // Cuts the bars the opening found (the offer's button).
  void ApplyOfferedBars();

  // Controls by their names.
  TPictureBox* imgPreview = nullptr;
  TPictureBox* imgOutput = nullptr;
  TRectTracker* RectTracker = nullptr;
  QFrame* pan1 = nullptr;
  QTabWidget* pageEdit = nullptr;
  QWidget* tabCrop = nullptr;
  QWidget* tabEffect = nullptr;
  QSpinBox* spedUp = nullptr;
  QSpinBox* spedLeft = nullptr;
  QSpinBox* spedRight = nullptr;
  QSpinBox* spedDown = nullptr;
  QPushButton* btnCropReset = nullptr;
  QLabel* lblCropUnits = nullptr;
  QLabel* lblBarsOffer = nullptr;
  QPushButton* btnApplyBars = nullptr;
  QComboBox* cmbZoom = nullptr;
  QSlider* trcContrast = nullptr;
  QSlider* trcBrightness = nullptr;
  QSlider* trcSaturation = nullptr;
  QSlider* trcExposure = nullptr;
  QSpinBox* spedtContrast = nullptr;
  QSpinBox* spedtBrightness = nullptr;
  QSpinBox* spedtSaturation = nullptr;
  QSpinBox* spedtExposure = nullptr;
  QPushButton* btnEffectReset = nullptr;
  QCheckBox* chkProcessText = nullptr;
  QCheckBox* chkProcessImage = nullptr;
  QToolButton* imgbtnPlay = nullptr;
  QToolButton* imgbtnpause = nullptr;
  QToolButton* imgbtnStop = nullptr;
  TTrackBar2* trcPreview = nullptr;
  QLabel* lblTime = nullptr;
  QLabel* lblPTS = nullptr;
  TTrackBar2* trcVolume = nullptr;
  QToolButton* imgbtnMute = nullptr;
  QPushButton* btnDetect = nullptr;
  QPushButton* btnDefault = nullptr;
  QPushButton* btnOk = nullptr;
  QPushButton* btnCancel = nullptr;
  QToolButton* btnClose = nullptr;
  QLabel* lblSourceName = nullptr;
  QTimer* Timer1 = nullptr;

 public slots:
  void done(int result) override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void CreateControls();
  void CreateEffectRow(QWidget* page, int y, const char* caption, QSlider*& bar, QSpinBox*& spin,
                       const char* barName, const char* spinName, int min, int max, int value);
  void FormShow();
  TCropMargins SpinMargins() const;
  // The source margins into the fields (and the after picture).
  void ShowSourceMargins(const TCropMargins& source);
  // The tracker where the preview margins put it.
  void PlaceTracker();
  void TrackerMouseDown();
  void TrackerMouseMove();
  void TrackerMouseUp();
  void MarginChanged(QSpinBox* spin, bool vertical);
  void CropReset();
  void EffectReset();
  TEffectValues Effects() const;
  void OkClick();
  void MuteClick();
  void VolumeChange();
  void ShowMuted(bool muted);
  bool OpenInPlayer();
  // Stops and closes the player and drops the frame copy (once).
  void Close();
  // Looks for black bars in the background; BarsFound shows the offer.
  void LookForBars();
  void BarsFound(bool found, const TCropMargins& bars);
  void ApplyBars(const TCropMargins& bars);

  app::TJobList& jobs_;
  int row_;
  std::string settingsFile_;
  std::string fileName_;
  media::TMediaPlayer player_;
  std::unique_ptr<media::TVideoSurface> surface_;  // never shown
  app::TSeekTransport* transport_ = nullptr;
  bool prepared_ = false;
  bool closed_ = false;

  TBox shown_;
  int sourceWidth_ = 0;
  int sourceHeight_ = 0;
  TCropMargins sourceMargins_;
  TCropMargins previewMargins_;
  TCropMargins lastAccepted_;  // per spin edit, for the 10-pixel rule
  TDragStart dragStart_;
  bool updating_ = false;  // the drag handler writes the spin edits
  int zoomIndexAtOpen_ = 0;
  bool muted_ = false;

  std::future<void> barsSearch_;  // waited for on closing
  bool barsLookedFor_ = false;
  TCropMargins offeredBars_;

  std::mutex frameMutex_;
  platform::Bitmap24 frameCopy_;  // guarded by frameMutex_
  bool haveFrame_ = false;        // guarded by frameMutex_
};

}  // namespace dialogs
