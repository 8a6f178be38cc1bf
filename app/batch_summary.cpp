/*
 * Counts a batch's rows by job status and builds one line per failed or incomplete row.
 * BatchSummaryText then joins the counts that are not zero and at most maxLines of those lines.
 */
#include "app/batch_summary.h"

#include "app/output_naming.h"

namespace app {

TBatchSummary SummarizeBatch(const TJobList& jobs, const std::vector<int>& rows) {
  TBatchSummary summary;
  for (int row : rows) {
    // Rows outside the list are skipped; a row given twice is counted twice.
    if (row < 0 || row >= jobs.RowCount()) continue;
    const TJob& job = jobs.Job(row);
    switch (job.Status) {
      case TJobStatus::Done:
        ++summary.Done;
        break;
      case TJobStatus::Failed:
      case TJobStatus::Incomplete: {
        const bool failed = job.Status == TJobStatus::Failed;
        ++(failed ? summary.Failed : summary.Incomplete);
        const std::string& path = job.Record.FileName;
        // The engine's texts often start with the path: the name says it.
        std::string reason = job.FailReason;
        // A reason "/a/b.mp4: bad header" for the path "/a/b.mp4" keeps only "bad header".
        if (reason.rfind(path + ": ", 0) == 0) reason.erase(0, path.size() + 2);
        summary.Failures.push_back(FileNamePart(path) + (failed ? ": " : ": incomplete: ") +
                                   (reason.empty() ? "no reason was given" : reason));
        break;
      }
      // Rows that were never reached, still converting, stopped or interrupted all count as
      // stopped.
      case TJobStatus::Waiting:
      case TJobStatus::Converting:
      case TJobStatus::Stopped:
      case TJobStatus::Interrupted:
        ++summary.Stopped;
        break;
    }
  }
  return summary;
}

std::string BatchSummaryText(const TBatchSummary& summary, size_t maxLines) {
  std::string counts;
  auto part = [&counts](int count, const char* what) {
    if (count == 0) return;
    if (!counts.empty()) counts += ", ";
    counts += std::to_string(count) + " " + what;
  };
  part(summary.Done, "done");
  part(summary.Failed, "failed");
  part(summary.Incomplete, "incomplete");
  part(summary.Stopped, "stopped");
  std::string text =
      "Conversion finished: " + (counts.empty() ? std::string("nothing converted") : counts) + ".";
  for (size_t i = 0; i < summary.Failures.size() && i < maxLines; ++i)
    text += "\n" + summary.Failures[i];
  // Six failures with maxLines 4 show four lines, then "... and 2 more".
  if (summary.Failures.size() > maxLines)
    text += "\n... and " + std::to_string(summary.Failures.size() - maxLines) + " more";
  return text;
}

}  // namespace app
