// The job list's rows: the single owner of every row and its edit record.
// The main window adds and removes rows here; later dialogs read and change
// a row's record through Record()/SetRecord(); the conversion writes the
// progress column. The columns exist only while there are rows.
#pragma once

#include <QAbstractTableModel>
#include <string>
#include <vector>

#include "app/edit_record.h"
#include "app/job_list_rules.h"

namespace app {

class TJobListModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  explicit TJobListModel(QObject* parent = nullptr);

  // Qt model interface.
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

  int RowCount() const { return static_cast<int>(rows_.size()); }
  bool Empty() const { return rows_.empty(); }

  // True when a row's caption is exactly this path (case-sensitive).
  bool HasSource(const std::string& path) const;

  // Appends a checked row: caption = record.FileName, Length and Trimmed
  // Length = record.DurationSeconds, Destination = `destination`, Progress
  // empty. Returns its index.
  int AddRow(TlvFilesRecord record, const std::string& destination);
  // Removes one row with its record.
  void RemoveRow(int row);
  // Removes every row.
  void Clear();

  const TlvFilesRecord& Record(int row) const { return rows_.at(row).Record; }
  // Replaces a row's record (the caption stays the source path).
  void SetRecord(int row, const TlvFilesRecord& record);

  bool Checked(int row) const { return rows_.at(row).Checked; }
  void SetChecked(int row, bool checked);
  std::vector<int> CheckedRows() const;

  // The text of a column of a row ("" outside the table).
  std::string Text(int row, TJobColumn column) const;
  // Trimmed Length in whole seconds (the trim dialog) and Progress text (the
  // conversion).
  void SetTrimmedSeconds(int row, int seconds);
  void SetProgressText(int row, const std::string& text);
  // The Progress cell's tooltip instead of its text ("" for the text).
  void SetProgressToolTip(int row, const std::string& text);

 signals:
  // The list turned empty or got its first row (report or list style).
  void EmptyChanged(bool empty);

 private:
  struct Row {
    TlvFilesRecord Record;
    std::string Trimmed;
    std::string Destination;
    std::string Progress;
    std::string ProgressTip;  // why a failed job failed
    bool Checked = true;
  };
  void ChangedCell(int row, TJobColumn column);

  std::vector<Row> rows_;
};

}  // namespace app
