/*
 * Edits the crop margins and picture effects of one job row, with a live preview. The constructor
 * builds the controls, points a player at a null surface, and wires the player's callbacks into
 * the seek transport. The decode-thread hook copies each picture under frameMutex_, and Tick draws
 * that copy on the window thread every 100 ms, both as it is and cropped with the effects. Margins
 * are kept twice: previewMargins_ places the tracker over the shown picture and sourceMargins_
 * holds source pixels. Tracker drags, spin edits and bar detection each set one of these and
 * derive the other. OkClick writes both back into the row, and Close detaches the player before
 * the dialog goes.
 */
#include "gui/dialogs/crop_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QStringList>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <algorithm>

#include "app/job_list.h"
#include "app/settings_keys.h"
#include "gui/controls/rect_tracker.h"
#include "gui/controls/track_bar2.h"
#include "gui/dialogs/dialog_widgets.h"
#include "gui/dialogs/picture_box.h"
#include "gui/seek_transport.h"
#include "gui/skin.h"
#include "gui/skin_metrics.h"
#include "media/player/null_surface.h"
#include "media/probe/black_bars.h"
#include "platform/folders.h"
#include "platform/ini_file.h"

namespace dialogs {

namespace {

// Form values of the effect bars (shown when the file cannot be opened).
constexpr int kFormBrightness = 256;
constexpr int kFormSaturation = 256;
// A spin edit without bounds.
constexpr int kUnbounded = 1000000;

// Makes a 70 x 24 spin edit at (x, y). The dialog passes ±kUnbounded, so limits come from the
// dialog's own checks and not from the box.
QSpinBox* Spin(QWidget* parent, const char* name, int x, int y, int min, int max) {
  auto* spin = new QSpinBox(parent);
  spin->setObjectName(name);
  spin->setRange(min, max);
  spin->setGeometry(x, y, 70, 24);
  return spin;
}

}  // namespace

// CreateControls must run before the transport is built, because the transport is handed the
// buttons, seek bar and labels that CreateControls creates. The media libraries are loaded only
// when they are not loaded yet.
TfrmCrop::TfrmCrop(app::TJobList& jobs, int row, std::string settingsFile, QWidget* owner)
    : QDialog(owner), jobs_(jobs), row_(row), settingsFile_(std::move(settingsFile)) {
  setObjectName("frmCrop");
  setWindowTitle("Crop");
  setModal(true);
  setFixedSize(kCropClientWidth, kCropClientHeight);
  CreateControls();
  surface_ = std::make_unique<media::TNullSurface>();
  player_.SetHook(true);
  if (!player_.LibrariesLoaded()) player_.LoadLibraries(platform::MediaLibraryFolder());

  using Transport = app::TSeekTransport;
  transport_ =
      new Transport(player_, {imgbtnPlay, imgbtnpause, imgbtnStop, trcPreview, lblTime, lblPTS},
                    {.Scale = Transport::scPixels,
                     .DragInset = 15,
                     .RoundThumb = false,
                     .FollowPlayerStates = true,
                     .AtEnd = Transport::aeRewindKeepBar},
                    this);
  transport_->ConnectButtons();
  // The transport opens files through OpenInPlayer, and each stop repaints pan1.
  transport_->OpenFile = [this] { return OpenInPlayer(); };
  transport_->AfterStop = [this] { pan1->update(); };

  // On open the transport receives the duration. The volume comes from the volume bar, which
  // FormShow set from the settings. Mute is read again from the settings file, so a mute saved by
  // MuteClick holds after a reopen.
  player_.SetOnFileOpen(
      [this](media::TCustomPlayer*, int64_t duration, int32_t, int32_t, int32_t&, int32_t&) {
        transport_->FileOpened(duration);
        player_.SetAudioVolume(trcVolume->PositionL());
        platform::IniFile ini(settingsFile_);
        player_.SetMute(app::settings::ReadInteger(ini, app::settings::Key::Mute, 0) == 1);
      });
  player_.SetOnPosition([this](media::TCustomPlayer*, int64_t pts) { transport_->Position(pts); });
  player_.SetOnState(
      [this](media::TCustomPlayer*, media::TPlayState state) { transport_->State(state); });
  // Tick reads the picture on the window thread. haveFrame_ tells it a copy exists, and while
  // stopped no copy is made, so the last picture stays shown.
  player_.SetOnHook([this](media::TCustomPlayer*, platform::Bitmap24& picture, int64_t) {
    // Decode thread: only the copy, never a wait on the window.
    // While paused only a seek decodes pictures: the one sought is shown.
    if (transport_->Stopped()) return;
    std::lock_guard lock(frameMutex_);
    frameCopy_ = picture;
    haveFrame_ = true;
  });
}

// Close returns at once when closed_ is set, so running it here after done() does nothing a second
// time.
TfrmCrop::~TfrmCrop() {
  Close();
}

void TfrmCrop::CreateControls() {
  imgPreview = new TPictureBox(this, "imgPreview", 420, 303);
  imgPreview->move(29, 50);
  imgOutput = new TPictureBox(this, "imgOutput", 420, 303);
  imgOutput->move(463, 49);

  RectTracker = new TRectTracker(this);
  RectTracker->setObjectName("RectTracker");
  // Mouse down records where the drag starts, a move with the left button corrects and converts
  // the rectangle, and mouse up clears move mode.
  RectTracker->OnMouseDown = [this](TRectTracker*, Qt::MouseButtons, Qt::KeyboardModifiers, int,
                                    int) { TrackerMouseDown(); };
  RectTracker->OnMouseMove = [this](TRectTracker*, Qt::MouseButtons buttons, Qt::KeyboardModifiers,
                                    int, int) {
    if (buttons & Qt::LeftButton) TrackerMouseMove();
  };
  RectTracker->OnMouseUp = [this](TRectTracker*, Qt::MouseButtons, Qt::KeyboardModifiers, int,
                                  int) { TrackerMouseUp(); };

  // A hidden 65 x 65 frame; the transport's AfterStop only repaints it.
  pan1 = new QFrame(this);
  pan1->setObjectName("pan1");
  pan1->setGeometry(0, 0, 65, 65);
  pan1->hide();

  // Transport, seek and volume bars below the pictures.
  const int y = 362;
  imgbtnPlay = TransportButton(this, "imgbtnPlay", 0, "Play", 29, y);
  imgbtnpause = TransportButton(this, "imgbtnpause", 1, "Pause", 63, y);
  imgbtnStop = TransportButton(this, "imgbtnStop", 2, "Stop", 97, y);
  trcPreview = new TTrackBar2(this);
  trcPreview->setObjectName("trcPreview");
  trcPreview->setGeometry(137, y + 5, 380, 20);
  trcPreview->SetThumbSize(15);
  trcPreview->SetTrackStyle(trUserDrawn);
  trcPreview->SetThumbStyle(tsUserDrawn);
  trcPreview->SetTickStyle(tiUserDrawn);
  trcPreview->SetMax(380);
  trcPreview->OnDrawTrack = [](TTrackBar2* bar, QPainter& canvas) {
    canvas.fillRect(QRect(1, 7, bar->width() - 2, 6), kBarRest);
  };
  // The bars' thumb picture is read once; they draw it at every move.
  const QPixmap thumb = app::skin::Picture(app::skin::kThumbPicture);
  // Paints the background, then the played part from x = 5 up to the thumb, then the rest from
  // just right of the thumb to x = 370, and finally the thumb picture. For example, with x = 100
  // the played part ends at 110 and the rest starts at 113.
  trcPreview->OnDrawThumb = [thumb](TTrackBar2* bar, QPainter& canvas, int x, int y) {
    canvas.fillRect(QRect(0, 0, bar->width(), 20), kBarBack);
    canvas.fillRect(QRect(QPoint(5, 6), QPoint(x + 10, y + 7)), kBarPlayed);
    canvas.fillRect(QRect(QPoint(x + 13, 5), QPoint(370, y + 8)), kBarRest);
    canvas.drawPixmap(x + 2, y - 6 + 3, thumb);
  };
  lblTime = new QLabel("00:00:00 / ", this);
  lblTime->setObjectName("lblTime");
  lblTime->setGeometry(524, y + 7, 64, 16);
  lblPTS = new QLabel("00:00:00", this);
  lblPTS->setObjectName("lblPTS");
  lblPTS->setGeometry(590, y + 7, 64, 16);
  imgbtnMute = TransportButton(this, "imgbtnMute", 6, "Mute", 760, y);
  trcVolume = new TTrackBar2(this);
  trcVolume->setObjectName("trcVolume");
  trcVolume->setGeometry(796, y + 5, 83, 20);
  trcVolume->SetThumbSize(15);
  trcVolume->SetTrackStyle(trUserDrawn);
  trcVolume->SetThumbStyle(tsUserDrawn);
  trcVolume->SetTickStyle(tiUserDrawn);
  trcVolume->SetMax(app::settings::kMaxVolume);
  trcVolume->OnDrawTrack = [](TTrackBar2* bar, QPainter& canvas) {
    canvas.fillRect(QRect(1, 8, bar->width() - 2, 4), kBarRest);
  };
  trcVolume->OnDrawThumb = [thumb](TTrackBar2*, QPainter& canvas, int x, int y) {
    canvas.fillRect(QRect(QPoint(4, 12 - 4), QPoint(x + 2, y + 9 - 4)), kBarPlayed);
    canvas.fillRect(QRect(QPoint(x + 13, y + 9 - 4), QPoint(70, y + 13 - 4)), kBarRest);
    canvas.drawPixmap(x, y + 3, thumb);
  };
  // Position is x / (width − 20) × Max. On this 83-pixel bar the divisor is 63, so were Max 100, a
  // drag to x = 31 would give 49.
  trcVolume->OnMouseMove = [](TTrackBar2* bar, Qt::MouseButtons buttons, Qt::KeyboardModifiers,
                              int x, int) {
    if (buttons & Qt::LeftButton)
      bar->SetPositionL(
          static_cast<int>(static_cast<double>(x) / (bar->width() - 20) * bar->Max()));
  };
  // Each change is applied to the player and saved at once.
  trcVolume->OnChange = [this](TTrackBar2*) { VolumeChange(); };
  connect(imgbtnMute, &QToolButton::pressed, this, &TfrmCrop::MuteClick);

  // The two pages: the margins in source pixels (shown first) and the
  // effects.
  pageEdit = new QTabWidget(this);
  pageEdit->setObjectName("pageEdit");
  pageEdit->setGeometry(29, 400, 854, 130);
  tabCrop = new QWidget;
  tabCrop->setObjectName("tabCrop");
  tabEffect = new QWidget;
  tabEffect->setObjectName("tabEffect");
  pageEdit->addTab(tabCrop, "Crop");
  pageEdit->addTab(tabEffect, "Effect");
  pageEdit->setCurrentWidget(tabCrop);
  // vertical marks Up and Down; their changes are checked against the tracker's height, and Left
  // and Right against its width.
  struct Margin {
    const char* caption;
    const char* name;
    QSpinBox** spin;
    bool vertical;
    int x, y;
  };
  const Margin margins[] = {{"Up:", "spedUp", &spedUp, true, 60, 12},
                            {"Left:", "spedLeft", &spedLeft, false, 60, 52},
                            {"Right:", "spedRight", &spedRight, false, 260, 52},
                            {"Down:", "spedDown", &spedDown, true, 260, 12}};
  for (const Margin& m : margins) {
    auto* label = new QLabel(m.caption, tabCrop);
    // Wide enough for its caption in any font ("Down:" was cut off).
    const int width = std::max(46, label->sizeHint().width());
    // The label ends 4 pixels left of its spin edit. With width 46 and m.x 60 it spans 10 to 56.
    label->setGeometry(m.x - 4 - width, m.y + 3, width, 18);
    *m.spin = Spin(tabCrop, m.name, m.x, m.y, -kUnbounded, kUnbounded);
    QSpinBox* spin = *m.spin;
    // A typed value counts when Enter is pressed or the field is left.
    spin->setKeyboardTracking(false);
    // A step of 2 keeps an even margin even when the arrows are used.
    spin->setSingleStep(2);
    spin->setToolTip("Pixels of the source picture cut off this side (even numbers)");
    const bool vertical = m.vertical;
    // Every value change, including one made in code, reaches MarginChanged, which ignores it
    // while updating_ is set.
    connect(spin, &QSpinBox::valueChanged, this,
            [this, spin, vertical](int) { MarginChanged(spin, vertical); });
  }
  lblCropUnits = new QLabel(tabCrop);
  lblCropUnits->setObjectName("lblCropUnits");
  lblCropUnits->setGeometry(380, 15, 440, 18);
  btnCropReset = DialogButton(tabCrop, "btnCropReset", "Reset", 380, 50);
  lblBarsOffer = new QLabel(tabCrop);
  lblBarsOffer->setObjectName("lblBarsOffer");
  lblBarsOffer->setGeometry(520, 55, 220, 18);
  lblBarsOffer->hide();
  // Shown only by BarsFound, and hidden again once bars are applied.
  btnApplyBars = DialogButton(tabCrop, "btnApplyBars", "Cut the bars", 745, 50);
  btnApplyBars->setFixedWidth(100);
  btnApplyBars->setToolTip("Crop the black bars found around the picture");
  btnApplyBars->hide();
  connect(btnApplyBars, &QPushButton::clicked, this, &TfrmCrop::ApplyOfferedBars);
  connect(btnCropReset, &QPushButton::clicked, this, &TfrmCrop::CropReset);
  // Hidden, but OkClick still reads its index through ZoomAfterOk, together with the index set
  // from the record in FormShow.
  cmbZoom = new QComboBox(tabCrop);
  cmbZoom->setObjectName("cmbZoom");
  cmbZoom->addItems({"Full screen", "Letterbox"});
  cmbZoom->hide();

  // Rows sit 24 pixels apart. The brightness and saturation bars start at the form values, which
  // stay in place when the file cannot be opened.
  CreateEffectRow(tabEffect, 6, "Contrast:", trcContrast, spedtContrast, "trcContrast",
                  "spedtContrast", -100, 100, 0);
  CreateEffectRow(tabEffect, 30, "Brightness:", trcBrightness, spedtBrightness, "trcBrightness",
                  "spedtBrightness", 0, 512, kFormBrightness);
  CreateEffectRow(tabEffect, 54, "Saturation:", trcSaturation, spedtSaturation, "trcSaturation",
                  "spedtSaturation", 0, 512, kFormSaturation);
  CreateEffectRow(tabEffect, 78, "Exposure:", trcExposure, spedtExposure, "trcExposure",
                  "spedtExposure", -255, 512, 0);
  btnEffectReset = DialogButton(tabEffect, "btnEffectReset", "Reset", 640, 40);
  connect(btnEffectReset, &QPushButton::clicked, this, &TfrmCrop::EffectReset);
  chkProcessText = new QCheckBox("Process  Added Text", tabEffect);
  chkProcessText->setObjectName("chkProcessText");
  chkProcessText->hide();
  chkProcessImage = new QCheckBox("Process  Added Image", tabEffect);
  chkProcessImage->setObjectName("chkProcessImage");
  chkProcessImage->hide();

  // Default does the same as the crop page's Reset.
  btnDefault = DialogButton(this, "btnDefault", "&Default", 29, 538);
  btnDetect = DialogButton(this, "btnDetect", "Detect", 125, 538);
  btnDetect->setToolTip("Find the black bars around the picture");
  btnOk = DialogButton(this, "btnOk", "Ok", 697, 538);
  btnCancel = DialogButton(this, "btnCancel", "Cancel", 793, 538);
  btnOk->setDefault(true);
  connect(btnDefault, &QPushButton::clicked, this, &TfrmCrop::CropReset);
  connect(btnDetect, &QPushButton::clicked, this, &TfrmCrop::DetectClick);
  connect(btnOk, &QPushButton::clicked, this, &TfrmCrop::OkClick);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  btnClose = CloseButton(this);

  lblSourceName = new QLabel(this);
  lblSourceName->setObjectName("lblSourceName");
  lblSourceName->setGeometry(29, 20, 290, 18);
  lblSourceName->hide();

  // Started at the end of FormShow and stopped by Close.
  Timer1 = new QTimer(this);
  Timer1->setObjectName("Timer1");
  Timer1->setInterval(100);
  connect(Timer1, &QTimer::timeout, this, &TfrmCrop::Tick);
}

// Builds a caption, a slider with the given range and start value, and an unbounded spin edit, and
// keeps the two in step.
void TfrmCrop::CreateEffectRow(QWidget* page, int y, const char* caption, QSlider*& bar,
                               QSpinBox*& spin, const char* barName, const char* spinName, int min,
                               int max, int value) {
  auto* label = new QLabel(caption, page);
  label->setGeometry(12, y + 2, 80, 18);
  bar = new QSlider(Qt::Horizontal, page);
  bar->setObjectName(barName);
  bar->setRange(min, max);
  bar->setValue(value);
  bar->setGeometry(96, y, 440, 20);
  spin = Spin(page, spinName, 546, y - 2, -kUnbounded, kUnbounded);
  spin->setValue(value);
  QSlider* b = bar;
  QSpinBox* s = spin;
  // The bar writes its position into the spin edit; the spin edit sets the
  // bar, which clamps to its range and writes the clamped value back.
  connect(b, &QSlider::valueChanged, s, [s](int v) { s->setValue(v); });
  // For example, typing 600 into Brightness (range 0 to 512) makes the bar clamp to 512. The spin
  // edit is then set to 512, whose change sets the bar to 512 again; the values now match, so the
  // loop stops.
  connect(s, &QSpinBox::valueChanged, b, [b, s](int v) {
    b->setValue(v);
    if (b->value() != v) s->setValue(b->value());
  });
}

// FormShow runs only on the first show, so hiding and showing the dialog again does not reopen the
// file.
void TfrmCrop::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!prepared_) {
    prepared_ = true;
    FormShow();
  }
}

