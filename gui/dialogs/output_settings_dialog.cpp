/*
 * Shows and edits the output settings held by the model. The format box, a read-only line plus an
 * arrow button, opens a format list whose presses, placement and closing this class handles
 * itself. The video and audio groups hold one combo box per setting, plus rate mode, quality,
 * target size, speed and loudness controls. Every user change goes to the model, and Refresh
 * rebuilds the widgets from it; refreshing_ keeps those rebuilds from feeding back into the model.
 * exec() runs Prepare, so each showing starts from the model with the list closed.
 */
#include "gui/dialogs/output_settings_dialog.h"

#include "app/display_spelling.h"

#include <algorithm>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QStyledItemDelegate>
#include <QToolButton>

#include "app/list_row_style.h"
#include "app/loudness_target.h"
#include "gui/format_row_delegate.h"

namespace app {
namespace {

QColor ToColor(TRgb c) {
  return QColor(c.Red, c.Green, c.Blue);
}

// Items of the list-only boxes: 18 pixels high; the focused item filled
// and framed like a focused catalogue row, any other item white; the text
// on one line, inset by 3 pixels, cut with an ellipsis.
class TSettingsItemDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  // Keeps the style's width but gives every row the fixed settings item height.
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    return QSize(QStyledItemDelegate::sizeHint(option, index).width(), kSettingsItemHeight);
  }

  // Paints white first and never calls the base painter, so the style's own selection colours
  // never appear. A selected or focused item gets the fill inset by 2 pixels and a frame inset by
  // 1. Disabled items are drawn in grey.
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    const QRect r = option.rect;
    painter->save();
    painter->fillRect(r, Qt::white);
    if (option.state & (QStyle::State_Selected | QStyle::State_HasFocus)) {
      painter->fillRect(r.adjusted(2, 2, -2, -2), ToColor(kFormatFocusFill));
      painter->setPen(ToColor(kFormatFocusFrame));
      painter->drawRect(r.adjusted(1, 1, -2, -2));
    }
    painter->setPen(option.state & QStyle::State_Enabled ? Qt::black : Qt::gray);
    const QRect textRect = r.adjusted(3, 0, -3, 0);
    const QString text =
        option.fontMetrics.elidedText(index.data().toString(), Qt::ElideRight, textRect.width());
    painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
    painter->restore();
  }
};

// A list-only box shows its chosen item cut with an ellipsis when it does
// not fit, as its drop-down items are.
class TElidingComboBox : public QComboBox {
 public:
  using QComboBox::QComboBox;

 protected:
  // Draws the frame and arrow first, then the label with its text elided to the edit field's width
  // less 6 pixels, so a long item ends in an ellipsis instead of being clipped.
  void paintEvent(QPaintEvent*) override {
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    const QRect field =
        style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    option.currentText =
        fontMetrics().elidedText(option.currentText, Qt::ElideRight, field.width() - 6);
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
  }
};

// Watches the whole application while the format list is open: a left
// press anywhere but on the list, the format box and its arrow closes it.
class TListCloser : public QObject {
 public:
  TListCloser(QObject* parent, std::function<bool(const QObject*)> isListPart,
              std::function<void()> close)
      : QObject(parent), isListPart_(std::move(isListPart)), close_(std::move(close)) {}

 protected:
  // Installed on the whole application, so it sees presses on every widget. It never consumes
  // them, so the press that closes the list still reaches its target. Only presses on widgets
  // count.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType() &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && !isListPart_(watched))
      close_();
    return false;
  }

 private:
  std::function<bool(const QObject*)> isListPart_;
  std::function<void()> close_;
};

// Where one settings box goes: a column and row inside the video or audio group that owns the box.
struct TBoxPlace {
  TSettingsBox Box;
  const char* Name;
  const char* Caption;
  int Column;  // 0 left, 1 right
  int Row;
};

