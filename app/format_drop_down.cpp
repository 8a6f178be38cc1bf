/*
 * Shows the format list as a popup Qt list against a line edit and an arrow button: TFormatList
 * (list_) owns the rows and their state, this widget only mirrors their texts through Resync after
 * each change, and TFormatRowDelegate paints each row from list_ and the loaded pictures. Open
 * does nothing, and Build neither places the list nor fills the box, until Attach has given them
 * the box. The settings file is reopened by path on every read or write. An application-wide event
 * filter opens the list from box clicks and closes it on clicks elsewhere.
 */
#include "app/format_drop_down.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCursor>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

#include "app/list_row_style.h"
#include "app/settings_keys.h"
#include "app/skin.h"
#include "app/skin_metrics.h"

namespace app {

namespace {

QColor ToColor(TRgb c) {
  return QColor(c.Red, c.Green, c.Blue);
}

QRect ToQRect(const TRect& r) {
  return QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
}

}  // namespace

// Draws one drop-down row: background or focus frame, then a category's
// glyph, icon and bold caption, or an entry's navy name.
class TFormatRowDelegate : public QStyledItemDelegate {
 public:
  explicit TFormatRowDelegate(TFormatDropDown* list) : QStyledItemDelegate(list), list_(list) {}

  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
    return QSize(list_->width(), kFormatRowHeight);
  }

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    const auto& rows = list_->list_.Rows();
    if (index.row() < 0 || index.row() >= static_cast<int>(rows.size())) return;
    const TFormatListRow& row = rows[index.row()];
    const QRect r = option.rect;
    // QRect::right() is left + width - 1, so + 1 gives the exclusive edge TRect uses; a 334-wide
    // row at x 0 gets Right 334, and ToQRect turns that back into width 334.
    const TRect rect{r.left(), r.top(), r.right() + 1, r.bottom() + 1};
    const bool focused = option.state & QStyle::State_Selected;
    const TFormatRowLayout layout = FormatRowLayout(rect, row.Info.IsCategory, focused);
    painter->save();
    if (layout.FocusFill) {
      painter->fillRect(r, ToColor(kFormatRowBack));
      painter->fillRect(ToQRect(*layout.FocusFill), ToColor(kFormatFocusFill));
      painter->setPen(ToColor(kFormatFocusFrame));
      // With a one-pixel pen drawRect covers one pixel beyond the rectangle's width and height, so
      // shrinking by one keeps the frame inside FocusFrame.
      painter->drawRect(ToQRect(*layout.FocusFrame).adjusted(0, 0, -1, -1));
    } else {
      painter->fillRect(r, ToColor(kFormatRowBack));
    }
    QFont font = option.font;
    const int textHeight = rect.Bottom - layout.TextTop;
    if (row.Info.IsCategory) {
      // Index 0 is the collapsed glyph and 1 the expanded one, as loaded in the constructor; a
      // picture that failed to load is skipped.
      const QPixmap& glyph = list_->glyphs_[row.Info.Collapsed ? 0 : 1];
      if (!glyph.isNull())
        painter->drawPixmap(layout.GlyphLeft, CentredTop(rect, skin::kExpandGlyphSize), glyph);
      const int code = row.Info.Code;
      if (code >= 0 && code < static_cast<int>(list_->icons_.size()) &&
          !list_->icons_[code].isNull())
        painter->drawPixmap(layout.IconLeft, CentredTop(rect, skin::kCategoryIconSize),
                            list_->icons_[code]);
      font.setBold(true);
      painter->setFont(font);
      painter->setPen(Qt::black);
    } else {
      painter->setFont(font);
      painter->setPen(ToColor(kFormatEntryText));
    }
    const QRect textRect(layout.TextLeft, layout.TextTop, layout.Inner.Right - layout.TextLeft,
                         textHeight);
    painter->drawText(textRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                      QString::fromStdString(row.Text));
    painter->restore();
  }

 private:
  TFormatDropDown* list_;
};

