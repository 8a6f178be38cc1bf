#include "media/engine/convert_task.h"

#include <malloc.h>

#include <chrono>

#include "media/binding/engine_log.h"
#include "media/engine/engine_exception.h"
#include "media/engine/media_converter.h"
#include "media/engine/option_state.h"
#include "media/engine/transcode_records.h"
#include "platform/main_thread.h"

namespace media {
namespace {

// Waits for `event`; a main thread keeps serving the calls workers
// marshal to it between 20 ms slices, so a worker that waits for the main
// thread can still finish.
void WaitServing(platform::Event& event) {
  if (!platform::IsMainThread()) {
    event.Wait();
    return;
  }
  while (!event.WaitFor(std::chrono::milliseconds(20))) platform::ProcessPendingMessages();
  platform::ProcessPendingMessages();
}

}  // namespace

TConvertTask::TConvertTask(TCustomMediaConverter* owner, bool optionStore)
    : TCustomTranscoder(optionStore), owner_(owner) {}

TConvertTask::~TConvertTask() {
  StopTask(true);
  JoinThreads();
  FreeFiles();
}

void TConvertTask::Reset() {
  FreeFiles();
  ResetOptionState(State());
  SetTotalDuration(-1);
  SetFinished(false);
  SetErrorText({});
  exception_ = false;
  exceptionMsg_.clear();
  for (auto& options : inputOptions_) options.reset();
  for (auto& options : outputOptions_) options.reset();
  for (auto& probe : probes_) probe.reset();
}

bool TConvertTask::OnOwnThread() const {
  return runningOn_ == std::this_thread::get_id();
}

TAVProbe* TConvertTask::InputProbe(int fileIndex) {
  if (fileIndex < 0 || fileIndex >= kMaxFiles) return nullptr;
  if (!probes_[fileIndex]) probes_[fileIndex] = std::make_unique<TAVProbe>();
  return probes_[fileIndex].get();
}

const TInputOptions* TConvertTask::InputOptions(int fileIndex) const {
  return fileIndex >= 0 && fileIndex < kMaxFiles ? inputOptions_[fileIndex].get() : nullptr;
}

const TOutputOptions* TConvertTask::OutputOptions(int fileIndex) const {
  return fileIndex >= 0 && fileIndex < kMaxFiles ? outputOptions_[fileIndex].get() : nullptr;
}

void TConvertTask::StoreInputOptions(int fileIndex, const TInputOptions& options) {
  if (fileIndex < 0 || fileIndex >= kMaxFiles) return;
  inputOptions_[fileIndex] = std::make_unique<TInputOptions>(options);
}

void TConvertTask::StoreOutputOptions(int fileIndex, const TOutputOptions* options) {
  if (fileIndex < 0 || fileIndex >= kMaxFiles) return;
  if (options == nullptr)
    outputOptions_[fileIndex].reset();
  else
    outputOptions_[fileIndex] = std::make_unique<TOutputOptions>(*options);
}

void TConvertTask::Start(bool threaded, platform::ThreadPriority priority) {
  {
    // Claimed and marked running in one step, so a stop request that comes
    // now finds a running task and is not lost.
    std::lock_guard<std::mutex> lock(threadMutex_);
    if (claimed_ || running_ || terminated_) return;
    claimed_ = true;
    threaded_ = threaded;
    running_ = true;
    if (threaded) threadEnded_.Reset();
  }
  // A task without files cannot run: it ends at once with the reason. A
  // task with deferred files opens them when it runs.
  const char* missing = nullptr;
  if (!deferred_ && OutputFileCount() == 0)
    missing = "At least one output file must be specified";
  else if (!deferred_ && InputFileCount() == 0)
    missing = "At least one input file must be specified";
  if (missing != nullptr) {
    FreeFiles();
    Fail(missing);
    EndOfTask();
    if (threaded) threadEnded_.Set();
    return;
  }
  if (!threaded) {
    runningOn_ = std::this_thread::get_id();
    Run();
    return;
  }
  std::lock_guard<std::mutex> lock(threadMutex_);
  thread_ = std::thread([this, priority] {
    runningOn_ = std::this_thread::get_id();
    platform::SetCurrentThreadPriority(priority);
    Run();
    // Nothing of the task may be touched after this: a waiting thread may
    // free it as soon as the event is set.
    threadEnded_.Set();
  });
}

void TConvertTask::Fail(const std::string& message) {
  EngineLog().LogMessage(this, llQuiet, message);
  exception_ = true;
  exceptionMsg_ = message;
}

void TConvertTask::Run() {
  SetFinished(false);
  if (owner_->NextOutputName) {
    Files().NextOutputName = [this](const std::string& takenName) {
      return owner_->NextOutputName(owner_->IndexOfTask(this), takenName);
    };
  }
  const bool reopened = deferred_ != nullptr;
  // Each step in its own guard: an error is recorded and the next step
  // still runs, so files are always closed and the end always reported.
  try {
    if (reopened) ReopenDeferredFiles();
    Transcode();
  } catch (const std::exception& e) {
    Fail(e.what());
  } catch (...) {
    Fail("Unknown error");
  }
  try {
    FreeFiles();
    // A task of a long queue gives its option sets back as it ends, as it
    // held none while it waited, and the memory its thread freed goes back
    // to the system: worker threads come and go, and the free memory they
    // leave in the allocator's per-thread pools would otherwise add up
    // over thousands of tasks.
    if (reopened) {
      Store().Free();
      malloc_trim(0);
    }
  } catch (const std::exception& e) {
    Fail(e.what());
  }
  EndOfTask();
}

void TConvertTask::DeferFiles(std::unique_ptr<TDeferredFiles> files) {
  // A task that never opened a file has nothing to give back.
  if (InputFileCount() == 0 && OutputFileCount() == 0) {
    deferred_ = std::move(files);
    return;
  }
  FreeFiles();
  for (auto& probe : probes_) probe.reset();
  Store().Free();
  deferred_ = std::move(files);
  // What the libraries allocated to examine the file (several hundred
  // kilobytes, freed now) goes back to the system: left to the allocator it
  // stays resident and adds up over a set-up of thousands of files.
  malloc_trim(0);
}

void TConvertTask::ReopenDeferredFiles() {
  const std::unique_ptr<TDeferredFiles> files = std::move(deferred_);
  // As a task the converter makes afresh, then set up from the same
  // records; a failure (the input gone or changed since) fails the task.
  Reset();
  if (!Store().Create(State().SwsFlags)) throw EngineException("Out of memory");
  std::string error;
  if (files->Build) {
    files->Input.FileName = files->InputName;
    files->Output.FileName = files->OutputName;
    if (!files->Build(files->Input, files->Output, error)) throw EngineException(error);
  }
  if (!owner_->SetUpDeferredFiles(*this, *files, error)) throw EngineException(error);
}

void TConvertTask::FreeFiles() {
  // The probes describe the input contexts that are about to go.
  for (auto& probe : probes_)
    if (probe) probe->CloseFile();
  TTranscodeFiles& files = Files();
  CloseCodecsAndOutputs(files);
  files.InputStreams.clear();
  files.Inputs.clear();
}

void TConvertTask::EndOfTask() {
  running_ = false;
  terminated_ = true;
  owner_->DoTerminate(*this);
}

void TConvertTask::StopTask(bool wait) {
  std::unique_lock<std::mutex> lock(threadMutex_);
  if (running_) {
    const bool threaded = threaded_;
    lock.unlock();
    RequestStop();  // also lets a paused task go
    if (wait && threaded && !OnOwnThread() && !owner_->IsDispatchingFor(*this))
      WaitServing(threadEnded_);
    return;
  }
  if (claimed_ || terminated_) {
    // Started and ending now, or never run but already handed over: wait
    // for whichever thread carries its end.
    lock.unlock();
    if (wait && !OnOwnThread() && !owner_->IsDispatchingFor(*this)) {
      WaitServing(threadEnded_);
      if (!owner_->InTerminateDispatch()) WaitServing(terminateDelivered_);
    }
    return;
  }
  // Never run: its end is reported from a short-lived thread of its own,
  // so OnTerminate fires with Finished false.
  claimed_ = true;
  terminateDelivered_.Reset();
  terminateThread_ = std::thread([this] {
    // It will never run: its files are closed now (no output was created).
    FreeFiles();
    EndOfTask();
    terminateDelivered_.Set();
  });
  lock.unlock();
  // The end-of-task step takes the terminate lock; a caller that holds it
  // (a terminate handler stopping the batch) must not wait here.
  if (wait && !owner_->InTerminateDispatch()) WaitServing(terminateDelivered_);
}

void TConvertTask::PauseTask() {
  if (running_ && threaded_) SetPaused(true);
}

void TConvertTask::ResumeTask() {
  if (Paused()) SetPaused(false);
}

bool TConvertTask::JoinEndedThread() {
  if (OnOwnThread()) return false;
  std::thread worker;
  {
    std::lock_guard<std::mutex> lock(threadMutex_);
    if (!thread_.joinable()) return !running_;
    // Set as the thread's last step: what is left of it returns at once.
    if (!threadEnded_.IsSet()) return false;
    worker = std::move(thread_);
  }
  worker.join();
  return true;
}

void TConvertTask::JoinThreads() {
  std::thread worker, ender;
  {
    std::lock_guard<std::mutex> lock(threadMutex_);
    worker = std::move(thread_);
    ender = std::move(terminateThread_);
  }
  for (std::thread* t : {&worker, &ender}) {
    if (!t->joinable()) continue;
    if (t->get_id() == std::this_thread::get_id())
      t->detach();  // freed from its own thread: it returns right after
    else
      t->join();
  }
}

// --- Task list -------------------------------------------------------------------

int TConvertTaskList::Add(std::unique_ptr<TConvertTask> task) {
  std::lock_guard<std::mutex> lock(mutex_);
  tasks_.push_back(std::move(task));
  return static_cast<int>(tasks_.size()) - 1;
}

TConvertTask* TConvertTaskList::Get(int index) const {
  std::lock_guard<std::mutex> lock(mutex_);
  if (index < 0 || index >= static_cast<int>(tasks_.size())) return nullptr;
  return tasks_[static_cast<size_t>(index)].get();
}

int TConvertTaskList::IndexOf(const TConvertTask* task) const {
  std::lock_guard<std::mutex> lock(mutex_);
  for (size_t i = 0; i < tasks_.size(); ++i)
    if (tasks_[i].get() == task) return static_cast<int>(i);
  return -1;
}

int TConvertTaskList::Count() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return static_cast<int>(tasks_.size());
}

