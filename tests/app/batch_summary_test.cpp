// The end of a batch in words: the counts of the batch's rows, the
// failures and incomplete rows with their reasons (without the path the
// engine puts first), rows never reached counted as stopped, and the cut
// after a few lines.
#include <gtest/gtest.h>

#include "app/batch_summary.h"

namespace {

// A new row's record for a source file.
app::TlvFilesRecord Source(const std::string& path) {
  return app::NewFilesRecord(0, path, "", 0, "lbox");
}

TEST(BatchSummary, CountsTheBatchRowsAndGivesEachFailureItsReason) {
  app::TJobList jobs;
  for (const char* path : {"/v/a.mp4", "/v/b.mkv", "/v/c.avi", "/v/d.mov", "/v/e.mp4", "/v/f.mp4"})
    jobs.AddRow(Source(path), "");
  jobs.SetDone(0);
  jobs.SetFailed(1, "/v/b.mkv: Invalid data found when processing input");
  jobs.SetProgress(2, 40);
  jobs.SetStopped(2);
  jobs.SetWaiting(3);  // the batch never got to it
  jobs.SetFailed(4, "");
  jobs.SetDone(5);  // not in this batch

  const app::TBatchSummary summary = app::SummarizeBatch(jobs, {0, 1, 2, 3, 4});
  EXPECT_EQ(summary.Done, 1);
  EXPECT_EQ(summary.Failed, 2);
  EXPECT_EQ(summary.Stopped, 2);
  EXPECT_EQ(app::BatchSummaryText(summary),
            "Conversion finished: 1 done, 2 failed, 2 stopped.\n"
            "b.mkv: Invalid data found when processing input\n"
            "e.mp4: no reason was given");
  EXPECT_EQ(app::BatchSummaryText(summary, 1),
            "Conversion finished: 1 done, 2 failed, 2 stopped.\n"
            "b.mkv: Invalid data found when processing input\n"
            "... and 1 more");
  EXPECT_EQ(app::BatchSummaryText(app::SummarizeBatch(jobs, {5})), "Conversion finished: 1 done.");
  // An input that ended early: counted apart, with where it ended.
  jobs.SetIncomplete(5, "the input ended at 13.4 s of 60.0 s");
  const app::TBatchSummary short5 = app::SummarizeBatch(jobs, {0, 5});
  EXPECT_EQ(short5.Incomplete, 1);
  EXPECT_EQ(app::BatchSummaryText(short5),
            "Conversion finished: 1 done, 1 incomplete.\n"
            "f.mp4: incomplete: the input ended at 13.4 s of 60.0 s");
  EXPECT_EQ(app::BatchSummaryText(app::SummarizeBatch(jobs, {})),
            "Conversion finished: nothing converted.");
}

}  // namespace
