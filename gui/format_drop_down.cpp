/*
 * Implements the format drop-down: a QListWidget whose items mirror TFormatList's rows, plus a
 * filter QLineEdit. Both are children of the main window and stay hidden until Open. Attach must
 * come before Build and Open, because they read settingsFile_ and place themselves relative to
 * box_. Toggle, Choose and ApplyFilter change list_, and Resync then rebuilds the widget items
 * from it. An application-wide event filter routes keys typed in the filter, turns presses on the
 * box into open or close, and closes the list on a left press on any other widget. The list also
 * closes when the application stops being active.
 */
#include "gui/format_drop_down.h"

#include "app/display_spelling.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

#include "app/format_filter.h"
#include "app/list_row_style.h"
#include "app/settings_keys.h"
#include "gui/format_row_delegate.h"
#include "gui/skin.h"
#include "gui/skin_metrics.h"

namespace app {

TFormatDropDown::TFormatDropDown(QWidget* window) : QListWidget(window) {
  setObjectName("lst1");
  setAccessibleName("Output formats");
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setUniformItemSizes(true);
  setMouseTracking(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  // The delegate draws from list_ by row number, not from the item's text. The items must
  // therefore match list_ row for row, which Resync keeps true after every change.
  setItemDelegate(new TFormatRowDelegate(this, [this]() -> const TFormatList& { return list_; }));
  setFixedWidth(334);
  hide();
  filter_ = new QLineEdit(window);
  filter_->setObjectName("edtFilter");
  filter_->setAccessibleName("Filter output formats");
  filter_->setPlaceholderText("Type to filter: name, container or codec");
  filter_->setClearButtonEnabled(true);
  filter_->setFixedWidth(334);
  filter_->hide();
  connect(filter_, &QLineEdit::textChanged, this, &TFormatDropDown::ApplyFilter);
  // Installed on the application, so the filter sees the events of every object, including the
  // box, the filter field and outside widgets. The destructor removes it.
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
  // The hidden list is sized from the full row count here. Open resizes and moves it again before
  // each showing.
  const int height = BuiltListHeight(list_.RowCount());
  setFixedHeight(height);
  if (box_ != nullptr) {
    // The list's bottom is placed 412 pixels below the box's top. For example, a height of 300
    // puts its top 112 pixels below the box's top.
    move(box_->x(), box_->y() + 412 - height);
    box_->setText(QString::fromStdString(
        DisplaySpelling(settings::ReadText(settings, settings::Key::FormatName))));
  }
  SelectBoxRow();
}

void TFormatDropDown::Resync() {
  // The current row is kept by index, not by text. When a toggle adds or removes rows, that index
  // may land on another row, which is why Toggle sets the row again afterwards.
  const int current = currentRow();
  clear();
  for (const auto& row : list_.Rows()) addItem(QString::fromStdString(DisplaySpelling(row.Text)));
  if (current >= 0 && current < count()) setCurrentRow(current);
}

void TFormatDropDown::SelectBoxRow() {
  // The box text is matched against the rows. When no row matches, for instance because the filter
  // hides it, the current row is cleared with -1.
  const int row = box_ != nullptr ? list_.FindRowByText(box_->text().toStdString()) : -1;
  if (row >= 0)
    setCurrentRow(row);
  else
    setCurrentRow(-1);
}

bool TFormatDropDown::Toggle(int row) {
  // For an entry row list_.Toggle refuses, and the widget is left untouched.
  if (!list_.Toggle(row)) return false;
  Resync();
  setCurrentRow(row);
  return true;
}

bool TFormatDropDown::Choose(int row) {
  platform::IniFile settings(settingsFile_);
  // When the write is refused, the box, the list and its open state are left as they were, and no
  // signal is sent.
  if (!list_.Choose(row, settings)) return false;
  if (box_ != nullptr)
    box_->setText(QString::fromStdString(DisplaySpelling(list_.Rows()[row].Text)));
  // Closing first means a FormatChosen handler already sees the list closed and the filter
  // emptied.
  Close();
  emit FormatChosen();
  return true;
}

bool TFormatDropDown::SaveCollapsed() const {
  platform::IniFile settings(settingsFile_);
  return list_.SaveCollapsed(settings);
}

void TFormatDropDown::Open(bool fromBox) {
  if (box_ == nullptr) return;
  const platform::IniFile settings(settingsFile_);
  const QString name = QString::fromStdString(
      DisplaySpelling(settings::ReadText(settings, settings::Key::FormatName)));
  // Opening from the arrow resets the box to the saved FormatName. Opening from the box keeps
  // whatever the box shows.
  if (!fromBox) box_->setText(name);
  SelectBoxRow();
  // The height is capped at kMainListMaxHeight. The top is placed at box y minus height, so the
  // list opens upwards with its bottom touching the box.
  const int height = OpenedListHeight(list_.RowCount(), kMainListMaxHeight);
  setFixedHeight(height);
  move(box_->x(), box_->y() - height);
  filter_->move(box_->x(), y() - filter_->sizeHint().height());
  filter_->show();
  filter_->raise();
  show();
  raise();
  // Focus goes to the list so that keys reach keyPressEvent, where printable text is passed on to
  // the filter.
  setFocus();
  if (currentRow() >= 0) {
    scrollToItem(currentItem());
    // After a click on the box, the mouse pointer is moved onto the centre of the current row.
    if (fromBox) QCursor::setPos(viewport()->mapToGlobal(visualItemRect(currentItem()).center()));
  }
}

void TFormatDropDown::Close() {
  hide();
  filter_->hide();
  // Clearing the text emits textChanged, which runs ApplyFilter with "" and restores the
  // unfiltered rows before the next opening.
  if (!filter_->text().isEmpty()) filter_->clear();  // the rows as they were
}

void TFormatDropDown::ApplyFilter(const QString& text) {
  const platform::IniFile presets(presetFile_);
  // The read scope is held across the whole SetFilter pass, and that pass may ask for the search
  // text of every entry.
  platform::IniFile::ReadScope scope(presets);
  list_.SetFilter(text.toStdString(), [&](int code) {
    return presetFile_.empty() ? FormatEntryName(code) : EntrySearchText(presets, code);
  });
  Resync();
  if (text.trimmed().isEmpty()) {
    SelectBoxRow();
  } else {
    // Under a filter, row 0 is a category heading. With rows [category, entry] the count is 2, so
    // row 1 is selected; with one row or none, nothing is selected.
    setCurrentRow(count() > 1 ? 1 : -1);  // the first entry under its category
  }
}

// Returns true when the key was handled, so eventFilter keeps it from the filter field. Any other
// key edits the filter text as usual.
bool TFormatDropDown::FilterKey(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Down:
      setFocus();
      // Down hands the focus to the list and selects row 0 when nothing was selected yet.
      if (currentRow() < 0 && count() > 0) setCurrentRow(0);
      return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // Enter chooses only an entry row. On a category row, or with nothing selected, the key is
      // swallowed without effect.
      if (currentRow() >= 0 && list_.Rows()[currentRow()].Info.IsEntry) Choose(currentRow());
      return true;
    case Qt::Key_Escape:
      Close();
      if (box_ != nullptr) box_->setFocus();
      return true;
    default:
      return false;
  }
}

void TFormatDropDown::keyPressEvent(QKeyEvent* event) {
  const int row = currentRow();
  const bool valid = row >= 0 && row < list_.RowCount();
  const bool category = valid && list_.Rows()[row].Info.IsCategory;
  const bool collapsed = category && list_.Rows()[row].Info.Collapsed;
  switch (event->key()) {
    case Qt::Key_Right:
      // Right only opens a collapsed category. In every other case the key is swallowed rather
      // than passed to the base class.
      if (collapsed) Toggle(row);
      return;
    case Qt::Key_Left:
      if (category && !collapsed) {
        Toggle(row);
      } else if (valid && !category) {
        int up = row;  // an entry: back to its category
        while (up > 0 && !list_.Rows()[up].Info.IsCategory) --up;
        setCurrentRow(up);
      }
      return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (category)
        Toggle(row);
      else if (valid)
        Choose(row);
      return;
    case Qt::Key_Escape:
      Close();
      if (box_ != nullptr) box_->setFocus();
      return;
    default:
      break;
  }
  // Typed text goes to the filter.
  const QString text = event->text();
  // Printable text without Ctrl or Alt is inserted into the filter. The insertion fires
  // textChanged, so the rows narrow at once.
  if (!text.isEmpty() && text[0].isPrint() &&
      !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
    filter_->setFocus();
    filter_->insert(text);
    return;
  }
  // Keys not handled here, such as Up, Down and Page Up or Page Down, keep the list's normal
  // navigation.
  QListWidget::keyPressEvent(event);
}

void TFormatDropDown::mousePressEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  const QModelIndex index = indexAt(pos);
  // Right presses and presses below the last row do nothing. The base class never sees a press, so
  // it never changes the selection on its own.
  if (event->button() != Qt::LeftButton || !index.isValid()) return;
  const int row = index.row();
  const TFormatListRow& info = list_.Rows()[row];
  if (info.Info.IsEntry) {
    Choose(row);
  } else {
    Toggle(row);  // a press anywhere on a category row opens or closes it
  }
}