bool TfrmCrop::OpenInPlayer() {
  if (!player_.Open(fileName_, surface_.get())) return false;
  return true;
}

// Loads the row into the controls, opens the file, fits the preview, and places the tracker from
// the record's margins.
void TfrmCrop::FormShow() {
  lblSourceName->clear();
  lblPTS->clear();
  lblTime->clear();
  // With an invalid row the dialog stays empty: the timer is not started and the volume is not
  // read.
  if (row_ < 0 || row_ >= jobs_.RowCount()) return;
  const app::TlvFilesRecord& record = jobs_.Record(row_);
  fileName_ = record.FileName;
  zoomIndexAtOpen_ = ZoomIndexFor(record.Zoom);
  cmbZoom->setCurrentIndex(zoomIndexAtOpen_);
  imgPreview->Fill(kPictureBackground);
  imgOutput->Fill(kPictureBackground);

  // When opening fails, the pictures keep the background fill and the effect bars keep their form
  // values rather than the record's.
  if (transport_->Open()) {
    media::TAVProbe& probe = player_.Probe();
    // Without a video stream the tracker and margin edits are disabled and the margins are shown
    // as zero.
    if (probe.VideoStreamCount() < 1) {
      RectTracker->hide();
      RectTracker->setEnabled(false);
      for (QSpinBox* spin : {spedUp, spedDown, spedLeft, spedRight}) {
        spin->setEnabled(false);
        spin->setValue(0);
      }
    } else {
      media::TVideoStreamInfo info;
      probe.GetVideoStreamInfo(probe.FirstVideoStream(), info);
      sourceWidth_ = info.Width;
      sourceHeight_ = info.Height;
      const platform::Bitmap24& picture = player_.CurrentPicture();
      // DrawFitted gives the rectangle the picture takes inside imgPreview, or nothing. Adding the
      // box's position turns that rectangle into dialog coordinates for the tracker.
      if (const auto shown = imgPreview->DrawFitted(picture)) {
        shown_ = {imgPreview->x() + shown->Left, imgPreview->y() + shown->Top, shown->Width(),
                  shown->Height()};
        RectTracker->SetBounds({shown_.Left, shown_.Top, shown_.Width, shown_.Height});
        // The record's preview margins still place the tracker when they
        // stand for its source margins (the same preview size); otherwise
        // they are made from the source margins.
        const TCropMargins source{record.CropTop, record.CropLeft, record.CropBottom,
                                  record.CropRight};
        const TCropMargins preview{record.PreviewTop, record.PreviewLeft, record.PreviewBottom,
                                   record.PreviewRight};
        ShowSourceMargins(source);
        previewMargins_ =
            dialogs::RecalcSourceCrop(preview, sourceWidth_, sourceHeight_, shown_) == source
                ? preview
                : PreviewFromSource(source, sourceWidth_, sourceHeight_, shown_);
        PlaceTracker();
        lblCropUnits->setText(
            QString("Pixels of the %1 x %2 source picture").arg(sourceWidth_).arg(sourceHeight_));
        // A job cropped before is not offered the bars again.
        if (source == TCropMargins{}) LookForBars();
        RectTracker->setEnabled(true);
        RectTracker->show();
        RectTracker->raise();
        for (QSpinBox* spin : {spedUp, spedDown, spedLeft, spedRight}) spin->setEnabled(true);
      }
      trcBrightness->setValue(record.Brightness);
      trcContrast->setValue(record.Contrast);
      trcSaturation->setValue(record.Saturation);
      trcExposure->setValue(record.Exposure);
      chkProcessText->setChecked(record.ProcessText);
      chkProcessImage->setChecked(record.ProcessImage);
    }
    // The hidden source name: long paths keep their first 44 characters
    // and the extension.
    QString name = QString::fromStdString(fileName_);
    // A 60-character path becomes its first 44 characters, "..", the extension and two spaces, for
    // example 44 + 2 + 4 + 2 = 52 characters with ".mp4". A path of 50 characters is kept whole.
    if (name.size() >= 51) {
      const int dot = name.lastIndexOf('.');
      name = name.left(44) + ".." + (dot >= 0 ? name.mid(dot) : QString()) + "  ";
    }
    lblSourceName->setText(name);
  }
  RectTracker->update();
  // Set from the record even when the file did not open, so OkClick then writes the record's own
  // source margins back.
  sourceMargins_ = {record.CropTop, record.CropLeft, record.CropBottom, record.CropRight};

  platform::IniFile ini(settingsFile_);
  trcVolume->SetMax(app::settings::kMaxVolume);
  trcVolume->SetPositionL(app::settings::VolumeForDisplay(
      app::settings::ReadInteger(ini, app::settings::Key::Volume, 0)));
  const int mute = app::settings::ReadInteger(ini, app::settings::Key::Mute, 0);
  ShowMuted(mute == 1);
  Timer1->start();
}

