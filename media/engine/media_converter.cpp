/*
 * Implements the batch converter. Tasks are added either with their input opened at once or as
 * deferred records built when they start. Outputs are attached with option lines applied in a
 * fixed order, and the batch runs one task at a time or on up to threadCount threads. FileConflict
 * keeps any file of the batch from being both read and written, checking deferred records first
 * and then the open files of other tasks. Scheduling counters live under scheduleMutex_.
 * DoTerminate advances the batch and StartNextTask hands out indices. Events reach handlers under
 * their own locks, optionally on the main thread; multi-thread terminate reports travel on
 * delivery threads that are joined later.
 */
#include "media/engine/media_converter.h"

#include <chrono>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

#include "media/binding/library_loader.h"
#include "media/engine/engine_exception.h"
#include "media/engine/file_identity.h"
#include "media/engine/option_state.h"
#include "media/engine/preview_window.h"
#include "media/engine/record_options.h"
#include "media/engine/target_presets.h"
#include "media/engine/transcode_records.h"
#include "platform/main_thread.h"

namespace media {
namespace {

// Keys that only mean something in their own step and are skipped when
// the option lines of a record are applied in bulk.
bool SkippedForInput(const std::string& key) {
  // Used by SetUpInput for an input's free-form lines, and through SkippedForOutput for an
  // output's lines.
  for (const char* skipped :
       {"newvideo", "newaudio", "newsubtitle", "apre", "vpre", "spre", "vfilters", "vf"})
    if (key == skipped) return true;
  return false;
}

bool SkippedForOutput(const std::string& key) {
  if (SkippedForInput(key)) return true;
  // Codec, preset, size and filter keys are also skipped for outputs, because SetUpOutput applies
  // them from TStreamDefaults before and after the bulk pass.
  for (const char* skipped : {"acodec", "vcodec", "scodec", "s"})
    if (key == skipped) return true;
  return false;
}

// The per-stream keys whose values are queued for the streams added with
// newaudio / newvideo / newsubtitle.
bool QueuedKey(const std::string& key) {
  // "vfilters" is not listed because SetUpOutput renames it to "vf" before asking.
  for (const char* queued : {"acodec", "vcodec", "scodec", "apre", "vpre", "spre", "s", "vf"})
    if (key == queued) return true;
  return false;
}

platform::ThreadPriority ToPlatform(TThreadPriority priority) {
  switch (priority) {
    case tpIdle:
      return platform::ThreadPriority::Idle;
    case tpLower:
      return platform::ThreadPriority::Lower;
    case tpLowest:
      return platform::ThreadPriority::Lowest;
    case tpNormal:
      break;
  }
  // tpNormal, and any value outside the four named ones, maps to Normal.
  return platform::ThreadPriority::Normal;
}

// The name=value list of SetOutputFile: defaults ("def_" + key) and the
// queued per-stream values, in the order they were given.
class TStreamDefaults {
 public:
  void SetDefault(const std::string& key, const std::string& value) {
    // The first non-empty value per key wins. With VideoCodec "libx264" seeded and a line
    // "vcodec=mpeg4" later, the default stays libx264 while mpeg4 is only queued. Empty values are
    // never stored, so an empty Default means "none".
    if (!value.empty() && Default(key).empty()) defaults_.emplace_back(key, value);
  }
  std::string Default(const std::string& key) const {
    for (const auto& [k, v] : defaults_)
      if (k == key) return v;
    return {};
  }
  void Queue(const std::string& key, const std::string& value) { queued_.emplace_back(key, value); }
  // The first queued value of `key` (removed), else the default.
  std::string Take(const std::string& key) {
    // Queued values come out first in, first out. With "vcodec=a" and "vcodec=b" queued, three
    // Takes give a, b, then the default.
    for (auto it = queued_.begin(); it != queued_.end(); ++it)
      if (it->first == key) {
        std::string value = it->second;
        queued_.erase(it);
        return value;
      }
    return Default(key);
  }

