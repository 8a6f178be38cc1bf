// The job list: rows and their records, the Progress column through a
// job's status, and the change reports an adapter (the Qt model) relies on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/job_list.h"

namespace {

app::TlvFilesRecord Record(const std::string& file, int seconds) {
  app::TlvFilesRecord record;
  record.FileName = file;
  record.DurationSeconds = seconds;
  return record;
}

// Writes every report as a line, in the order they came.
class Recorder : public app::TJobListObserver {
 public:
  explicit Recorder(const app::TJobList& jobs) : jobs_(jobs) {}
  std::vector<std::string> Lines;

 private:
  void Note(const std::string& what) { Lines.push_back(what + " rows=" + Rows()); }
  std::string Rows() const { return std::to_string(jobs_.RowCount()); }
  void JobsAboutToReset() override { Note("about to reset"); }
  void JobsReset() override { Note("reset"); }
  void JobAboutToBeAdded(int row) override { Note("about to add " + std::to_string(row)); }
  void JobAdded(int row) override { Note("added " + std::to_string(row)); }
  void JobAboutToBeRemoved(int row) override { Note("about to remove " + std::to_string(row)); }
  void JobRemoved(int row) override { Note("removed " + std::to_string(row)); }
  void JobChanged(int row, TPart part) override {
    Note("changed " + std::to_string(row) + " part " + std::to_string(part));
  }
  const app::TJobList& jobs_;
};

TEST(JobList, RowsKeepTheirSourceAndTheReportsComeOnBothSidesOfAChange) {
  app::TJobList jobs;
  Recorder recorder(jobs);
  jobs.SetObserver(&recorder);

  EXPECT_EQ(jobs.AddRow(Record("/a.mp4", 12), "a_(new).mp4"), 0);
  EXPECT_EQ(jobs.AddRow(Record("/b.mkv", 7), "b_(new).mp4"), 1);
  EXPECT_TRUE(jobs.Checked(1));
  EXPECT_EQ(jobs.Text(1, app::jcTrimmedLength), "7");
  EXPECT_TRUE(jobs.HasSource("/b.mkv"));
  EXPECT_FALSE(jobs.HasSource("/B.mkv"));

  // A record from a dialog may not move the row to another source.
  app::TlvFilesRecord edited = jobs.Record(0);
  edited.FileName = "/elsewhere.mp4";
  edited.CropTop = 40;
  jobs.SetRecord(0, edited);
  EXPECT_EQ(jobs.Text(0, app::jcSource), "/a.mp4");
  EXPECT_EQ(jobs.Record(0).CropTop, 40);

  jobs.SetChecked(1, false);
  jobs.SetChecked(1, false);  // no change, no report
  EXPECT_EQ(jobs.CheckedRows(), std::vector<int>{0});
  jobs.SetTrimmedSeconds(0, 5);
  EXPECT_EQ(jobs.Text(0, app::jcTrimmedLength), "5");
  EXPECT_EQ(jobs.Text(0, app::jcLength), "12");

  jobs.RemoveRow(0);
  jobs.RemoveRow(5);  // outside the list: nothing
  EXPECT_EQ(jobs.Text(0, app::jcSource), "/b.mkv");
  jobs.Clear();
  jobs.Clear();  // already empty: no report
  EXPECT_TRUE(jobs.Empty());

  const std::vector<std::string> expected = {"about to add 0 rows=0",
                                             "added 0 rows=1",
                                             "about to add 1 rows=1",
                                             "added 1 rows=2",
                                             "changed 0 part 0 rows=2",
                                             "changed 1 part 1 rows=2",
                                             "changed 0 part 2 rows=2",
                                             "about to remove 0 rows=2",
                                             "removed 0 rows=1",
                                             "about to reset rows=1",
                                             "reset rows=0"};
  EXPECT_EQ(recorder.Lines, expected);
  jobs.SetObserver(nullptr);
}

// The Progress column and its tool tip follow the job's status as a batch
// moves it along; a new batch starts a job afresh.
TEST(JobList, TheProgressColumnSaysWhereAJobStands) {
  app::TJobList jobs;
  jobs.AddRow(Record("/a.mp4", 3), "");
  auto progress = [&] { return jobs.Text(0, app::jcProgress); };
  EXPECT_EQ(progress(), "");

  jobs.SetStopped(0);  // stopped before any report
  EXPECT_EQ(progress(), "stopped");
  EXPECT_EQ(jobs.ToolTip(0, app::jcProgress), "stopped");
  jobs.SetProgress(0, 0);
  EXPECT_EQ(progress(), "0%");
  jobs.SetProgress(0, 42);
  EXPECT_EQ(progress(), "42%");
  jobs.SetStopped(0);
  EXPECT_EQ(progress(), "stopped");
  EXPECT_EQ(jobs.ToolTip(0, app::jcProgress), "Stopped at 42%");  // the last report
  EXPECT_EQ(jobs.Job(0).Status, app::TJobStatus::Stopped);

  jobs.SetFailed(0, "Cannot open the output");
  EXPECT_EQ(progress(), app::kFailedProgressText);
  EXPECT_EQ(jobs.ProgressToolTip(0), "Cannot open the output");

  jobs.SetIncomplete(0, "the input ended at 13.4 s of 60.0 s");
  EXPECT_EQ(progress(), app::kIncompleteProgressText);
  EXPECT_EQ(jobs.Job(0).Status, app::TJobStatus::Incomplete);
  EXPECT_EQ(jobs.ProgressToolTip(0), "the input ended at 13.4 s of 60.0 s");
  EXPECT_EQ(jobs.ToolTip(0, app::jcProgress), "the input ended at 13.4 s of 60.0 s");

  jobs.SetWaiting(0);  // queued in a batch
  EXPECT_EQ(progress(), "waiting");
  EXPECT_EQ(jobs.ProgressToolTip(0), "");
  jobs.SetDone(0);
  EXPECT_EQ(progress(), "100%");
  EXPECT_EQ(jobs.ProgressToolTip(0), "");
  EXPECT_EQ(jobs.Text(3, app::jcProgress), "");

  // A batch names the file it wrote when the planned name was taken.
  jobs.SetOutputFile(0, "/out/a_(new_1).mp4");
  EXPECT_EQ(jobs.Text(0, app::jcDestination), "a_(new_1).mp4");
  EXPECT_EQ(jobs.ToolTip(0, app::jcDestination), "/out/a_(new_1).mp4");
}

TEST(JobList, TrimmedLengthAndEditsColumnsFollowTheRecord) {
  app::TJobList jobs;
  jobs.AddRow(Record("/a.mp4", 12), "out");
  EXPECT_EQ(jobs.Text(0, app::jcEdits), "");
  jobs.SetTrimmedLength(0, 2500000);
  EXPECT_EQ(jobs.Text(0, app::jcTrimmedLength), "2.5");
  jobs.SetTrimmedLength(0, 6000000);
  EXPECT_EQ(jobs.Text(0, app::jcTrimmedLength), "6");
  app::TlvFilesRecord edited = jobs.Record(0);
  edited.TrimStart = 4900000;
  edited.CropTop = 140;
  jobs.SetRecord(0, edited);
  EXPECT_EQ(jobs.Text(0, app::jcEdits), "crop, trim");
}

}  // namespace
