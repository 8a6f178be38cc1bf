/*
 * Builds the trim dialog's controls, keys and seek transport once, then sets everything up again
 * from the chosen job row on each showing: FormShow opens the row's file through the transport and
 * loads the row's marks. The range bar, the Mark In and Mark Out buttons and the two fields all
 * change handles_.Marks. PlaceHandles turns the marks into handle positions, and ShowMarks copies
 * them into committed_ and rewrites both fields. loaded_ gates typing and writing, so a showing
 * whose file did not open never changes the record. OK applies any pending field text before it
 * writes.
 */
#include "gui/dialogs/trim_dialog.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QToolButton>

#include "app/clock_text.h"
#include "app/job_list.h"
#include "app/preview_rules.h"
#include "app/settings_keys.h"
#include "app/trim_range.h"
#include "gui/controls/track_bar2.h"
#include "gui/dialogs/dialog_widgets.h"
#include "gui/seek_transport.h"
#include "gui/skin.h"
#include "gui/skin_metrics.h"
#include "gui/video_widget.h"
#include "platform/folders.h"
#include "platform/ini_file.h"

namespace dialogs {

namespace {

// The handle pictures of the range bar and the seek bar's thumb.
constexpr int kHandleWidth = 14;
// Half of this, 6.5 pixels, is also the transport's drag inset.
constexpr int kSeekThumbWidth = 13;
const QColor kRange{255, 153, 0};
const QColor kStartHandle{80, 200, 80};
const QColor kEndHandle{220, 60, 60};
const char* const kTextButtonStyle =
    "QToolButton { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #ffffff, "
    "stop:1 #dde5f3); border: 1px solid #98b5e2; border-radius: 3px; }"
    "QToolButton:hover { border-color: #7aa0da; background: #e6eefb; }"
    "QToolButton:pressed { background: #b9ccec; }";
const char* const kTimeTip = "A time such as 0:00:04.900 or 4.9; Enter applies it";
const char* const kRefusedTimeTip =
    "Not a time inside the clip before the end mark (or after the start mark): "
    "type one such as 0:00:04.900";

// A handle of the range bar: a small flag standing on the bar.
void DrawHandle(QPainter& canvas, int x, int y, const QColor& colour) {
  // Draws a 14 by 12 flag with its top left at (x, y) and a 2-pixel stem, 6 pixels tall, under its
  // middle: for x = 100 the stem covers x 106 to 107 and y + 12 to y + 17.
  canvas.fillRect(QRect(x, y, kHandleWidth, 12), colour);
  canvas.fillRect(QRect(x + kHandleWidth / 2 - 1, y + 12, 2, 6), colour);
}

}  // namespace

// Controls are made before the keys and the transport because both take pointers to them. The
// media libraries are loaded here only if they are not loaded yet, and FormShow tries again if
// this fails.
TfrmTrim::TfrmTrim(app::TJobList& jobs, std::string settingsFile, QWidget* owner)
    : QDialog(owner), jobs_(jobs), settingsFile_(std::move(settingsFile)) {
  setObjectName("frmTrim");
  setWindowTitle("Trim");
  setModal(true);
  setFixedSize(kTrimClientWidth, kTrimClientHeight);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, kBarBack);
  setPalette(palette);
  setAutoFillBackground(true);
  CreateControls();
  CreateKeys();
  if (!player_.LibrariesLoaded()) player_.LoadLibraries(platform::MediaLibraryFolder());

  // The seek bar counts whole seconds; the handles' bar below seeks too.
  using Transport = app::TSeekTransport;
  // The transport shares this dialog's player and drives the Play, Pause and Stop buttons, the
  // seek bar and the two time labels, with the seek bar counting whole seconds.
  transport_ =
      new Transport(player_, {imgbtnPlay, imgbtnpause, imgbtnStop, trcPreview, lblTime, lblPTS},
                    {.Scale = Transport::scSeconds,
                     .DragInset = kSeekThumbWidth / 2.0,
                     .RoundThumb = true,
                     .FollowPlayerStates = true,
                     .AtEnd = Transport::aeRewindKeepBar},
                    this);
  transport_->ConnectButtons();
  transport_->WatchSeekSource(trcPosition);
  // transport_->Open in FormShow opens the file through this hook, into the preview widget.
  transport_->OpenFile = [this] { return OpenInPlayer(); };
  transport_->AfterStop = [this] { imgPreview->update(); };
  imgPreview->OnResized = [this](int width, int height) { player_.SurfaceResized(width, height); };
  imgPreview->OnExposed = [this] { player_.SurfaceExposed(); };