 private:
  std::vector<std::pair<std::string, std::string>> defaults_, queued_;
};

}  // namespace

// Returns an error text, or empty when no conflict exists. `output` says whether fileName is about
// to be written (true) or read (false).
std::string TCustomMediaConverter::FileConflict(const std::string& fileName, bool output) const {
  const TFileIdentity identity = IdentifyFile(fileName);
  auto text = [&](bool otherIsOutput, const std::string& name) {
    if (!otherIsOutput)
      return "Output file " + fileName + " is the same file as the input " + name +
             "; choose another output name";
    return output ? "Output file " + fileName + " is already the output " + name +
                        " of this batch; choose another output name"
                  : "Input file " + fileName + " is the output " + name + " of this batch";
  };
  // The files of the tasks that keep them as records until they start (a
  // task that has started has none left to conflict with).
  const auto counts = [](const void* task) {
    // Only tasks still holding deferred records count; a started task's files are covered by the
    // open-file loop below.
    return static_cast<const TConvertTask*>(task)->DeferredFiles() != nullptr;
  };
  // Recorded names of deferred tasks are searched first; the match says whether it was recorded as
  // an output, which picks the message.
  if (const auto match = deferredFiles_.Find(identity, !output, counts))
    return text(match->Output, match->Name);
  // The open files of the other tasks.
  if (static_cast<size_t>(tasks_.Count()) == deferredTasks_.size()) return {};
  for (TConvertTask* task : tasks_.Snapshot()) {
    if (deferredTasks_.count(task) > 0) continue;
    // A new output is compared with other tasks' inputs and outputs. A new input is compared only
    // with outputs, so two tasks may read the same file.
    if (output)
      for (const auto& input : task->Files().Inputs)
        if (SameFile(identity, input.Identity)) return text(false, input.FileName);
    for (const auto& other : task->Files().Outputs)
      if (SameFile(identity, other.Identity)) return text(true, other.FileName);
  }
  return {};
}

void TCustomMediaConverter::RecordDeferredFiles(const TConvertTask& task) {
  const TConvertTask::TDeferredFiles* files = task.DeferredFiles();
  if (files == nullptr) return;
  // Both files are recorded with their role. The task joins deferredTasks_ so FileConflict's
  // open-file loop skips it.
  deferredFiles_.Add(&task, files->InputIdentity, files->InputName, false);
  deferredFiles_.Add(&task, files->OutputIdentity, files->OutputName, true);
  deferredTasks_.insert(&task);
}

TCustomMediaConverter::TCustomMediaConverter() : TMediaComponent("CCAVC") {}

TCustomMediaConverter::~TCustomMediaConverter() {
  // An event in progress completes before the component goes.
  for (std::mutex* lock : {&hookLock_, &previewLock_, &progressLock_, &terminateLock_}) {
    // Taking and releasing each event lock waits for a handler that is running now.
    lock->lock();
    lock->unlock();
  }
  // Cleared before the tasks go, so an ending task finds nothing left to start.
  toStart_ = 0;
  tasks_.Clear();  // each task stops with waiting
  JoinDeliveries();
}

const std::string& TCustomMediaConverter::Version() {
  static const std::string version = "1.0";
  return version;
}

void TCustomMediaConverter::CheckNotWorking(const char* operation) const {
  if (working_) throw std::runtime_error(std::string("Cannot ") + operation + " while working.");
}

bool TCustomMediaConverter::LoadLibraries(const std::string& libraryPath) {
  auto& loader = LibraryLoader();
  loader.SetLibraryPath(libraryPath);
  // On failure, the loader's own message is kept for the caller.
  if (loader.LoadLibs(ConverterLibraries)) return true;
  lastErrMsg_ = loader.GetLastErrMsg();
  return false;
}

int TCustomMediaConverter::AddTask(const std::string& fileName, TInputOptions* inputOptions) {
  CheckNotWorking("AddTask");
  // The task stays owned here until tasks_.Add, so every failing path destroys it.
  std::unique_ptr<TConvertTask> task;
  try {
    if (!LibraryLoader().LibsLoaded(ConverterLibraries))
      throw EngineException("LibAVCodec not loaded.");
    task = std::make_unique<TConvertTask>(this);
    task->Reset();
    bool preview = false, previewBitmap = false;
    {
      // Both flags are read under the lock SetPreview and SetPreviewBitmap hold, so a change is
      // seen whole or not at all.
      std::lock_guard<std::mutex> lock(PreviewFlagsLock());
      previewBitmap = previewBitmap_.load();
      preview = preview_.load();
    }
    // A file of this batch is never read while it is written.
    const std::string conflict = FileConflict(fileName, false);
    if (!conflict.empty()) {
      lastErrMsg_ = conflict;
      return -1;
    }
    // The returned index comes from tasks_.Add; -1 leaves the reason in lastErrMsg_.
    if (!SetUpInput(*task, fileName, inputOptions, {verbose_, preview, previewBitmap}, lastErrMsg_))
      return -1;
    return tasks_.Add(std::move(task));
  } catch (const std::exception& e) {
    lastErrMsg_ = e.what();
    return -1;
  }
}

bool TCustomMediaConverter::SetUpInput(TConvertTask& task, const std::string& fileName,
                                       TInputOptions* inputOptions, const TTaskFlags& flags,
                                       std::string& error) {
  task.State().Verbose = flags.Verbose;
  task.PreviewBitmap = flags.PreviewBitmap;
  task.Preview = flags.Preview;
  TConvertTask* raw = &task;
  // The callbacks capture the task's address, which stays valid while tasks_ owns the task.
  task.OnPreviewBitmap = [this, raw](const TPreviewInfo& info) { DoPreviewBitmap(*raw, info); };
  // The count before opening is the index the new input receives.
  const int fileIndex = task.InputFileCount();
  if (inputOptions != nullptr) {
    // An empty record file name is filled in from the argument, changing the caller's record.
    if (inputOptions->FileName.empty()) inputOptions->FileName = fileName;
    task.StoreInputOptions(fileIndex, *inputOptions);
    for (const auto& line : ParseOptionLines(inputOptions->ExtOptions))
      if (!SkippedForInput(line.Key)) task.ApplyOption(line.Key, line.Value);
    for (const auto& [name, value] : InputRecordOptions(*inputOptions))
      task.ApplyOption(name, value);
  }
  if (!task.OpenInput(fileName)) {
    error = task.ErrorText();
    return false;
  }
  // The input's probe describes the opened container without reopening it.
  TTranscodeFiles& files = task.Files();
  // Inputs.back() is the file OpenInput just added.
  task.InputProbe(fileIndex)->AttachFormatContext(files.Inputs.back().Context.get());
  // Progress is wired only once the input has opened.
  task.OnProgress = [this, raw](TProgressInfo& info) { DoProgress(*raw, info); };
  return true;
}

bool TCustomMediaConverter::SetOutputFile(int taskIndex, const std::string& fileName,
                                          TOutputOptions* outputOptions) {
  CheckNotWorking("SetOutputFile");
  TConvertTask* task = tasks_.Get(taskIndex);
  if (task == nullptr) {
    lastErrMsg_ = "task index " + std::to_string(taskIndex) + " out of range";
    return false;
  }
  const int fileIndex = task->OutputFileCount();
  if (fileIndex >= TConvertTask::kMaxFiles) {
    lastErrMsg_ = "max output files " + std::to_string(TConvertTask::kMaxFiles) + " reached";
    return false;
  }
  // An output never replaces a file of the batch: refused before any option
  // is applied or anything is created.
  const std::string conflict = FileConflict(fileName, true);
  if (!conflict.empty()) {
    lastErrMsg_ = conflict;
    return false;
  }
  return SetUpOutput(*task, fileName, outputOptions, lastErrMsg_);
}

bool TCustomMediaConverter::SetUpOutput(TConvertTask& task, const std::string& fileName,
                                        TOutputOptions* outputOptions, std::string& error) {
  const int fileIndex = task.OutputFileCount();
  try {
    if (outputOptions == nullptr) {
      // Without a record, a null entry is stored and the output is opened with join off.
      task.StoreOutputOptions(fileIndex, nullptr);
      if (task.OpenOutput(fileName, false) < 0) {
        error = task.ErrorText();
        return false;
      }
      return true;
    }
    if (outputOptions->FileName.empty()) outputOptions->FileName = fileName;
    task.StoreOutputOptions(fileIndex, outputOptions);
    const TOutputOptions& o = *outputOptions;

    // The record's fields are seeded before the free-form lines, so they win as defaults.
    TStreamDefaults defaults;
    defaults.SetDefault("acodec", o.AudioCodec);
    defaults.SetDefault("vcodec", o.VideoCodec);
    defaults.SetDefault("scodec", o.SubtitleCodec);
    defaults.SetDefault("apre", o.AudioPreset);
    defaults.SetDefault("vpre", o.VideoPreset);
    defaults.SetDefault("spre", o.SubtitlePreset);
    defaults.SetDefault("s", o.FrameSize);
    defaults.SetDefault("vf", o.VideoFilters);
    const std::vector<TOptionLine> lines = ParseOptionLines(o.ExtOptions);
    for (const auto& line : lines) {
      // "vfilters" and "vf" share one queue under "vf".
      const std::string key = line.Key == "vfilters" ? "vf" : line.Key;
      if (!QueuedKey(key) || line.Value.empty()) continue;
      defaults.SetDefault(key, line.Value);
      defaults.Queue(key, line.Value);
    }

    TOptionContext context{task.State(), task.Store(), &task, &task};
    // Target presets are applied before any codec, preset or free-form option.
    ApplyTargetFields(context, o.Target, o.TargetNorm, o.TargetDefaultNorm);

    // Codecs first, then their presets, each from the default alone; queued values wait for newX
    // lines.
    for (const char* key : {"acodec", "vcodec", "scodec"}) {
      const std::string value = defaults.Default(key);
      if (!value.empty()) task.ApplyOption(key, value);
    }
    for (const char* key : {"apre", "vpre", "spre"}) {
      const std::string value = defaults.Default(key);
      if (!value.empty()) task.ApplyOption(key, value);
    }
    for (const auto& line : lines)
      if (!SkippedForOutput(line.Key)) task.ApplyOption(line.Key, line.Value);
    for (const auto& [name, value] : OutputRecordOptions(o, lines)) task.ApplyOption(name, value);
    if (o.RecordingTime != kNoTimestamp) task.SetTotalDuration(o.RecordingTime);
    // Frame size and filters come after the bulk and record options; "vf" is applied under the
    // name "vfilters".
    if (!defaults.Default("s").empty()) task.ApplyOption("s", defaults.Default("s"));
    if (!defaults.Default("vf").empty()) task.ApplyOption("vfilters", defaults.Default("vf"));
    if (o.CustomHook) {
      task.CustomHook = true;
      TConvertTask* raw = &task;
      task.OnCustomHook = [this, raw](THookInfo& info) { DoCustomHook(*raw, info); };
    }

    if (task.OpenOutput(fileName, o.Join) < 0) {
      error = task.ErrorText();
      // A failed open leaves no stored record at this index.
      task.StoreOutputOptions(fileIndex, nullptr);
      return false;
    }

    // Streams added by newaudio / newvideo / newsubtitle, each with its own
    // queued values (or the defaults).
    for (const auto& line : lines) {
      // Each newX line takes its stream's next queued values. With "vcodec=a", "newvideo",
      // "vcodec=b", "newvideo", the first stream gets a and the second b, since all lines were
      // queued up front.
      std::vector<const char*> keys;
      if (line.Key == "newaudio")
        keys = {"acodec", "apre"};
      else if (line.Key == "newvideo")
        keys = {"vcodec", "vpre", "s", "vf"};
      else if (line.Key == "newsubtitle")
        keys = {"scodec", "spre"};
      else
        continue;
      for (const char* key : keys) {
        const std::string value = defaults.Take(key);
        if (!value.empty()) task.ApplyOption(std::string(key) == "vf" ? "vfilters" : key, value);
      }
      // The stream is added after its per-stream values have been applied.
      task.ApplyOption(line.Key, line.Value);
    }
    return true;
  } catch (const std::exception& e) {
    error = e.what();
    // The record is dropped only if the output was never added; once the output count has grown it
    // stays with that output.
    if (task.OutputFileCount() == fileIndex) task.StoreOutputOptions(fileIndex, nullptr);
    return false;
  }
}

bool TCustomMediaConverter::DeferTaskFiles(int taskIndex) {
  CheckNotWorking("DeferTaskFiles");
  TConvertTask* task = tasks_.Get(taskIndex);
  // Only a task with exactly one input and one output, both with stored records, and not yet
  // deferred can be deferred.
  if (task == nullptr || task->DeferredFiles() != nullptr || task->InputFileCount() != 1 ||
      task->OutputFileCount() != 1 || task->InputOptions(0) == nullptr ||
      task->OutputOptions(0) == nullptr)
    return false;
  // Names, identities and copies of both records are taken from the open task, so its files can be
  // set up again when it starts.
  const TTranscodeFiles& open = task->Files();
  auto files = std::make_unique<TConvertTask::TDeferredFiles>();
  files->InputName = open.Inputs[0].FileName;
  files->InputIdentity = open.Inputs[0].Identity;
  files->Input = *task->InputOptions(0);
  files->OutputName = open.Outputs[0].FileName;
  files->OutputIdentity = open.Outputs[0].Identity;
  files->Output = *task->OutputOptions(0);
  files->Verbose = task->State().Verbose;
  task->DeferFiles(std::move(files));
  RecordDeferredFiles(*task);
  return true;
}

int TCustomMediaConverter::AddTaskBuiltAtStart(const std::string& inputName,
                                               const std::string& outputName,
                                               TConvertTask::TBuildRecords build) {
  CheckNotWorking("AddTask");
  try {
    if (!LibraryLoader().LibsLoaded(ConverterLibraries))
      throw EngineException("LibAVCodec not loaded.");
    // Both names are checked against the rest of the batch, the input as read and the output as
    // written.
    for (const auto& [name, output] : {std::pair{&inputName, false}, {&outputName, true}}) {
      const std::string conflict = FileConflict(*name, output);
      if (!conflict.empty()) {
        lastErrMsg_ = conflict;
        return -1;
      }
    }
    // They are also checked against each other, which FileConflict cannot do because neither is
    // recorded yet.
    if (SameFile(IdentifyFile(inputName), IdentifyFile(outputName))) {
      lastErrMsg_ = "Output file " + outputName + " is the same file as the input " + inputName +
                    "; choose another output name";
      return -1;
    }
    auto files = std::make_unique<TConvertTask::TDeferredFiles>();
    files->InputName = inputName;
    files->InputIdentity = IdentifyFile(inputName);
    ResetInputOptions(files->Input);
    files->OutputName = outputName;
    files->OutputIdentity = IdentifyFile(outputName);
    ResetOutputOptions(files->Output);
    files->Verbose = verbose_;
    files->Build = std::move(build);
    auto task = std::make_unique<TConvertTask>(this, false);
    task->DeferFiles(std::move(files));
    RecordDeferredFiles(*task);
    return tasks_.Add(std::move(task));
  } catch (const std::exception& e) {
    lastErrMsg_ = e.what();
    return -1;
  }
}

bool TCustomMediaConverter::SetUpDeferredFiles(TConvertTask& task,
                                               const TConvertTask::TDeferredFiles& files,
                                               std::string& error) {
  TInputOptions input = files.Input;
  TOutputOptions output = files.Output;
  // The preview switches as they are now (they may change while tasks wait).
  const TTaskFlags flags{files.Verbose, task.Preview.load(), task.PreviewBitmap.load()};
  return SetUpInput(task, files.InputName, &input, flags, error) &&
         SetUpOutput(task, files.OutputName, &output, error);
}

void TCustomMediaConverter::ClearTasks() {
  // While working, clearing is allowed only once the all-done report has been marked, so that
  // report's handler may clear.
  if (working_ && !allTerminated_) throw std::runtime_error("Cannot ClearTasks while working.");
  tasks_.Clear();
  deferredFiles_.Clear();
  deferredTasks_.clear();
  JoinDeliveries();
  lastErrMsg_.clear();
  // The scheduling fields are reset under the lock the scheduling code reads them with.
  std::lock_guard<std::mutex> lock(scheduleMutex_);
  finishedCount_ = 0;
  nextIndex_ = -1;
  toStart_ = 0;
  allTerminated_ = false;
  multiThread_ = false;
  working_ = false;
}

void TCustomMediaConverter::RemoveTask(int taskIndex) {
  CheckNotWorking("RemoveTask");
  // The deferred record is dropped before deleting, while the task's address is still valid.
  if (const TConvertTask* task = tasks_.Get(taskIndex); deferredTasks_.erase(task) > 0)
    deferredFiles_.Remove(task);
  tasks_.Delete(taskIndex);
}

void TCustomMediaConverter::StartTask(int threadCount) {
  CheckNotWorking("StartTask");
  {
    std::lock_guard<std::mutex> lock(scheduleMutex_);
    finishedCount_ = 0;
    nextIndex_ = 0;
    joinedUpTo_ = 0;
    // Every task is to start from index 0; nothing has finished or been joined yet.
    toStart_ = tasks_.Count();
    allTerminated_ = false;
    multiThread_ = threadCount > 0;
    working_ = true;
  }
  if (tasks_.Count() == 0) {
    // Nothing to run: the batch is done at once.
    allTerminated_ = true;
    TTerminateInfo info;
    info.TaskIndex = -1;
    info.Finished = true;
    if (onTerminate_) onTerminate_(this, info);
    return;
  }
  int started = 0;
  // In single-thread mode the loop starts every task in turn. In multi-thread mode it starts
  // threadCount tasks and DoTerminate starts the rest: with threadCount 2 and five tasks, tasks 0
  // and 1 start here.
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(scheduleMutex_);
      if (toStart_ <= 0) break;
    }
    StartNextTask();
    ++started;
    if (multiThread_ && started >= threadCount) break;
  }
}

