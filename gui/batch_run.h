// Start from the main window: every checked job becomes a converter task
// (the batch preparation), the progress window runs them one at a time,
// and the converter's reports update the window and the job list's
// "Progress" column. When the last prepared task has finished, the output
// folder opens (ckOpen) and then the computer shuts down (ckShutDown).
// Cancel asks first, and whether the part converted so far is kept (as
// "<name>.partial<ext>" beside the real name) or removed.
//
// A job that fits a file size runs as two tasks, its passes ("pass 1/2",
// "pass 2/2" in its row and the window; the time left of the first pass
// counts the second). A second pass that ends over the limit is run once
// more at a corrected rate after the rest of the batch; an output still
// over it, or stopped, is removed and never reported done. The passes'
// statistics folder goes when the batch ends.
//
// Threads: progress and preview reports arrive in the user-interface
// thread while the worker waits, so they only copy and set texts. The
// terminate report comes on a thread of its own: it is noted in the batch
// session and posted to the user-interface thread, never waited for. The
// per-frame hook draws effects and watermarks on the worker thread, with
// each task's own copy of its job's edits.
#pragma once

#include <QObject>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/batch_session.h"
#include "app/conversion_batch.h"
#include "media/engine/media_converter.h"
#include "platform/bitmap24.h"

namespace app {

class TJobList;
class TfrmProgress;

class TBatchRun : public QObject {
  Q_OBJECT

 public:
  struct TContext {
    QWidget* Owner = nullptr;  // the main window
    media::TMediaConverter* Converter = nullptr;
    TJobList* Jobs = nullptr;
    std::function<std::string()> SettingsFile;
    std::function<std::string()> FormatFile;
    std::function<void(const std::string&)> Log;  // the hidden log
    std::function<void()> StopPreview;            // before the tasks are cleared
    std::function<void()> BatchEnded;             // the toolbar's commands come back
  };
  explicit TBatchRun(TContext context);
  ~TBatchRun() override;

  // The start procedure; returns when the progress window has closed.
  void Start();

  // The progress window (created on the first start), for tests.
  TfrmProgress* ProgressWindow() const { return window_; }
  // Task k is job row TaskRows()[k].
  const std::vector<int>& TaskRows() const { return plan_.TaskRows; }
  // The batch as it was prepared last.
  const TBatchPlan& Plan() const { return plan_; }
  // The state of the batch that ran last (or runs).
  TBatchState State() const;

 signals:
  // The batch's end was handled (after the window closed).
  void Finished();
  // The progress window's task counter changed ("[2/3]").
  void TaskCounterShown(const QString& text);

 private:
  void Progress(const media::TProgressInfo& info);
  void PreviewBitmap(const media::TPreviewInfo& info);
  void TaskEnded(unsigned serial, const media::TTerminateInfo& info, TTaskOutcome outcome);
  void StopAndWait();
  // Cancel's question, and whether to keep the part of the running task.
  bool AskStop();
  // After a stopped batch: the stopped tasks' readable parts are removed
  // unless the user chose to keep them.
  void RemovePartialOutputs();
  void Snapshot();
  // A second pass of a size-fitting job ended: the verdict on its output.
  // Returns whether the row's end is settled (else the end actions wait).
  bool SecondPassEnded(const TPreparedTask& task, TTaskOutcome outcome, const std::string& kept);
  // After a round: the further second passes, as a round of their own;
  // false when there are none (or none could be set up).
  bool StartRetryRound();
  // The tasks' job number and count for the window's counter (a job's
  // two passes are one job).
  std::pair<int, int> JobCounter(int taskIndex) const;
  // hook: the custom hook is wanted; preview: the pictures are decoded (a
  // copied video stream has none to show).
  void AttachHandlers(bool hook, bool preview);
  void DetachHandlers();

  TContext context_;
  TfrmProgress* window_ = nullptr;
  TBatchPlan plan_;
  std::shared_ptr<TBatchSession> session_;
  platform::Bitmap24 previewFrame_;  // FPreviewFrame: the latest converted frame
  bool previewFresh_ = false;        // not drawn into the preview yet
  unsigned serial_ = 0;              // batches started, to drop late reports of an old one
  bool sleepHeld_ = false;
  bool keepPartial_ = true;  // the answer of the last Cancel
  bool stopRequested_ = false;
  // Second passes over their limit, with the bit rate to run again at.
  std::vector<std::pair<TPreparedTask, int>> retries_;
  bool retryRound_ = false;  // the round running is of further second passes
  // A batch with jobs in two passes: its rows, whose states the end notice
  // counts (the tasks are not the jobs); empty otherwise.
  std::vector<int> passRows_;
};

}  // namespace app