void TFormatDropDown::mouseDoubleClickEvent(QMouseEvent*) {
  // The first press of a double click has toggled the category; the second
  // changes nothing, so a double click still opens a category once.
}

void TFormatDropDown::mouseMoveEvent(QMouseEvent* event) {
  const QModelIndex index = indexAt(event->position().toPoint());
  // Mouse tracking is on, so the current row follows the pointer even without a button held.
  if (index.isValid() && index.row() != currentRow()) setCurrentRow(index.row());
}

bool TFormatDropDown::IsOwnWidget(const QWidget* widget) const {
  // Walks up the parent chain, so children of these widgets count as well, such as the filter's
  // clear button.
  for (const QWidget* w = widget; w != nullptr; w = w->parentWidget())
    if (w == this || w == box_ || w == arrow_ || w == filter_) return true;
  return false;
}

bool TFormatDropDown::eventFilter(QObject* watched, QEvent* event) {
  if (watched == filter_ && event->type() == QEvent::KeyPress &&
      FilterKey(static_cast<QKeyEvent*>(event)))
    return true;
  if (box_ != nullptr && watched == box_) {
    // A left press on the box toggles the list, and returning true keeps the press from the box
    // itself.
    if (event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
      if (IsOpen())
        Close();
      else
        Open(true);
      return true;
    }
    if (event->type() == QEvent::MouseButtonDblClick) {
      // A double click resets the box to the saved name. Its first press has already toggled the
      // list, so here the list is only opened if that press closed it.
      box_->setText(QString::fromStdString(DisplaySpelling(
          settings::ReadText(platform::IniFile(settingsFile_), settings::Key::FormatName))));
      if (!IsOpen()) Open(true);
      return true;
    }
  }
  // A left press on any widget outside the list, the filter, the box and the arrow closes the
  // list. The press is still delivered to the widget that was clicked.
  if (event->type() == QEvent::MouseButtonPress && IsOpen()) {
    const auto* widget = qobject_cast<QWidget*>(watched);
    if (widget != nullptr && widget->isWidgetType() &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && !IsOwnWidget(widget))
      Close();
  }
  return QListWidget::eventFilter(watched, event);
}

}  // namespace app