  // On each opened file the range bar is reset to the whole clip, with the upper thumb at the last
  // second and the lower one at zero. The usable width leaves room for one handle: on the
  // 838-pixel bar it is 824. A negative duration is kept as zero in durationUs_. Mute is read
  // afresh from the settings file, and only the value 1 mutes.
  player_.SetOnFileOpen(
      [this](media::TCustomPlayer*, int64_t duration, int32_t, int32_t, int32_t&, int32_t&) {
        transport_->FileOpened(duration);
        durationUs_ = std::max<int64_t>(duration, 0);
        trcPosition->SetMax(static_cast<int>(DurationSeconds()));
        trcPosition->SetPositionU(trcPosition->Max());
        trcPosition->SetPositionL(0);
        handles_.DurationUs = duration;
        handles_.UsableWidth = trcPosition->width() - kHandleWidth;
        platform::IniFile ini(settingsFile_);
        player_.SetMute(app::settings::ReadInteger(ini, app::settings::Key::Mute, 0) == 1);
        trcPreview->setEnabled(true);
      });
  // Position and state reports are handed to the transport unchanged.
  player_.SetOnPosition([this](media::TCustomPlayer*, int64_t pts) { transport_->Position(pts); });
  player_.SetOnState(
      [this](media::TCustomPlayer*, media::TPlayState state) { transport_->State(state); });
}

TfrmTrim::~TfrmTrim() {
  // Every callback captures this, so all three are cleared before the player is stopped and then
  // destroyed along with the dialog.
  player_.SetOnFileOpen(nullptr);
  player_.SetOnPosition(nullptr);
  player_.SetOnState(nullptr);
  player_.Stop(true);
}