// Read in the order Top, Left, Bottom, Right, which is the field order of TCropMargins.
TCropMargins TfrmCrop::SpinMargins() const {
  return {spedUp->value(), spedLeft->value(), spedDown->value(), spedRight->value()};
}

// updating_ stops the four setValue calls from running MarginChanged again. lastAccepted_ becomes
// the value the next typed change is checked against.
void TfrmCrop::ShowSourceMargins(const TCropMargins& source) {
  sourceMargins_ = source;
  updating_ = true;
  spedUp->setValue(source.Top);
  spedLeft->setValue(source.Left);
  spedDown->setValue(source.Bottom);
  spedRight->setValue(source.Right);
  updating_ = false;
  lastAccepted_ = source;
}

// The drag start is moved to the placed tracker, so the next drag is corrected from there.
void TfrmCrop::PlaceTracker() {
  const TBox tracker = TrackerFromMargins(shown_, previewMargins_);
  RectTracker->SetBounds({tracker.Left, tracker.Top, tracker.Width, tracker.Height});
  dragStart_.Left = tracker.Left;
  dragStart_.Top = tracker.Top;
}

// Move mode is on when the cursor is the size-all cursor, meaning the whole rectangle is being
// dragged rather than resized.
void TfrmCrop::TrackerMouseDown() {
  const TTrackerBounds b = RectTracker->Bounds();
  dragStart_ = {b.Left, b.Top, b.Left + b.Width, b.Top + b.Height,
                RectTracker->TrackerCursor() == tcSizeAll};
}

