// The job list widget (`lvFIles`): an owner-drawn view of TJobListModel.
// Report style with columns while there are rows, the empty list's
// background picture otherwise. Accepts dropped files and folders, and asks
// for the context menu on a right click.
#pragma once

#include <QPixmap>
#include <QStringList>
#include <QTreeView>

class QResizeEvent;

namespace app {

class TJobListModel;

class TJobListView : public QTreeView {
  Q_OBJECT

 public:
  explicit TJobListView(QWidget* parent = nullptr);

  void SetJobModel(TJobListModel* model);
  // The selected row, -1 for none.
  int SelectedRow() const;
  // Selects a row (-1 clears the selection) and scrolls it into view.
  void SelectRow(int row);
  // The text a cell shows at the column's present width.
  QString ShownText(int row, int column) const;

 signals:
  // Local paths dropped on the list, in the order given.
  void PathsDropped(const QStringList& paths);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void ApplyColumns();
  TJobListModel* model_ = nullptr;
  QPixmap back_;  // the empty list's background picture, read once
};

}  // namespace app
