// The watermark dialog's entry list: the list rows and their layers in
// the preview, adding, deleting, reordering and selecting entries, renaming
// a text entry in place, moving an entry by the bars or a drag in the view,
// its transparency and its time window.
#include <QCheckBox>
#include <QComboBox>
#include <QFontComboBox>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QToolButton>
#include <algorithm>
#include <initializer_list>

#include "app/clock_text.h"
#include "app/watermark_items.h"
#include "gui/controls/track_bar2.h"
#include "gui/dialogs/watermark_dialog.h"
#include "gui/dialogs/watermark_field_choices.h"
#include "gui/dialogs/watermark_list_painter.h"
#include "gui/dialogs/watermark_view.h"
#include "gui/file_choice.h"
#include "render/picture_file.h"
#include "render/watermark_text.h"

namespace dialogs {
namespace {

// This is the key under which each layer item stores its entry's kind, set when the layer is first
// created.
constexpr int kLayerKindRole = 0;  // item data: the layer's kind
// The inline editor over a list row.
constexpr int kEditorLeft = 21;
constexpr int kEditorHeight = 20;

// This returns a null image when the file cannot be read. Otherwise the picture is converted to
// premultiplied ARGB before it becomes a layer pixmap.
QImage ReadPicture(const std::string& file) {
  const QImage image = ReadPictureFile(file);
  if (image.isNull()) return image;
  return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

}  // namespace

// The list's buttons and keys, the in-place editor, the position,
// transparency and time-window fields and the drags in the view.
void TfrmWaterMark::ConnectEntryList() {
  connect(btnAddText, &QPushButton::clicked, this, &TfrmWaterMark::AddText);
  connect(btnAddImage, &QPushButton::clicked, this, &TfrmWaterMark::AddImage);
  connect(btnDelete, &QPushButton::clicked, this, &TfrmWaterMark::DeleteEntry);
  connect(btnUp, &QPushButton::clicked, this, &TfrmWaterMark::MoveUp);
  connect(btnDown, &QPushButton::clicked, this, &TfrmWaterMark::MoveDown);
  // Filling or reordering the list changes the current row too; the loading_ guard and the row
  // check keep those changes from selecting again.
  connect(lsbox, &QListWidget::currentRowChanged, this, [this](int row) {
    if (!loading_ && row != selected_) SelectEntry(row);
  });
  connect(lsbox, &QListWidget::itemDoubleClicked, this,
          [this](QListWidgetItem* item) { EditEntryText(lsbox->row(item)); });
  lsbox->installEventFilter(this);  // F2 renames, Delete deletes
  // textEdited fires only for typing, not for setText, so opening the editor changes nothing. Each
  // keystroke updates the entry's text, its list row and its rendered layer.
  connect(edt1, &QLineEdit::textEdited, this, [this](const QString& text) {
    // The editor can outlive its entry; an index no longer in range is dropped.
    if (editing_ < 0 || editing_ >= static_cast<int>(entries_.size())) return;
    entries_[editing_].Mark.Text = text.toStdString();
    loading_ = true;
    lsbox->item(editing_)->setText(text);
    loading_ = false;
    RebuildLayer(editing_);
  });
  connect(edt1, &QLineEdit::editingFinished, this, &TfrmWaterMark::CloseInlineEditor);
  edt1->installEventFilter(this);

  // The read-only field follows the bar even while loading. Only a user move repositions the
  // entry, keeping its other coordinate.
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
    // Transparency changes only the layer's opacity, so the text is not rendered again.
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

  // The entry whose layer was pressed becomes the selection. Its position at the press is kept so
  // the drag can be measured from it.
  connect(ImgView, &TWaterMarkView::LayerPressed, this, [this](QGraphicsItem* item, QPointF) {
    for (size_t i = 0; i < entries_.size(); ++i)
      if (entries_[i].Layer == item) SelectEntry(static_cast<int>(i));
    // A press on an item that is no entry's layer leaves the selection as it was, and pressCorner_
    // comes from that entry.
    if (selected_ >= 0 && entries_[selected_].Layer != nullptr)
      pressCorner_ = entries_[selected_].Layer->pos().toPoint();
  });
  connect(ImgView, &TWaterMarkView::LayerDragged, this, [this](QPointF grab, QPointF now) {
    if (selected_ < 0) return;
    // The view's mapping turns the press corner and the grab and current points into the new
    // top-left in source pixels. The bars and fields then follow through MoveSelected.
    const auto corner = ImgView->Mapping().DraggedCorner({pressCorner_.x(), pressCorner_.y()},
                                                         {grab.x(), grab.y()}, {now.x(), now.y()});
    MoveSelected(corner.first, corner.second);
    // Focus returns to the list so F2 and Delete act on the dragged entry.
    lsbox->setFocus();
  });
}

void TfrmWaterMark::AppendEntry(const app::TWmRec& mark) {
  // The entry is pushed before its row is added, so the index passed to RebuildLayer below is
  // valid.
  entries_.push_back({mark, nullptr});
  auto* item = new QListWidgetItem(
      QString::fromStdString(mark.Kind == app::kWmKindImage ? mark.ImageFile : mark.Text));
  item->setData(kWaterMarkKindRole, mark.Kind);
  // Rows are elided on the right, so the tooltip carries the full text or file name.
  item->setToolTip(item->text());
  loading_ = true;
  // Adding the first row can make it current; loading_ stops that from selecting it here, and the
  // callers select explicitly.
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
      // A rendered text stores its measured size in the entry, so the saved width and height
      // always match the last rendering.
      mark.TextWidth = image.width();
      mark.TextHeight = image.height();
    }
  } else if (mark.Kind == app::kWmKindImage && !mark.ImageFile.empty()) {
    // The picture file is read again on every rebuild, so a file changed on disk since it was
    // added shows as it is now.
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
    // A new layer joins the scene at the default z; RestackLayers below puts it in list order.
    entry.Layer->setData(kLayerKindRole, mark.Kind);
    // The whole box takes the press, its clear pixels too (between the
    // letters of a text without background).
    entry.Layer->setShapeMode(QGraphicsPixmapItem::BoundingRectShape);
    entry.Layer->setTransformationMode(Qt::SmoothTransformation);
  }
  entry.Layer->setPixmap(QPixmap::fromImage(image));
  const bool text = mark.Kind == app::kWmKindText;
  entry.Layer->setPos(text ? mark.TextLeft : mark.ImageLeft, text ? mark.TextTop : mark.ImageTop);
  // For example, an alpha of 128 gives an opacity of about 0.50; 255 is fully opaque.
  entry.Layer->setOpacity((text ? mark.TextAlpha : mark.ImageAlpha) / 255.0);
  // Before any frame is shown (shownPts_ below 0) every layer is visible; after that, only when
  // the entry's window holds the shown frame's time.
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
  // The frame takes the layer's rectangle in scene pixels. It is hidden when nothing is selected
  // or the selected entry has no layer.
  if (layer != nullptr) selectionFrame_->setRect(layer->sceneBoundingRect());
}