void TfrmTrim::CreateControls() {
  imgPreview = new app::TVideoWidget(this);
  imgPreview->setObjectName("imgPreview");
  imgPreview->setGeometry(36, 54, 845, 387);

  trcPreview = new TTrackBar2(this);
  trcPreview->setObjectName("trcPreview");
  trcPreview->setGeometry(41, 452, 822, 19);
  trcPreview->SetThumbSize(kSeekThumbWidth);
  trcPreview->SetTrackStyle(trUserDrawn);
  trcPreview->SetThumbStyle(tsUserDrawn);
  trcPreview->SetTickStyle(tiUserDrawn);
  // Paints the whole bar in the background colour, then a 5-pixel strip from y 7 to 11, one pixel
  // in from each end.
  trcPreview->OnDrawTrack = [](TTrackBar2* bar, QPainter& canvas) {
    canvas.fillRect(QRect(0, 0, bar->width(), bar->height()), kBarBack);
    canvas.fillRect(QRect(1, 7, bar->width() - 2, 5), kBarRest);
  };
  // The thumb picture is read once; the bar draws it at every move.
  const QPixmap thumb = app::skin::Picture(app::skin::kThumbPicture);
  // The picture is captured by value, so each draw reuses it. Left of the thumb is filled in the
  // played colour from x 5 to x + 10, and right of it in the rest colour up to 6 pixels from the
  // bar's end; the picture then goes at (x + 2, y - 1).
  trcPreview->OnDrawThumb = [thumb](TTrackBar2* bar, QPainter& canvas, int x, int y) {
    canvas.fillRect(QRect(0, 0, bar->width(), 20), kBarBack);
    canvas.fillRect(QRect(QPoint(5, 6), QPoint(x + 10, y + 7)), kBarPlayed);
    canvas.fillRect(QRect(QPoint(x + 13, 5), QPoint(bar->width() - 6, y + 8)), kBarRest);
    canvas.drawPixmap(x + 2, y - 4 + 3, thumb);
  };

  trcPosition = new TTrackBar2(this);
  trcPosition->setObjectName("trcPosition");
  trcPosition->setGeometry(32, 473, 838, 20);
  trcPosition->SetSecondThumb(true);
  trcPosition->SetTrackStyle(trUserDrawn);
  trcPosition->SetThumbStyle(tsUserDrawn);
  trcPosition->SetTickStyle(tiUserDrawn);
  // Only the background is painted here: the range and both handles are drawn in OnDrawThumb from
  // handles_.
  trcPosition->OnDrawTrack = [](TTrackBar2* bar, QPainter& canvas) {
    canvas.fillRect(QRect(0, 0, bar->width(), bar->height()), kBarBack);
  };
  // The thumb position the bar passes in is ignored. The range strip runs from StartX + 10 to EndX
  // + 2, and a handle is drawn only while its x lies within 0 to UsableWidth. The start handle is
  // drawn last, so it covers the end handle where they meet.
  trcPosition->OnDrawThumb = [this](TTrackBar2* bar, QPainter& canvas, int, int y) {
    canvas.fillRect(QRect(QPoint(0, y - 6), QPoint(bar->width(), y + 10)), kBarBack);
    canvas.fillRect(QRect(QPoint(handles_.StartX + 10, y + 2), QPoint(handles_.EndX + 2, y + 6)),
                    kRange);
    if (handles_.EndX <= handles_.UsableWidth) DrawHandle(canvas, handles_.EndX, y - 4, kEndHandle);
    if (handles_.StartX >= 0) DrawHandle(canvas, handles_.StartX, y - 4, kStartHandle);
  };
  trcPosition->OnMouseDown = [this](TTrackBar2*, Qt::MouseButtons button, Qt::KeyboardModifiers,
                                    int x, int) {
    // PressRangeBar moves whichever mark the press picks and reports it; RangeChanged then shows
    // that mark's picture.
    if (button == Qt::LeftButton) RangeChanged(PressRangeBar(handles_, x));
  };
  trcPosition->OnMouseMove = [this](TTrackBar2* bar, Qt::MouseButtons buttons,
                                    Qt::KeyboardModifiers, int x, int) {
    // Drags are ignored without the left button held, or when the marks are closer together than
    // kShortestDraggedRange.
    if (!(buttons & Qt::LeftButton) ||
        handles_.Marks.End - handles_.Marks.Start < kShortestDraggedRange)
      return;
    // In the left half between the handles, the lower thumb follows the pointer, scaled to the
    // bar's maximum: on the 838-pixel bar with a maximum of 120, x = 419 gives 60.
    if (x <= handles_.StartX + (handles_.EndX - handles_.StartX) * 0.5)
      bar->SetPositionL(static_cast<int>(static_cast<double>(x) / bar->width() * bar->Max()));
    RangeChanged(DragRangeBar(handles_, x));
  };

  Label1 = new QLabel("Trim Start: ", this);
  Label1->setObjectName("Label1");
  Label1->setGeometry(36, 506, 72, 20);
  edtStart = new QLineEdit(this);
  edtStart->setObjectName("edtStart");
  edtStart->setGeometry(110, 504, 96, 24);
  Label2 = new QLabel("Trim End: ", this);
  Label2->setObjectName("Label2");
  Label2->setGeometry(220, 506, 66, 20);
  edtTrimLength = new QLineEdit(this);
  edtTrimLength->setObjectName("edtTrimLength");
  edtTrimLength->setGeometry(288, 504, 96, 24);
  // Each edit previews the typed time without committing it; finishing the edit applies it.
  for (QLineEdit* field : {edtStart, edtTrimLength}) {
    field->setToolTip(kTimeTip);
    connect(field, &QLineEdit::textEdited, this, [this, field] { TypedMark(field, false); });
    connect(field, &QLineEdit::editingFinished, this, [this, field] { TypedMark(field, true); });
    // Enter applies the field; it must not reach the dialog's OK.
    field->installEventFilter(this);
  }

  // The third argument picks the button's picture. The three buttons placed at (0, 0) are hidden
  // below.
  imgbtnPlay = TransportButton(this, "imgbtnPlay", 0, "Play", 412, 500);
  imgbtnpause = TransportButton(this, "imgbtnpause", 1, "Pause", 446, 500);
  imgbtnStop = TransportButton(this, "imgbtnStop", 2, "Stop", 480, 500);
  imgbtnPreFrame = TransportButton(this, "imgbtnPreFrame", 3, "Previous frame", 0, 0);
  imgbtnPlaySelection = TransportButton(this, "imgbtnPlaySelection", 0, "Play selection", 0, 0);
  imgbtnNextFrame = TransportButton(this, "imgbtnNextFrame", 4, "Next frame", 0, 0);
  imgbtnMarkIn = TransportButton(this, "imgbtnMarkIn", 3,
                                 "Mark In (I): the start at the picture shown", 530, 502);
  imgbtnMarkOut = TransportButton(this, "imgbtnMarkOut", 4,
                                  "Mark Out (O): the end at the picture shown", 612, 502);
  // The two mark buttons show captions instead of pictures and are resized to 76 by 26.
  for (auto [button, caption] : {std::pair{imgbtnMarkIn, "Mark In"}, {imgbtnMarkOut, "Mark Out"}}) {
    button->setText(caption);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setAutoRaise(false);
    // Framed as the dialog's push buttons are, so they read as buttons.
    button->setStyleSheet(kTextButtonStyle);
    button->setGeometry(button->x(), button->y(), 76, 26);
  }
  // These three are created and then hidden; NextFrame stays connected to its button.
  for (QToolButton* hidden : {imgbtnPreFrame, imgbtnPlaySelection, imgbtnNextFrame}) hidden->hide();
  connect(imgbtnMarkIn, &QToolButton::clicked, this, &TfrmTrim::MarkIn);
  connect(imgbtnMarkOut, &QToolButton::clicked, this, &TfrmTrim::MarkOut);
  connect(imgbtnNextFrame, &QToolButton::clicked, this, &TfrmTrim::NextFrame);

  lblTime = new QLabel("00:00:00 / ", this);
  lblTime->setObjectName("lblTime");
  lblTime->setGeometry(740, 506, 64, 20);
  lblPTS = new QLabel("00:00:00", this);
  lblPTS->setObjectName("lblPTS");
  lblPTS->setGeometry(806, 506, 64, 20);

  btnDefault = DialogButton(this, "btnDefault", "&Default", 36, 538);
  btnOk = DialogButton(this, "btnOk", "Ok", 695, 538);
  btnCancel = DialogButton(this, "btnCancel", "Cancel", 791, 538);
  btnOk->setDefault(true);
  connect(btnDefault, &QPushButton::clicked, this, &TfrmTrim::DefaultClick);
  connect(btnOk, &QPushButton::clicked, this, &TfrmTrim::OkClick);
  // Cancel goes through done, which stops the player.
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  btnClose = CloseButton(this);
}

