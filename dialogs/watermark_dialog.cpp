/*
 * Runs a fixed-layout dialog for placing text and picture watermarks over a preview of one video
 * and editing when each is shown. Each entry in entries_ pairs a watermark record with an optional
 * scene pixmap layer, kept in the same order as the rows of lsbox and stacked in that order above
 * the preview picture. The widget handlers write into the selected entry's record and then rebuild
 * or move its layer; loading_ is raised whenever the code sets controls itself, so those handlers
 * do not write back. Prepare must run first: it opens the file in the media player, whose open
 * callback sizes the controls and loads the record's watermarks. Frames arrive through the player
 * hook, are copied under frameMutex_ and are shown later on the dialog's thread.
 */
#include "dialogs/watermark_dialog.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontComboBox>
#include <QGraphicsPixmapItem>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPen>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStyle>
#include <QToolButton>
#include <algorithm>
#include <cmath>

#include "app/clock_text.h"
#include "app/desktop_actions.h"
#include "app/file_choice.h"
#include "dialogs/watermark_text.h"
#include "dialogs/watermark_view.h"
#include "media/player/media_player.h"
#include "media/player/memory_surface.h"
#include "platform/folders.h"

namespace dialogs {
namespace {

// The colour boxes' standard colours, in their list order.
struct TNamedColor {
  // Caption shown in the colour boxes for this colour.
  const char* Name;
  app::TWmColor Color;
};
// FillColorBox adds these in this order, so the entry constants below are indexes into this array.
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
// Index into the font size list, which starts at 7, so index 19 shows 7 + 19 = 26.
constexpr int kFontSizeEntry = 19;        // "26"
// On the 0 to 255 transparency bar; as layer opacity this is 125 / 255, about 0.49.
constexpr int kStartTransparency = 125;
// Key used with QGraphicsItem::setData to tag each layer with its record's kind.
constexpr int kLayerKindRole = 0;  // item data: the layer's kind
constexpr const char* kHelpPage = "https://www.veyvideoconverter.org/help/watermarks";

QColor ToQColor(const app::TWmColor& color) {
  return QColor(color.Red, color.Green, color.Blue);
}

// Small solid image used as the icon of a colour box entry.
QPixmap ColorSwatch(const app::TWmColor& color) {
  QPixmap swatch(16, 12);
  swatch.fill(ToQColor(color));
  return swatch;
}

// Each entry keeps its QColor as item data, which BoxColor reads back and SetBoxColor searches
// for.
void FillColorBox(QComboBox* box) {
  for (const TNamedColor& entry : kColors)
    box->addItem(QIcon(ColorSwatch(entry.Color)), entry.Name,
                 QColor(entry.Color.Red, entry.Color.Green, entry.Color.Blue));
}

// Reads the current item's QColor data; the channels are 0 to 255, so the casts to uint8_t lose
// nothing.
app::TWmColor BoxColor(const QComboBox* box) {
  const QColor color = box->currentData().value<QColor>();
  return {static_cast<uint8_t>(color.red()), static_cast<uint8_t>(color.green()),
          static_cast<uint8_t>(color.blue())};
}

// Shows the colour in the box, adding it when it is not a standard one.
void SetBoxColor(QComboBox* box, const app::TWmColor& color) {
  const QColor wanted = ToQColor(color);
  // findData compares the stored QColor values, so any colour equal to a standard entry selects
  // that entry.
  int index = box->findData(wanted);
  if (index < 0) {
    // A non-standard colour is added at the end, captioned with QColor::name, the hex form such as
    // "#rrggbb".
    box->addItem(QIcon(ColorSwatch(color)), wanted.name(), wanted);
    index = box->count() - 1;
  }
  box->setCurrentIndex(index);
}

// Creates a label 18 pixels high, 140 wide unless stated, owned by parent.
QLabel* Label(QWidget* parent, const char* text, int x, int y, int w = 140) {
  auto* label = new QLabel(text, parent);
  label->setGeometry(x, y, w, 18);
  return label;
}

// Returns a null image when the file cannot be read; callers test isNull before using it.
QImage ReadPicture(const std::string& file) {
  QImage image(QString::fromStdString(file));
  if (image.isNull()) return image;
  // Converted so every picture reaches the scene in a single premultiplied alpha format.
  return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

}  // namespace

// The memory surface and player are created before the controls, because Prepare and the frame
// handlers use both.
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
  // Stops the hook and the player before the members they call back into are destroyed.
  StopPlayer();
}

// Builds every widget at fixed coordinates, sets the starting values and then connects the
// handlers.
void TfrmWaterMark::CreateControls() {
  lblTitle = new QLabel("Watermark", this);
  lblTitle->setObjectName("lblTitle");
  lblTitle->setGeometry(12, 8, 300, 26);
  QFont titleFont = lblTitle->font();
  titleFont.setPointSize(13);
  titleFont.setBold(true);
  lblTitle->setFont(titleFont);

  // Makes a 24 pixel high push button owned by the dialog and stores it in the given member.
  const auto button = [this](QPushButton*& target, const char* name, const char* text, int x, int y,
                             int w) {
    target = new QPushButton(text, this);
    target->setObjectName(name);
    target->setGeometry(x, y, w, 24);
  };
  button(btnAddText, "btnAddText", "Add Text", 12, 43, 86);
  button(btnAddImage, "btnAddImage", "Add Image", 102, 43, 86);
  button(btnDelete, "btnDelete", "Delete", 192, 43, 86);
  lsbox = new QListWidget(this);
  lsbox->setObjectName("lsbox");
  lsbox->setGeometry(12, 71, 220, 150);
  lsbox->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
  button(btnUp, "btnUp", "Up", 236, 71, 52);
  button(btnDown, "btnDown", "Down", 236, 99, 52);

  auto* settings = new QGroupBox("Settings", this);
  settings->setObjectName("suiGroupBox1");
  settings->setGeometry(8, 226, 280, 372);
  QFont small = settings->font();
  small.setPointSize(8);
  settings->setFont(small);
  // Each bar is a slider paired with a read-only edit that shows its value; the handlers below
  // keep the edit in step.
  const auto bar = [settings](QSlider*& slider, QLineEdit*& edit, const char* sliderName,
                              const char* editName, const char* caption, int y, int maximum) {
    Label(settings, caption, 8, y);
    slider = new QSlider(Qt::Horizontal, settings);
    slider->setObjectName(sliderName);
    slider->setGeometry(8, y + 18, 200, 20);
    slider->setRange(0, maximum);
    edit = new QLineEdit(settings);
    edit->setObjectName(editName);
    edit->setReadOnly(true);
    edit->setGeometry(214, y + 16, 56, 22);
  };
  // The 0 to 100 range here only lasts until OnFileOpen sets both position bars to the frame size.
  bar(trcTextHoriz, edtTextHoriz, "trcTextHoriz", "edtTextHoriz", "Horizontal Position:", 18, 100);
  bar(trcTextVert, edtTextVert, "trcTextVert", "edtTextVert", "Vertical Position:", 58, 100);
  bar(trcTextTran, edtTextTran, "trcTextTran", "edtTextTran", "Transparency:", 98, 255);

  auto* rangeCaption =
      new QLabel("Set the period of time when a watermark will be \r\nshow in the video", settings);
  rangeCaption->setGeometry(8, 138, 266, 30);
  rangeCaption->setWordWrap(false);
  // The two range thumbs share one child widget, stacked 20 pixels apart.
  auto* range = new QWidget(settings);
  range->setObjectName("trcRange");
  range->setGeometry(8, 168, 262, 40);
  trcRangeStart = new QSlider(Qt::Horizontal, range);
  trcRangeStart->setObjectName("trcRangeStart");
  trcRangeStart->setGeometry(0, 0, 262, 18);
  trcRangeEnd = new QSlider(Qt::Horizontal, range);
  trcRangeEnd->setObjectName("trcRangeEnd");
  trcRangeEnd->setGeometry(0, 20, 262, 18);
  const auto timeEdit = [settings](QLineEdit*& edit, const char* name, const char* caption, int x) {
    Label(settings, caption, x, 210, 70);
    edit = new QLineEdit(settings);
    edit->setObjectName(name);
    edit->setReadOnly(true);
    edit->setGeometry(x, 228, 74, 22);
  };
  timeEdit(edtStart, "edtStart", "Start time:", 8);
  timeEdit(edtEnd, "edtEnd", "End Time:", 140);
  // Small arrow buttons that step the start or end second by one.
  const auto arrow = [settings](QToolButton*& target, const char* name, Qt::ArrowType type, int x,
                                int y) {
    target = new QToolButton(settings);
    target->setObjectName(name);
    target->setArrowType(type);
    target->setGeometry(x, y, 18, 11);
  };
  arrow(btnStartUp1, "btnStartUp1", Qt::UpArrow, 84, 228);
  arrow(btnStartUpStartDown, "btnStartUpStartDown", Qt::DownArrow, 84, 239);
  arrow(btnStartUpEndUp, "btnStartUpEndUp", Qt::UpArrow, 216, 228);
  arrow(btnStartUpEndDown, "btnStartUpEndDown", Qt::DownArrow, 216, 239);

  auto* background = new QGroupBox("Font background color", settings);
  background->setObjectName("suiGroupBox2");
  background->setGeometry(8, 254, 264, 46);
  // rb1 and rb2 share the group box, so Qt keeps them exclusive and toggling rb1 alone reports
  // both choices.
  rb1 = new QRadioButton("Background color", background);
  rb1->setObjectName("rb1");
  rb1->setGeometry(6, 20, 120, 20);
  rb2 = new QRadioButton("Transparent", background);
  rb2->setObjectName("rb2");
  rb2->setGeometry(128, 20, 70, 20);
  suiColorBoxbackground = new QComboBox(background);
  suiColorBoxbackground->setObjectName("suiColorBoxbackground");
  suiColorBoxbackground->setGeometry(200, 18, 60, 22);
  FillColorBox(suiColorBoxbackground);

  Label(settings, "Font Color:", 8, 304, 70);
  suiColorBoxcmb = new QComboBox(settings);
  suiColorBoxcmb->setObjectName("suiColorBoxcmb");
  suiColorBoxcmb->setGeometry(78, 302, 90, 22);
  FillColorBox(suiColorBoxcmb);
  Label(settings, "Font Size:", 172, 304, 60);
  suiFontSizeCmb = new QComboBox(settings);
  suiFontSizeCmb->setObjectName("suiFontSizeCmb");
  suiFontSizeCmb->setGeometry(226, 302, 46, 22);
  // Sizes 7 to 70, one entry each, so index n shows size n + 7.
  for (int size = 7; size <= 70; ++size) suiFontSizeCmb->addItem(QString::number(size));
  Label(settings, "Font:", 8, 328, 40);
  suiFontCmb = new QFontComboBox(settings);
  suiFontCmb->setObjectName("suiFontCmb");
  suiFontCmb->setGeometry(48, 326, 224, 22);
  const auto check = [settings](QCheckBox*& target, const char* name, const char* text, int x) {
    target = new QCheckBox(text, settings);
    target->setObjectName(name);
    target->setGeometry(x, 350, 70, 20);
  };
  check(suiChkBold, "suiChkBold", "Bold", 8);
  check(suiChkItalic, "suiChkItalic", "Italic", 64);
  check(suiChkUnderline, "suiChkUnderline", "Underline", 126);
  check(suiChkStrikeOut, "suiChkStrikeOut", "Strikeout", 204);

  // Z order: the video picture at -2, each watermark layer at its list index, then the crop
  // outline and the dashed selection frame on top.
  scene_ = new QGraphicsScene(this);
  ImgView = new TWaterMarkView(this);
  ImgView->setObjectName("ImgView");
  ImgView->setGeometry(292, 43, 592, 427);
  ImgView->setScene(scene_);
  picture_ = scene_->addPixmap(QPixmap());
  picture_->setZValue(-2);
  // Drawn around the part of the frame left after the record's crop margins.
  cropOutline_ = scene_->addRect(QRectF(), QPen(QColor(0, 128, 0), 2), Qt::NoBrush);
  cropOutline_->setZValue(1e6);
  selectionFrame_ = scene_->addRect(QRectF(), QPen(QColor(255, 255, 255), 0, Qt::DashLine));
  selectionFrame_->setZValue(1e6 + 1);
  selectionFrame_->setVisible(false);

  imgbtnPlay = new QToolButton(this);
  imgbtnPlay->setObjectName("imgbtnPlay");
  imgbtnPlay->setToolTip("Play");
  imgbtnPlay->setText("Play");
  imgbtnPlay->setGeometry(292, 476, 40, 24);
  imgbtnpause = new QToolButton(this);
  imgbtnpause->setObjectName("imgbtnpause");
  imgbtnpause->setToolTip("Pause");
  imgbtnpause->setText("Pause");
  imgbtnpause->setGeometry(336, 476, 44, 24);
  trcPreview = new QSlider(Qt::Horizontal, this);
  trcPreview->setObjectName("trcPreview");
  trcPreview->setGeometry(292, 504, 595, 20);
  lblTime = new QLabel("00:00:00 / ", this);
  lblTime->setObjectName("lblTime");
  lblTime->setGeometry(740, 478, 70, 20);
  lblPTS = new QLabel("00:00:00", this);
  lblPTS->setObjectName("lblPTS");
  lblPTS->setGeometry(810, 478, 70, 20);

  button(btnHelp, "btnHelp", "&Help", 292, 566, 80);
  button(btnOk, "btnOk", "Ok", 710, 566, 80);
  button(btnCancel, "btnCancel", "Cancel", 798, 566, 80);

  // Starting values of the item controls, then disabled until an entry exists.
  suiFontSizeCmb->setCurrentIndex(kFontSizeEntry);
  suiColorBoxcmb->setCurrentIndex(kFontColorEntry);
  suiColorBoxbackground->setCurrentIndex(kBackgroundColorEntry);
  trcTextTran->setValue(kStartTransparency);
  edtTextTran->setText(QString::number(kStartTransparency));
  rb1->setChecked(true);
  SetEditingEnabled(false);
  ShowTimeEdits();

  // Set under loading_ is not needed here because no entry exists yet; SetEditingEnabled(false)
  // keeps the item controls off until one is added.
  connect(btnAddText, &QPushButton::clicked, this, &TfrmWaterMark::AddText);
  connect(btnAddImage, &QPushButton::clicked, this, &TfrmWaterMark::AddImage);
  connect(btnDelete, &QPushButton::clicked, this, &TfrmWaterMark::DeleteEntry);
  connect(btnUp, &QPushButton::clicked, this, &TfrmWaterMark::MoveUp);
  connect(btnDown, &QPushButton::clicked, this, &TfrmWaterMark::MoveDown);
  // Only user-driven row changes select; SelectEntry sets the row itself under loading_.
  connect(lsbox, &QListWidget::currentRowChanged, this, [this](int row) {
    if (!loading_ && row != selected_) SelectEntry(row);
  });
  // An in-place rename of a text entry becomes its text and re-renders its layer; image rows are
  // not editable and the kind check skips them anyway.
  connect(lsbox, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
    const int row = lsbox->row(item);
    if (loading_ || row < 0 || row >= static_cast<int>(entries_.size())) return;
    if (entries_[row].Mark.Kind != app::kWmKindText) return;
    entries_[row].Mark.Text = item->text().toStdString();
    RebuildLayer(row);
  });