// The loops find each slot through Box, so order does not matter. Every one of the
// kSettingsBoxCount boxes needs an entry, because Refresh and BoxOf use every slot of boxes_. Row
// 2 of the right column is left free in both groups for the rate mode and loudness boxes.
constexpr TBoxPlace kPlaces[kSettingsBoxCount] = {
    {TSettingsBox::VideoSize, "cmbVideoSize", "Frame Size:", 0, 0},
    {TSettingsBox::VideoEncoder, "cmbVideoEncoder", "Encoder:", 0, 1},
    {TSettingsBox::VideoBitRate, "cmbVideoBitRate", "BitRate (Kbps):", 0, 2},
    {TSettingsBox::FrameRate, "cmbFrameRate", "FrameRate (Fps):", 1, 0},
    {TSettingsBox::Zoom, "cmbZoom", "Zoom:", 1, 1},
    {TSettingsBox::SampleRate, "cmbSamplerate", "SampleRate (Hz):", 0, 0},
    {TSettingsBox::AudioEncoder, "cmbAudioEncoder", "Encoder:", 0, 1},
    {TSettingsBox::AudioBitRate, "cmbAudioBitRate", "BitRate (Kbps):", 0, 2},
    {TSettingsBox::Channel, "cmbChannel", "Channel:", 1, 0},
    {TSettingsBox::Volume, "cmbVolume", "Volume:", 1, 1},
};

// The format box's geometry. The list opens below it at the same left edge and width, so the
// constructor and OpenList share these values.
constexpr int kFormatBoxLeft = 110;
constexpr int kFormatBoxTop = 12;
constexpr int kFormatBoxWidth = 334;
constexpr int kFormatBoxHeight = 22;

}  // namespace

// The model is built from the two file paths. The widgets are first filled when Prepare runs from
// exec, not here.
TfrmSettings::TfrmSettings(QWidget* owner, std::string settingsFile, std::string presetFile,
                           std::function<void()> rebuildCatalogue)
    : QDialog(owner),
      model_(std::move(settingsFile), std::move(presetFile)),
      rebuildCatalogue_(std::move(rebuildCatalogue)) {
  setObjectName("frmSettings");
  setWindowTitle("Settings");
  setFixedSize(kSettingsDialogWidth, kSettingsDialogHeight);
  setModal(true);

  auto* formatLabel = new QLabel("Output Format:", this);
  formatLabel->setGeometry(12, kFormatBoxTop + 2, 96, 20);
  edt1 = new QLineEdit(this);
  edt1->setObjectName("edt1");
  edt1->setReadOnly(true);
  edt1->setGeometry(kFormatBoxLeft, kFormatBoxTop, kFormatBoxWidth - kFormatBoxHeight,
                    kFormatBoxHeight);
  edt1->setTextMargins(4, 2, 0, 0);
  edt1->setStyleSheet("background: rgb(246, 247, 248);");
  // Presses on the read-only line are caught in eventFilter to open or close the list, so the line
  // behaves as the box's face.
  edt1->installEventFilter(this);
  imgbtn1 = new QToolButton(this);
  imgbtn1->setObjectName("imgbtn1");
  imgbtn1->setArrowType(Qt::DownArrow);
  imgbtn1->setGeometry(kFormatBoxLeft + kFormatBoxWidth - kFormatBoxHeight, kFormatBoxTop,
                       kFormatBoxHeight, kFormatBoxHeight);
  connect(imgbtn1, &QToolButton::clicked, this, [this] {
    if (lst1->isVisible())
      CloseList();
    else
      OpenList();
  });

  CreateBoxes();

  auto* defaults = new QPushButton("&Default", this);
  defaults->setObjectName("btnDefault");
  defaults->setGeometry(12, 328, 90, 30);
  auto* ok = new QPushButton("&Ok", this);
  ok->setObjectName("btnOk");
  ok->setGeometry(275, 328, 90, 30);
  auto* cancel = new QPushButton("&Cancel", this);
  cancel->setObjectName("btnCancel");
  cancel->setGeometry(373, 328, 90, 30);
  connect(defaults, &QPushButton::clicked, this, &TfrmSettings::DefaultClick);
  connect(ok, &QPushButton::clicked, this, &TfrmSettings::OkClick);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

  // The list goes last so that it opens over the groups.
  lst1 = new QListWidget(this);
  lst1->setObjectName("lst1");
  lst1->setFrameShape(QFrame::Box);
  lst1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  lst1->setUniformItemSizes(true);
  lst1->setFixedWidth(kFormatBoxWidth);
  lst1->setStyleSheet("background: rgb(246, 247, 248);");
  lst1->setItemDelegate(
      new TFormatRowDelegate(lst1, [this]() -> const TFormatList& { return model_.List(); }));
  lst1->viewport()->installEventFilter(this);
  lst1->hide();
  // Created once, but only installed on the application between OpenList and CloseList.
  closer_ = new TListCloser(
      this, [this](const QObject* object) { return IsListPart(object); }, [this] { CloseList(); });
  // Switching to another application closes the list, since the closer cannot see presses outside
  // this one.
  connect(qApp, &QGuiApplication::applicationStateChanged, this,
          [this](Qt::ApplicationState state) {
            if (state != Qt::ApplicationActive) CloseList();
          });
}