// Each key becomes a shortcut of the dialog's window that runs its action.
void TfrmTrim::CreateKeys() {
  struct Key {
    Qt::Key key;
    std::function<void()> action;
  };
  const Key keys[] = {
      {Qt::Key_I, [this] { MarkIn(); }},
      {Qt::Key_O, [this] { MarkOut(); }},
      {Qt::Key_Space,
       [this] {
         // Space plays while Play is enabled, otherwise pauses while Pause is enabled, and does
         // nothing when neither is.
         if (imgbtnPlay->isEnabled())
           transport_->PlayClick();
         else if (imgbtnpause->isEnabled())
           transport_->PauseClick();
       }},
      {Qt::Key_Left, [this] { StepSeconds(-1); }},
      {Qt::Key_Right, [this] { StepSeconds(1); }},
  };
  for (const Key& k : keys) {
    auto* shortcut = new QShortcut(QKeySequence(k.key), this);
    shortcut->setContext(Qt::WindowShortcut);
    connect(shortcut, &QShortcut::activated, this, k.action);
  }
}

// The base class runs first, then FormShow sets the dialog up for the current row on every
// showing.
void TfrmTrim::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormShow();
}

bool TfrmTrim::OpenInPlayer() {
  return player_.Open(fileName_, imgPreview);
}

void TfrmTrim::FormShow() {
  // loaded_ is cleared first, so an early return leaves typing ignored and OK writing nothing. The
  // bar's geometry and the time labels are reset from any earlier showing.
  loaded_ = false;
  trcPosition->setGeometry(32, 473, 838, 20);
  lblPTS->clear();
  lblTime->clear();
  // A row out of range, or media libraries that will not load, leave the dialog empty.
  if (row_ < 0 || row_ >= jobs_.RowCount()) return;
  if (!player_.LibrariesLoaded() && !player_.LoadLibraries(platform::MediaLibraryFolder())) return;
  handles_.BarWidth = trcPosition->width();
  // Half a handle, rounded: 14 / 2.0 = 7.
  handles_.LeftHalf = static_cast<int>(std::nearbyint(kHandleWidth / 2.0));
  handles_.RightHalf = handles_.LeftHalf;
  const app::TlvFilesRecord& record = jobs_.Record(row_);
  fileName_ = record.FileName;
  // transport_->Open opens fileName_ through OpenInPlayer; if it fails, loaded_ stays false.
  if (!transport_->Open()) return;
  loaded_ = true;
  // The keys act on the player, not on a field a former showing left in focus.
  if (QWidget* focused = focusWidget(); focused == edtStart || focused == edtTrimLength)
    focused->clearFocus();
  // The row's stored start and length become marks within the clip, using durationUs_ as the
  // file-open callback last set it.
  handles_.Marks = app::MarksFromRecord(record.TrimStart, record.TrimLength, durationUs_);
  PlaceHandles();
  ShowMarks();
}

