#include "gui/batch_run.h"

#include <QImage>
#include <QMetaObject>
#include <exception>
#include <filesystem>

#include "app/batch_progress.h"
#include "app/exception_text.h"
#include "app/job_list.h"
#include "app/output_naming.h"
#include "app/output_setting_items.h"
#include "app/settings_keys.h"
#include "app/trim_range.h"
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

platform::Bitmap24 ToBitmap(const QImage& image) {
  const QImage bgr = image.convertToFormat(QImage::Format_BGR888);
  platform::Bitmap24 bitmap(bgr.width(), bgr.height());
  for (int y = 0; y < bgr.height(); ++y)
    std::copy_n(bgr.constScanLine(y), static_cast<size_t>(bgr.width()) * 3, bitmap.ScanLine(y));
  return bitmap;
}

}  // namespace

TBatchRun::TBatchRun(TContext context) : context_(std::move(context)) {}

TBatchRun::~TBatchRun() {
  DetachHandlers();
  delete window_;
}

TBatchState TBatchRun::State() const {
  return session_ ? session_->Snapshot() : TBatchState{};
}

void TBatchRun::AttachHandlers(bool hook, bool preview) {
  media::TMediaConverter& converter = *context_.Converter;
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
    const TTaskOutcome outcome = session->NoteTerminate(info);
    QMetaObject::invokeMethod(
        this, [this, serial, info, outcome] { TaskEnded(serial, info, outcome); },
        Qt::QueuedConnection);
  };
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
  const bool anyChecked = !jobs.CheckedRows().empty();
  if (anyChecked && context_.StopPreview) context_.StopPreview();

  TBatchOptions options{platform::IniFile(context_.SettingsFile()),
                        platform::IniFile(context_.FormatFile()), nullptr, std::nullopt,
                        std::nullopt};
  if (anyChecked) {
    // A format the loaded libraries cannot make would fail every task.
    const std::string unavailable = FormatUnavailableText(
        options.Presets, settings::ReadInteger(options.Settings, settings::Key::FormatCode));
    if (!unavailable.empty()) {
      platform::ShowMessage("Warning", unavailable, platform::MsgIcon::Warning,
                            platform::MsgButtons::Ok);
      return;
    }
  }
  // Reports of an earlier batch still on their way are dropped from now on.
  ++serial_;
  try {
    plan_ = PrepareBatch(converter, jobs, options);
  } catch (const std::exception& error) {
    ShowException(error, kApplicationTitle);
    return;
  }
  if (plan_.CheckedCount == 0) return;
  // The rows show the very files their tasks write.
  for (const TPreparedTask& task : plan_.Tasks) jobs.SetOutputFile(task.Row, task.OutputFile);
  keepPartial_ = true;
  if (context_.Log)
    for (const TSkippedJob& skipped : plan_.Skipped)
      context_.Log(skipped.SourceFile + ": " + skipped.Error);
  if (context_.Log)
    for (const TPreparedTask& task : plan_.Tasks)
      if (!task.Build.Notice.empty()) context_.Log(task.SourceFile + ": " + task.Build.Notice);
  if (plan_.Tasks.empty()) {
    if (context_.BatchEnded) context_.BatchEnded();
    return;
  }

  std::vector<std::string> names;
  std::vector<int64_t> estimates;
  for (const TPreparedTask& task : plan_.Tasks) {
    names.push_back(task.SourceFile);
    estimates.push_back(ExpectedDuration(jobs.Record(task.Row)));
  }
  session_ = std::make_shared<TBatchSession>(std::move(names), std::move(estimates));
  previewFrame_.SetSize(0, 0);
  previewFresh_ = false;
  bool hook = false;
  for (const TPreparedTask& task : plan_.Tasks) hook = hook || task.Output.CustomHook;
  // An entry that copies the video stream decodes no picture to preview
  // (the engine refuses a preview of a copied stream).
  bool copied = false;
  for (const TPreparedTask& task : plan_.Tasks)
    copied = copied || task.Output.VideoCodec == kStreamCopyWord;
  AttachHandlers(hook, !copied);

  sleepHeld_ = HoldSleep();
  if (!sleepHeld_ && context_.Log) {
    static bool told = false;
    if (!told)
      context_.Log(
          "The computer may go to sleep during the conversion: neither the login manager nor "
          "the desktop portal holds sleep off.");
    told = true;
  }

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
    window_->PreviewFrame = [this]() -> const platform::Bitmap24* {
      if (!previewFresh_ || previewFrame_.Empty()) return nullptr;
      previewFresh_ = false;
      return &previewFrame_;
    };
  }
  window_->OnStartBatch = [this, session = session_] {
    session->Start(1);
    context_.Converter->StartTask(1);
  };
  window_->exec();
}

void TBatchRun::StopAndWait() {
  if (session_) session_->StopRequested();
  context_.Converter->Resume();
  context_.Converter->Stop(true);
}

