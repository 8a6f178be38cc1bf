// The end of a batch in words, from the job list's rows of that batch:
// how many were converted, failed (each with its reason), incomplete (each
// with where its input ended) and stopped. A
// row the batch never got to (it was stopped first) counts as stopped.
// The main window shows this in its summary bar, whether or not a desktop
// notification could be shown as well.
#pragma once

#include <string>
#include <vector>

#include "app/job_list.h"

namespace app {

struct TBatchSummary {
  int Done = 0;
  int Failed = 0;
  int Stopped = 0;
  int Incomplete = 0;
  // "name: reason" of each failed row and "name: incomplete: reason" of
  // each incomplete one, in list order (a reason that starts with the
  // row's path is given without it).
  std::vector<std::string> Failures;
};

TBatchSummary SummarizeBatch(const TJobList& jobs, const std::vector<int>& rows);

// "Conversion finished: 2 done, 1 failed, 1 incomplete, 1 stopped." (parts with a count
// of 0 left out; "Conversion finished: nothing converted." when all are 0),
// then one line per failure, at most `maxLines`, then "... and N more".
std::string BatchSummaryText(const TBatchSummary& summary, size_t maxLines = 4);

}  // namespace app