void TfrmSettings::CreateBoxes() {
  auto* video = new QGroupBox("Video Options", this);
  video->setObjectName("grpbxVideo");
  video->setGeometry(12, 44, 451, 132);
  auto* audio = new QGroupBox("Audio Options", this);
  audio->setObjectName("grpbxAudio");
  audio->setGeometry(12, 184, 451, 132);

  auto* itemDelegate = new TSettingsItemDelegate(this);
  // Columns sized by their longest caption; the right column's boxes take
  // what is left of the group's width (the channel texts are the longest).
  const QFontMetrics metrics(font());
  int labelWidth[2] = {0, 0};
  for (const TBoxPlace& place : kPlaces)
    labelWidth[place.Column] =
        std::max(labelWidth[place.Column], metrics.horizontalAdvance(place.Caption) + 6);
  constexpr int kMargin = 8, kLeftBoxWidth = 84, kColumnGap = 10;
  // Example: a longest left caption 100 pixels wide makes labelWidth[0] 106, and the right column
  // starts at 8 + 106 + 84 + 10 = 208. A right label width of 110 then leaves boxes 451 - 8 - 208
  // - 110 = 125 wide.
  const int columnLeft[2] = {kMargin, kMargin + labelWidth[0] + kLeftBoxWidth + kColumnGap};
  const int boxWidth[2] = {kLeftBoxWidth, 451 - kMargin - columnLeft[1] - labelWidth[1]};
  for (const TBoxPlace& place : kPlaces) {
    QWidget* group = IsVideoBox(place.Box) ? video : audio;
    const int left = columnLeft[place.Column];
    // Rows are 34 pixels apart, starting 24 below the group's top. Labels sit 2 pixels lower than
    // their boxes so the text lines up.
    const int top = 24 + place.Row * 34;
    auto* label = new QLabel(place.Caption, group);
    label->setGeometry(left, top + 2, labelWidth[place.Column], 22);
    // Editable boxes take typed text through their line edit. The others are list-only and draw
    // their items with the settings delegate.
    const bool editable = IsEditableBox(place.Box);
    QComboBox* box = editable ? new QComboBox(group) : new TElidingComboBox(group);
    box->setObjectName(place.Name);
    box->setGeometry(left + labelWidth[place.Column], top, boxWidth[place.Column], 24);
    box->setEditable(editable);
    box->setInsertPolicy(QComboBox::NoInsert);
    label->setBuddy(box);
    labels_[static_cast<size_t>(place.Box)] = label;
    if (editable) {
      // No completer, and every key on the line edit goes through eventFilter first, so the model
      // can refuse characters.
      box->setCompleter(nullptr);
      box->lineEdit()->installEventFilter(this);
      // textEdited fires only for user edits, so text set by Refresh does not reach the model;
      // refreshing_ guards the remaining cases.
      connect(box->lineEdit(), &QLineEdit::textEdited, this, [this, place](const QString& text) {
        if (refreshing_) return;
        model_.SetText(place.Box, text.toStdString());
      });
    } else {
      box->setItemDelegate(itemDelegate);
    }
    // Choosing an item can change other boxes' items, so the whole dialog is refreshed afterwards.
    connect(box, &QComboBox::activated, this, [this, place](int index) {
      if (refreshing_) return;
      model_.SelectItem(place.Box, index);
      Refresh();
    });
    boxes_[static_cast<size_t>(place.Box)] = box;
  }
  // The free place right of the video bit rate takes the rate control's
  // mode.
  CreateRateControls(video, QRect(columnLeft[1], 24 + 2 * 34, boxWidth[1], 24), labelWidth[1]);
  // And the one right of the audio bit rate the loudness normalisation.
  loudnessLabel_ = new QLabel("Loudness:", audio);
  loudnessLabel_->setGeometry(columnLeft[1], 24 + 2 * 34 + 2, labelWidth[1], 22);
  loudnessBox_ = new TElidingComboBox(audio);
  loudnessBox_->setObjectName("cmbLoudness");
  loudnessBox_->setGeometry(columnLeft[1] + labelWidth[1], 24 + 2 * 34, boxWidth[1], 24);
  loudnessBox_->setToolTip("EBU R128 loudness normalisation of the sound");
  for (const int target : LoudnessTargets())
    loudnessBox_->addItem(QString::fromStdString(LoudnessCaption(target)), target);
  loudnessLabel_->setBuddy(loudnessBox_);
  connect(loudnessBox_, &QComboBox::activated, this, [this](int index) {
    if (!refreshing_) model_.SetLoudness(loudnessBox_->itemData(index).toInt());
  });
}