  // The horizontal bar sets the left edge and keeps the entry's current top; the vertical handler
  // below does the reverse.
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
  // Transparency only changes the layer's opacity, so no re-render is asked for.
  connect(trcTextTran, &QSlider::valueChanged, this, [this](int value) {
    edtTextTran->setText(QString::number(value));
    if (loading_) return;
    ApplyToSelected(
        [value](app::TWmRec& mark) {
          (mark.Kind == app::kWmKindText ? mark.TextAlpha : mark.ImageAlpha) = value;
        },
        false);
  });
  // Example: start moved to 50 while end is 40 gives end 50; end moved to 30 while start is 40
  // gives start 30.
  const auto rangeMoved = [this] {
    // The two thumbs never cross: the moved one pushes the other.
    int start = trcRangeStart->value(), end = trcRangeEnd->value();
    if (sender() == trcRangeStart && start > end) end = start;
    if (sender() == trcRangeEnd && end < start) start = end;
    SetRangeControls(start, end);
  };
  connect(trcRangeStart, &QSlider::valueChanged, this, rangeMoved);
  connect(trcRangeEnd, &QSlider::valueChanged, this, rangeMoved);
  // The four arrow buttons step one thumb by a second; SetRangeControls clamps the result and
  // resolves a crossing.
  connect(btnStartUp1, &QToolButton::clicked, this,
          [this] { SetRangeControls(trcRangeStart->value() + 1, trcRangeEnd->value()); });
  connect(btnStartUpStartDown, &QToolButton::clicked, this,
          [this] { SetRangeControls(trcRangeStart->value() - 1, trcRangeEnd->value()); });
  connect(btnStartUpEndUp, &QToolButton::clicked, this,
          [this] { SetRangeControls(trcRangeStart->value(), trcRangeEnd->value() + 1); });
  connect(btnStartUpEndDown, &QToolButton::clicked, this,
          [this] { SetRangeControls(trcRangeStart->value(), trcRangeEnd->value() - 1); });