bool TBatchRun::AskStop() {
  if (platform::ShowMessage("Question", "Do you really want to stop the conversion?",
                            platform::MsgIcon::Question,
                            platform::MsgButtons::YesNo) != platform::MsgAnswer::Yes)
    return false;
  // Only a task under way has a part to keep.
  const int task = session_ ? session_->Snapshot().CurrentTask : -1;
  keepPartial_ = false;
  if (task >= 0 && task < static_cast<int>(plan_.Tasks.size())) {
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
  if (keepPartial_ || !session_) return;
  const TBatchState state = session_->Snapshot();
  for (size_t k = 0; k < plan_.Tasks.size() && k < state.Tasks.size(); ++k) {
    if (state.Tasks[k].Outcome != TTaskOutcome::Stopped) continue;
    // Only the file the stopped task itself left (its partial name, or the
    // next free one when that was taken), never one that was there before.
    const std::string& partial = state.Tasks[k].OutputFile;
    if (partial.empty() || partial == plan_.Tasks[k].OutputFile) continue;
    std::error_code error;
    if (std::filesystem::remove(partial, error) && context_.Log)
      context_.Log("Removed the unfinished " + partial);
  }
}

void TBatchRun::Progress(const media::TProgressInfo& info) {
  if (info.TaskIndex < 0 || info.TaskIndex >= static_cast<int>(plan_.TaskRows.size())) return;
  session_->NoteProgress(info);
  const int row = plan_.TaskRows[info.TaskIndex];
  const int percent = ProgressPercent(info.CurrentDuration, info.TotalDuration);
  context_.Jobs->SetProgress(row, percent);
  const TBatchState state = session_->Snapshot();
  TProgressView view;
  view.CurrentDuration = info.CurrentDuration;
  view.TotalDuration = info.TotalDuration;
  view.CurrentSize = info.CurrentSize;
  view.TaskIndex = info.TaskIndex;
  view.TaskCount = static_cast<int>(plan_.TaskRows.size());
  view.Source = context_.Jobs->Record(row).FileName;
  view.TaskSecondsLeft = state.Tasks[info.TaskIndex].SecondsLeft;
  view.BatchSecondsLeft = state.SecondsLeft;
  view.BatchPercent = state.Percent;
  if (window_ != nullptr) window_->ShowProgress(view);
}

void TBatchRun::PreviewBitmap(const media::TPreviewInfo& info) {
  if (info.Bitmap == nullptr || info.Bitmap->Width() <= 0 || info.Bitmap->Height() <= 0) return;
  previewFrame_ = *info.Bitmap;
  previewFresh_ = true;
}

void TBatchRun::TaskEnded(unsigned serial, const media::TTerminateInfo& info,
                          TTaskOutcome outcome) {
  if (serial != serial_) return;
  if (info.TaskIndex < 0) {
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
    TBatchNotice notice{state.Finished, state.Failed, state.Stopped, {}, state.Incomplete};
    if (!plan_.Tasks.empty())
      notice.OpenFolder = [output = plan_.Tasks.back().OutputFile] { ShowItemInFolder(output); };
    NotifyBatchEnd(notice);
    emit Finished();
    return;
  }
  if (info.TaskIndex >= static_cast<int>(plan_.TaskRows.size())) return;
  const int row = plan_.TaskRows[info.TaskIndex];
  TJobList& jobs = *context_.Jobs;
  // The row names the file the task left when it is not the planned one (the
  // name was taken while it ran, or a stopped task's readable part).
  const std::string& planned = plan_.Tasks[static_cast<size_t>(info.TaskIndex)].OutputFile;
  const std::string kept =
      session_->Snapshot().Tasks[static_cast<size_t>(info.TaskIndex)].OutputFile;
  if (!kept.empty() && kept != planned) jobs.SetOutputFile(row, kept);
  if (outcome == TTaskOutcome::Failed) {
    jobs.SetFailed(row, info.ExceptionMsg);
    if (context_.Log) context_.Log(jobs.Record(row).FileName + ": " + info.ExceptionMsg);
    return;
  }
  if (outcome == TTaskOutcome::Stopped) jobs.SetStopped(row);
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
    const std::string& output = kept.empty() ? planned : kept;
    if (!ShowItemInFolder(output))
      platform::ShowMessage("Warning", "No file manager could open the folder of " + output + ".",
                            platform::MsgIcon::Warning);
  }
  if (window_->ShutDownChecked()) {
    if (sleepHeld_) ReleaseSleep();
    sleepHeld_ = false;
    ShutDownComputer(context_.Owner);
  }
}

void TBatchRun::Snapshot() {
  if (previewFrame_.Empty() || window_ == nullptr) return;
  const platform::Bitmap24 full = previewFrame_;
  const platform::Bitmap24 small = ToBitmap(window_->PreviewPicture());
  platform::IniFile settings(context_.SettingsFile());
  const TSnapshotResult result = SaveSnapshot(settings, full, small);
  window_->ShowSnapshotStatus(QString::fromStdString(SnapshotStatusText(result)));
}

}  // namespace app