// Saves and restores refreshing_ instead of clearing it, because Refresh calls this while already
// refreshing. findData gives -1 for a loudness the list lacks, which leaves the box blank.
void TfrmSettings::RefreshLoudness() {
  const bool wasRefreshing = refreshing_;
  refreshing_ = true;
  loudnessLabel_->setEnabled(model_.LoudnessOffered());
  loudnessBox_->setEnabled(model_.LoudnessOffered());
  loudnessBox_->setCurrentIndex(loudnessBox_->findData(model_.Loudness()));
  refreshing_ = wasRefreshing;
}

// The mode box takes the free right-column slot of row 2. A mode change only needs the rate
// controls redrawn, since it swaps which control shows in the bit rate's place.
void TfrmSettings::CreateRateControls(QWidget* video, QRect modePlace, int labelWidth) {
  modeLabel_ = new QLabel("Mode:", video);
  modeLabel_->setGeometry(modePlace.left(), modePlace.top() + 2, labelWidth, 22);
  modeBox_ = new TElidingComboBox(video);
  modeBox_->setObjectName("cmbRateMode");
  modeBox_->setGeometry(modePlace.translated(labelWidth, 0));
  modeLabel_->setBuddy(modeBox_);
  connect(modeBox_, &QComboBox::activated, this, [this](int index) {
    if (refreshing_) return;
    model_.SetQualityMode(static_cast<TQualityMode>(modeBox_->itemData(index).toInt()));
    RefreshRateControls();
  });

  // The quality value in the video bit rate's place, the speed preset in
  // the zoom's.
  qualityBox_ = new QSpinBox(video);
  qualityBox_->setObjectName("spnQuality");
  // The bit rate box, the quality box and the size box share one geometry, and RefreshRateControls
  // shows one of them at a time. Combo must already exist here, so CreateBoxes builds the boxes
  // before calling this.
  qualityBox_->setGeometry(Combo(TSettingsBox::VideoBitRate)->geometry());
  // valueChanged also fires for the setRange and setValue calls in RefreshRateControls. That
  // method sets refreshing_, so those calls do not reach the model.
  connect(qualityBox_, &QSpinBox::valueChanged, this, [this](int value) {
    if (!refreshing_) model_.SetQuality(value);
  });
  // The size mode's file size in the same place.
  sizeBox_ = new QDoubleSpinBox(video);
  sizeBox_->setObjectName("spnTargetSize");
  sizeBox_->setGeometry(Combo(TSettingsBox::VideoBitRate)->geometry());
  sizeBox_->setRange(0.1, 100000);
  sizeBox_->setDecimals(1);
  sizeBox_->setSuffix(" MB");
  sizeBox_->setToolTip(
      "The output is made in two passes to end just under this size; "
      "MB means 10^6 = 1 000 000 bytes");
  connect(sizeBox_, &QDoubleSpinBox::valueChanged, this, [this](double value) {
    if (!refreshing_) model_.SetTargetMegabytes(value);
  });
  speedBox_ = new TElidingComboBox(video);
  speedBox_->setObjectName("cmbSpeed");
  speedBox_->setGeometry(Combo(TSettingsBox::Zoom)->geometry());
  connect(speedBox_, &QComboBox::activated, this, [this](int index) {
    if (!refreshing_) model_.SetSpeed(speedBox_->itemText(index).toStdString());
  });
}