  // Style changes are dropped while loading_ is set and, through ApplyToSelected, apply only to a
  // selected text entry, which is then re-rendered.
  const auto textChange = [this](std::function<void(app::TWmRec&)> change) {
    if (!loading_) ApplyToSelected(change, true);
  };
  // The background colour box is usable only while Background color is chosen and the radio button
  // itself is enabled.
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
  // toInt gives 0 for text that is not a number, so such text leaves the font size unchanged.
  connect(suiFontSizeCmb, &QComboBox::currentTextChanged, this, [textChange](const QString& text) {
    const int size = text.toInt();
    if (size > 0) textChange([size](app::TWmRec& mark) { mark.Font.Size = size; });
  });
  // flag is a pointer to one of TWmFont's bool members, so one handler shape serves all four style
  // boxes.
  const auto style = [textChange](QCheckBox* box, bool app::TWmFont::*flag) {
    QObject::connect(box, &QCheckBox::toggled, box, [textChange, flag](bool on) {
      textChange([flag, on](app::TWmRec& mark) { mark.Font.*flag = on; });
    });
  };
  style(suiChkBold, &app::TWmFont::Bold);
  style(suiChkItalic, &app::TWmFont::Italic);
  style(suiChkUnderline, &app::TWmFont::Underline);
  style(suiChkStrikeOut, &app::TWmFont::StrikeOut);