QGraphicsPixmapItem* TfrmWaterMark::Layer(int index) const {
  // An index outside the list gives null, the same as an entry that has no layer.
  if (index < 0 || index >= static_cast<int>(entries_.size())) return nullptr;
  return entries_[index].Layer;
}

void TfrmWaterMark::AddText() {
  // The editor is closed first so editing_ cannot point at an entry that is about to move.
  CloseInlineEditor();
  TNewMarkLooks looks;
  looks.Font = FontOfControls();
  looks.BackColor = BoxColor(suiColorBoxbackground);
  looks.Alpha = trcTextTran->value();
  // The new entry is placed with the size of its starting text in the chosen font. The frame size
  // and duration are those of the opened file, or zero without one.
  const QSize size = MarkTextSize(kNewTextEntry, looks.Font);
  AppendEntry(NewTextMark(looks, size.width(), size.height(), frameSize_.width(),
                          frameSize_.height(), duration_));
  SelectEntry(static_cast<int>(entries_.size()) - 1);
  // The new text entry opens straight into the in-place editor.
  EditEntryText(selected_);
}

void TfrmWaterMark::AddImage() {
  CloseInlineEditor();
  app::TOpenFilesRequest request;
  request.Caption = "Open";
  request.Filters = kWmPictureFilter;
  request.SelectedFilter = request.Filters;
  // Only the first chosen file is used; an empty choice adds nothing.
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
  // The layer is deleted before the entry goes. The index the shared helper returns becomes the
  // new selection.
  delete entries_[index].Layer;
  selected_ = dialogs::DeleteEntry(entries_, index);
  loading_ = true;
  // takeItem under loading_ keeps the row change from selecting. SelectEntry then loads the
  // controls, and it turns an index out of range into none.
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
  // The mover returns the entry's new index. An entry already at that end stays where it is and
  // returns its own index, so nothing changes.
  const int to = move(entries_, from);
  if (to == from) return;
  loading_ = true;
  // The row is taken out and put back at the new index, matching the swapped entries, so rows and
  // entries stay in the same order.
  lsbox->insertItem(to, lsbox->takeItem(from));
  loading_ = false;
  RestackLayers();
  SelectEntry(to);
}