// CorrectDrag fits the dragged rectangle against the drag start and the shown picture. The new
// preview margins are then turned into source margins and shown without running MarginChanged.
void TfrmCrop::TrackerMouseMove() {
  const TTrackerBounds b = RectTracker->Bounds();
  const TBox corrected = CorrectDrag({b.Left, b.Top, b.Width, b.Height}, dragStart_, shown_);
  RectTracker->SetBounds({corrected.Left, corrected.Top, corrected.Width, corrected.Height});
  previewMargins_ = MarginsFromTracker(shown_, corrected);
  ShowSourceMargins(
      dialogs::RecalcSourceCrop(previewMargins_, sourceWidth_, sourceHeight_, shown_));
}

void TfrmCrop::TrackerMouseUp() {
  const TTrackerBounds b = RectTracker->Bounds();
  dragStart_.Left = b.Left;
  dragStart_.Top = b.Top;
  dragStart_.MoveMode = false;
}

// last is the last accepted value on the edited side. If MarginChangeAllowed rejects the change
// for the tracker's current height or width, all four edits go back to sourceMargins_. The last
// argument to FitSourceMargins is true for Down and Right.
void TfrmCrop::MarginChanged(QSpinBox* spin, bool vertical) {
  if (updating_) return;
  const int last = spin == spedUp     ? lastAccepted_.Top
                   : spin == spedDown ? lastAccepted_.Bottom
                   : spin == spedLeft ? lastAccepted_.Left
                                      : lastAccepted_.Right;
  const TTrackerBounds b = RectTracker->Bounds();
  if (!MarginChangeAllowed(vertical ? b.Height : b.Width, spin->value(), last)) {
    ShowSourceMargins(sourceMargins_);
    return;
  }
  // The typed source margin, made even and fitted; the tracker follows.
  ShowSourceMargins(FitSourceMargins(SpinMargins(), sourceWidth_, sourceHeight_, vertical,
                                     spin == spedDown || spin == spedRight));
  previewMargins_ = PreviewFromSource(sourceMargins_, sourceWidth_, sourceHeight_, shown_);
  PlaceTracker();
}