  // A press on a layer selects the entry that owns it and records that layer's top-left, the base
  // of the following drag.
  connect(ImgView, &TWaterMarkView::LayerPressed, this, [this](QGraphicsItem* item, QPointF) {
    for (size_t i = 0; i < entries_.size(); ++i)
      if (entries_[i].Layer == item) SelectEntry(static_cast<int>(i));
    if (selected_ >= 0 && entries_[selected_].Layer != nullptr)
      pressCorner_ = entries_[selected_].Layer->pos().toPoint();
  });
  // DraggedCorner works out the new top-left from the pressed corner, the grab point and the
  // current point; MoveSelected then updates the record, the layer and the bars.
  connect(ImgView, &TWaterMarkView::LayerDragged, this, [this](QPointF grab, QPointF now) {
    if (selected_ < 0) return;
    const auto corner = ImgView->Mapping().DraggedCorner({pressCorner_.x(), pressCorner_.y()},
                                                         {grab.x(), grab.y()}, {now.x(), now.y()});
    MoveSelected(corner.first, corner.second);
    lsbox->setFocus();
  });

  connect(imgbtnPlay, &QToolButton::clicked, this, &TfrmWaterMark::Play);
  connect(imgbtnpause, &QToolButton::clicked, this, &TfrmWaterMark::Pause);
  // seeking_ stops ShowLatestFrame from moving the slider while it is held; the seek happens only
  // on release.
  connect(trcPreview, &QSlider::sliderPressed, this, [this] { seeking_ = true; });
  connect(trcPreview, &QSlider::sliderReleased, this, [this] {
    SeekTo(trcPreview->value());
    seeking_ = false;
  });
  connect(btnHelp, &QPushButton::clicked, this, [] { app::OpenUrl(kHelpPage); });
  connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Keeps a copy of the record, hooks the player callbacks and opens the file; returns whether the
// file opened.
bool TfrmWaterMark::Prepare(const app::TlvFilesRecord& record, bool mute) {
  record_ = record;
  player_->SetOnFileOpen([this](media::TCustomPlayer*, int64_t duration, int32_t width,
                                int32_t height, int32_t& screenWidth, int32_t& screenHeight) {
    // The hidden surface only needs a token size; the hook gets full frames.
    screenWidth = 64;
    screenHeight = 48;
    OnFileOpen(duration, width, height);
  });
  // The hook passes the frame's raw rows; OnHook copies them, as the bitmap is only read during
  // the call.
  player_->SetOnHook([this](media::TCustomPlayer*, platform::Bitmap24& bitmap, int64_t pts) {
    OnHook(bitmap.Bits(), bitmap.Width(), bitmap.Height(), bitmap.Stride(), pts);
  });
  player_->SetOnState([this](media::TCustomPlayer*, media::TPlayState state) {
    // Only the end state is handled here.
    if (state == media::psEnd) OnEnd();
  });
  player_->SetMute(mute);
  player_->SetHook(true);
  // The media libraries are loaded once, from the LibAV folder under the program folder, when not
  // already loaded.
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

// Called once the player knows the file, or directly by Prepare on failure; duration is in
// microseconds and negative sizes count as 0.
void TfrmWaterMark::OnFileOpen(int64_t duration, int width, int height) {
  duration_ = std::max<int64_t>(0, duration);
  frameSize_ = QSize(std::max(0, width), std::max(0, height));
  // Example: a duration of 125,400,000 rounds to 125 seconds, which is formatted for the total
  // time label.
  lblPTS->setText(QString::fromStdString(app::FormatClock(std::llround(duration_ / 1e6))));
  const int seconds = app::DurationInSeconds(duration_);
  // The range and position bars are reset under loading_ so their valueChanged handlers do not
  // touch an entry.
  loading_ = true;
  trcRangeStart->setRange(0, seconds);
  trcRangeEnd->setRange(0, seconds);
  trcPreview->setRange(0, static_cast<int>(std::llround(duration_ / 1e6)));
  trcPreview->setValue(0);
  trcTextHoriz->setRange(0, frameSize_.width());
  trcTextVert->setRange(0, frameSize_.height());
  loading_ = false;

  // At least 1 by 1 so the placeholder is never a null image when the frame size is unknown.
  QImage black(std::max(1, frameSize_.width()), std::max(1, frameSize_.height()),
               QImage::Format_RGB32);
  black.fill(Qt::black);
  picture_->setPixmap(QPixmap::fromImage(black));
  scene_->setSceneRect(0, 0, black.width(), black.height());
  // Example: a 1920 wide frame with CropLeft 10 and CropRight 20 gives a rectangle starting at x
  // 10 and 1890 wide.
  cropOutline_->setRect(QRectF(record_.CropLeft, record_.CropTop,
                               frameSize_.width() - record_.CropRight - record_.CropLeft,
                               frameSize_.height() - record_.CropBottom - record_.CropTop));
  cropOutline_->setVisible(frameSize_.width() > 0);
  ImgView->Refit();

  // The record's marks become entries in their saved order, and the last one is selected.
  for (const app::TWmRec& mark : record_.WaterMarks) AppendEntry(mark);
  SelectEntry(static_cast<int>(entries_.size()) - 1);
}

void TfrmWaterMark::AppendEntry(const app::TWmRec& mark) {
  // The layer is made afterwards by RebuildLayer, which may leave it null.
  entries_.push_back({mark, nullptr});
  auto* item = new QListWidgetItem(
      QString::fromStdString(mark.Kind == app::kWmKindImage ? mark.ImageFile : mark.Text));
  item->setIcon(style()->standardIcon(
      mark.Kind == app::kWmKindImage ? QStyle::SP_FileIcon : QStyle::SP_FileDialogDetailedView));
  if (mark.Kind == app::kWmKindText) item->setFlags(item->flags() | Qt::ItemIsEditable);
  // Adding the row can emit currentRowChanged; loading_ keeps that from selecting the new row
  // early.
  loading_ = true;
  lsbox->addItem(item);
  loading_ = false;
  RebuildLayer(static_cast<int>(entries_.size()) - 1);
}

// Renders the entry's text or reads its picture, stores the resulting size back into the record
// and places the layer from the record's position and alpha.
void TfrmWaterMark::RebuildLayer(int index) {
  TEntry& entry = entries_[index];
  app::TWmRec& mark = entry.Mark;
  QImage image;
  if (mark.Kind == app::kWmKindText) {
    image = RenderTextLayer(mark.Text, mark.Font, mark.HasBackColor, mark.BackColor);
    if (!image.isNull()) {
      // The stored text size follows the rendered image, so it changes with every font or text
      // edit.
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
    // The kind is stored on the layer under kLayerKindRole.
    entry.Layer->setData(kLayerKindRole, mark.Kind);
    entry.Layer->setTransformationMode(Qt::SmoothTransformation);
  }
  entry.Layer->setPixmap(QPixmap::fromImage(image));
  const bool text = mark.Kind == app::kWmKindText;
  // Text and image records keep separate position and alpha fields; the kind picks which ones
  // apply.
  entry.Layer->setPos(text ? mark.TextLeft : mark.ImageLeft, text ? mark.TextTop : mark.ImageTop);
  entry.Layer->setOpacity((text ? mark.TextAlpha : mark.ImageAlpha) / 255.0);
  // Until a frame has been shown shownPts_ is negative and every layer is visible; after that only
  // marks whose time range covers the shown time are.
  entry.Layer->setVisible(shownPts_ < 0 || MarkShownAt(mark, shownPts_));
  // A new layer needs its Z set to its list index, which RestackLayers does for all of them.
  RestackLayers();
  UpdateSelectionFrame();
}

// Sets each layer's Z to its list index, so later entries draw above earlier ones; run after every
// add, delete or move.
void TfrmWaterMark::RestackLayers() {
  for (size_t i = 0; i < entries_.size(); ++i)
    if (entries_[i].Layer != nullptr) entries_[i].Layer->setZValue(static_cast<double>(i));
}

// The dashed frame follows the selected entry's layer and hides when there is no selection or the
// entry has no layer.
void TfrmWaterMark::UpdateSelectionFrame() {
  const QGraphicsPixmapItem* layer = selected_ >= 0 && selected_ < static_cast<int>(entries_.size())
                                         ? entries_[selected_].Layer
                                         : nullptr;
  selectionFrame_->setVisible(layer != nullptr);
  if (layer != nullptr) selectionFrame_->setRect(layer->sceneBoundingRect());
}

// Returns null both for an index out of range and for an entry without a layer.
QGraphicsPixmapItem* TfrmWaterMark::Layer(int index) const {
  if (index < 0 || index >= static_cast<int>(entries_.size())) return nullptr;
  return entries_[index].Layer;
}

// Collects the font settings currently in the controls; AddText uses it for new text entries.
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

// A new text entry takes its font, background colour and transparency from the controls as they
// stand, is placed from its measured size, the frame size and the duration, then is selected and
// opened for in-place editing.
void TfrmWaterMark::AddText() {
  TNewMarkLooks looks;
  looks.Font = FontOfControls();
  looks.BackColor = BoxColor(suiColorBoxbackground);
  looks.Alpha = trcTextTran->value();
  const QSize size = MarkTextSize(kNewTextEntry, looks.Font);
  AppendEntry(NewTextMark(looks, size.width(), size.height(), frameSize_.width(),
                          frameSize_.height(), duration_));
  SelectEntry(static_cast<int>(entries_.size()) - 1);
  lsbox->editItem(lsbox->item(selected_));
}

// Only the first chosen file is used.
void TfrmWaterMark::AddImage() {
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
  if (selected_ < 0) return;
  const int index = selected_;
  // Deleting the QGraphicsItem also removes it from the scene; deleting null does nothing.
  delete entries_[index].Layer;
  // The namespace-level DeleteEntry removes the entry from the vector and returns the index to
  // select next.
  selected_ = dialogs::DeleteEntry(entries_, index);
  loading_ = true;
  // The row is taken under loading_ so currentRowChanged does not reselect while the list and
  // vector differ.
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

// move shifts the entry in the vector and returns its new index; the same index means it was
// already at that end and nothing changes.
void TfrmWaterMark::MoveSelectedEntry(int (*move)(std::vector<TEntry>&, int)) {
  if (selected_ < 0) return;
  const int from = selected_;
  const int to = move(entries_, from);
  if (to == from) return;
  loading_ = true;
  // The list row is moved to match the vector before the layers are restacked and the moved entry
  // reselected.
  lsbox->insertItem(to, lsbox->takeItem(from));
  loading_ = false;
  RestackLayers();
  SelectEntry(to);
}

// Any index below -1 or past the end becomes -1, meaning no selection.
void TfrmWaterMark::SelectEntry(int index) {
  if (index < -1 || index >= static_cast<int>(entries_.size())) index = -1;
  selected_ = index;
  // Every control is set under loading_, so none of the handlers above write these values back
  // into the record.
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
    trcRangeStart->setValue(mark.StartTime);
    trcRangeEnd->setValue(mark.EndTime);
    if (text) {
      SetBoxColor(suiColorBoxbackground, mark.BackColor);
      SetBoxColor(suiColorBoxcmb, mark.Font.Color);
      // Sizes outside 7 to 70 are not in the list, and the box then keeps its previous size.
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
  // Enabling runs after the radio buttons are set, so the background box follows the restored
  // choice.
  SetEditingEnabled(index >= 0);
  ShowTimeEdits();
  UpdateSelectionFrame();
}

// Position, transparency and time controls are on for any selected entry; font, colour and
// background controls only for a text entry.
void TfrmWaterMark::SetEditingEnabled(bool enabled) {
  const bool text = enabled && selected_ >= 0 && entries_[selected_].Mark.Kind == app::kWmKindText;
  for (QWidget* control : std::initializer_list<QWidget*>{
           trcTextHoriz, edtTextHoriz, trcTextVert, edtTextVert, trcTextTran, edtTextTran,
           trcRangeStart, trcRangeEnd, edtStart, edtEnd, btnStartUp1, btnStartUpStartDown,
           btnStartUpEndUp, btnStartUpEndDown})
    control->setEnabled(enabled);
  for (QWidget* control :
       std::initializer_list<QWidget*>{rb1, rb2, suiColorBoxcmb, suiFontCmb, suiFontSizeCmb,
                                       suiChkBold, suiChkItalic, suiChkUnderline, suiChkStrikeOut})
    control->setEnabled(text);
  // The background colour box also needs Background color chosen.
  suiColorBoxbackground->setEnabled(text && rb1->isChecked());
  // Delete, Up and Down follow whether the list has any entry, not whether one is selected.
  btnDelete->setEnabled(!entries_.empty());
  btnUp->setEnabled(!entries_.empty());
  btnDown->setEnabled(!entries_.empty());
}

// With rerender set the change applies only to a text entry, whose layer is then rebuilt;
// otherwise only the layer's opacity is refreshed from the record.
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

// Stores the new top-left in the record fields for the entry's kind and moves its layer there.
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

// Clamps both seconds to the bars' range; if they still cross, the start-up button pushes the end
// along and every other caller pulls the start back.
void TfrmWaterMark::SetRangeControls(int start, int end) {
  start = std::clamp(start, trcRangeStart->minimum(), trcRangeStart->maximum());
  end = std::clamp(end, trcRangeEnd->minimum(), trcRangeEnd->maximum());
  if (start > end) {
    if (sender() == btnStartUp1)
      end = start;
    else
      start = end;
  }
  // The caller's loading_ state is restored afterwards, so a call made during loading does not
  // write the times into an entry.
  const bool wasLoading = loading_;
  loading_ = true;
  trcRangeStart->setValue(start);
  trcRangeEnd->setValue(end);
  loading_ = wasLoading;
  if (!loading_ && selected_ >= 0) {
    TEntry& entry = entries_[selected_];
    entry.Mark.StartTime = start;
    entry.Mark.EndTime = end;
    // The change of range applies to the layer's visibility only once a frame has been shown.
    if (entry.Layer != nullptr && shownPts_ >= 0)
      entry.Layer->setVisible(MarkShownAt(entry.Mark, shownPts_));
  }
  ShowTimeEdits();
}

// The edits show the thumbs' values, which count whole seconds.
void TfrmWaterMark::ShowTimeEdits() {
  edtStart->setText(QString::fromStdString(app::FormatClock(trcRangeStart->value())));
  edtEnd->setText(QString::fromStdString(app::FormatClock(trcRangeEnd->value())));
}

// The marks come back in list order, which is also their stacking order.
std::vector<app::TWmRec> TfrmWaterMark::WaterMarks() const {
  std::vector<app::TWmRec> marks;
  marks.reserve(entries_.size());
  for (const TEntry& entry : entries_) marks.push_back(entry.Mark);
  return marks;
}

// Keeps a copy of the frame under frameMutex_ because the bits are only valid during this call and
// ShowLatestFrame reads the copy later on the dialog's thread.
void TfrmWaterMark::OnHook(const uchar* bits, int width, int height, int stride, int64_t pts) {
  {
    std::lock_guard lock(frameMutex_);
    // Once OnEnd or StopPlayer clears frameCopyOn_, frames are ignored.
    if (!frameCopyOn_) return;
    frameCopy_ = QImage(bits, width, height, stride, QImage::Format_BGR888).copy();
    framePts_ = pts;
  }
  // One pending request at a time: the window shows the latest picture.
  if (!framePosted_.exchange(true))
    QMetaObject::invokeMethod(
        this, [this] { ShowLatestFrame(); }, Qt::QueuedConnection);
}

// Clearing framePosted_ first lets a frame that arrives during this call queue another request.
void TfrmWaterMark::ShowLatestFrame() {
  framePosted_.store(false);
  QImage frame;
  int64_t pts = 0;
  {
    std::lock_guard lock(frameMutex_);
    // A request queued before the end or a stop finds the copy off or empty and leaves the picture
    // as it is.
    if (!frameCopyOn_ || frameCopy_.isNull()) return;
    frame = frameCopy_;
    pts = framePts_;
  }
  picture_->setPixmap(QPixmap::fromImage(frame));
  shownPts_ = pts;
  ++framesShown_;
  // Each layer is shown only while its time range covers this frame's time.
  for (const TEntry& entry : entries_)
    if (entry.Layer != nullptr) entry.Layer->setVisible(MarkShownAt(entry.Mark, pts));
  lblTime->setText(QString::fromStdString(app::FormatClock(std::llround(pts / 1e6))) + " / ");
  // Example: a maximum of 120 seconds, a duration of 120,000,000 and a pts of 30,000,000 put the
  // slider at 30.
  if (!seeking_ && duration_ > 0)
    trcPreview->setValue(static_cast<int>(trcPreview->maximum() * pts / duration_));
}

// Runs from the player's state callback when playback reaches the end.
void TfrmWaterMark::OnEnd() {
  {
    // From now on the view keeps the last picture.
    std::lock_guard lock(frameMutex_);
    frameCopyOn_ = false;
    frameCopy_ = QImage();
  }
  atEnd_ = true;
  trcPreview->setValue(0);
  player_->Seek(4, false, 0);
  player_->Pause();
  imgbtnPlay->setEnabled(true);
  imgbtnpause->setEnabled(false);
  // The preview slider stays disabled until Play enables it again.
  trcPreview->setEnabled(false);
}

void TfrmWaterMark::Play() {
  player_->Resume();
  imgbtnPlay->setEnabled(false);
  imgbtnpause->setEnabled(true);
  trcPreview->setEnabled(true);
}

// The buttons flip so only the opposite action is offered.
void TfrmWaterMark::Pause() {
  player_->Pause();
  imgbtnpause->setEnabled(false);
  imgbtnPlay->setEnabled(true);
}

// Converts a slider second to a player time in proportion to the duration.
void TfrmWaterMark::SeekTo(int second) {
  const int maximum = trcPreview->maximum();
  if (maximum <= 0 || !player_->FileOpen()) return;
  // A seek to any frame just after the wanted second, then back to the key
  // frame at it, so the picture shown belongs to the wanted place.
  player_->Pause();
  // Example: a maximum of 120 and a duration of 120,000,000 turn second 30 into seeks to
  // 31,000,000 and then 30,000,000.
  player_->Seek(4, true, static_cast<int64_t>((second + 1) * duration_ / maximum));
  player_->Seek(0, false, static_cast<int64_t>(second * duration_ / maximum));
  player_->Resume();
}

// Turns off the hook, then the frame copies, before stopping the player; done, closeEvent and the
// destructor all call it.
void TfrmWaterMark::StopPlayer() {
  if (!player_) return;
  player_->SetHook(false);
  {
    std::lock_guard lock(frameMutex_);
    frameCopyOn_ = false;
  }
  player_->Stop(true);
}

// Overridden so accepting or rejecting also stops the player.
void TfrmWaterMark::done(int result) {
  StopPlayer();
  QDialog::done(result);
}

// Overridden so closing the window also stops the player.
void TfrmWaterMark::closeEvent(QCloseEvent* event) {
  StopPlayer();
  QDialog::closeEvent(event);
}

}  // namespace dialogs