// Quality mode and size mode exclude each other. With neither, or with rate control not offered,
// the plain bit rate box shows. The label's buddy follows the visible control, so its mnemonic
// focuses the right one.
void TfrmSettings::RefreshRateControls() {
  const bool wasRefreshing = refreshing_;
  refreshing_ = true;
  const TRateControlState& rate = model_.RateControl();
  const bool quality = rate.Offered && rate.Mode == TQualityMode::ConstantQuality;
  const bool size = rate.Offered && rate.Mode == TQualityMode::FitSize;
  modeLabel_->setVisible(rate.Offered);
  modeBox_->setVisible(rate.Offered);
  modeBox_->clear();
  for (TQualityMode mode : rate.Modes)
    modeBox_->addItem(QualityModeCaption(mode), static_cast<int>(mode));
  modeBox_->setCurrentIndex(modeBox_->findData(static_cast<int>(rate.Mode)));

  QLabel* rateLabel = labels_[static_cast<size_t>(TSettingsBox::VideoBitRate)];
  Combo(TSettingsBox::VideoBitRate)->setVisible(!quality && !size);
  qualityBox_->setVisible(quality);
  sizeBox_->setVisible(size);
  rateLabel->setBuddy(quality ? static_cast<QWidget*>(qualityBox_)
                      : size  ? static_cast<QWidget*>(sizeBox_)
                              : Combo(TSettingsBox::VideoBitRate));
  // The label is short; its tool tip, as the box's, says what MB means.
  rateLabel->setToolTip(size ? sizeBox_->toolTip() : QString());
  if (size) {
    rateLabel->setText("Size (MB):");
    sizeBox_->setValue(rate.TargetMegabytes);
  } else if (quality) {
    // Example: an option named crf with range 0 to 51 gives the label "CRF (0-51):".
    rateLabel->setText(QString("%1 (%2-%3):")
                           .arg(QString::fromStdString(rate.QualityOption).toUpper())
                           .arg(rate.Lowest)
                           .arg(rate.Highest));
    qualityBox_->setRange(rate.Lowest, rate.Highest);
    qualityBox_->setValue(rate.Quality);
    qualityBox_->setToolTip(QString("Lower is better quality and larger files (%1 to %2)")
                                .arg(rate.Lowest)
                                .arg(rate.Highest));
  } else {
    rateLabel->setText("BitRate (Kbps):");
  }

  // Today's entries keep the picture's shape: no zoom; the speed preset
  // takes its place where the entry has a rate control.
  QLabel* zoomLabel = labels_[static_cast<size_t>(TSettingsBox::Zoom)];
  // The speed preset replaces zoom only when the entry keeps the picture's shape and offers rate
  // control. A shape-keeping entry without rate control shows the zoom box disabled.
  const bool speed = model_.KeepsShape() && rate.Offered;
  Combo(TSettingsBox::Zoom)->setVisible(!speed);
  Combo(TSettingsBox::Zoom)
      ->setEnabled(model_.Box(TSettingsBox::Zoom).Enabled && !model_.KeepsShape());
  speedBox_->setVisible(speed);
  zoomLabel->setText(speed ? "Speed:" : "Zoom:");
  zoomLabel->setBuddy(speed ? static_cast<QWidget*>(speedBox_) : Combo(TSettingsBox::Zoom));
  // Rebuilt on every call. findText gives -1, and so a blank box, when the model's speed is not
  // among the items.
  speedBox_->clear();
  for (const std::string& item : rate.Speeds) speedBox_->addItem(QString::fromStdString(item));
  speedBox_->setCurrentIndex(speedBox_->findText(QString::fromStdString(rate.Speed)));
  refreshing_ = wasRefreshing;
}