void TCustomMediaConverter::JoinEndedThreads() {
  // joinMutex_ lets one caller at a time advance joinedUpTo_.
  std::lock_guard<std::mutex> lock(joinMutex_);
  for (;;) {
    TConvertTask* task = nullptr;
    {
      std::lock_guard<std::mutex> schedule(scheduleMutex_);
      // Only tasks that have been handed out are joined.
      if (joinedUpTo_ >= nextIndex_) return;
      task = tasks_.Get(joinedUpTo_);
    }
    // Joining goes in index order and stops at the first task still running; later ended tasks
    // wait for the next call.
    if (task != nullptr && !task->JoinEndedThread()) return;
    ++joinedUpTo_;
  }
}

void TCustomMediaConverter::StartNextTask() {
  // The threads of the tasks that have ended are joined as the batch goes:
  // each keeps its stack until then, which a batch of thousands of files
  // would otherwise add up.
  JoinEndedThreads();
  TConvertTask* task = nullptr;
  int index = 0;
  {
    std::lock_guard<std::mutex> lock(scheduleMutex_);
    // Checked again under the lock because another thread may have taken the last task.
    if (toStart_ <= 0) return;
    --toStart_;
    index = nextIndex_++;
    task = tasks_.Get(index);
  }
  if (task == nullptr) return;
  task->TaskIndex = index;
  task->ProgressIntervalMs = progressInterval_;
  // The interval is copied when the task starts, so later changes affect only tasks not yet
  // started.
  task->Start(multiThread_, ToPlatform(threadPriority_));
}