// Clears both margin forms, which puts the tracker around the whole shown picture.
void TfrmCrop::CropReset() {
  ShowSourceMargins({});
  previewMargins_ = {};
  PlaceTracker();
}

void TfrmCrop::EffectReset() {
  trcBrightness->setValue(255);
  trcContrast->setValue(0);
  trcSaturation->setValue(255);
  trcExposure->setValue(0);
  chkProcessText->setChecked(false);
  chkProcessImage->setChecked(false);
}

// Given in the order brightness, contrast, saturation, exposure.
TEffectValues TfrmCrop::Effects() const {
  return {trcBrightness->value(), trcContrast->value(), trcSaturation->value(),
          trcExposure->value()};
}

// The picture is copied under the lock and drawn outside it, so the decode thread never waits on
// drawing. The output box is filled first because the cropped picture can fit a smaller area than
// the previous one.
void TfrmCrop::Tick() {
  platform::Bitmap24 frame;
  {
    std::lock_guard lock(frameMutex_);
    if (!haveFrame_) return;
    frame = frameCopy_;
  }
  imgPreview->DrawFitted(frame);
  const platform::Bitmap24 output = CroppedPreview(frame, sourceMargins_, Effects());
  imgOutput->Fill(kPictureBackground);
  imgOutput->DrawFitted(output);
}