// Resets the size, closes a list left open from an earlier showing, lets the model prepare for
// showing, then fills the list and the boxes from it.
void TfrmSettings::Prepare() {
  setFixedSize(kSettingsDialogWidth, kSettingsDialogHeight);
  CloseList();
  model_.Show();
  RefreshList();
  Refresh();
}

int TfrmSettings::exec() {
  Prepare();
  return QDialog::exec();
}

// Signals are blocked while the list is refilled, so row-change signals do not fire midway. Row
// texts pass through DisplaySpelling for display only.
void TfrmSettings::RefreshList() {
  const QSignalBlocker block(lst1);
  lst1->clear();
  for (const auto& row : model_.List().Rows())
    lst1->addItem(QString::fromStdString(DisplaySpelling(row.Text)));
  edt1->setText(QString::fromStdString(DisplaySpelling(model_.FormatBoxText())));
  lst1->setCurrentRow(model_.FormatBoxRow());
}

// Each box is cleared and refilled with its signals blocked. refreshing_ also covers the handlers
// hung on line edits, spin boxes and the extra boxes. The visible item count equals the item count
// (at least 1), so the drop-down shows every item without scrolling.
void TfrmSettings::Refresh() {
  refreshing_ = true;
  for (int i = 0; i < kSettingsBoxCount; ++i) {
    const auto which = static_cast<TSettingsBox>(i);
    const TSettingsBoxState& state = model_.Box(which);
    QComboBox* box = Combo(which);
    const QSignalBlocker block(box);
    box->clear();
    for (const auto& item : state.Items) box->addItem(QString::fromStdString(item));
    box->setCurrentIndex(state.ItemIndex);
    if (box->isEditable()) box->setEditText(QString::fromStdString(state.Text));
    box->setMaxVisibleItems(std::max(1, static_cast<int>(state.Items.size())));
    box->setEnabled(state.Enabled);
  }
  RefreshRateControls();
  RefreshLoudness();
  refreshing_ = false;
}

// Example: with 20-pixel rows and 10 rows under the cap, the list is 220 high, one spare row. When
// rows times row height passes kDialogListMaxHeight, the height is capped there and the list
// scrolls. It opens one pixel above the box's bottom edge and takes focus so keys go to it.
void TfrmSettings::OpenList() {
  lst1->setCurrentRow(model_.ChosenRow());
  const int rows = lst1->count();
  const int height = rows * kFormatRowHeight > kDialogListMaxHeight
                         ? kDialogListMaxHeight
                         : rows * kFormatRowHeight + kFormatRowHeight;
  lst1->setFixedHeight(height);
  lst1->move(kFormatBoxLeft, kFormatBoxTop + kFormatBoxHeight - 1);
  lst1->show();
  lst1->raise();
  lst1->setFocus();
  if (lst1->currentItem() != nullptr) lst1->scrollToItem(lst1->currentItem());
  qApp->installEventFilter(closer_);
}

// Removing a filter that is not installed does nothing, so this can run at any time, as Prepare
// and the application-state handler do.
void TfrmSettings::CloseList() {
  qApp->removeEventFilter(closer_);
  lst1->hide();
}