void TCustomMediaConverter::Pause() {
  tasks_.PauseAll();
}

void TCustomMediaConverter::Resume() {
  tasks_.ResumeAll();
}

void TCustomMediaConverter::Stop(bool waitForStop) {
  {
    std::lock_guard<std::mutex> lock(scheduleMutex_);
    // No further task starts; running ones are stopped by StopAll.
    toStart_ = 0;
  }
  tasks_.StopAll(waitForStop);
}

TAVProbe* TCustomMediaConverter::AVProbe(int taskIndex, int fileIndex) {
  TConvertTask* task = tasks_.Get(taskIndex);
  if (task == nullptr || fileIndex < 0 || fileIndex >= task->InputFileCount()) return nullptr;
  return task->InputProbe(fileIndex);
}

bool TCustomMediaConverter::IsDispatchingFor(const TConvertTask& task) const {
  // True only on the main thread while RunMarshalled runs this task's handler.
  return platform::IsMainThread() && dispatchingTask_.load() == &task;
}

bool TCustomMediaConverter::InTerminateDispatch() const {
  // True only on the thread that is inside DoTerminate now.
  return terminateLockOwner_.load() == std::this_thread::get_id();
}

// --- Events ----------------------------------------------------------------------

template <typename F>
void TCustomMediaConverter::RunMarshalled(const TConvertTask& task, F&& handler) {
  // Runs directly when marshalling is off or the caller already is the main thread.
  if (!triggerEventInMainThread_ || platform::IsMainThread()) {
    handler();
    return;
  }
  // The worker waits until the main thread has run the handler; while it
  // runs, a Stop with waiting from the handler must not wait for this task.
  platform::CallInMainThread([&] {
    // The previous value is kept so nested dispatches restore it, on both the normal and the
    // exception path.
    const TConvertTask* outer = dispatchingTask_.exchange(&task);
    try {
      handler();
    } catch (...) {
      dispatchingTask_ = outer;
      throw;
    }
    dispatchingTask_ = outer;
  });
}