TFormatDropDown::TFormatDropDown(QWidget* window) : QListWidget(window) {
  setObjectName("lst1");
  setAccessibleName("Output formats");
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setUniformItemSizes(true);
  setMouseTracking(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setItemDelegate(new TFormatRowDelegate(this));
  setFixedWidth(334);
  hide();
  for (int code = 0; code < kFormatCategoryCount; ++code)
    icons_.push_back(skin::Picture(QString::asprintf(skin::kCategoryIconPattern, code)));
  glyphs_[0] = skin::Picture(skin::kExpandGlyphCollapsed);
  glyphs_[1] = skin::Picture(skin::kExpandGlyphExpanded);
  // Filtering on qApp lets eventFilter see presses on every widget, which closing on outside
  // clicks needs; the destructor removes the filter again.
  qApp->installEventFilter(this);
  connect(qApp, &QGuiApplication::applicationStateChanged, this,
          [this](Qt::ApplicationState state) {
            if (state != Qt::ApplicationActive) Close();
          });
}

TFormatDropDown::~TFormatDropDown() {
  qApp->removeEventFilter(this);
}

void TFormatDropDown::Attach(QLineEdit* box, QAbstractButton* arrow, std::string settingsFile) {
  box_ = box;
  arrow_ = arrow;
  settingsFile_ = std::move(settingsFile);
  // Opening from the arrow passes false, so Open first puts the stored format name back in the
  // box.
  connect(arrow_, &QAbstractButton::clicked, this, [this] {
    if (IsOpen())
      Close();
    else
      Open(false);
  });
}

void TFormatDropDown::Build() {
  hide();
  const platform::IniFile settings(settingsFile_);
  list_.Build(settings);
  Resync();
  const int height = BuiltListHeight(list_.RowCount());
  setFixedHeight(height);
  if (box_ != nullptr) {
    // Places the list's bottom edge 412 pixels below the box's top.
    move(box_->x(), box_->y() + 412 - height);
    box_->setText(QString::fromStdString(settings::ReadText(settings, settings::Key::FormatName)));
  }
  SelectBoxRow();
}

void TFormatDropDown::Resync() {
  // Only the current index survives the refill; it may now point at a different row, and an index
  // past the new count is dropped.
  const int current = currentRow();
  clear();
  for (const auto& row : list_.Rows()) addItem(QString::fromStdString(row.Text));
  if (current >= 0 && current < count()) setCurrentRow(current);
}

void TFormatDropDown::SelectBoxRow() {
  const int row = box_ != nullptr ? list_.FindRowByText(box_->text().toStdString()) : -1;
  if (row >= 0)
    setCurrentRow(row);
  else
    setCurrentRow(-1);
}

bool TFormatDropDown::Toggle(int row) {
  if (!list_.Toggle(row)) return false;
  Resync();
  setCurrentRow(row);
  return true;
}

bool TFormatDropDown::Choose(int row) {
  platform::IniFile settings(settingsFile_);
  // Only entry rows succeed; on failure the box and the popup stay as they are.
  if (!list_.Choose(row, settings)) return false;
  if (box_ != nullptr) box_->setText(QString::fromStdString(list_.Rows()[row].Text));
  Close();
  return true;
}

bool TFormatDropDown::SaveCollapsed() const {
  platform::IniFile settings(settingsFile_);
  return list_.SaveCollapsed(settings);
}

void TFormatDropDown::Open(bool fromBox) {
  if (box_ == nullptr) return;
  const platform::IniFile settings(settingsFile_);
  const QString name =
      QString::fromStdString(settings::ReadText(settings, settings::Key::FormatName));
  // A box click keeps the box's text so the row matching it is selected; otherwise the stored name
  // replaces it first.
  if (!fromBox) box_->setText(name);
  SelectBoxRow();
  const int height = OpenedListHeight(list_.RowCount(), kMainListMaxHeight);
  setFixedHeight(height);
  // Opened above the box: the list's bottom edge meets the box's top.
  move(box_->x(), box_->y() - height);
  show();
  raise();
  setFocus();
  if (currentRow() >= 0) {
    scrollToItem(currentItem());
    if (fromBox) QCursor::setPos(viewport()->mapToGlobal(visualItemRect(currentItem()).center()));
  }
}

void TFormatDropDown::Close() {
  hide();
}

void TFormatDropDown::mousePressEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  const QModelIndex index = indexAt(pos);
  // Other buttons and presses below the last row are ignored, and the base handler is never
  // called, so Qt's own selection on press does not run.
  if (event->button() != Qt::LeftButton || !index.isValid()) return;
  const int row = index.row();
  const TFormatListRow& info = list_.Rows()[row];
  if (info.Info.IsEntry) {
    Choose(row);
  } else if (PressTogglesCategory(pos.x() - visualRect(index).left())) {
    Toggle(row);
  }
}

void TFormatDropDown::mouseDoubleClickEvent(QMouseEvent* event) {
  const QModelIndex index = indexAt(event->position().toPoint());
  if (event->button() == Qt::LeftButton && index.isValid() &&
      list_.Rows()[index.row()].Info.IsCategory)
    Toggle(index.row());
}

void TFormatDropDown::mouseMoveEvent(QMouseEvent* event) {
  const QModelIndex index = indexAt(event->position().toPoint());
  // With mouse tracking on, the current row follows the pointer without a press, so the hover
  // highlight is the selection.
  if (index.isValid() && index.row() != currentRow()) setCurrentRow(index.row());
}

bool TFormatDropDown::IsOwnWidget(const QWidget* widget) const {
  // Walks up the parent chain so presses on child widgets, such as the list's viewport, count as
  // inside.
  for (const QWidget* w = widget; w != nullptr; w = w->parentWidget())
    if (w == this || w == box_ || w == arrow_) return true;
  return false;
}

bool TFormatDropDown::eventFilter(QObject* watched, QEvent* event) {
  if (box_ != nullptr && watched == box_) {
    if (event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
      if (IsOpen())
        Close();
      else
        Open(true);
      return true;
    }
    if (event->type() == QEvent::MouseButtonDblClick) {
      // A double click restores the stored name and opens the list when it is closed; it never
      // closes it.
      box_->setText(QString::fromStdString(
          settings::ReadText(platform::IniFile(settingsFile_), settings::Key::FormatName)));
      if (!IsOpen()) Open(true);
      return true;
    }
  }
  if (event->type() == QEvent::MouseButtonPress && IsOpen()) {
    const auto* widget = qobject_cast<QWidget*>(watched);
    // Any left press on a widget outside box, arrow and list closes the list; the event is not
    // consumed, so the pressed widget still gets it.
    if (widget != nullptr && widget->isWidgetType() &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && !IsOwnWidget(widget))
      Close();
  }
  return QListWidget::eventFilter(watched, event);
}

}  // namespace app