// Walks up the parents, so a press on the list's viewport or scroll bar counts as part of the
// list.
bool TfrmSettings::IsListPart(const QObject* object) const {
  for (auto* w = qobject_cast<const QWidget*>(object); w != nullptr; w = w->parentWidget())
    if (w == lst1 || w == edt1 || w == imgbtn1) return true;
  return false;
}

// An entry row chooses the format and closes the list. A category row expands or collapses only
// when PressTogglesCategory accepts x, the offset from the row's left edge. The toggled row is
// made current again after RefreshList resets the current row.
void TfrmSettings::PressRow(int row, int x) {
  if (row < 0 || row >= model_.List().RowCount()) return;
  const TFormatListRow& info = model_.List().Rows()[row];
  if (info.Info.IsEntry) {
    model_.ChooseRow(row);
    CloseList();
    RefreshList();
    Refresh();
  } else if (PressTogglesCategory(x)) {
    model_.List().Toggle(row);
    RefreshList();
    lst1->setCurrentRow(row);
  }
}

// Maps a watched line edit back to its box index; any other object gives -1.
int TfrmSettings::BoxOf(const QObject* object) const {
  for (int i = 0; i < kSettingsBoxCount; ++i) {
    if (boxes_[i]->isEditable() && boxes_[i]->lineEdit() == object) return i;
  }
  return -1;
}

// Handles the format line, the list's viewport and the editable boxes' line edits, in that order;
// anything else goes to QDialog.
bool TfrmSettings::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (watched == edt1 &&
      (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick)) {
    if (lst1->isVisible())
      CloseList();
    else
      OpenList();
    return true;
  }
  if (watched == lst1->viewport()) {
    if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) {
      const auto* mouse = static_cast<QMouseEvent*>(event);
      const QPoint pos = mouse->position().toPoint();
      const QModelIndex index = lst1->indexAt(pos);
      if (mouse->button() == Qt::LeftButton && index.isValid()) {
        const bool category = model_.List().Rows()[index.row()].Info.IsCategory;
        if (type == QEvent::MouseButtonDblClick && category)
          PressRow(index.row(), 0);  // a double click toggles anywhere on the row
        else
          PressRow(index.row(), pos.x() - lst1->visualRect(index).left());
      }
      // Every press on the viewport is consumed, so the list's selection never follows the mouse
      // by itself.
      return true;
    }
    return false;
  }
  const int box = BoxOf(watched);
  if (box < 0) return QDialog::eventFilter(watched, event);
  const auto which = static_cast<TSettingsBox>(box);
  if (type == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    const QString text = key->text();
    // Characters only: navigation, editing shortcuts and dialog keys pass.
    const bool character = text.size() == 1 &&
                           (text[0].isPrint() || key->key() == Qt::Key_Backspace) &&
                           !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    if (!character) return false;
    // Characters outside Latin-1 become 0 through toLatin1 and are filtered as that value.
    const char typed = key->key() == Qt::Key_Backspace ? '\b' : text[0].toLatin1();
    if (model_.FilterKey(which, typed) == TKeyVerdict::Pass) return false;
    QApplication::beep();
    return true;
  }
  // checking_ keeps a FocusOut that arrives while this block runs from starting it again. When
  // Leave returns false, the boxes are rebuilt from the model.
  if (type == QEvent::FocusOut && !checking_ && !refreshing_) {
    checking_ = true;
    // The model follows every edit and every chosen item; a text that
    // still differs came in another way (a paste) and counts as typed.
    const std::string shown = Combo(which)->currentText().toStdString();
    if (model_.Box(which).Text != shown) model_.SetText(which, shown);
    if (!model_.Leave(which)) Refresh();
    checking_ = false;
  }
  return false;
}

// The model is told first, then the catalogue is rebuilt if a callback was given, then the dialog
// closes.
void TfrmSettings::OkClick() {
  model_.Ok();
  if (rebuildCatalogue_) rebuildCatalogue_();
  accept();
}

// The boxes are rebuilt from the model's defaults; the format list is not refilled here.
void TfrmSettings::DefaultClick() {
  model_.Default();
  Refresh();
}

}  // namespace app