// Runs on the window thread under a wait cursor. It does nothing when no picture is shown or the
// source size is unknown, and nothing changes when no bars are found.
void TfrmCrop::DetectClick() {
  if (shown_.Width <= 0 || sourceWidth_ <= 0 || sourceHeight_ <= 0) return;
  media::TBlackBars bars;
  std::string error;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const bool found = media::DetectBlackBars(fileName_, bars, error);
  QApplication::restoreOverrideCursor();
  if (!found) return;
  ApplyBars({bars.Top, bars.Left, bars.Bottom, bars.Right});
}

void TfrmCrop::ApplyBars(const TCropMargins& bars) {
  // The bars as source margins (even, never past a bar); the tracker
  // shows them.
  ShowSourceMargins(FitSourceMargins(bars, sourceWidth_, sourceHeight_, true, true));
  previewMargins_ = PreviewFromSource(sourceMargins_, sourceWidth_, sourceHeight_, shown_);
  PlaceTracker();
  lblBarsOffer->hide();
  btnApplyBars->hide();
}

// The search runs on another thread, and its future is kept in barsSearch_ so Close can wait on
// it. The result comes back as a queued call on the window's thread.
void TfrmCrop::LookForBars() {
  const std::string file = fileName_;
  barsSearch_ = std::async(std::launch::async, [this, file] {
    media::TBlackBars bars;
    std::string error;
    const bool found = media::DetectBlackBars(file, bars, error);
    // Back on the window's thread; dropped when the window went meanwhile
    // (closing waits for this search first).
    const TCropMargins margins{bars.Top, bars.Left, bars.Bottom, bars.Right};
    QMetaObject::invokeMethod(
        this, [this, found, margins] { BarsFound(found, margins); }, Qt::QueuedConnection);
  });
}

