// vvc-cli convert --queue FILE: a saved job list (the desktop program's, or
// one it exported) run headless. The list is owned while it runs (its lock
// file), its rows come back as at a start of the desktop program (done
// rows are not converted again, a row that was converting when its
// program ended is converted again from the start), and every status
// change of the batch is written back to the file as it happens, so that a
// run that is killed can be run again and goes on where it ended.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/batch_session.h"
#include "app/conversion_batch.h"
#include "app/job_list.h"
#include "app/job_list_keeper.h"

namespace cli {

class TJobQueue {
 public:
  // Owns and reads `path` into `jobs`. False with `error` set when the
  // list is owned by another program, missing, or could not be used (then
  // it was moved aside and the error says where).
  bool Open(const std::string& path, app::TJobList& jobs, std::string* error);
  // The format the list was saved with, if any.
  std::optional<int> FormatCode() const { return formatCode_; }

  // The batch's task states written into the rows of its tasks (converting,
  // done, failed, stopped, incomplete, with the file a task really wrote),
  // then the list saved when that changed it. "" or why it was not saved.
  std::string Note(app::TJobList& jobs, const app::TBatchPlan& plan, const app::TBatchState& state);
  // Saves the list as it is (after the batch's preparation).
  std::string Save(const app::TJobList& jobs, int formatCode);

 private:
  std::unique_ptr<app::TJobListKeeper> keeper_;
  std::optional<int> formatCode_;
};

}  // namespace cli