void TCustomMediaConverter::DoCustomHook(TConvertTask& task, THookInfo& info) {
  std::lock_guard<std::mutex> lock(hookLock_);
  if (!onCustomHook_) return;
  // The handler gets the member copy, with the task's current index in the list.
  hookInfo_ = info;
  hookInfo_.TaskIndex = tasks_.IndexOf(&task);
  // The handler paints with the bitmap's canvas locked.
  if (hookInfo_.Bitmap != nullptr) hookInfo_.Bitmap->Lock();
  try {
    onCustomHook_(this, &hookInfo_);
  } catch (...) {
    if (hookInfo_.Bitmap != nullptr) hookInfo_.Bitmap->Unlock();
    throw;  // the engine logs it and leaves the frame as it was
  }
  if (hookInfo_.Bitmap != nullptr) hookInfo_.Bitmap->Unlock();
  // Only Update and StopHook flow back to the engine.
  info.Update = hookInfo_.Update;
  info.StopHook = hookInfo_.StopHook;
}

void TCustomMediaConverter::DoPreviewBitmap(TConvertTask& task, const TPreviewInfo& info) {
  std::lock_guard<std::mutex> lock(previewLock_);
  if (!onPreviewBitmap_) return;
  previewInfo_ = info;
  previewInfo_.TaskIndex = tasks_.IndexOf(&task);
  // previewLock_ stays held while the main thread runs the handler, so previewInfo_ cannot change
  // underneath it.
  RunMarshalled(task, [this] { onPreviewBitmap_(this, previewInfo_); });
}