// barsLookedFor_ is set even when the result is dropped. offeredBars_ keeps the bars as found, and
// the label shows their even, fitted form with zero sides left out, for example "Black bars: 140
// top, 140 bottom".
void TfrmCrop::BarsFound(bool found, const TCropMargins& bars) {
  barsLookedFor_ = true;
  const TCropMargins even = FitSourceMargins(bars, sourceWidth_, sourceHeight_, true, true);
  if (closed_ || !found || even == TCropMargins{}) return;
  offeredBars_ = bars;
  QStringList sides;
  for (const auto& [pixels, side] : {std::pair{even.Top, "top"}, std::pair{even.Bottom, "bottom"},
                                     std::pair{even.Left, "left"}, std::pair{even.Right, "right"}})
    if (pixels > 0) sides << QString("%1 %2").arg(pixels).arg(side);
  lblBarsOffer->setText("Black bars: " + sides.join(", "));
  lblBarsOffer->show();
  btnApplyBars->show();
}

void TfrmCrop::ApplyOfferedBars() {
  ApplyBars(offeredBars_);
}

// With an invalid row nothing is written, but the dialog is still accepted.
void TfrmCrop::OkClick() {
  if (row_ >= 0 && row_ < jobs_.RowCount()) {
    app::TlvFilesRecord record = jobs_.Record(row_);
    const TCropMargins& preview = previewMargins_;
    record.PreviewTop = preview.Top;
    record.PreviewLeft = preview.Left;
    record.PreviewBottom = preview.Bottom;
    record.PreviewRight = preview.Right;
    const TCropMargins& source = sourceMargins_;
    record.CropTop = source.Top;
    record.CropBottom = source.Bottom;
    record.CropLeft = source.Left;
    record.CropRight = source.Right;
    record.Zoom = ZoomAfterOk(record.Zoom, zoomIndexAtOpen_, cmbZoom->currentIndex());
    record.Brightness = trcBrightness->value();
    record.Contrast = trcContrast->value();
    record.Saturation = trcSaturation->value();
    record.Exposure = trcExposure->value();
    record.ProcessText = chkProcessText->isChecked();
    record.ProcessImage = chkProcessImage->isChecked();
    jobs_.SetRecord(row_, record);
  }
  accept();
}

