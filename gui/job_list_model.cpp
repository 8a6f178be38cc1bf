/*
 * Adapts the job list jobs_ to a Qt table model. The model registers itself as the observer of
 * jobs_ and turns each callback into Qt's begin and end signals for inserts, removals and resets,
 * or into dataChanged. Each "about to" callback must be followed by its matching one, because
 * resetting_ carries the choice between them. Going from empty to one job, or from one job to
 * empty, uses a full reset instead, because columnCount switches between 0 and jcCount;
 * EmptyChanged reports that switch. Text, tooltips, check state, colour and alignment are read
 * from jobs_ for each role.
 */
#include "gui/job_list_model.h"

#include <QColor>

namespace app {
namespace {

// Left, and any value not listed, is left-aligned. Every alignment is centred vertically.
Qt::Alignment ToAlignment(TJobColumnInfo::Alignment align) {
  switch (align) {
    case TJobColumnInfo::Right:
      return Qt::AlignRight | Qt::AlignVCenter;
    case TJobColumnInfo::Centre:
      return Qt::AlignHCenter | Qt::AlignVCenter;
    case TJobColumnInfo::Left:
      break;
  }
  return Qt::AlignLeft | Qt::AlignVCenter;
}

}  // namespace

TJobListModel::TJobListModel(QObject* parent) : QAbstractTableModel(parent) {
  // From here on jobs_ reports its changes to this model; the destructor detaches it again.
  jobs_.SetObserver(this);
}

TJobListModel::~TJobListModel() {
  jobs_.SetObserver(nullptr);
}

int TJobListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : jobs_.RowCount();
}

int TJobListModel::columnCount(const QModelIndex& parent) const {
  // An empty list reports no columns as well as no rows.
  return parent.isValid() || jobs_.Empty() ? 0 : jcCount;
}

QVariant TJobListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= jobs_.RowCount() || index.column() >= jcCount) return {};
  const auto column = static_cast<TJobColumn>(index.column());
  switch (role) {
    case Qt::ToolTipRole:
      return QString::fromStdString(jobs_.ToolTip(index.row(), column));
    case Qt::DisplayRole:
      return QString::fromStdString(jobs_.Text(index.row(), column));
    case Qt::CheckStateRole:
      // Only the source column carries a check box.
      if (column == jcSource) return jobs_.Checked(index.row()) ? Qt::Checked : Qt::Unchecked;
      return {};
    case Qt::TextAlignmentRole:
      return QVariant::fromValue(ToAlignment(JobColumns()[column].Align));
    case Qt::ForegroundRole:
      // A done row the user left unchecked (as a restored list keeps them)
      // is greyed until it is cleared or checked again.
      if (jobs_.Job(index.row()).Status == TJobStatus::Done && !jobs_.Checked(index.row()))
        return QColor(kDoneRowGrey);
      return {};
    default:
      return {};
  }
}

bool TJobListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  // Only check box edits in the source column are accepted. The new state goes to jobs_ through
  // SetChecked.
  if (role != Qt::CheckStateRole || !index.isValid() || index.column() != jcSource) return false;
  jobs_.SetChecked(index.row(), value.value<Qt::CheckState>() == Qt::Checked);
  return true;
}

QVariant TJobListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= jcCount) return {};
  if (role == Qt::DisplayRole) return QString(JobColumns()[section].Caption);
  // Captions read from the left whatever their column's alignment, so a
  // narrow column keeps the start of its caption.
  if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
  return {};
}

Qt::ItemFlags TJobListModel::flags(const QModelIndex& index) const {
  // The invalid index stands for the empty space of the view, which accepts drops.
  if (!index.isValid()) return Qt::ItemIsDropEnabled;
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  if (index.column() == jcSource) f |= Qt::ItemIsUserCheckable;
  return f;
}

void TJobListModel::JobsAboutToReset() {
  beginResetModel();
}

void TJobListModel::JobsReset() {
  endResetModel();
  // Every full reset is reported as the list being empty.
  emit EmptyChanged(true);
}

void TJobListModel::JobAboutToBeAdded(int row) {
  // When the first job is added, the list is still empty here, so a reset is chosen. Adding a
  // second job inserts a single row instead.
  resetting_ = jobs_.Empty();
  if (resetting_)
    beginResetModel();
  else
    beginInsertRows({}, row, row);
}

void TJobListModel::JobAdded(int /*row*/) {
  if (resetting_) {
    endResetModel();
    resetting_ = false;
    emit EmptyChanged(false);
  } else {
    endInsertRows();
  }
}

void TJobListModel::JobAboutToBeRemoved(int row) {
  // Removing the only job triggers a reset, because the column count falls to 0.
  resetting_ = jobs_.RowCount() == 1;
  if (resetting_)
    beginResetModel();
  else
    beginRemoveRows({}, row, row);
}

void TJobListModel::JobRemoved(int /*row*/) {
  if (resetting_) {
    endResetModel();
    resetting_ = false;
    emit EmptyChanged(true);
  } else {
    endRemoveRows();
  }
}

void TJobListModel::JobChanged(int row, TPart part) {
  switch (part) {
    case ptRecord:
      emit dataChanged(index(row, 0), index(row, jcCount - 1));
      return;
    case ptChecked:
      // The whole row: a done row greys or comes back with its check.
      emit dataChanged(index(row, 0), index(row, jcCount - 1));
      emit CheckChanged();
      return;
    case ptTrimmed:
      // Only the trimmed-length cell is repainted.
      emit dataChanged(index(row, jcTrimmedLength), index(row, jcTrimmedLength));
      return;
    case ptStatus:
      emit dataChanged(index(row, 0), index(row, jcCount - 1));
      return;
  }
}

}  // namespace app