void TCustomMediaConverter::DoProgress(TConvertTask& task, const TProgressInfo& info) {
  std::lock_guard<std::mutex> lock(progressLock_);
  if (!onProgress_) return;
  progressInfo_ = info;
  progressInfo_.TaskIndex = tasks_.IndexOf(&task);
  RunMarshalled(task, [this] { onProgress_(this, &progressInfo_); });
}

void TCustomMediaConverter::FireTerminate(const TTerminateInfo& info) {
  if (!onTerminate_) return;
  // In single-thread mode the handler runs on the ending task's thread.
  if (!multiThread_) {
    onTerminate_(this, info);
    return;
  }
  // Multi-thread mode: a short-lived thread of its own carries a copy. The
  // all-done report waits for the reports sent before it, so it is always
  // the last one a handler sees.
  std::lock_guard<std::mutex> lock(deliveryMutex_);
  // Deliveries whose handler has returned are joined now: each would keep
  // its thread's stack until the tasks are cleared, which a batch of
  // thousands of files would add up.
  std::erase_if(deliveries_, [](TDelivery& delivery) {
    if (!delivery.Done->load()) return false;
    delivery.Thread.join();
    return true;
  });
  auto done = std::make_shared<std::atomic<bool>>(false);
  // Per-task reports run at once, each on its own thread, in no set order.
  if (info.TaskIndex >= 0) {
    deliveries_.push_back({std::thread([this, info, done] {
                             onTerminate_(this, info);
                             done->store(true);
                           }),
                           done});
    return;
  }
  // The all-done delivery takes every pending delivery with it and joins them before calling the
  // handler.
  auto earlier = std::make_shared<std::vector<TDelivery>>(std::move(deliveries_));
  deliveries_.clear();
  deliveries_.push_back({std::thread([this, info, earlier, done] {
                           for (auto& delivery : *earlier) delivery.Thread.join();
                           onTerminate_(this, info);
                           done->store(true);
                         }),
                         done});
}