void TfrmCrop::VolumeChange() {
  player_.SetAudioVolume(trcVolume->PositionL());
  platform::IniFile ini(settingsFile_);
  app::settings::WriteInteger(ini, app::settings::Key::Volume, trcVolume->PositionL());
}

// Transport picture 7 stands for muted and picture 6 for sound on.
void TfrmCrop::ShowMuted(bool muted) {
  muted_ = muted;
  imgbtnMute->setIcon(QIcon(app::skin::Picture(app::skin::kTransportPictures[muted ? 7 : 6])));
}

// The player and the settings file follow the new state, so the next open reads the same mute.
void TfrmCrop::MuteClick() {
  ShowMuted(!muted_);
  player_.SetMute(muted_);
  platform::IniFile ini(settingsFile_);
  app::settings::WriteInteger(ini, app::settings::Key::Mute, muted_ ? 1 : 0);
}

// closed_ is set first so a queued BarsFound returns early. The bar search is waited for before
// the player is touched. Callbacks are cleared before Stop, so nothing reaches the transport
// during the stop, and the frame copy is emptied under the lock.
void TfrmCrop::Close() {
  if (closed_) return;
  closed_ = true;
  if (barsSearch_.valid()) barsSearch_.wait();
  Timer1->stop();
  player_.SetOnPosition(nullptr);
  player_.SetOnState(nullptr);
  player_.SetOnHook(nullptr);
  player_.Stop(true);
  player_.SetOnFileOpen(nullptr);
  std::lock_guard lock(frameMutex_);
  frameCopy_ = platform::Bitmap24();
  haveFrame_ = false;
}

// Close runs before QDialog::done, so the player is stopped before the dialog returns its result.
void TfrmCrop::done(int result) {
  Close();
  QDialog::done(result);
}

}  // namespace dialogs
