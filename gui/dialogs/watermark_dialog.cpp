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
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <tuple>

#include "app/clock_text.h"
#include "app/trim_range.h"
#include "gui/controls/track_bar2.h"
#include "gui/desktop_actions.h"
#include "gui/dialogs/dialog_widgets.h"
#include "gui/dialogs/watermark_list_painter.h"
#include "gui/dialogs/watermark_view.h"
#include "gui/file_choice.h"
#include "gui/skin.h"
#include "gui/skin_metrics.h"
#include "media/player/media_player.h"
#include "media/player/memory_surface.h"
#include "platform/folders.h"
#include "render/watermark_text.h"

namespace dialogs {
namespace {

// The colour boxes' standard colours, in their list order.
struct TNamedColor {
  const char* Name;
  app::TWmColor Color;
};
constexpr TNamedColor kColors[] = {
    {"Black", {0, 0, 0}},       {"Maroon", {128, 0, 0}},    {"Green", {0, 128, 0}},
    {"Olive", {128, 128, 0}},   {"Navy", {0, 0, 128}},      {"Purple", {128, 0, 128}},
    {"Teal", {0, 128, 128}},    {"Gray", {128, 128, 128}},  {"Silver", {192, 192, 192}},
    {"Red", {255, 0, 0}},       {"Lime", {0, 255, 0}},      {"Yellow", {255, 255, 0}},
    {"Blue", {0, 0, 255}},      {"Fuchsia", {255, 0, 255}}, {"Aqua", {0, 255, 255}},
    {"White", {255, 255, 255}},
};
constexpr int kFontColorEntry = 12;       // blue
constexpr int kBackgroundColorEntry = 2;  // green
constexpr int kFontSizeEntry = 19;        // "26"
constexpr int kStartTransparency = 125;
constexpr int kLayerKindRole = 0;  // item data: the layer's kind
constexpr const char* kHelpPage = "https://www.veyvideoconverter.org/help/watermarks";
constexpr const char* kRangeCaption =
    "Set the period of time when a watermark will be \r\nshow in the video";
// The range bar's track and thumbs: money green and the light blue of an
// inactive caption's gradient.
const QColor kMoneyGreen{192, 220, 192};
const QColor kGradientInactiveCaption{215, 228, 242};
// Left edge of the preview column (view, transport, seek bar, buttons).
constexpr int kViewLeft = 300;
// A press on the seek bar plays on this long after its two seeks.
constexpr int kSeekResumeDelayMs = 500;
// The inline editor over a list row.
constexpr int kEditorLeft = 21;
constexpr int kEditorHeight = 20;

// The seek bar's thumb travels up to its width less half the thumb.
int SeekBarUsableWidth(const TTrackBar2* bar) {
  return bar->width() - app::skin::kThumbWidth / 2;
}

QColor ToQColor(const app::TWmColor& color) {
  return QColor(color.Red, color.Green, color.Blue);
}

QPixmap ColorSwatch(const app::TWmColor& color) {
  QPixmap swatch(16, 12);
  swatch.fill(ToQColor(color));
  return swatch;
}

void FillColorBox(QComboBox* box) {
  for (const TNamedColor& entry : kColors)
    box->addItem(QIcon(ColorSwatch(entry.Color)), entry.Name,
                 QColor(entry.Color.Red, entry.Color.Green, entry.Color.Blue));
}

app::TWmColor BoxColor(const QComboBox* box) {
  const QColor color = box->currentData().value<QColor>();
  return {static_cast<uint8_t>(color.red()), static_cast<uint8_t>(color.green()),
          static_cast<uint8_t>(color.blue())};
}

// Shows the colour in the box, adding it when it is not a standard one.
void SetBoxColor(QComboBox* box, const app::TWmColor& color) {
  const QColor wanted = ToQColor(color);
  int index = box->findData(wanted);
  if (index < 0) {
    box->addItem(QIcon(ColorSwatch(color)), wanted.name(), wanted);
    index = box->count() - 1;
  }
  box->setCurrentIndex(index);
}

QImage ReadPicture(const std::string& file) {
  QImage image(QString::fromStdString(file));
  if (image.isNull()) return image;
  return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

}  // namespace

TfrmWaterMark::TfrmWaterMark(QWidget* parent)
    : QDialog(parent),
      surface_(std::make_unique<media::TMemorySurface>()),
      player_(std::make_unique<media::TMediaPlayer>()) {
  setObjectName("frmWaterMark");
  setWindowTitle("Water Mark");
  setFixedSize(kWaterMarkClientWidth, kWaterMarkClientHeight);
  setAutoFillBackground(true);
  QPalette colours = palette();
  colours.setColor(QPalette::Window, QColor(0xC0, 0xC9, 0xD6));  // 14076352 as BGR
  setPalette(colours);
  CreateControls();
}

TfrmWaterMark::~TfrmWaterMark() {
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
  lsbox->setGeometry(8, 74, 226, 4 * kWaterMarkListRowHeight + 4);
  lsbox->setItemDelegate(new TWaterMarkListPainter(lsbox));
  lsbox->setUniformItemSizes(true);
  lsbox->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lsbox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  lsbox->setTextElideMode(Qt::ElideRight);
  button(btnUp, "btnUp", "Up", 238, 74, 48);
  button(btnDown, "btnDown", "Down", 238, 104, 48);
  // The in-place editor of a text entry, laid over its row when opened.
  edt1 = new QLineEdit(lsbox);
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
  auto* rows = new QVBoxLayout(settings);
  rows->setContentsMargins(8, 4, 8, 6);
  rows->setSpacing(2);
  const auto caption = [settings](const char* text) {
    auto* label = new QLabel(text, settings);
    label->setFixedHeight(16);
    return label;
  };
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
  bar(trcTextHoriz, edtTextHoriz, "trcTextHoriz", "edtTextHoriz", "Horizontal Position:", 100);
  bar(trcTextVert, edtTextVert, "trcTextVert", "edtTextVert", "Vertical Position:", 100);
  bar(trcTextTran, edtTextTran, "trcTextTran", "edtTextTran", "Transparency:", 255);

  rows->addSpacing(4);
  // The caption's own line break falls mid-sentence in a wider font; the
  // label wraps the words to its width instead.
  auto* rangeCaption =
      new QLabel(QString(kRangeCaption).replace("\r\n", QString()).simplified(), settings);
  rangeCaption->setWordWrap(true);
  rows->addWidget(rangeCaption);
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
  const auto timeEdit = [&](QLineEdit*& edit, QToolButton*& up, QToolButton*& down,
                            const char* name, const char* upName, const char* downName,
                            const char* text, int column) {
    times->addWidget(caption(text), 0, column, 1, 2);
    edit = new QLineEdit(settings);
    edit->setObjectName(name);
    edit->setReadOnly(true);
    edit->setFixedSize(80, 22);
    times->addWidget(edit, 1, column);
    auto* arrows = new QVBoxLayout;
    arrows->setSpacing(0);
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
  for (int size = 7; size <= 70; ++size) suiFontSizeCmb->addItem(QString::number(size));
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
    styles->addWidget(target, at / 2, at % 2);
  };
  check(suiChkBold, "suiChkBold", "Bold", 0);
  check(suiChkItalic, "suiChkItalic", "Italic", 1);
  check(suiChkUnderline, "suiChkUnderline", "Underline", 2);
  check(suiChkStrikeOut, "suiChkStrikeOut", "Strikeout", 3);
  rows->addLayout(styles);
  rows->addStretch(1);

  scene_ = new QGraphicsScene(this);
  ImgView = new TWaterMarkView(this);
  ImgView->setObjectName("ImgView");
  ImgView->setGeometry(kViewLeft, 43, 592, 427);
  ImgView->setScene(scene_);
  picture_ = scene_->addPixmap(QPixmap());
  picture_->setZValue(-2);
  cropOutline_ = scene_->addRect(QRectF(), QPen(QColor(0, 128, 0), 2), Qt::NoBrush);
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
  trcPreview->OnDrawTrack = [](TTrackBar2* bar, QPainter& canvas) {
    canvas.fillRect(QRect(0, 0, bar->width(), bar->height()), kBarBack);
    canvas.fillRect(QRect(1, 7, SeekBarUsableWidth(bar) - 2, 6), kBarRest);
  };
  // The thumb picture is read once; the bar draws it at every move.
  const QPixmap thumb = app::skin::Picture(app::skin::kThumbPicture);
  trcPreview->OnDrawThumb = [thumb](TTrackBar2* bar, QPainter& canvas, int x, int y) {
    canvas.fillRect(QRect(0, 0, bar->width(), 20), kBarBack);
    canvas.fillRect(QRect(QPoint(5, 6), QPoint(x + 10, y + 7)), kBarPlayed);
    canvas.fillRect(QRect(QPoint(x + 13, 5), QPoint(SeekBarUsableWidth(bar), y + 8)), kBarRest);
    canvas.drawPixmap(x + 2, y - 6 + 3, thumb);
  };
  trcPreview->OnMouseDown = [this](TTrackBar2*, Qt::MouseButtons button, Qt::KeyboardModifiers,
                                   int x, int) {
    if (button == Qt::LeftButton) SeekBarPressed(x);
  };
  trcPreview->OnMouseMove = [this](TTrackBar2*, Qt::MouseButtons buttons, Qt::KeyboardModifiers,
                                   int x, int) {
    if (buttons & Qt::LeftButton) SeekBarDragged(x);
  };
  trcPreview->OnMouseUp = [this](TTrackBar2*, Qt::MouseButtons button, Qt::KeyboardModifiers, int,
                                 int) {
    if (button != Qt::LeftButton) return;
    seekButtonDown_ = false;
  };
  seekResume_ = new QTimer(this);
  seekResume_->setSingleShot(true);
  seekResume_->setInterval(kSeekResumeDelayMs);
  connect(seekResume_, &QTimer::timeout, this, [this] { player_->Resume(); });

  btnHelp = DialogButton(this, "btnHelp", "&Help", kViewLeft, 566);
  btnOk = DialogButton(this, "btnOk", "Ok", kViewLeft + 592 - 186, 566);
  btnCancel = DialogButton(this, "btnCancel", "Cancel", kViewLeft + 592 - 90, 566);

  // Starting values of the item controls, then disabled until an entry exists.
  suiFontSizeCmb->setCurrentIndex(kFontSizeEntry);
  suiColorBoxcmb->setCurrentIndex(kFontColorEntry);
  suiColorBoxbackground->setCurrentIndex(kBackgroundColorEntry);
  trcTextTran->setValue(kStartTransparency);
  edtTextTran->setText(QString::number(kStartTransparency));
  rb1->setChecked(true);
  SetEditingEnabled(false);
  ShowTimeEdits(0, 0);

  connect(btnAddText, &QPushButton::clicked, this, &TfrmWaterMark::AddText);
  connect(btnAddImage, &QPushButton::clicked, this, &TfrmWaterMark::AddImage);
  connect(btnDelete, &QPushButton::clicked, this, &TfrmWaterMark::DeleteEntry);
  connect(btnUp, &QPushButton::clicked, this, &TfrmWaterMark::MoveUp);
  connect(btnDown, &QPushButton::clicked, this, &TfrmWaterMark::MoveDown);
  connect(lsbox, &QListWidget::currentRowChanged, this, [this](int row) {
    if (!loading_ && row != selected_) SelectEntry(row);
  });
  connect(lsbox, &QListWidget::itemDoubleClicked, this,
          [this](QListWidgetItem* item) { EditEntryText(lsbox->row(item)); });
  lsbox->installEventFilter(this);  // F2 renames, Delete deletes
  connect(edt1, &QLineEdit::textEdited, this, [this](const QString& text) {
    if (editing_ < 0 || editing_ >= static_cast<int>(entries_.size())) return;
    entries_[editing_].Mark.Text = text.toStdString();
    loading_ = true;
    lsbox->item(editing_)->setText(text);
    loading_ = false;
    RebuildLayer(editing_);
  });
  connect(edt1, &QLineEdit::editingFinished, this, &TfrmWaterMark::CloseInlineEditor);
  edt1->installEventFilter(this);

  connect(trcTextHoriz, &QSlider::valueChanged, this, [this](int value) {
    edtTextHoriz->setText(QString::number(value));
    if (loading_ || selected_ < 0) return;
    const app::TWmRec& mark = entries_[selected_].Mark;
    MoveSelected(value, mark.Kind == app::kWmKindText ? mark.TextTop : mark.ImageTop);
  });
  connect(trcTextVert, &QSlider::valueChanged, this, [this](int value) {
    edtTextVert->setText(QString::number(value));
    if (loading_ || selected_ < 0) return;
    const app::TWmRec& mark = entries_[selected_].Mark;
    MoveSelected(mark.Kind == app::kWmKindText ? mark.TextLeft : mark.ImageLeft, value);
  });
  connect(trcTextTran, &QSlider::valueChanged, this, [this](int value) {
    edtTextTran->setText(QString::number(value));
    if (loading_) return;
    ApplyToSelected(
        [value](app::TWmRec& mark) {
          (mark.Kind == app::kWmKindText ? mark.TextAlpha : mark.ImageAlpha) = value;
        },
        false);
  });
  trcRange->OnChange = [this](TTrackBar2*) { RangeChanged(); };
  connect(btnStartUp1, &QToolButton::clicked, this, [this] { StepRange(1, 0); });
  connect(btnStartUpStartDown, &QToolButton::clicked, this, [this] { StepRange(-1, 0); });
  connect(btnStartUpEndUp, &QToolButton::clicked, this, [this] { StepRange(0, 1); });
  connect(btnStartUpEndDown, &QToolButton::clicked, this, [this] { StepRange(0, -1); });

  const auto textChange = [this](std::function<void(app::TWmRec&)> change) {
    if (!loading_) ApplyToSelected(change, true);
  };
  connect(rb1, &QRadioButton::toggled, this, [this, textChange](bool on) {
    suiColorBoxbackground->setEnabled(on && rb1->isEnabled());
    textChange([on](app::TWmRec& mark) { mark.HasBackColor = on; });
  });
  connect(suiColorBoxbackground, &QComboBox::currentIndexChanged, this, [this, textChange] {
    const app::TWmColor color = BoxColor(suiColorBoxbackground);
    textChange([color](app::TWmRec& mark) { mark.BackColor = color; });
  });
  connect(suiColorBoxcmb, &QComboBox::currentIndexChanged, this, [this, textChange] {
    const app::TWmColor color = BoxColor(suiColorBoxcmb);
    textChange([color](app::TWmRec& mark) { mark.Font.Color = color; });
  });
  connect(suiFontCmb, &QFontComboBox::currentFontChanged, this, [textChange](const QFont& font) {
    const std::string name = font.family().toStdString();
    textChange([name](app::TWmRec& mark) { mark.Font.Name = name; });
  });
  connect(suiFontSizeCmb, &QComboBox::currentTextChanged, this, [textChange](const QString& text) {
    const int size = text.toInt();
    if (size > 0) textChange([size](app::TWmRec& mark) { mark.Font.Size = size; });
  });
  const auto style = [textChange](QCheckBox* box, bool app::TWmFont::*flag) {
    QObject::connect(box, &QCheckBox::toggled, box, [textChange, flag](bool on) {
      textChange([flag, on](app::TWmRec& mark) { mark.Font.*flag = on; });
    });
  };
  style(suiChkBold, &app::TWmFont::Bold);
  style(suiChkItalic, &app::TWmFont::Italic);
  style(suiChkUnderline, &app::TWmFont::Underline);
  style(suiChkStrikeOut, &app::TWmFont::StrikeOut);

  connect(ImgView, &TWaterMarkView::LayerPressed, this, [this](QGraphicsItem* item, QPointF) {
    for (size_t i = 0; i < entries_.size(); ++i)
      if (entries_[i].Layer == item) SelectEntry(static_cast<int>(i));
    if (selected_ >= 0 && entries_[selected_].Layer != nullptr)
      pressCorner_ = entries_[selected_].Layer->pos().toPoint();
  });
  connect(ImgView, &TWaterMarkView::LayerDragged, this, [this](QPointF grab, QPointF now) {
    if (selected_ < 0) return;
    const auto corner = ImgView->Mapping().DraggedCorner({pressCorner_.x(), pressCorner_.y()},
                                                         {grab.x(), grab.y()}, {now.x(), now.y()});
    MoveSelected(corner.first, corner.second);
    lsbox->setFocus();
  });

  connect(imgbtnPlay, &QToolButton::clicked, this, &TfrmWaterMark::Play);
  connect(imgbtnpause, &QToolButton::clicked, this, &TfrmWaterMark::Pause);
  connect(btnHelp, &QPushButton::clicked, this, [] { app::OpenUrl(kHelpPage); });
  connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

bool TfrmWaterMark::Prepare(const app::TlvFilesRecord& record, bool mute) {
  record_ = record;
  player_->SetOnFileOpen([this](media::TCustomPlayer*, int64_t duration, int32_t width,
                                int32_t height, int32_t& screenWidth, int32_t& screenHeight) {
    // The hidden surface only needs a token size; the hook gets full frames.
    screenWidth = 64;
    screenHeight = 48;
    OnFileOpen(duration, width, height);
  });
  player_->SetOnHook([this](media::TCustomPlayer*, platform::Bitmap24& bitmap, int64_t pts) {
    OnHook(bitmap.Bits(), bitmap.Width(), bitmap.Height(), bitmap.Stride(), pts);
  });
  player_->SetOnState([this](media::TCustomPlayer*, media::TPlayState state) {
    if (state == media::psEnd) OnEnd();
  });
  player_->SetMute(mute);
  player_->SetHook(true);
  bool opened =
      player_->LibrariesLoaded() || player_->LoadLibraries(platform::ProgramFolder() + "LibAV");
  if (opened) opened = player_->Open(record.FileName, surface_.get());
  if (opened) {
    imgbtnPlay->setEnabled(false);
    imgbtnpause->setEnabled(true);
  } else {
    // Without a picture the entries can still be edited on the frame size
    // the record's entries need; positions stay as they are.
    OnFileOpen(static_cast<int64_t>(record.DurationSeconds) * 1000000, 0, 0);
    imgbtnPlay->setEnabled(false);
    imgbtnpause->setEnabled(false);
  }
  return opened;
}

void TfrmWaterMark::OnFileOpen(int64_t duration, int width, int height) {
  duration_ = std::max<int64_t>(0, duration);
  frameSize_ = QSize(std::max(0, width), std::max(0, height));
  lblPTS->setText(QString::fromStdString(app::FormatClock(std::llround(duration_ / 1e6))));
  const int seconds = app::DurationInSeconds(duration_);
  loading_ = true;
  trcRange->SetMin(0);
  trcRange->SetMax(seconds);
  trcRange->SetPositionL(0);
  trcRange->SetPositionU(trcRange->Max());
  trcPreview->SetMax(static_cast<int>(std::llround(duration_ / 1e6)));
  trcPreview->SetPositionL(0);
  trcTextHoriz->setRange(0, frameSize_.width());
  trcTextVert->setRange(0, frameSize_.height());
  loading_ = false;

  QImage black(std::max(1, frameSize_.width()), std::max(1, frameSize_.height()),
               QImage::Format_RGB32);
  black.fill(Qt::black);
  picture_->setPixmap(QPixmap::fromImage(black));
  scene_->setSceneRect(0, 0, black.width(), black.height());
  cropOutline_->setRect(QRectF(record_.CropLeft, record_.CropTop,
                               frameSize_.width() - record_.CropRight - record_.CropLeft,
                               frameSize_.height() - record_.CropBottom - record_.CropTop));
  cropOutline_->setVisible(frameSize_.width() > 0);
  ImgView->Refit();

  for (const app::TWmRec& mark : record_.WaterMarks) AppendEntry(mark);
  SelectEntry(static_cast<int>(entries_.size()) - 1);
}

void TfrmWaterMark::AppendEntry(const app::TWmRec& mark) {
  entries_.push_back({mark, nullptr});
  auto* item = new QListWidgetItem(
      QString::fromStdString(mark.Kind == app::kWmKindImage ? mark.ImageFile : mark.Text));
  item->setData(kWaterMarkKindRole, mark.Kind);
  item->setToolTip(item->text());
  loading_ = true;
  lsbox->addItem(item);
  loading_ = false;
  RebuildLayer(static_cast<int>(entries_.size()) - 1);
}

void TfrmWaterMark::RebuildLayer(int index) {
  TEntry& entry = entries_[index];
  app::TWmRec& mark = entry.Mark;
  QImage image;
  if (mark.Kind == app::kWmKindText) {
    image = RenderTextLayer(mark.Text, mark.Font, mark.HasBackColor, mark.BackColor);
    if (!image.isNull()) {
      mark.TextWidth = image.width();
      mark.TextHeight = image.height();
    }
  } else if (mark.Kind == app::kWmKindImage && !mark.ImageFile.empty()) {
    image = ReadPicture(mark.ImageFile);
    if (!image.isNull()) {
      mark.ImageWidth = image.width();
      mark.ImageHeight = image.height();
    }
  }
  if (image.isNull()) {
    // An empty text or an unreadable picture: the entry stays in the list
    // and is saved as it is, without a layer.
    if (entry.Layer != nullptr) {
      delete entry.Layer;
      entry.Layer = nullptr;
    }
    UpdateSelectionFrame();
    return;
  }
  if (entry.Layer == nullptr) {
    entry.Layer = scene_->addPixmap(QPixmap());
    entry.Layer->setData(kLayerKindRole, mark.Kind);
    entry.Layer->setTransformationMode(Qt::SmoothTransformation);
  }
  entry.Layer->setPixmap(QPixmap::fromImage(image));
  const bool text = mark.Kind == app::kWmKindText;
  entry.Layer->setPos(text ? mark.TextLeft : mark.ImageLeft, text ? mark.TextTop : mark.ImageTop);
  entry.Layer->setOpacity((text ? mark.TextAlpha : mark.ImageAlpha) / 255.0);
  entry.Layer->setVisible(shownPts_ < 0 || MarkShownAt(mark, shownPts_));
  RestackLayers();
  UpdateSelectionFrame();
}

void TfrmWaterMark::RestackLayers() {
  for (size_t i = 0; i < entries_.size(); ++i)
    if (entries_[i].Layer != nullptr) entries_[i].Layer->setZValue(static_cast<double>(i));
}

void TfrmWaterMark::UpdateSelectionFrame() {
  const QGraphicsPixmapItem* layer = selected_ >= 0 && selected_ < static_cast<int>(entries_.size())
                                         ? entries_[selected_].Layer
                                         : nullptr;
  selectionFrame_->setVisible(layer != nullptr);
  if (layer != nullptr) selectionFrame_->setRect(layer->sceneBoundingRect());
}

QGraphicsPixmapItem* TfrmWaterMark::Layer(int index) const {
  if (index < 0 || index >= static_cast<int>(entries_.size())) return nullptr;
  return entries_[index].Layer;
}

app::TWmFont TfrmWaterMark::FontOfControls() const {
  app::TWmFont font;
  font.Name = suiFontCmb->currentFont().family().toStdString();
  font.Size = suiFontSizeCmb->currentText().toInt();
  font.Bold = suiChkBold->isChecked();
  font.Italic = suiChkItalic->isChecked();
  font.Underline = suiChkUnderline->isChecked();
  font.StrikeOut = suiChkStrikeOut->isChecked();
  font.Color = BoxColor(suiColorBoxcmb);
  return font;
}

void TfrmWaterMark::AddText() {
  CloseInlineEditor();
  TNewMarkLooks looks;
  looks.Font = FontOfControls();
  looks.BackColor = BoxColor(suiColorBoxbackground);
  looks.Alpha = trcTextTran->value();
  const QSize size = MarkTextSize(kNewTextEntry, looks.Font);
  AppendEntry(NewTextMark(looks, size.width(), size.height(), frameSize_.width(),
                          frameSize_.height(), duration_));
  SelectEntry(static_cast<int>(entries_.size()) - 1);
  EditEntryText(selected_);
}

void TfrmWaterMark::AddImage() {
  CloseInlineEditor();
  app::TOpenFilesRequest request;
  request.Caption = "Open";
  request.Filters = "Picture files (*.png *.bmp *.jpg *.jpeg *.gif *.tif *.tiff *.webp)";
  request.SelectedFilter = request.Filters;
  const std::vector<std::string> files = app::ChooseOpenFiles(this, request);
  if (files.empty()) return;
  const QImage picture = ReadPicture(files.front());
  if (picture.isNull()) return;  // not a picture Qt can read: nothing is added
  AppendEntry(NewImageMark(files.front(), picture.width(), picture.height(), trcTextTran->value(),
                           frameSize_.width(), frameSize_.height(), duration_));
  SelectEntry(static_cast<int>(entries_.size()) - 1);
}

void TfrmWaterMark::DeleteEntry() {
  CloseInlineEditor();
  if (selected_ < 0) return;
  const int index = selected_;
  delete entries_[index].Layer;
  selected_ = dialogs::DeleteEntry(entries_, index);
  loading_ = true;
  delete lsbox->takeItem(index);
  loading_ = false;
  RestackLayers();
  SelectEntry(selected_);
  lsbox->setFocus();
}

void TfrmWaterMark::MoveUp() {
  MoveSelectedEntry(MoveEntryUp<TEntry>);
}

void TfrmWaterMark::MoveDown() {
  MoveSelectedEntry(MoveEntryDown<TEntry>);
}

void TfrmWaterMark::MoveSelectedEntry(int (*move)(std::vector<TEntry>&, int)) {
  CloseInlineEditor();
  if (selected_ < 0) return;
  const int from = selected_;
  const int to = move(entries_, from);
  if (to == from) return;
  loading_ = true;
  lsbox->insertItem(to, lsbox->takeItem(from));
  loading_ = false;
  RestackLayers();
  SelectEntry(to);
}

void TfrmWaterMark::SelectEntry(int index) {
  if (index < -1 || index >= static_cast<int>(entries_.size())) index = -1;
  selected_ = index;
  loading_ = true;
  lsbox->setCurrentRow(index);
  if (index >= 0) {
    const app::TWmRec& mark = entries_[index].Mark;
    const bool text = mark.Kind == app::kWmKindText;
    trcTextHoriz->setValue(text ? mark.TextLeft : mark.ImageLeft);
    trcTextVert->setValue(text ? mark.TextTop : mark.ImageTop);
    edtTextHoriz->setText(QString::number(text ? mark.TextLeft : mark.ImageLeft));
    edtTextVert->setText(QString::number(text ? mark.TextTop : mark.ImageTop));
    trcTextTran->setValue(text ? mark.TextAlpha : mark.ImageAlpha);
    edtTextTran->setText(QString::number(trcTextTran->value()));
    ShowRange(mark.StartTime, mark.EndTime);
    if (text) {
      SetBoxColor(suiColorBoxbackground, mark.BackColor);
      SetBoxColor(suiColorBoxcmb, mark.Font.Color);
      const int sizeEntry = suiFontSizeCmb->findText(QString::number(mark.Font.Size));
      if (sizeEntry >= 0) suiFontSizeCmb->setCurrentIndex(sizeEntry);
      suiFontCmb->setCurrentFont(QFont(QString::fromStdString(mark.Font.Name)));
      suiChkBold->setChecked(mark.Font.Bold);
      suiChkItalic->setChecked(mark.Font.Italic);
      suiChkUnderline->setChecked(mark.Font.Underline);
      suiChkStrikeOut->setChecked(mark.Font.StrikeOut);
      (mark.HasBackColor ? rb1 : rb2)->setChecked(true);
    }
  }
  loading_ = false;
  SetEditingEnabled(index >= 0);
  if (index >= 0)
    ShowTimeEdits(entries_[index].Mark.StartTime, entries_[index].Mark.EndTime);
  else
    ShowTimeEdits(trcRange->PositionL(), trcRange->PositionU());
  UpdateSelectionFrame();
}

void TfrmWaterMark::SetEditingEnabled(bool enabled) {
  const bool text = enabled && selected_ >= 0 && entries_[selected_].Mark.Kind == app::kWmKindText;
  for (QWidget* control : std::initializer_list<QWidget*>{
           trcTextHoriz, edtTextHoriz, trcTextVert, edtTextVert, trcTextTran, edtTextTran, trcRange,
           edtStart, edtEnd, btnStartUp1, btnStartUpStartDown, btnStartUpEndUp, btnStartUpEndDown})
    control->setEnabled(enabled);
  for (QWidget* control :
       std::initializer_list<QWidget*>{rb1, rb2, suiColorBoxcmb, suiFontCmb, suiFontSizeCmb,
                                       suiChkBold, suiChkItalic, suiChkUnderline, suiChkStrikeOut})
    control->setEnabled(text);
  suiColorBoxbackground->setEnabled(text && rb1->isChecked());
  btnDelete->setEnabled(!entries_.empty());
  btnUp->setEnabled(!entries_.empty());
  btnDown->setEnabled(!entries_.empty());
}

void TfrmWaterMark::ApplyToSelected(const std::function<void(app::TWmRec&)>& change,
                                    bool rerender) {
  if (selected_ < 0) return;
  TEntry& entry = entries_[selected_];
  if (rerender && entry.Mark.Kind != app::kWmKindText) return;
  change(entry.Mark);
  if (rerender) {
    RebuildLayer(selected_);
  } else if (entry.Layer != nullptr) {
    const bool text = entry.Mark.Kind == app::kWmKindText;
    entry.Layer->setOpacity((text ? entry.Mark.TextAlpha : entry.Mark.ImageAlpha) / 255.0);
  }
}

void TfrmWaterMark::MoveSelected(int left, int top) {
  if (selected_ < 0) return;
  TEntry& entry = entries_[selected_];
  if (entry.Mark.Kind == app::kWmKindText) {
    entry.Mark.TextLeft = left;
    entry.Mark.TextTop = top;
  } else {
    entry.Mark.ImageLeft = left;
    entry.Mark.ImageTop = top;
  }
  if (entry.Layer != nullptr) entry.Layer->setPos(left, top);
  loading_ = true;
  // The bars show the place when it lies in their range.
  if (left >= trcTextHoriz->minimum() && left <= trcTextHoriz->maximum())
    trcTextHoriz->setValue(left);
  if (top >= trcTextVert->minimum() && top <= trcTextVert->maximum()) trcTextVert->setValue(top);
  edtTextHoriz->setText(QString::number(left));
  edtTextVert->setText(QString::number(top));
  loading_ = false;
  UpdateSelectionFrame();
}

// The bar's thumbs moved (by the user or an arrow): the selected entry is
// shown in the seconds between them.
void TfrmWaterMark::RangeChanged() {
  if (loading_) return;
  const int start = trcRange->PositionL(), end = trcRange->PositionU();
  if (selected_ >= 0) {
    TEntry& entry = entries_[selected_];
    entry.Mark.StartTime = start;
    entry.Mark.EndTime = end;
    if (entry.Layer != nullptr && shownPts_ >= 0)
      entry.Layer->setVisible(MarkShownAt(entry.Mark, shownPts_));
  }
  ShowTimeEdits(start, end);
}

// The arrow buttons: one second on the start or the end; the bar keeps the
// thumbs in its range and apart.
void TfrmWaterMark::StepRange(int lowerStep, int upperStep) {
  if (lowerStep != 0) trcRange->SetPositionL(trcRange->PositionL() + lowerStep);
  if (upperStep != 0) trcRange->SetPositionU(trcRange->PositionU() + upperStep);
}

// Puts an entry's window on the bar without changing the entry: a window
// the bar cannot show exactly (one second, or beyond the file) stays as it
// was saved until the user moves a thumb.
void TfrmWaterMark::ShowRange(int start, int end) {
  const bool wasLoading = loading_;
  loading_ = true;
  trcRange->SetPositionU(trcRange->Max());
  trcRange->SetPositionL(start);
  trcRange->SetPositionU(end);
  loading_ = wasLoading;
}

void TfrmWaterMark::ShowTimeEdits(int start, int end) {
  edtStart->setText(QString::fromStdString(app::FormatClock(start)));
  edtEnd->setText(QString::fromStdString(app::FormatClock(end)));
}

void TfrmWaterMark::EditEntryText(int index) {
  if (index < 0 || index >= static_cast<int>(entries_.size()) ||
      entries_[index].Mark.Kind != app::kWmKindText)
    return;
  editing_ = index;
  const QRect row = lsbox->visualItemRect(lsbox->item(index));
  const int top = lsbox->viewport()->y() + row.top() + 2;
  edt1->setGeometry(kEditorLeft, top, lsbox->width() - 25, kEditorHeight);
  edt1->setText(lsbox->item(index)->text());
  edt1->selectAll();
  edt1->show();
  edt1->setFocus();
}

void TfrmWaterMark::CloseInlineEditor() {
  editing_ = -1;
  if (!edt1->isVisible()) return;
  edt1->hide();
  edt1->move(kEditorLeft, 200);
}

std::vector<app::TWmRec> TfrmWaterMark::WaterMarks() const {
  std::vector<app::TWmRec> marks;
  marks.reserve(entries_.size());
  for (const TEntry& entry : entries_) marks.push_back(entry.Mark);
  return marks;
}

void TfrmWaterMark::OnHook(const uchar* bits, int width, int height, int stride, int64_t pts) {
  {
    std::lock_guard lock(frameMutex_);
    if (!frameCopyOn_) return;
    frameCopy_ = QImage(bits, width, height, stride, QImage::Format_BGR888).copy();
    framePts_ = pts;
  }
  // One pending request at a time: the window shows the latest picture.
  if (!framePosted_.exchange(true))
    QMetaObject::invokeMethod(
        this, [this] { ShowLatestFrame(); }, Qt::QueuedConnection);
}

void TfrmWaterMark::ShowLatestFrame() {
  framePosted_.store(false);
  QImage frame;
  int64_t pts = 0;
  {
    std::lock_guard lock(frameMutex_);
    if (!frameCopyOn_ || frameCopy_.isNull()) return;
    frame = frameCopy_;
    pts = framePts_;
  }
  picture_->setPixmap(QPixmap::fromImage(frame));
  shownPts_ = pts;
  ++framesShown_;
  for (const TEntry& entry : entries_)
    if (entry.Layer != nullptr) entry.Layer->setVisible(MarkShownAt(entry.Mark, pts));
  lblTime->setText(QString::fromStdString(app::FormatClock(std::llround(pts / 1e6))) + " / ");
  if (!SeekBarInUse() && duration_ > 0)
    trcPreview->SetPositionL(static_cast<int>(trcPreview->Max() * pts / duration_));
}

void TfrmWaterMark::OnEnd() {
  {
    // From now on the view keeps the last picture.
    std::lock_guard lock(frameMutex_);
    frameCopyOn_ = false;
    frameCopy_ = QImage();
  }
  atEnd_ = true;
  seekResume_->stop();
  seekButtonDown_ = false;
  trcPreview->SetPositionL(0);
  player_->Seek(4, false, 0);
  player_->Pause();
  imgbtnPlay->setEnabled(true);
  imgbtnpause->setEnabled(false);
  trcPreview->setEnabled(false);
}

void TfrmWaterMark::Play() {
  player_->Resume();
  imgbtnPlay->setEnabled(false);
  imgbtnpause->setEnabled(true);
  trcPreview->setEnabled(true);
}

void TfrmWaterMark::Pause() {
  seekResume_->stop();  // a pending resume of a seek-bar press would undo the pause
  player_->Pause();
  imgbtnpause->setEnabled(false);
  imgbtnPlay->setEnabled(true);
}

// A left press on the seek bar: the thumb jumps to the pressed second; a
// seek to any frame just after it (waited for), then to the key frame at
// it, so the picture shown belongs to that second; playing goes on half a
// second later.
void TfrmWaterMark::SeekBarPressed(int x) {
  const int maximum = trcPreview->Max();
  if (maximum <= 0 || !player_->FileOpen()) return;
  seekButtonDown_ = true;
  const int position = SeekBarPosition(x, SeekBarUsableWidth(trcPreview), maximum);
  trcPreview->SetPositionL(position);
  player_->Pause();
  // The first seek stays inside the file: past its end the player would
  // report the end of the file.
  player_->Seek(
      4, true,
      std::min(SeekBarTime(position + 1, maximum, duration_), std::max<int64_t>(0, duration_ - 1)));
  player_->Seek(0, false, SeekBarTime(position, maximum, duration_));
  seekResume_->start();
}

// Dragging with the left button held: the thumb follows and the player
// seeks to the key frame at each second passed.
void TfrmWaterMark::SeekBarDragged(int x) {
  const int maximum = trcPreview->Max();
  if (maximum <= 0 || !player_->FileOpen()) return;
  const int position = SeekBarPosition(x, SeekBarUsableWidth(trcPreview), maximum);
  if (position == trcPreview->PositionL()) return;
  trcPreview->SetPositionL(position);
  player_->Seek(0, false, SeekBarTime(position, maximum, duration_));
}

bool TfrmWaterMark::SeekBarInUse() const {
  return seekButtonDown_ || seekResume_->isActive();
}

void TfrmWaterMark::StopPlayer() {
  if (!player_) return;
  if (seekResume_ != nullptr) seekResume_->stop();  // nothing resumes a closed file
  player_->SetHook(false);
  {
    std::lock_guard lock(frameMutex_);
    frameCopyOn_ = false;
  }
  player_->Stop(true);
}

// Return, Enter and Escape in the in-place editor end the editing there;
// they must not reach the dialog, where they would press OK or Cancel. In
// the list, F2 renames the current text entry and Delete deletes the entry.
bool TfrmWaterMark::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return QDialog::eventFilter(watched, event);
  const int key = static_cast<QKeyEvent*>(event)->key();
  if (watched == edt1 && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape)) {
    CloseInlineEditor();
    lsbox->setFocus();
    return true;
  }
  if (watched == lsbox && key == Qt::Key_F2) {
    EditEntryText(selected_);
    return true;
  }
  if (watched == lsbox && key == Qt::Key_Delete) {
    DeleteEntry();
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

void TfrmWaterMark::done(int result) {
  StopPlayer();
  QDialog::done(result);
}

void TfrmWaterMark::closeEvent(QCloseEvent* event) {
  StopPlayer();
  QDialog::closeEvent(event);
}

}  // namespace dialogs