void TCustomMediaConverter::DoTerminate(TConvertTask& task) {
  std::unique_lock<std::mutex> lock(terminateLock_);
  // The owner is recorded for InTerminateDispatch; OwnerReset clears it on every exit, exceptions
  // included.
  terminateLockOwner_ = std::this_thread::get_id();
  struct OwnerReset {
    std::atomic<std::thread::id>& owner;
    ~OwnerReset() { owner = std::thread::id(); }
  } ownerReset{terminateLockOwner_};

  terminateInfo_.TaskIndex = tasks_.IndexOf(&task);
  terminateInfo_.Finished = task.Finished();
  terminateInfo_.Exception = task.ExceptionRaised();
  terminateInfo_.ExceptionMsg = task.ExceptionMessage();
  terminateInfo_.OutputFiles = task.Files().KeptFiles;
  // Incomplete-input text is computed only for tasks that finished.
  terminateInfo_.Incomplete = task.Finished() ? task.IncompleteText() : std::string();
  FireTerminate(terminateInfo_);

  bool startNext = false, allDone = false;
  {
    std::lock_guard<std::mutex> schedule(scheduleMutex_);
    ++finishedCount_;
    // With three tasks and threadCount 2: task 0 ends with one left to start, so task 2 starts.
    // Task 1 ends with 2 of 3 finished. Task 2 ends with 3 of 3 finished, which makes it all done.
    if (toStart_ <= 0)
      allDone = finishedCount_ >= tasks_.Count();
    else
      startNext = multiThread_;
  }
  if (allDone) {
    TTerminateInfo done;
    done.TaskIndex = -1;
    done.Finished = true;
    // In multi-thread mode allTerminated_ is set before delivery; in single-thread mode it is set
    // only after the handler returns.
    if (multiThread_) {
      // Marked before the report leaves, so its handler may clear the tasks.
      allTerminated_ = true;
      FireTerminate(done);
    } else {
      FireTerminate(done);
      allTerminated_ = true;
    }
  } else if (startNext) {
    // The next task starts from the thread of the one that just ended.
    StartNextTask();
  }
}

