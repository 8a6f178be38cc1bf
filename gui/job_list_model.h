// The job list as a Qt table model for the job list view: it adapts the
// one job list (app/job_list.h), which it holds, and turns the list's change
// reports into the model's signals. Every change goes through Jobs(); the
// model itself changes nothing but the check box a user clicks. The columns
// exist only while there are rows. A done row the user left unchecked is
// greyed (ForegroundRole).
#pragma once

#include <QAbstractTableModel>

#include "app/job_list.h"

namespace app {

// The text colour of a done row left unchecked.
inline constexpr unsigned kDoneRowGrey = 0x8c8c8c;

class TJobListModel : public QAbstractTableModel, private TJobListObserver {
  Q_OBJECT

 public:
  explicit TJobListModel(QObject* parent = nullptr);
  ~TJobListModel() override;

  TJobList& Jobs() { return jobs_; }
  const TJobList& Jobs() const { return jobs_; }

  // Qt model interface.
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 signals:
  // The list turned empty or got its first row (report or list style).
  void EmptyChanged(bool empty);
  // A row was checked or unchecked.
  void CheckChanged();

 private:
  void JobsAboutToReset() override;
  void JobsReset() override;
  void JobAboutToBeAdded(int row) override;
  void JobAdded(int row) override;
  void JobAboutToBeRemoved(int row) override;
  void JobRemoved(int row) override;
  void JobChanged(int row, TPart part) override;

  TJobList jobs_;
  // The first row brings the columns and the last takes them: those
  // changes are a reset of the model, not a row insert or removal.
  bool resetting_ = false;
};

}  // namespace app