int64_t TfrmTrim::DurationSeconds() const {
  return app::RoundedSeconds(durationUs_);
}

void TfrmTrim::PlaceHandles() {
  // Both handles are placed from the marks over UsableWidth, and the bar is then repainted to draw
  // them.
  handles_.StartX = HandleX(handles_.Marks.Start, durationUs_, handles_.UsableWidth);
  handles_.EndX = HandleX(handles_.Marks.End, durationUs_, handles_.UsableWidth);
  trcPosition->update();
}

void TfrmTrim::ShowMarks() {
  // committed_ is what TypedMark compares typed text with and falls back to, so it must change
  // together with the fields.
  committed_ = handles_.Marks;
  for (QLineEdit* field : {edtStart, edtTrimLength}) ShowRefused(field, false);
  edtStart->setText(QString::fromStdString(app::FormatMarkClock(handles_.Marks.Start)));
  edtTrimLength->setText(QString::fromStdString(app::FormatMarkClock(handles_.Marks.End)));
  trcPosition->update();
}

void TfrmTrim::RangeChanged(const TRangeChange& change) {
  // When both marks moved, the end's picture is the one left shown, since it is aimed at last.
  auto seconds = [](int64_t us) { return static_cast<int>(app::RoundedSeconds(us)); };
  // The release on the range bar shows the picture at the mark moved.
  if (change.Start) {
    trcPreview->SetPositionL(seconds(handles_.Marks.Start));
    transport_->AimAt(handles_.Marks.Start);
  }
  if (change.End) {
    trcPreview->SetPositionL(seconds(handles_.Marks.End));
    transport_->AimAt(handles_.Marks.End);
  }
  if (change.Start || change.End) {
    // Redraws the bar with the handles where they are now.
    trcPosition->SetPositionU(seconds(handles_.Marks.End));
    ShowMarks();
  }
}

int64_t TfrmTrim::ShownTime() const {
  // While stopped, the time comes from the seek bar's position scaled to the clip; otherwise it
  // comes from the player. Adding 500 rounds to the nearest millisecond: 4,900,499 us gives
  // 4,900,000 and 4,900,500 gives 4,901,000.
  const int64_t at = transport_->Stopped()
                         ? app::SeekTarget(trcPreview->PositionL(), trcPreview->Max(), durationUs_)
                         : player_.Position();
  // To the millisecond, inside the file.
  return std::clamp<int64_t>((at + 500) / 1000 * 1000, 0, durationUs_);
}

void TfrmTrim::MarkIn() {
  // TypedStart returns nothing when the time cannot be a start. The marks then stay as they are,
  // but the handles and fields are still redrawn, which also drops any text being typed.
  if (const auto marks = app::TypedStart(handles_.Marks, ShownTime(), durationUs_)) {
    handles_.Marks = *marks;
    trcPosition->SetPositionL(static_cast<int>(app::RoundedSeconds(handles_.Marks.Start)));
  }
  PlaceHandles();
  ShowMarks();
}

void TfrmTrim::MarkOut() {
  // As in MarkIn, a refused end leaves the marks unchanged and resets both fields.
  if (const auto marks = app::TypedEnd(handles_.Marks, ShownTime(), durationUs_)) {
    handles_.Marks = *marks;
    trcPosition->SetPositionU(static_cast<int>(app::RoundedSeconds(handles_.Marks.End)));
  }
  PlaceHandles();
  ShowMarks();
}

