/*
 * Builds the watermark dialog's fixed-size form and handles its keys and its closing. The
 * constructor creates the memory surface and the player, then CreateControls places each widget by
 * hand. The entry list and its buttons sit at the top left, with the Settings group of position,
 * transparency, time window and text looks below them. The preview view, transport, seek bar and
 * dialog buttons fill the column from kViewLeft. It sets the no-entry state first and only then
 * connects the handlers from the entry-list and field-choice files. The player is stopped in
 * done(), in closeEvent and in the destructor.
 */
#include "gui/dialogs/watermark_dialog.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontComboBox>
#include <QGraphicsPixmapItem>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPen>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>
#include <tuple>

#include "app/watermark_items.h"
#include "gui/controls/track_bar2.h"
#include "gui/desktop_actions.h"
#include "gui/dialogs/dialog_widgets.h"
#include "gui/dialogs/watermark_field_choices.h"
#include "gui/dialogs/watermark_list_painter.h"
#include "gui/dialogs/watermark_view.h"
#include "gui/skin.h"
#include "gui/skin_metrics.h"
#include "media/player/media_player.h"
#include "media/player/memory_surface.h"

namespace dialogs {
namespace {

constexpr const char* kHelpPage = "https://www.veyvideoconverter.org/help/watermarks";
// The embedded line break is removed and the spaces collapsed before the label shows this text, so
// the label's word wrap decides the line breaks.
constexpr const char* kRangeCaption =
    "Set the period of time when a watermark will be \r\nshown in the video";
// The range bar's track and thumbs: money green and the light blue of an
// inactive caption's gradient.
const QColor kMoneyGreen{192, 220, 192};
const QColor kGradientInactiveCaption{215, 228, 242};
// Left edge of the preview column (view, transport, seek bar, buttons).
constexpr int kViewLeft = 300;

// The seek bar's thumb travels up to its width less half the thumb.
int SeekBarUsableWidth(const TTrackBar2* bar) {
  // For example, a 595-wide bar with a thumb 16 wide would give 587. The track painter and the
  // thumb painter both end their rest stripe there.
  return bar->width() - app::skin::kThumbWidth / 2;
}

}  // namespace

// The surface and the player exist before CreateControls runs, because CreateTransport, called
// from it, may need them.
TfrmWaterMark::TfrmWaterMark(QWidget* parent)
    : QDialog(parent),
      surface_(std::make_unique<media::TMemorySurface>()),
      player_(std::make_unique<media::TMediaPlayer>()) {
  setObjectName("frmWaterMark");
  setWindowTitle("Water Mark");
  // The form uses absolute geometry throughout, so the size is fixed to keep every hand-placed
  // widget inside it.
  setFixedSize(kWaterMarkClientWidth, kWaterMarkClientHeight);
  setAutoFillBackground(true);
  QPalette colours = palette();
  colours.setColor(QPalette::Window, QColor(0xC0, 0xC9, 0xD6));  // 14076352 as BGR
  setPalette(colours);
  // All widgets and connections are made here; the members stay null until this returns.
  CreateControls();
}

TfrmWaterMark::~TfrmWaterMark() {
  // The destructor body runs before surface_ and player_ are released, so the player stops while
  // the surface it draws into still exists.
  StopPlayer();
}

void TfrmWaterMark::CreateControls() {
  lblTitle = new QLabel("Watermark", this);
  lblTitle->setObjectName("lblTitle");
  lblTitle->setGeometry(12, 8, 300, 26);
  QFont titleFont = lblTitle->font();
  titleFont.setPointSize(13);
  titleFont.setBold(true);
  lblTitle->setFont(titleFont);
  btnClose = CloseButton(this);

  // Every top button made here is 26 high; only the place, width, object name and caption vary.
  const auto button = [this](QPushButton*& target, const char* name, const char* text, int x, int y,
                             int w) {
    target = new QPushButton(text, this);
    target->setObjectName(name);
    target->setGeometry(x, y, w, 26);
  };
  button(btnAddText, "btnAddText", "Add Text", 8, 43, 90);
  button(btnAddImage, "btnAddImage", "Add Image", 102, 43, 90);
  button(btnDelete, "btnDelete", "Delete", 196, 43, 90);
  lsbox = new QListWidget(this);
  lsbox->setObjectName("lsbox");
  // The list is four rows tall plus a 4-pixel frame allowance, so Up at y 74 and Down at y 104 sit
  // beside its first rows.
  lsbox->setGeometry(8, 74, 226, 4 * kWaterMarkListRowHeight + 4);
  // The list takes ownership of the painter as the delegate's parent; it draws each row from the
  // kind stored on the item.
  lsbox->setItemDelegate(new TWaterMarkListPainter(lsbox));
  lsbox->setUniformItemSizes(true);
  lsbox->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lsbox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  lsbox->setTextElideMode(Qt::ElideRight);
  button(btnUp, "btnUp", "Up", 238, 74, 48);
  button(btnDown, "btnDown", "Down", 238, 104, 48);
  // The in-place editor of a text entry, laid over its row when opened.
  edt1 = new QLineEdit(lsbox);
  // Its parent is the list, so EditEntryText gives it coordinates inside the list rather than
  // inside the dialog.
  edt1->setObjectName("edt1");
  QFont editFont = edt1->font();
  editFont.setPointSize(11);
  edt1->setFont(editFont);
  edt1->hide();

  auto* settings = new QGroupBox("Settings", this);
  settings->setObjectName("suiGroupBox1");
  settings->setGeometry(8, 180, 280, 420);
  QFont small = settings->font();
  small.setPointSize(8);
  settings->setFont(small);
  // Unlike the rest of the form, the Settings group is laid out by this vertical layout, top to
  // bottom in the order the rows are added.
  auto* rows = new QVBoxLayout(settings);
  rows->setContentsMargins(8, 4, 8, 6);
  rows->setSpacing(2);
  const auto caption = [settings](const char* text) {
    auto* label = new QLabel(text, settings);
    label->setFixedHeight(16);
    return label;
  };
  // Each call adds a caption, then a row with a stretching slider and a fixed 54x22 read-only
  // field that mirrors the slider's value through the entry-list handlers.
  const auto bar = [&](QSlider*& slider, QLineEdit*& edit, const char* sliderName,
                       const char* editName, const char* text, int maximum) {
    rows->addWidget(caption(text));
    auto* row = new QHBoxLayout;
    slider = new QSlider(Qt::Horizontal, settings);
    slider->setObjectName(sliderName);
    slider->setRange(0, maximum);
    edit = new QLineEdit(settings);
    edit->setObjectName(editName);
    edit->setReadOnly(true);
    edit->setFixedSize(54, 22);
    row->addWidget(slider, 1);
    row->addWidget(edit);
    rows->addLayout(row);
  };
  // Both position bars span 0 to kWmStartPositionRange. MoveSelected leaves a bar unchanged when a
  // place lies outside this span.
  bar(trcTextHoriz, edtTextHoriz, "trcTextHoriz", "edtTextHoriz",
      "Horizontal Position:", kWmStartPositionRange);
  bar(trcTextVert, edtTextVert, "trcTextVert", "edtTextVert",
      "Vertical Position:", kWmStartPositionRange);
  // Transparency runs from 0 to kWmMaxAlpha; RebuildLayer divides the value by 255 to get a layer
  // opacity.
  bar(trcTextTran, edtTextTran, "trcTextTran", "edtTextTran", "Transparency:", kWmMaxAlpha);

  rows->addSpacing(4);
  // The caption's own line break falls mid-sentence in a wider font; the
  // label wraps the words to its width instead.
  auto* rangeCaption =
      new QLabel(QString(kRangeCaption).replace("\r\n", QString()).simplified(), settings);
  rangeCaption->setWordWrap(true);
  rows->addWidget(rangeCaption);
  // This is the two-thumb window bar in whole seconds. Its maximum stays 0 until a file gives it a
  // duration.
  trcRange = new TTrackBar2(settings);
  trcRange->setObjectName("trcRange");
  trcRange->SetSecondThumb(true);
  trcRange->SetThumbStyle(tsRectangle);
  trcRange->SetTrackSize(6);
  trcRange->SetThumbSize(12);
  trcRange->SetTrackColor(kMoneyGreen);
  trcRange->SetThumbColor(kGradientInactiveCaption);
  trcRange->SetTickStyle(tiUserDrawn);
  trcRange->SetMax(0);
  trcRange->setFixedHeight(22);
  rows->addWidget(trcRange);
  auto* times = new QGridLayout;
  times->setHorizontalSpacing(2);
  times->setVerticalSpacing(0);
  // Each call fills two grid columns: the caption across both, the time field in the first and the
  // stacked up/down arrows in the second.
  const auto timeEdit = [&](QLineEdit*& edit, QToolButton*& up, QToolButton*& down,
                            const char* name, const char* upName, const char* downName,
                            const char* text, int column) {
    times->addWidget(caption(text), 0, column, 1, 2);
    edit = new QLineEdit(settings);
    edit->setObjectName(name);
    edit->setFixedSize(80, 22);
    edit->setToolTip(kWindowTimeTip);
    // Enter applies the typed second; it must not reach the dialog's OK.
    edit->installEventFilter(this);
    times->addWidget(edit, 1, column);
    auto* arrows = new QVBoxLayout;
    arrows->setSpacing(0);
    // Up and down buttons are built the same way, differing only in the member written, the object
    // name and the arrow.
    for (auto [target, arrowName, type] :
         {std::tuple{&up, upName, Qt::UpArrow}, std::tuple{&down, downName, Qt::DownArrow}}) {
      *target = new QToolButton(settings);
      (*target)->setObjectName(arrowName);
      (*target)->setArrowType(type);
      (*target)->setFixedSize(18, 11);
      arrows->addWidget(*target);
    }
    times->addLayout(arrows, 1, column + 1);
  };
  // The start field uses columns 0 and 1 and the end field columns 3 and 4. Column 2 is a 16-pixel
  // gap, and the stretch in column 5 keeps both fields at the left.
  timeEdit(edtStart, btnStartUp1, btnStartUpStartDown, "edtStart", "btnStartUp1",
           "btnStartUpStartDown", "Start time:", 0);
  timeEdit(edtEnd, btnStartUpEndUp, btnStartUpEndDown, "edtEnd", "btnStartUpEndUp",
           "btnStartUpEndDown", "End Time:", 3);
  times->setColumnMinimumWidth(2, 16);
  times->setColumnStretch(5, 1);
  rows->addLayout(times);

  rows->addSpacing(4);
  auto* background = new QGroupBox("Font background color", settings);
  background->setObjectName("suiGroupBox2");
  auto* choices = new QGridLayout(background);
  choices->setContentsMargins(6, 2, 6, 4);
  choices->setVerticalSpacing(0);
  rb1 = new QRadioButton("Background color", background);
  rb1->setObjectName("rb1");
  rb2 = new QRadioButton("Transparent", background);
  rb2->setObjectName("rb2");
  suiColorBoxbackground = new QComboBox(background);
  suiColorBoxbackground->setObjectName("suiColorBoxbackground");
  // The same colour list fills this box and the font-colour box; BoxColor reads the choice back
  // when AddText builds a new entry.
  FillColorBox(suiColorBoxbackground);
  choices->addWidget(rb1, 0, 0);
  choices->addWidget(suiColorBoxbackground, 0, 1);
  choices->addWidget(rb2, 1, 0);
  rows->addWidget(background);

  auto* looks = new QGridLayout;
  looks->setHorizontalSpacing(4);
  looks->setVerticalSpacing(3);
  suiColorBoxcmb = new QComboBox(settings);
  suiColorBoxcmb->setObjectName("suiColorBoxcmb");
  FillColorBox(suiColorBoxcmb);
  suiFontSizeCmb = new QComboBox(settings);
  suiFontSizeCmb->setObjectName("suiFontSizeCmb");
  FillFontSizeBox(suiFontSizeCmb);
  suiFontCmb = new QFontComboBox(settings);
  suiFontCmb->setObjectName("suiFontCmb");
  suiFontCmb->setMinimumContentsLength(8);
  looks->addWidget(caption("Font Color:"), 0, 0);
  looks->addWidget(suiColorBoxcmb, 0, 1);
  looks->addWidget(caption("Font Size:"), 0, 2);
  looks->addWidget(suiFontSizeCmb, 0, 3);
  looks->addWidget(caption("Font:"), 1, 0);
  looks->addWidget(suiFontCmb, 1, 1, 1, 3);
  looks->setColumnStretch(1, 1);
  rows->addLayout(looks);
  auto* styles = new QGridLayout;
  styles->setVerticalSpacing(0);
  const auto check = [&](QCheckBox*& target, const char* name, const char* text, int at) {
    target = new QCheckBox(text, settings);
    target->setObjectName(name);
    // The four boxes fill a two-by-two grid: index 0 to (0,0), 1 to (0,1), 2 to (1,0) and 3 to
    // (1,1).
    styles->addWidget(target, at / 2, at % 2);
  };
  check(suiChkBold, "suiChkBold", "Bold", 0);
  check(suiChkItalic, "suiChkItalic", "Italic", 1);
  check(suiChkUnderline, "suiChkUnderline", "Underline", 2);
  check(suiChkStrikeOut, "suiChkStrikeOut", "Strikeout", 3);
  rows->addLayout(styles);
  rows->addStretch(1);

  // The scene's coordinates are source pixels, so a layer's position is the saved place itself,
  // whatever the view's zoom.
  scene_ = new QGraphicsScene(this);
  ImgView = new TWaterMarkView(this);
  ImgView->setObjectName("ImgView");
  ImgView->setGeometry(kViewLeft, 43, 592, 427);
  ImgView->setScene(scene_);
  // The frame picture sits at z -2, under the entry layers, which RestackLayers numbers from 0
  // upward.
  picture_ = scene_->addPixmap(QPixmap());
  picture_->setZValue(-2);
  cropOutline_ = scene_->addRect(QRectF(), QPen(QColor(0, 128, 0), 2), Qt::NoBrush);
  // The crop outline and the selection frame sit far above any entry layer's z, so they stay
  // visible over every watermark.
  cropOutline_->setZValue(1e6);
  selectionFrame_ = new TSelectionFrame;
  scene_->addItem(selectionFrame_);
  selectionFrame_->setZValue(1e6 + 1);
  selectionFrame_->setVisible(false);

  imgbtnPlay = TransportButton(this, "imgbtnPlay", 0, "Play", kViewLeft, 476);
  imgbtnpause = TransportButton(this, "imgbtnpause", 1, "Pause", kViewLeft + 34, 476);
  lblTime = new QLabel("00:00:00 / ", this);
  lblTime->setObjectName("lblTime");
  lblTime->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  // The two labels form "elapsed / total" flush with the view's right edge: this one right-aligned
  // ends at 522, and lblPTS starts there.
  lblTime->setGeometry(kViewLeft + 592 - 150, 481, 80, 20);
  lblPTS = new QLabel("00:00:00", this);
  lblPTS->setObjectName("lblPTS");
  lblPTS->setGeometry(kViewLeft + 592 - 68, 481, 68, 20);
  trcPreview = new TTrackBar2(this);
  trcPreview->setObjectName("trcPreview");
  trcPreview->setGeometry(kViewLeft, 512, 595, 20);
  trcPreview->SetThumbSize(15);  // as the crop dialog's seek bar: the thumb picture sits inside
  trcPreview->SetTrackStyle(trUserDrawn);
  trcPreview->SetThumbStyle(tsUserDrawn);
  trcPreview->SetTickStyle(tiUserDrawn);
  trcPreview->SetMax(0);
  // The track painter fills the whole bar with the back colour, then a 6-high rest stripe from x 1
  // to the usable width less 2.
  trcPreview->OnDrawTrack = [](TTrackBar2* bar, QPainter& canvas) {
    canvas.fillRect(QRect(0, 0, bar->width(), bar->height()), kBarBack);
    canvas.fillRect(QRect(1, 7, SeekBarUsableWidth(bar) - 2, 6), kBarRest);
  };
  // The thumb picture is read once; the bar draws it at every move.
  const QPixmap thumb = app::skin::Picture(app::skin::kThumbPicture);
  trcPreview->OnDrawThumb = [thumb](TTrackBar2* bar, QPainter& canvas, int x, int y) {
    canvas.fillRect(QRect(0, 0, bar->width(), 20), kBarBack);
    // The played stripe runs from x 5 to just left of the thumb and the rest stripe from just
    // right of it to the usable width. The thumb picture is drawn 3 pixels above y.
    canvas.fillRect(QRect(QPoint(5, 6), QPoint(x + 10, y + 7)), kBarPlayed);
    canvas.fillRect(QRect(QPoint(x + 13, 5), QPoint(SeekBarUsableWidth(bar), y + 8)), kBarRest);
    canvas.drawPixmap(x + 2, y - 6 + 3, thumb);
  };
  // CreateTransport runs only after both transport buttons, the time labels and the seek bar
  // exist.
  CreateTransport();

  // The rule of the time window, in sight under the seek bar.
  lblWindowRule = new QLabel(kWmWindowRule, this);
  lblWindowRule->setObjectName("lblWindowRule");
  lblWindowRule->setGeometry(kViewLeft, 538, 595, 20);
  btnHelp = DialogButton(this, "btnHelp", "&Help", kViewLeft, 566);
  btnOk = DialogButton(this, "btnOk", "Ok", kViewLeft + 592 - 186, 566);
  btnCancel = DialogButton(this, "btnCancel", "Cancel", kViewLeft + 592 - 90, 566);

  // These three calls put the form into its no-entry state before any connection exists, so none
  // of the values set here reach a handler.
  ShowStartingChoices();
  SetEditingEnabled(false);
  ShowTimeEdits(0, 0);

  // These are connected last, so only later changes by the user or by the entry code reach the
  // handlers.
  ConnectEntryList();
  ConnectFieldChoices();
  // The help button opens a fixed help page outside the program through the desktop.
  connect(btnHelp, &QPushButton::clicked, this, [] { app::OpenUrl(kHelpPage); });
  connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Return, Enter and Escape in the in-place editor end the editing there;
// they must not reach the dialog, where they would press OK or Cancel. In
// the list, F2 renames the current text entry and Delete deletes the entry.
bool TfrmWaterMark::eventFilter(QObject* watched, QEvent* event) {
  // Only key presses are filtered; every other event goes on to the base filter unchanged.
  if (event->type() != QEvent::KeyPress) return QDialog::eventFilter(watched, event);
  const int key = static_cast<QKeyEvent*>(event)->key();
  if ((watched == edtStart || watched == edtEnd) &&
      (key == Qt::Key_Return || key == Qt::Key_Enter)) {
    // The key is swallowed even when TypedWindow refuses the second, so a bad time never presses
    // OK. The field keeps its marked text.
    TypedWindow(static_cast<QLineEdit*>(watched));
    return true;
  }
  // Escape closes the editor like Return does; the text typed so far stays, because textEdited has
  // already stored it.
  if (watched == edt1 && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape)) {
    CloseInlineEditor();
    lsbox->setFocus();
    return true;
  }
  if (watched == lsbox && key == Qt::Key_F2) {
    // F2 opens the editor on the current selection; EditEntryText ignores it when that entry is
    // not text or nothing is selected.
    EditEntryText(selected_);
    return true;
  }
  if (watched == lsbox && key == Qt::Key_Delete) {
    DeleteEntry();
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

// Every way of accepting, including Return in another control, passes through here. Only
// acceptance checks the time fields; Cancel never does.
void TfrmWaterMark::done(int result) {
  // A time still being typed counts; a refused one keeps the dialog open.
  if (result == QDialog::Accepted)
    for (QLineEdit* edit : {edtStart, edtEnd})
      if (!TypedWindow(edit)) {
        edit->setFocus();
        edit->selectAll();
        return;
      }
  // The player is stopped only when the dialog really closes, so a refused time leaves the preview
  // running.
  StopPlayer();
  QDialog::done(result);
}

void TfrmWaterMark::closeEvent(QCloseEvent* event) {
  StopPlayer();
  QDialog::closeEvent(event);
}

}  // namespace dialogs
