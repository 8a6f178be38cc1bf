#include "gui/format_drop_down.h"

#include "app/display_spelling.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCursor>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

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
  setItemDelegate(new TFormatRowDelegate(this, [this]() -> const TFormatList& { return list_; }));
  setFixedWidth(334);
  hide();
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
  const int height = BuiltListHeight(list_.RowCount());
  setFixedHeight(height);
  if (box_ != nullptr) {
    move(box_->x(), box_->y() + 412 - height);
    box_->setText(QString::fromStdString(
        DisplaySpelling(settings::ReadText(settings, settings::Key::FormatName))));
  }
  SelectBoxRow();
}

void TFormatDropDown::Resync() {
  const int current = currentRow();
  clear();
  for (const auto& row : list_.Rows()) addItem(QString::fromStdString(DisplaySpelling(row.Text)));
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
  if (!list_.Choose(row, settings)) return false;
  if (box_ != nullptr)
    box_->setText(QString::fromStdString(DisplaySpelling(list_.Rows()[row].Text)));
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
  if (!fromBox) box_->setText(name);
  SelectBoxRow();
  const int height = OpenedListHeight(list_.RowCount(), kMainListMaxHeight);
  setFixedHeight(height);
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
  if (index.isValid() && index.row() != currentRow()) setCurrentRow(index.row());
}

bool TFormatDropDown::IsOwnWidget(const QWidget* widget) const {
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
      box_->setText(QString::fromStdString(DisplaySpelling(
          settings::ReadText(platform::IniFile(settingsFile_), settings::Key::FormatName))));
      if (!IsOpen()) Open(true);
      return true;
    }
  }
  if (event->type() == QEvent::MouseButtonPress && IsOpen()) {
    const auto* widget = qobject_cast<QWidget*>(watched);
    if (widget != nullptr && widget->isWidgetType() &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && !IsOwnWidget(widget))
      Close();
  }
  return QListWidget::eventFilter(watched, event);
}

}  // namespace app