bool TfrmTrim::TypedMark(QLineEdit* field, bool commit) {
  // Returns whether the field's text is an accepted mark; before a file is loaded, nothing is
  // accepted.
  if (!loaded_) return false;
  const bool start = field == edtStart;
  const int64_t shown = start ? committed_.Start : committed_.End;
  // Text that still reads as the committed mark is accepted at once, without parsing.
  if (field->text().toStdString() == app::FormatMarkClock(shown)) {
    ShowRefused(field, false);
    return true;
  }
  const std::optional<int64_t> typed = app::ParseMarkClock(field->text().toStdString());
  std::optional<app::TTrimMarks> marks;
  // The typed time is checked against committed_, not handles_.Marks, so a preview left over from
  // earlier typing does not count.
  if (typed)
    marks = start ? app::TypedStart(committed_, *typed, durationUs_)
                  : app::TypedEnd(committed_, *typed, durationUs_);
  // The handles follow what is typed at once; a time that cannot be a mark
  // leaves them at the marks.
  handles_.Marks = marks ? *marks : committed_;
  PlaceHandles();
  // Acceptance clears the refused look. A refusal is marked only on commit, so half-typed text is
  // not flagged while typing.
  if (marks || commit) ShowRefused(field, !marks);
  // Previews stop here, with the handles moved and the field text untouched.
  if (!marks || !commit) return marks.has_value();
  const int64_t at = start ? marks->Start : marks->End;
  // ShowMarks commits the new marks and rewrites both fields in their standard form.
  ShowMarks();
  // While playing or paused, the player jumps to the applied mark; when stopped, only the handles
  // and fields change.
  if (!transport_->Stopped()) {
    trcPreview->SetPositionL(static_cast<int>(app::RoundedSeconds(at)));
    transport_->SeekTo(at);
  }
  return true;
}

void TfrmTrim::ShowRefused(QLineEdit* field, bool refused) {
  // A refused time stays in the field, marked, until it is mended: OK does
  // not close the dialog meanwhile.
  field->setStyleSheet(refused ? "QLineEdit { background-color: #ffd6d6; color: #000000; }" : "");
  field->setToolTip(refused ? kRefusedTimeTip : kTimeTip);
}

bool TfrmTrim::eventFilter(QObject* watched, QEvent* event) {
  // Only Return and Enter in the two fields are taken, and the event is consumed so the default OK
  // button does not fire.
  if (event->type() == QEvent::KeyPress && (watched == edtStart || watched == edtTrimLength)) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      TypedMark(static_cast<QLineEdit*>(watched), true);
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void TfrmTrim::NextFrame() {
  transport_->PauseClick();
  player_.StepNextFrame();
}

void TfrmTrim::StepSeconds(int seconds) {
  // Does nothing before a duration is known or while stopped. The seek bar is clamped from 0 to
  // the clip's seconds, so Left at 0 stays at 0, and the transport then seeks to the bar.
  if (durationUs_ <= 0 || transport_->Stopped()) return;
  const int position =
      std::clamp(trcPreview->PositionL() + seconds, 0, static_cast<int>(DurationSeconds()));
  trcPreview->SetPositionL(position);
  transport_->SeekToBar();
}

void TfrmTrim::DefaultClick() {
  // The marks are reset to the whole clip; nothing is written until OK.
  handles_.Marks = {0, durationUs_};
  PlaceHandles();
  ShowMarks();
}

void TfrmTrim::OkClick() {
  // A time still being typed counts; a refused one keeps the dialog open.
  for (QLineEdit* field : {edtStart, edtTrimLength}) {
    if (loaded_ && !TypedMark(field, true)) {
      field->setFocus();
      field->selectAll();
      return;
    }
  }
  // Without an opened file the marks are not this row's: nothing is written.
  if (loaded_ && row_ >= 0 && row_ < jobs_.RowCount()) {
    app::TlvFilesRecord record = jobs_.Record(row_);
    // TrimOnOk turns the marks into the record's start and length, and says whether the Trimmed
    // Length column gets a value.
    const app::TTrimResult result = app::TrimOnOk(handles_.Marks, durationUs_);
    record.TrimStart = result.TrimStart;
    record.TrimLength = result.TrimLength;
    jobs_.SetRecord(row_, record);
    if (result.SetColumn) jobs_.SetTrimmedLength(row_, result.ColumnLength);
  }
  accept();
}

void TfrmTrim::done(int result) {
  // accept and reject both end here, so the player stops on either.
  player_.Stop(false);
  QDialog::done(result);
}

}  // namespace dialogs
