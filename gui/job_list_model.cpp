#include "gui/job_list_model.h"

namespace app {
namespace {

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

TJobListModel::TJobListModel(QObject* parent) : QAbstractTableModel(parent) {}

int TJobListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : RowCount();
}

int TJobListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() || rows_.empty() ? 0 : jcCount;
}

QVariant TJobListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= RowCount() || index.column() >= jcCount) return {};
  const auto column = static_cast<TJobColumn>(index.column());
  switch (role) {
    case Qt::ToolTipRole:
      if (column == jcProgress && !rows_[index.row()].ProgressTip.empty())
        return QString::fromStdString(rows_[index.row()].ProgressTip);
      return QString::fromStdString(Text(index.row(), column));
    case Qt::DisplayRole:
      return QString::fromStdString(Text(index.row(), column));
    case Qt::CheckStateRole:
      if (column == jcSource) return rows_[index.row()].Checked ? Qt::Checked : Qt::Unchecked;
      return {};
    case Qt::TextAlignmentRole:
      return QVariant::fromValue(ToAlignment(JobColumns()[column].Align));
    default:
      return {};
  }
}

bool TJobListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (role != Qt::CheckStateRole || !index.isValid() || index.column() != jcSource) return false;
  SetChecked(index.row(), value.value<Qt::CheckState>() == Qt::Checked);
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
  if (!index.isValid()) return Qt::ItemIsDropEnabled;
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  if (index.column() == jcSource) f |= Qt::ItemIsUserCheckable;
  return f;
}

bool TJobListModel::HasSource(const std::string& path) const {
  for (const auto& row : rows_)
    if (row.Record.FileName == path) return true;
  return false;
}

int TJobListModel::AddRow(TlvFilesRecord record, const std::string& destination) {
  Row row;
  row.Trimmed = std::to_string(record.DurationSeconds);
  row.Destination = destination;
  row.Record = std::move(record);
  const int index = RowCount();
  if (rows_.empty()) {
    // The first row brings the columns.
    beginResetModel();
    rows_.push_back(std::move(row));
    endResetModel();
    emit EmptyChanged(false);
  } else {
    beginInsertRows({}, index, index);
    rows_.push_back(std::move(row));
    endInsertRows();
  }
  return index;
}

void TJobListModel::RemoveRow(int row) {
  if (row < 0 || row >= RowCount()) return;
  if (RowCount() == 1) {
    Clear();
    return;
  }
  beginRemoveRows({}, row, row);
  rows_.erase(rows_.begin() + row);
  endRemoveRows();
}

void TJobListModel::Clear() {
  if (rows_.empty()) return;
  // The columns go with the last row.
  beginResetModel();
  rows_.clear();
  endResetModel();
  emit EmptyChanged(true);
}

void TJobListModel::SetRecord(int row, const TlvFilesRecord& record) {
  // The record's FileName stays the row's caption.
  const std::string source = rows_.at(row).Record.FileName;
  rows_[row].Record = record;
  rows_[row].Record.FileName = source;
  emit dataChanged(index(row, 0), index(row, jcCount - 1));
}

void TJobListModel::SetChecked(int row, bool checked) {
  if (rows_.at(row).Checked == checked) return;
  rows_[row].Checked = checked;
  ChangedCell(row, jcSource);
}

std::vector<int> TJobListModel::CheckedRows() const {
  std::vector<int> checked;
  for (int i = 0; i < RowCount(); ++i)
    if (rows_[i].Checked) checked.push_back(i);
  return checked;
}

std::string TJobListModel::Text(int row, TJobColumn column) const {
  if (row < 0 || row >= RowCount()) return {};
  const Row& r = rows_[row];
  switch (column) {
    case jcSource:
      return r.Record.FileName;
    case jcLength:
      return std::to_string(r.Record.DurationSeconds);
    case jcTrimmedLength:
      return r.Trimmed;
    case jcDestination:
      return r.Destination;
    case jcProgress:
      return r.Progress;
    case jcCount:
      break;
  }
  return {};
}

void TJobListModel::SetTrimmedSeconds(int row, int seconds) {
  rows_.at(row).Trimmed = std::to_string(seconds);
  ChangedCell(row, jcTrimmedLength);
}

void TJobListModel::SetProgressText(int row, const std::string& text) {
  rows_.at(row).Progress = text;
  ChangedCell(row, jcProgress);
}

void TJobListModel::SetProgressToolTip(int row, const std::string& text) {
  rows_.at(row).ProgressTip = text;
  ChangedCell(row, jcProgress);
}

void TJobListModel::ChangedCell(int row, TJobColumn column) {
  const QModelIndex cell = index(row, column);
  emit dataChanged(cell, cell);
}

}  // namespace app
