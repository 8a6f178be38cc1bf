#include "gui/job_list_view.h"

#include <algorithm>

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

#include "app/list_row_style.h"
#include "gui/job_list_model.h"
#include "gui/path_elision.h"
#include "gui/skin.h"
#include "gui/skin_metrics.h"

namespace app {
namespace {

// The list's width in a main window of the first size.
constexpr int kJobListFirstWidth = 506;

QColor ToColor(TRgb c) {
  return QColor(c.Red, c.Green, c.Blue);
}

TRect ToRect(const QRect& r) {
  return {r.left(), r.top(), r.right() + 1, r.bottom() + 1};
}

// The text a cell shows in `width`: paths keep their file names in sight
// (the folders give way first); other columns are cut at the end.
QString CellText(const QFontMetrics& metrics, const QModelIndex& index, int width) {
  const QString value = index.data().toString();
  const bool path = index.column() == jcSource || index.column() == jcDestination;
  return path ? ElidedPath(metrics, value, width)
              : metrics.elidedText(value, Qt::ElideRight, width);
}

// The width left for a cell's text.
int TextWidth(const QRect& cell, int column) {
  return cell.width() - 2 * kJobCaptionInset - (column == jcSource ? kJobCheckAreaWidth : 0);
}

// Draws a row cell by cell: background and frame, the first column's check
// box and tick, and each column's text with its alignment, one line,
// vertically centred, with an ellipsis when it does not fit.
class TJobRowDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
    const bool selected = option.state & QStyle::State_Selected;
    const bool focused = view != nullptr && view->hasFocus();
    // The frame runs around the whole row: each cell draws its part of it.
    QRect rowRect = option.rect;
    if (view != nullptr) {
      rowRect.setLeft(0);
      rowRect.setRight(view->viewport()->width() - 1);
    }
    const TJobRowStyle style = JobRowStyle(ToRect(rowRect), index.row(), selected, focused);
    painter->save();
    painter->setClipRect(option.rect);
    const QRect bounds(style.Bounds.Left, style.Bounds.Top, style.Bounds.Right - style.Bounds.Left,
                       style.Bounds.Bottom - style.Bounds.Top);
    painter->fillRect(bounds, ToColor(style.Fill));
    if (style.Frame) {
      painter->setPen(ToColor(*style.Frame));
      painter->drawRect(bounds.adjusted(0, 0, -1, -1));
    }
    QRect textRect = option.rect;
    if (index.column() == jcSource) {
      const TCheckMark mark = JobCheckMark(ToRect(option.rect));
      QPen pen(Qt::black, kJobCheckPenWidth);
      painter->setPen(pen);
      painter->setRenderHint(QPainter::Antialiasing, false);
      painter->drawRect(
          QRect(QPoint(mark.Box.Left, mark.Box.Top), QPoint(mark.Box.Right, mark.Box.Bottom)));
      if (index.data(Qt::CheckStateRole).value<Qt::CheckState>() == Qt::Checked) {
        const QPoint tick[3] = {{mark.Tick[0].X, mark.Tick[0].Y},
                                {mark.Tick[1].X, mark.Tick[1].Y},
                                {mark.Tick[2].X, mark.Tick[2].Y}};
        painter->drawPolyline(tick, 3);
      }
      textRect.setLeft(textRect.left() + kJobCheckAreaWidth);
    }
    textRect.adjust(kJobCaptionInset, 0, -kJobCaptionInset, 0);
    // A finished row kept from an earlier run is greyed (the model says so).
    const QVariant foreground = index.data(Qt::ForegroundRole);
    painter->setPen(foreground.canConvert<QColor>() ? foreground.value<QColor>()
                                                    : option.palette.color(QPalette::Text));
    const auto align = index.data(Qt::TextAlignmentRole).value<Qt::Alignment>();
    const QString text = CellText(option.fontMetrics, index, textRect.width());
    painter->drawText(textRect, int(align | Qt::AlignVCenter | Qt::TextSingleLine), text);
    painter->restore();
  }

