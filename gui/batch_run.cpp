/*
 * Drives one conversion batch from the window's thread. Start prepares the checked rows on a
 * worker, wires the converter's callbacks and runs the modal progress window, whose OnStartBatch
 * starts the converter. Termination reports come from another thread and are posted to TaskEnded,
 * which updates rows, judges second-pass sizes, queues retry rounds and, on the end-of-batch
 * report, tears down and notifies. A serial drops reports from older batches, and a shared
 * TBatchSession holds the per-task times and outcomes that progress and the end notice read.
 */
#include "gui/batch_run.h"

#include <QImage>
#include <QMetaObject>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <tuple>

#include "app/batch_progress.h"
#include "app/exception_text.h"
#include "app/job_list.h"
#include "app/output_naming.h"
#include "app/output_setting_items.h"
#include "app/settings_keys.h"
#include "app/trim_range.h"
#include "gui/batch_preparation.h"
#include "gui/desktop_actions.h"
#include "gui/progress_window.h"
#include "gui/shutdown_countdown.h"
#include "gui/system_actions.h"
#include "media/engine/partial_output.h"
#include "platform/ini_file.h"
#include "platform/message_box.h"
#include "render/frame_renderer.h"
#include "render/snapshot_saver.h"

namespace app {
namespace {

constexpr const char* kApplicationTitle = "Vey Video Converter";

// QImage scan lines are padded to four bytes, so only width*3 bytes are copied per row: a width of
// 5 copies 15 bytes of a 16-byte line.
platform::Bitmap24 ToBitmap(const QImage& image) {
  const QImage bgr = image.convertToFormat(QImage::Format_BGR888);
  platform::Bitmap24 bitmap(bgr.width(), bgr.height());
  for (int y = 0; y < bgr.height(); ++y)
    std::copy_n(bgr.constScanLine(y), static_cast<size_t>(bgr.width()) * 3, bitmap.ScanLine(y));
  return bitmap;
}

}  // namespace

TBatchRun::TBatchRun(TContext context) : context_(std::move(context)) {}

// The converter's callbacks capture this, so they are cleared before the window and this object
// go.
TBatchRun::~TBatchRun() {
  DetachHandlers();
  delete window_;
}

// Before the first batch there is no session, and a default state is returned.
TBatchState TBatchRun::State() const {
  return session_ ? session_->Snapshot() : TBatchState{};
}

void TBatchRun::AttachHandlers(bool hook, bool preview) {
  media::TMediaConverter& converter = *context_.Converter;
  // Progress and preview callbacks touch rows and widgets directly, so they are asked to arrive on
  // the main thread.
  converter.SetTriggerEventInMainThread(true);
  converter.SetPreviewBitmap(preview);
  converter.OnProgress = [this](media::TCustomMediaConverter*, media::PProgressInfo info) {
    Progress(*info);
  };
  converter.OnPreviewBitmap = [this](media::TCustomMediaConverter*,
                                     const media::TPreviewInfo& info) { PreviewBitmap(info); };
  // Runs on a thread of its own: note, post, return. The session is shared
  // so that a report arriving after a newer batch started still finds it.
  converter.OnTerminate = [this, serial = serial_, session = session_](
                              media::TCustomMediaConverter*, const media::TTerminateInfo& info) {
    // The session is updated here, before the post, so TaskEnded's snapshot already includes this
    // outcome.
    const TTaskOutcome outcome = session->NoteTerminate(info);
    QMetaObject::invokeMethod(
        this, [this, serial, info, outcome] { TaskEnded(serial, info, outcome); },
        Qt::QueuedConnection);
  };
  // With no hooked task, the converter's hook is cleared rather than keeping an earlier batch's
  // renderers.
  if (!hook) {
    converter.OnCustomHook = nullptr;
    return;
  }
  // The hook runs on the worker: its log lines are posted to the hidden
  // log, never waited for.
  auto log = [this](const std::string& line) {
    QMetaObject::invokeMethod(
        this,
        [this, line] {
          if (context_.Log) context_.Log(line);
        },
        Qt::QueuedConnection);
  };
  // One renderer per hooked task, keyed by its converter task index and built from that row's
  // record.
  dialogs::TBatchFrameHook frameHook;
  for (const TPreparedTask& task : plan_.Tasks)
    if (task.Output.CustomHook)
      frameHook.Add(task.TaskIndex, std::make_shared<dialogs::TFrameRenderer>(
                                        context_.Jobs->Record(task.Row), log));
  converter.OnCustomHook = frameHook;
}

void TBatchRun::DetachHandlers() {
  if (context_.Converter == nullptr) return;
  context_.Converter->OnProgress = nullptr;
  context_.Converter->OnPreviewBitmap = nullptr;
  context_.Converter->OnCustomHook = nullptr;
  context_.Converter->OnTerminate = nullptr;
}

void TBatchRun::Start() {
  media::TMediaConverter& converter = *context_.Converter;
  TJobList& jobs = *context_.Jobs;
  std::vector<TBatchJob> checked = CheckedJobs(jobs);

  // Settings and presets are read afresh on each Start; Ask is null, so the preparation falls back
  // to its default question path.
  TBatchOptions options{platform::IniFile(context_.SettingsFile()),
                        platform::IniFile(context_.FormatFile()), nullptr, std::nullopt,
                        std::nullopt};
  options.TwoPass = true;
  // An empty check list is refused before the preview is stopped or the serial changes.
  if (checked.empty()) {
    RefuseEmptyBatch(options.Settings, converter);
    return;
  }
  // The preview is stopped before the converter is handed to the worker.
  if (context_.StopPreview) context_.StopPreview();
  // A format the loaded libraries cannot make would fail every task.
  const std::string unavailable = FormatUnavailableText(
      options.Presets, settings::ReadInteger(options.Settings, settings::Key::FormatCode));
  if (!unavailable.empty()) {
    platform::ShowMessage("Warning", unavailable, platform::MsgIcon::Warning,
                          platform::MsgButtons::Ok);
    return;
  }
  // Reports of an earlier batch still on their way are dropped from now on.
  ++serial_;
  // The sources are read on a worker; the window keeps painting meanwhile.
  TPreparationResult prepared =
      PrepareOnWorker(context_.Owner, converter, std::move(checked), std::move(options));
  // Only std::exception-derived errors are shown; the rows stay untouched and plan_ is emptied.
  if (prepared.Error) {
    plan_ = {};
    try {
      std::rethrow_exception(prepared.Error);
    } catch (const std::exception& error) {
      ShowException(error, kApplicationTitle);
    }
    return;
  }
  plan_ = std::move(prepared.Plan);
  if (plan_.Cancelled) {
    // The rows are as they were and the converter holds no task.
    if (context_.Log) context_.Log("The start was cancelled while the files were read.");
    plan_ = {};
    // BatchEnded still runs so the owner learns this Start is over.
    if (context_.BatchEnded) context_.BatchEnded();
    return;
  }
  ApplyPlanToRows(jobs, plan_);
  // The rows show the very files their tasks write.
  for (const TPreparedTask& task : plan_.Tasks) jobs.SetOutputFile(task.Row, task.OutputFile);
  // Resets what an earlier batch left: parts are kept by default, no stop, no queued retries,
  // first round.
  keepPartial_ = true;
  stopRequested_ = false;
  retries_.clear();
  retryRound_ = false;
  passRows_.clear();
  // passRows_ lists second-pass rows, then single-pass rows, and is filled only when some task has
  // a second pass. First passes are left out because their row is already listed with the second.
  // Tasks with passes 1, 2 and 0 give the rows of the pass-2 and pass-0 tasks.
  for (const TPreparedTask& task : plan_.Tasks)
    if (task.Pass == 2) passRows_.push_back(task.Row);
  if (!passRows_.empty())
    for (const TPreparedTask& task : plan_.Tasks)
      if (task.Pass == 0) passRows_.push_back(task.Row);
  if (context_.Log)
    for (const TSkippedJob& skipped : plan_.Skipped)
      context_.Log(skipped.SourceFile + ": " + skipped.Error);
  if (context_.Log)
    for (const TPreparedTask& task : plan_.Tasks)
      if (!task.Build.Notice.empty()) context_.Log(task.SourceFile + ": " + task.Build.Notice);
  // Every checked job was skipped: no session, handlers or window are set up.
  if (plan_.Tasks.empty()) {
    plan_.PassLogs.reset();
    if (context_.BatchEnded) context_.BatchEnded();
    return;
  }

  // Names and expected durations, in task order, seed the session's time estimates.
  std::vector<std::string> names;
  std::vector<int64_t> estimates;
  for (const TPreparedTask& task : plan_.Tasks) {
    names.push_back(task.SourceFile);
    estimates.push_back(ExpectedDuration(jobs.Record(task.Row)));
  }
  session_ = std::make_shared<TBatchSession>(std::move(names), std::move(estimates));
  // Clears an earlier batch's last frame so neither Snapshot nor the window shows it.
  previewFrame_.SetSize(0, 0);
  previewFresh_ = false;
  bool hook = false;
  for (const TPreparedTask& task : plan_.Tasks) hook = hook || task.Output.CustomHook;
  // An entry that copies the video stream decodes no picture to preview
  // (the engine refuses a preview of a copied stream).
  bool copied = false;
  // One copied video stream turns the preview off for the whole batch.
  for (const TPreparedTask& task : plan_.Tasks)
    copied = copied || task.Output.VideoCodec == kStreamCopyWord;
  AttachHandlers(hook, !copied);

  // The result is kept so that ReleaseSleep runs only when the hold was taken.
  sleepHeld_ = HoldSleep();
  if (!sleepHeld_ && context_.Log) {
    // Static, so the notice is logged at most once per process, however many batches fail to hold
    // sleep.
    static bool told = false;
    if (!told)
      context_.Log(
          "The computer may go to sleep during the conversion: neither the login manager nor "
          "the desktop portal holds sleep off.");
    told = true;
  }

  // Created once and reused; these handlers read session_ when called, so they follow the current
  // session.
  if (window_ == nullptr) {
    window_ = new TfrmProgress(context_.Owner);
    connect(window_, &TfrmProgress::TaskCounterShown, this, &TBatchRun::TaskCounterShown);
    window_->OnPause = [this] {
      session_->Pause();
      context_.Converter->Pause();
    };
    window_->OnResume = [this] {
      context_.Converter->Resume();
      session_->Resume();
    };
    window_->OnStopAndWait = [this] { StopAndWait(); };
    window_->OnAskStop = [this] { return AskStop(); };
    window_->OnSnapshot = [this] { Snapshot(); };
    // The fresh flag is cleared on read, so repeated polls without a new frame get null.
    window_->PreviewFrame = [this]() -> const platform::Bitmap24* {
      if (!previewFresh_ || previewFrame_.Empty()) return nullptr;
      previewFresh_ = false;
      return &previewFrame_;
    };
  }
  // Reassigned on every Start so it captures this batch's session.
  window_->OnStartBatch = [this, session = session_] {
    session->Start(1);
    context_.Converter->StartTask(1);
  };
  // Blocks in the window's event loop; the posted TaskEnded calls run inside it.
  window_->exec();
}

void TBatchRun::StopAndWait() {
  // The flag also keeps StartRetryRound from starting another round.
  stopRequested_ = true;
  if (session_) session_->StopRequested();
  // Resumed first, so a paused converter can act on the stop.
  context_.Converter->Resume();
  context_.Converter->Stop(true);
}

// A No answer returns false and changes nothing. Yes clears keepPartial_, and asks about keeping
// the part only when the current task is single-pass.
bool TBatchRun::AskStop() {
  if (platform::ShowMessage("Question", "Do you really want to stop the conversion?",
                            platform::MsgIcon::Question,
                            platform::MsgButtons::YesNo) != platform::MsgAnswer::Yes)
    return false;
  // Only a task under way has a part to keep.
  const int task = session_ ? session_->Snapshot().CurrentTask : -1;
  keepPartial_ = false;
  // A job fitting a size keeps nothing but a whole file.
  if (task >= 0 && task < static_cast<int>(plan_.Tasks.size()) &&
      plan_.Tasks[static_cast<size_t>(task)].Pass == 0) {
    const std::string partial =
        FileNamePart(media::PartialOutputName(plan_.Tasks[static_cast<size_t>(task)].OutputFile));
    keepPartial_ =
        platform::ShowMessage(
            "Question", "Keep the part converted so far as " + partial + "?\nNo removes it.",
            platform::MsgIcon::Question, platform::MsgButtons::YesNo) == platform::MsgAnswer::Yes;
  }
  return true;
}

void TBatchRun::RemovePartialOutputs() {
  // Runs at batch end and looks only at tasks the session marks Stopped.
  if (keepPartial_ || !session_) return;
  const TBatchState state = session_->Snapshot();
  for (size_t k = 0; k < plan_.Tasks.size() && k < state.Tasks.size(); ++k) {
    if (state.Tasks[k].Outcome != TTaskOutcome::Stopped) continue;
    // Only the file the stopped task itself left (its partial name, or the
    // next free one when that was taken), never one that was there before.
    const std::string& partial = state.Tasks[k].OutputFile;
    if (partial.empty() || partial == plan_.Tasks[k].OutputFile) continue;
    // The error_code form keeps a failed removal quiet; only removals that succeeded are logged.
    std::error_code error;
    if (std::filesystem::remove(partial, error) && context_.Log)
      context_.Log("Removed the unfinished " + partial);
  }
}

void TBatchRun::Progress(const media::TProgressInfo& info) {
  // Indexes outside the current plan, such as after a retry round rebuilt it, are ignored.
  if (info.TaskIndex < 0 || info.TaskIndex >= static_cast<int>(plan_.TaskRows.size())) return;
  session_->NoteProgress(info);
  const int row = plan_.TaskRows[info.TaskIndex];
  const int percent = ProgressPercent(info.CurrentDuration, info.TotalDuration);
  const int pass = plan_.Tasks[static_cast<size_t>(info.TaskIndex)].Pass;
  const std::string passText = pass > 0 ? PassCaption(pass) : std::string();
  context_.Jobs->SetProgress(row, percent, passText);
  const TBatchState state = session_->Snapshot();
  TProgressView view;
  view.CurrentDuration = info.CurrentDuration;
  view.TotalDuration = info.TotalDuration;
  view.CurrentSize = info.CurrentSize;
  // Counts jobs, not tasks, so a two-pass job shows as one.
  std::tie(view.TaskIndex, view.TaskCount) = JobCounter(info.TaskIndex);
  view.Source = context_.Jobs->Record(row).FileName;
  view.Pass = passText;
  const TTaskState& task = state.Tasks[info.TaskIndex];
  // During a first pass, the whole first pass's estimated time is added for the second: 60 s run
  // with a quarter done adds 60 × 4 = 240 s.
  view.TaskSecondsLeft = task.SecondsLeft;
  // A first pass: its second takes about as long as the whole first.
  if (pass == 1 && task.SecondsLeft >= 0 && info.CurrentDuration > 0 && info.TotalDuration > 0)
    view.TaskSecondsLeft += task.RunSeconds * static_cast<double>(info.TotalDuration) /
                            static_cast<double>(info.CurrentDuration);
  view.BatchSecondsLeft = state.SecondsLeft;
  view.BatchPercent = state.Percent;
  if (window_ != nullptr) window_->ShowProgress(view);
}

void TBatchRun::PreviewBitmap(const media::TPreviewInfo& info) {
  // A missing or empty bitmap keeps the previous frame.
  if (info.Bitmap == nullptr || info.Bitmap->Width() <= 0 || info.Bitmap->Height() <= 0) return;
  // Copied, so the engine may reuse its bitmap after the callback.
  previewFrame_ = *info.Bitmap;
  previewFresh_ = true;
}

void TBatchRun::TaskEnded(unsigned serial, const media::TTerminateInfo& info,
                          TTaskOutcome outcome) {
  // Reports from before the latest Start are dropped.
  if (serial != serial_) return;
  // A negative task index is the converter's end-of-batch report.
  if (info.TaskIndex < 0) {
    // A started retry round continues the batch, so none of the end steps run.
    if (StartRetryRound()) return;
    plan_.PassLogs.reset();
    if (context_.BatchEnded) context_.BatchEnded();
    context_.Converter->ClearTasks();
    DetachHandlers();
    if (window_ != nullptr) window_->BatchEnded();
    if (sleepHeld_) ReleaseSleep();
    sleepHeld_ = false;
    RemovePartialOutputs();
    // Tasks the batch never got to were stopped with it.
    for (int row : plan_.TaskRows)
      if (context_.Jobs->Job(row).Status == TJobStatus::Waiting ||
          context_.Jobs->Job(row).Status == TJobStatus::Converting)
        context_.Jobs->SetStopped(row);
    const TBatchState state = session_->Snapshot();
    // The counts come from the session unless there were passes, in which case the rows below
    // decide.
    TBatchNotice notice{state.Finished, state.Failed, state.Stopped, {}, state.Incomplete};
    if (!passRows_.empty()) {
      // Passes and rounds: the rows tell how each job ended.
      notice = TBatchNotice{0, 0, 0, {}, 0};
      for (int row : passRows_) {
        const TJobStatus status = context_.Jobs->Job(row).Status;
        notice.Finished += status == TJobStatus::Done;
        notice.Failed += status == TJobStatus::Failed;
        notice.Stopped += status == TJobStatus::Stopped;
        notice.Incomplete += status == TJobStatus::Incomplete;
      }
    }
    if (!plan_.Tasks.empty())
      notice.OpenFolder = [output = plan_.Tasks.back().OutputFile] { ShowItemInFolder(output); };
    NotifyBatchEnd(notice);
    emit Finished();
    return;
  }
  if (info.TaskIndex >= static_cast<int>(plan_.TaskRows.size())) return;
  const int row = plan_.TaskRows[info.TaskIndex];
  TJobList& jobs = *context_.Jobs;
  const TPreparedTask& prepared = plan_.Tasks[static_cast<size_t>(info.TaskIndex)];
  // The row names the file the task left when it is not the planned one (the
  // name was taken while it ran, or a stopped task's readable part).
  const std::string& planned = prepared.OutputFile;
  const std::string kept =
      session_->Snapshot().Tasks[static_cast<size_t>(info.TaskIndex)].OutputFile;
  // A first pass touches its row only on failure or stop; a finished first pass leaves the row to
  // the second.
  if (prepared.Pass == 1) {
    // The second pass follows a finished first one.
    if (outcome == TTaskOutcome::Failed) {
      jobs.SetFailed(row, info.ExceptionMsg);
      if (context_.Log) context_.Log(jobs.Record(row).FileName + ": " + info.ExceptionMsg);
    } else if (outcome == TTaskOutcome::Stopped) {
      jobs.SetStopped(row);
    }
    return;
  }
  // False means SecondPassEnded already set the row or queued a retry, so nothing below touches
  // it.
  if (prepared.Pass == 2 && !SecondPassEnded(prepared, outcome, kept)) return;
  if (!kept.empty() && kept != planned) jobs.SetOutputFile(row, kept);
  if (outcome == TTaskOutcome::Failed) {
    jobs.SetFailed(row, info.ExceptionMsg);
    if (context_.Log) context_.Log(jobs.Record(row).FileName + ": " + info.ExceptionMsg);
    return;
  }
  if (outcome == TTaskOutcome::Stopped) jobs.SetStopped(row);
  // Other outcomes stop here with the row as set above.
  if (outcome != TTaskOutcome::Finished && outcome != TTaskOutcome::Incomplete) return;
  // An incomplete task ran to its end and kept its output: the end
  // actions still follow it.
  if (outcome == TTaskOutcome::Incomplete) {
    jobs.SetIncomplete(row, info.Incomplete);
    if (context_.Log) context_.Log(jobs.Record(row).FileName + ": incomplete: " + info.Incomplete);
  } else {
    jobs.SetDone(row);
  }
  if (window_ != nullptr) window_->ShowTaskFinished();
  // The last prepared task, not the count of checked rows: a job that could
  // not be prepared does not keep the end actions from running.
  if (info.TaskIndex != session_->LastTask() || window_ == nullptr) return;
  if (window_->OpenFolderChecked()) {
    // The file the task actually left wins over the planned name.
    const std::string& output = kept.empty() ? planned : kept;
    if (!ShowItemInFolder(output))
      platform::ShowMessage("Warning", "No file manager could open the folder of " + output + ".",
                            platform::MsgIcon::Warning);
  }
  if (window_->ShutDownChecked()) {
    // The sleep hold is released before asking the system to shut down.
    if (sleepHeld_) ReleaseSleep();
    sleepHeld_ = false;
    ShutDownComputer(context_.Owner);
  }
}

void TBatchRun::Snapshot() {
  // Saves the full preview frame plus the window's picture converted to BGR.
  if (previewFrame_.Empty() || window_ == nullptr) return;
  const platform::Bitmap24 full = previewFrame_;
  const platform::Bitmap24 small = ToBitmap(window_->PreviewPicture());
  platform::IniFile settings(context_.SettingsFile());
  const TSnapshotResult result = SaveSnapshot(settings, full, small);
  window_->ShowSnapshotStatus(QString::fromStdString(SnapshotStatusText(result)));
}

bool TBatchRun::SecondPassEnded(const TPreparedTask& task, TTaskOutcome outcome,
                                const std::string& kept) {
  TJobList& jobs = *context_.Jobs;
  const int row = task.Row;
  std::error_code ignored;
  // The first pass failed or was stopped: the row says so already, and
  // whatever the second left goes.
  const TJobStatus status = jobs.Job(row).Status;
  if (status == TJobStatus::Failed || status == TJobStatus::Stopped) {
    if (!kept.empty()) std::filesystem::remove(kept, ignored);
    return false;
  }
  if (outcome == TTaskOutcome::Stopped) {
    if (!kept.empty()) std::filesystem::remove(kept, ignored);
    jobs.SetStopped(row);
    return false;
  }
  // Only a finished second pass with a size limit is judged; anything else goes on as a normal
  // end.
  if (outcome != TTaskOutcome::Finished || !task.Build.SizeFit) return true;
  const std::string& output = kept.empty() ? task.OutputFile : kept;
  const std::uintmax_t bytes = std::filesystem::file_size(output, ignored);
  // retryRound_ tells the judge whether this output already came from a retry.
  const TFitVerdict verdict =
      JudgeFitOutput(*task.Build.SizeFit, static_cast<int64_t>(bytes), retryRound_);
  if (verdict.Outcome == TFitOutcome::Fits) return true;
  std::filesystem::remove(output, ignored);
  // The job is queued with its new rate, and its row shows pass 2 at 0% until the round starts.
  if (verdict.Outcome == TFitOutcome::Retry) {
    if (context_.Log)
      context_.Log(output + ": " + std::to_string(bytes) + " bytes is over " +
                   SizeText(task.Build.SizeFit->LimitBytes) + "; pass 2/2 runs again at " +
                   std::to_string(verdict.RetryKbit) + " kbit/s");
    retries_.emplace_back(task, verdict.RetryKbit);
    jobs.SetProgress(row, 0, PassCaption(2));
    return false;
  }
  jobs.SetFailed(row, verdict.Text);
  if (context_.Log) context_.Log(output + ": " + verdict.Text);
  return false;
}

bool TBatchRun::StartRetryRound() {
  // No round after a stop or with nothing to retry.
  if (retries_.empty() || stopRequested_) return false;
  media::TMediaConverter& converter = *context_.Converter;
  // Converter and plan are rebuilt from the retried tasks alone, so plan_ indexes now refer to
  // this round.
  converter.ClearTasks();
  plan_.Tasks.clear();
  plan_.TaskRows.clear();
  std::vector<std::string> names;
  std::vector<int64_t> estimates;
  for (auto& [task, kbit] : retries_) {
    media::TInputOptions input = task.Input;
    // kbit/s to bit/s: 1200 becomes 1200000, stored in the queued copy of the task.
    task.Output.VideoBitrate = kbit * 1000;
    const int index = converter.AddTask(input.FileName, &input);
    // A task the converter rejects fails on its row and is left out of the round.
    if (index < 0 || !converter.SetOutputFile(index, task.OutputFile, &task.Output)) {
      if (index >= 0) converter.RemoveTask(index);
      context_.Jobs->SetFailed(task.Row, converter.LastErrMsg());
      continue;
    }
    converter.DeferTaskFiles(index);
    task.TaskIndex = index;
    plan_.Tasks.push_back(task);
    plan_.TaskRows.push_back(task.Row);
    names.push_back(task.SourceFile);
    estimates.push_back(ExpectedDuration(context_.Jobs->Record(task.Row)));
  }
  retries_.clear();
  if (plan_.Tasks.empty()) return false;
  retryRound_ = true;
  session_ = std::make_shared<TBatchSession>(std::move(names), std::move(estimates));
  bool hook = false;
  for (const TPreparedTask& task : plan_.Tasks) hook = hook || task.Output.CustomHook;
  // Re-attaching binds OnTerminate to the new session under the unchanged serial.
  AttachHandlers(hook, true);
  session_->Start(1);
  converter.StartTask(1);
  return true;
}

// Returns the task's job position and the job total, skipping first passes: passes 1, 2, 0 with
// taskIndex 2 give {1, 2}.
std::pair<int, int> TBatchRun::JobCounter(int taskIndex) const {
  int index = 0, count = 0;
  for (size_t k = 0; k < plan_.Tasks.size(); ++k) {
    if (plan_.Tasks[k].Pass == 1) continue;  // counted with its second pass
    if (static_cast<int>(k) < taskIndex) ++index;
    ++count;
  }
  return {index, count};
}

}  // namespace app