void TConvertTaskList::Delete(int index) {
  std::unique_ptr<TConvertTask> doomed;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (index < 0 || index >= static_cast<int>(tasks_.size())) return;
    doomed = std::move(tasks_[static_cast<size_t>(index)]);
    tasks_.erase(tasks_.begin() + index);
  }
  // Freed outside the lock: freeing waits for the task's threads, which
  // may look the list up on their way out.
}

void TConvertTaskList::Clear() {
  std::vector<std::unique_ptr<TConvertTask>> doomed;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    doomed.swap(tasks_);
  }
}

std::vector<TConvertTask*> TConvertTaskList::Snapshot() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<TConvertTask*> result;
  for (const auto& task : tasks_) result.push_back(task.get());
  return result;
}

void TConvertTaskList::PauseAll() {
  for (TConvertTask* task : Snapshot()) task->PauseTask();
}

void TConvertTaskList::ResumeAll() {
  for (TConvertTask* task : Snapshot()) task->ResumeTask();
}

void TConvertTaskList::StopAll(bool wait) {
  // Every task is asked first, then waited for, so the tasks end together.
  const auto tasks = Snapshot();
  for (TConvertTask* task : tasks) task->StopTask(false);
  if (wait)
    for (TConvertTask* task : tasks) task->StopTask(true);
}

}  // namespace media