  // A press on the check box toggles the row.
  bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override {
    if (index.column() != jcSource || event->type() != QEvent::MouseButtonPress) return false;
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton) return false;
    const QRect box(option.rect.left(), option.rect.top(), kJobCheckAreaWidth,
                    option.rect.height());
    if (!box.contains(mouse->position().toPoint())) return false;
    const bool checked = index.data(Qt::CheckStateRole).value<Qt::CheckState>() == Qt::Checked;
    model->setData(index, checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
    return false;  // the press still selects the row
  }
};

}  // namespace

TJobListView::TJobListView(QWidget* parent)
    : QTreeView(parent), back_(skin::Picture(skin::kJobListBackPicture)) {
  setObjectName("lvFIles");
  setRootIsDecorated(false);
  setItemsExpandable(false);
  setUniformRowHeights(true);
  setAllColumnsShowFocus(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setTextElideMode(Qt::ElideRight);
  setContextMenuPolicy(Qt::CustomContextMenu);
  setAcceptDrops(true);
  viewport()->setAcceptDrops(true);
  setDragDropMode(QAbstractItemView::DropOnly);
  setItemDelegate(new TJobRowDelegate(this));
  header()->setStretchLastSection(false);
  header()->setSectionsMovable(false);
  header()->setTextElideMode(Qt::ElideRight);
  setAccessibleName("Job list");
}

void TJobListView::SetJobModel(TJobListModel* model) {
  model_ = model;
  setModel(model);
  connect(model, &QAbstractItemModel::modelReset, this, &TJobListView::ApplyColumns);
  ApplyColumns();
}

void TJobListView::resizeEvent(QResizeEvent* event) {
  QTreeView::resizeEvent(event);
  ApplyColumns();
}

void TJobListView::ApplyColumns() {
  // Report style with the list's own column widths while there are rows; list
  // style (no header, the background picture) while empty.
  // A list wider than its first 506 pixels gives the room to the two path
  // columns, a little more to Source.
  const bool empty = model_ == nullptr || model_->Jobs().Empty();
  header()->setVisible(!empty);
  if (!empty) {
    const int extra = std::max(0, width() - kJobListFirstWidth);
    for (int c = 0; c < jcCount; ++c) {
      int w = JobColumns()[c].Width;
      if (c == jcSource) w += extra - extra * 9 / 20;
      if (c == jcDestination) w += extra * 9 / 20;
      setColumnWidth(c, w);
    }
  }
  viewport()->update();
}

int TJobListView::SelectedRow() const {
  const auto rows = selectionModel() ? selectionModel()->selectedRows() : QModelIndexList{};
  return rows.isEmpty() ? -1 : rows.first().row();
}

void TJobListView::SelectRow(int row) {
  if (model_ == nullptr || row < 0 || row >= model_->Jobs().RowCount()) {
    clearSelection();
    return;
  }
  const QModelIndex index = model_->index(row, 0);
  setCurrentIndex(index);
  selectionModel()->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  scrollTo(index);
}

QString TJobListView::ShownText(int row, int column) const {
  const QModelIndex cell = model() != nullptr ? model()->index(row, column) : QModelIndex();
  if (!cell.isValid()) return {};
  return CellText(fontMetrics(), cell, TextWidth(visualRect(cell), column));
}

void TJobListView::paintEvent(QPaintEvent* event) {
  if (model_ != nullptr && model_->Jobs().Empty()) {
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), Qt::white);
    if (!back_.isNull()) painter.drawPixmap(0, 0, back_);
    return;
  }
  QTreeView::paintEvent(event);
}

void TJobListView::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasUrls())
    event->acceptProposedAction();
  else
    event->ignore();
}

void TJobListView::dragMoveEvent(QDragMoveEvent* event) {
  if (event->mimeData()->hasUrls())
    event->acceptProposedAction();
  else
    event->ignore();
}

void TJobListView::dropEvent(QDropEvent* event) {
  QStringList paths;
  for (const QUrl& url : event->mimeData()->urls())
    if (url.isLocalFile()) paths << url.toLocalFile();
  if (paths.isEmpty()) {
    event->ignore();
    return;
  }
  event->acceptProposedAction();
  emit PathsDropped(paths);
}

}  // namespace app