void TCustomMediaConverter::JoinDeliveries() {
  std::vector<TDelivery> deliveries;
  {
    std::lock_guard<std::mutex> lock(deliveryMutex_);
    // Deliveries are swapped out under the lock, so joining happens without holding it.
    deliveries.swap(deliveries_);
  }
  for (TDelivery& delivery : deliveries) {
    std::thread& thread = delivery.Thread;
    // A delivery thread cannot join itself; it is detached instead.
    if (thread.get_id() == std::this_thread::get_id()) {
      thread.detach();  // a handler clearing the tasks: its own thread ends next
      continue;
    }
    // A handler may be waiting for the main thread (CallInMainThread): the
    // main thread serves its queue until the handler has returned, or the
    // join would wait for ever.
    if (platform::IsMainThread())
      while (!delivery.Done->load()) platform::WaitAndProcessMessages(std::chrono::milliseconds(1));
    // Joined after Done is set or, off the main thread, directly.
    thread.join();
  }
}

// --- Published properties -----------------------------------------------------------

void TMediaConverter::SetPreview(bool value) {
  std::lock_guard<std::mutex> lock(PreviewFlagsLock());
  preview_ = value;
  // Tasks already added get the new value too.
  for (int i = 0; i < Tasks().Count(); ++i)
    if (TConvertTask* task = Tasks().Get(i)) task->Preview = value;
}

void TMediaConverter::SetPreviewBitmap(bool value) {
  std::lock_guard<std::mutex> lock(PreviewFlagsLock());
  previewBitmap_ = value;
  for (int i = 0; i < Tasks().Count(); ++i)
    if (TConvertTask* task = Tasks().Get(i)) task->PreviewBitmap = value;
}

void TMediaConverter::SetProgressInterval(int milliseconds) {
  // Intervals of 100 ms or less become 100; 50 gives 100 and 250 stays 250.
  progressInterval_ = milliseconds <= 100 ? 100 : milliseconds;
}

}  // namespace media