void TfrmWaterMark::SelectEntry(int index) {
  // Any index outside -1 to the last entry counts as no selection.
  if (index < -1 || index >= static_cast<int>(entries_.size())) index = -1;
  selected_ = index;
  // While the controls are filled, loading_ keeps their change handlers from writing the values
  // back or moving the entry.
  loading_ = true;
  lsbox->setCurrentRow(index);
  if (index >= 0) {
    const app::TWmRec& mark = entries_[index].Mark;
    const bool text = mark.Kind == app::kWmKindText;
    // setValue keeps the bar within its range, while the field below shows the exact place. A
    // saved left of 2000 on a shorter bar shows the bar at its end and 2000 in the field.
    trcTextHoriz->setValue(text ? mark.TextLeft : mark.ImageLeft);
    trcTextVert->setValue(text ? mark.TextTop : mark.ImageTop);
    edtTextHoriz->setText(QString::number(text ? mark.TextLeft : mark.ImageLeft));
    edtTextVert->setText(QString::number(text ? mark.TextTop : mark.ImageTop));
    trcTextTran->setValue(text ? mark.TextAlpha : mark.ImageAlpha);
    edtTextTran->setText(QString::number(trcTextTran->value()));
    ShowRange(mark.StartTime, mark.EndTime);
    if (text) ShowTextChoices(mark);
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
  // The text controls need a selected text entry; the position, transparency and window controls
  // need only a selection.
  const bool text = enabled && selected_ >= 0 && entries_[selected_].Mark.Kind == app::kWmKindText;
  for (QWidget* control : std::initializer_list<QWidget*>{
           trcTextHoriz, edtTextHoriz, trcTextVert, edtTextVert, trcTextTran, edtTextTran, trcRange,
           edtStart, edtEnd, btnStartUp1, btnStartUpStartDown, btnStartUpEndUp, btnStartUpEndDown})
    control->setEnabled(enabled);
  for (QWidget* control :
       std::initializer_list<QWidget*>{rb1, rb2, suiColorBoxcmb, suiFontCmb, suiFontSizeCmb,
                                       suiChkBold, suiChkItalic, suiChkUnderline, suiChkStrikeOut})
    control->setEnabled(text);
  // The background colour box is enabled only when the "Background color" choice is checked.
  suiColorBoxbackground->setEnabled(text && rb1->isChecked());
  // Delete, Up and Down depend only on whether the list has entries. With no selection, their
  // commands return at once.
  btnDelete->setEnabled(!entries_.empty());
  btnUp->setEnabled(!entries_.empty());
  btnDown->setEnabled(!entries_.empty());
}

void TfrmWaterMark::ApplyToSelected(const std::function<void(app::TWmRec&)>& change,
                                    bool rerender) {
  if (selected_ < 0) return;
  TEntry& entry = entries_[selected_];
  // A change that needs a new rendering applies only to text entries; for a picture the change is
  // not made at all.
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
  // An entry without a layer still gets its new place and saves it.
  if (entry.Layer != nullptr) entry.Layer->setPos(left, top);
  // loading_ stops the bars' handlers from calling MoveSelected again when setValue changes them.
  loading_ = true;
  // The bars show the place when it lies in their range.
  if (left >= trcTextHoriz->minimum() && left <= trcTextHoriz->maximum())
    trcTextHoriz->setValue(left);
  if (top >= trcTextVert->minimum() && top <= trcTextVert->maximum()) trcTextVert->setValue(top);
  // The fields always show the exact place, even when a bar could not move to it, for example a
  // left of -20 after a drag past the frame's edge.
  edtTextHoriz->setText(QString::number(left));
  edtTextVert->setText(QString::number(top));
  loading_ = false;
  UpdateSelectionFrame();
}

// The bar's thumbs moved (by the user or an arrow): the selected entry is
// shown in the seconds between them.
void TfrmWaterMark::RangeChanged() {
  // ShowRange and SelectEntry move the thumbs under loading_; only moves by the user or by
  // StepRange reach here.
  if (loading_) return;
  const int start = trcRange->PositionL(), end = trcRange->PositionU();
  if (selected_ >= 0) {
    TEntry& entry = entries_[selected_];
    entry.Mark.StartTime = start;
    entry.Mark.EndTime = end;
    // The layer's visibility is checked against its new window only once a frame has been shown.
    if (entry.Layer != nullptr && shownPts_ >= 0)
      entry.Layer->setVisible(MarkShownAt(entry.Mark, shownPts_));
  }
  ShowTimeEdits(start, end);
}

// The arrow buttons: one second on the start or the end; the bar keeps the
// thumbs in its range and apart.
void TfrmWaterMark::StepRange(int lowerStep, int upperStep) {
  // StepRange does not check loading_; RangeChanged sees the moved thumb through the bar's change
  // hook.
  if (lowerStep != 0) trcRange->SetPositionL(trcRange->PositionL() + lowerStep);
  if (upperStep != 0) trcRange->SetPositionU(trcRange->PositionU() + upperStep);
}

// Puts an entry's window on the bar without changing the entry: a window
// the bar cannot show exactly (one second, or beyond the file) stays as it
// was saved until the user moves a thumb.
void TfrmWaterMark::ShowRange(int start, int end) {
  const bool wasLoading = loading_;
  loading_ = true;
  // The upper thumb goes to the bar's maximum first so the lower thumb can reach its new start.
  // Going from 2-4 to 10-20, setting the start to 10 while the upper thumb sits at 4 would be held
  // back by it.
  trcRange->SetPositionU(trcRange->Max());
  trcRange->SetPositionL(start);
  trcRange->SetPositionU(end);
  // The earlier value is restored rather than false, because SelectEntry calls this while it is
  // itself loading.
  loading_ = wasLoading;
}

void TfrmWaterMark::ShowTimeEdits(int start, int end) {
  edtStart->setText(QString::fromStdString(app::FormatClock(start)));
  edtEnd->setText(QString::fromStdString(app::FormatClock(end)));
  for (QLineEdit* edit : {edtStart, edtEnd}) {
    // Rewriting the fields clears any refused marking and its tooltip.
    edit->setStyleSheet("");
    edit->setToolTip(kWindowTimeTip);
  }
}

bool TfrmWaterMark::TypedWindow(QLineEdit* edit) {
  // With nothing selected, or with the field disabled, nothing is checked, so done() accepts.
  if (selected_ < 0 || !edit->isEnabled()) return true;
  app::TWmRec& mark = entries_[selected_].Mark;
  const bool start = edit == edtStart;
  const int shown = start ? mark.StartTime : mark.EndTime;
  // Unchanged text is not parsed again, so a saved second that the bar cannot reach still passes.
  if (edit->text() == QString::fromStdString(app::FormatClock(shown))) return true;
  const std::optional<int32_t> second =
      TypedWindowSecond(edit->text().toStdString(), std::max(trcRange->Max(), shown));
  // The start may equal the end but not pass it. With a 5-10 window, typing 12 as the start is
  // refused, and so is typing 3 as the end.
  if (!second || (start ? *second > mark.EndTime : *second < mark.StartTime)) {
    // Refused in place: the text stays, marked, until it is mended.
    edit->setStyleSheet("QLineEdit { background-color: #ffd6d6; color: #000000; }");
    edit->setToolTip(kRefusedWindowTimeTip);
    return false;
  }
  (start ? mark.StartTime : mark.EndTime) = *second;
  // The bar, the fields and the layer's visibility all follow the accepted second.
  ShowRange(mark.StartTime, mark.EndTime);
  ShowTimeEdits(mark.StartTime, mark.EndTime);
  if (entries_[selected_].Layer != nullptr && shownPts_ >= 0)
    entries_[selected_].Layer->setVisible(MarkShownAt(mark, shownPts_));
  return true;
}

void TfrmWaterMark::EditEntryText(int index) {
  if (index < 0 || index >= static_cast<int>(entries_.size()) ||
      entries_[index].Mark.Kind != app::kWmKindText)
    return;
  editing_ = index;
  const QRect row = lsbox->visualItemRect(lsbox->item(index));
  // The editor is a child of the list, so the row's viewport rectangle is moved into list
  // coordinates and set 2 pixels lower.
  const int top = lsbox->viewport()->y() + row.top() + 2;
  edt1->setGeometry(kEditorLeft, top, lsbox->width() - 25, kEditorHeight);
  edt1->setText(lsbox->item(index)->text());
  edt1->selectAll();
  edt1->show();
  edt1->setFocus();
}

void TfrmWaterMark::CloseInlineEditor() {
  // editing_ is cleared first, even when the editor is hidden, so a later textEdited ignores the
  // old entry.
  editing_ = -1;
  if (!edt1->isVisible()) return;
  edt1->hide();
  edt1->move(kEditorLeft, 200);
}

std::vector<app::TWmRec> TfrmWaterMark::WaterMarks() const {
  std::vector<app::TWmRec> marks;
  marks.reserve(entries_.size());
  // Each entry's record is copied in list order, with its place in source pixels and its last
  // measured size.
  for (const TEntry& entry : entries_) marks.push_back(entry.Mark);
  return marks;
}

}  // namespace dialogs
