// One conversion task of the converter component (the engine with a probe
// and a private copy of the option record of each of its files, and the
// thread that runs it) and the list that owns the tasks.
//
// A task runs at most once: Start refuses while it runs and once it has
// terminated. A task may hold its files closed until it starts (deferred
// files: set up once to check them, then closed; opened anew from the same
// records on the task's own thread), so a long queue holds no file open. Its end (finished,
// stopped, failed or never run) always reaches the component's DoTerminate exactly once.
#pragma once

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "media/engine/converter_options.h"
#include "media/engine/file_identity.h"
#include "media/engine/transcoder.h"
#include "media/probe/av_probe.h"
#include "platform/event.h"
#include "platform/thread_priority.h"

namespace media {

class TCustomMediaConverter;

// What a task takes from its converter when it is set up.
struct TTaskFlags {
  int Verbose = 1;
  bool Preview = false;
  bool PreviewBitmap = false;
};

// One task: the engine, the probe of each input, the private copies of
// the option records, and the thread that runs it.
class TConvertTask : public TCustomTranscoder {
 public:
  static constexpr int kMaxFiles = 20;

  // Without `optionStore` the task has no option sets until it is set up
  // (one whose files are built when it starts).
  explicit TConvertTask(TCustomMediaConverter* owner, bool optionStore = true);
  // Stops the task with waiting, then frees its files.
  ~TConvertTask() override;

  // Restores every option to its default, forgets the files of an earlier
  // run and clears the flags (the converter libraries must be loaded).
  void Reset();

  // Starts the task: inline (threaded false, returns when it has run) or
  // on a new worker thread of the given priority. Does nothing while the
  // task runs or once it has terminated or been claimed by a stop.
  void Start(bool threaded, platform::ThreadPriority priority);
  // Asks a running task to stop (a paused one is let go); a task that
  // never ran gets its end-of-task step on a short-lived thread of its own.
  // With wait, returns when the task's thread (or that short-lived thread)
  // has ended; a waiting main thread keeps serving marshalled calls. A
  // thread never waits for itself.
  void StopTask(bool wait);
  // Joins the worker thread of a task that has ended, so its stack is
  // given back now rather than when the task goes. True when the task has
  // no thread left to join (joined now or before, or never had one);
  // false while its thread still runs (or from that thread itself).
  bool JoinEndedThread();
  // Pause and resume the worker thread (a task run inline has none).
  void PauseTask();
  void ResumeTask();

  // Fills the records of a task's input and output as the task starts, on
  // its own thread; false with the reason in `error` (the task then fails
  // with it).
  using TBuildRecords =
      std::function<bool(TInputOptions& input, TOutputOptions& output, std::string& error)>;
  // The records a task with deferred files is set up from when it starts:
  // its one input and one output, as they were first set up, or as `Build`
  // makes them then (the files were not opened before).
  struct TDeferredFiles {
    std::string InputName;
    TFileIdentity InputIdentity;
    TInputOptions Input;
    std::string OutputName;
    TFileIdentity OutputIdentity;
    TOutputOptions Output;
    int Verbose = 1;
    TBuildRecords Build;
  };
  // Closes the task's files and frees its option sets, keeping `files` to
  // set them up from when the task starts.
  void DeferFiles(std::unique_ptr<TDeferredFiles> files);
  // Null unless the task's files are deferred and it has not started.
  const TDeferredFiles* DeferredFiles() const { return deferred_.get(); }

  bool Running() const { return running_.load(); }
  bool Terminated() const { return terminated_.load(); }
  bool ExceptionRaised() const { return exception_; }
  const std::string& ExceptionMessage() const { return exceptionMsg_; }
  bool OnOwnThread() const;

  TAVProbe* InputProbe(int fileIndex);
  const TInputOptions* InputOptions(int fileIndex) const;
  const TOutputOptions* OutputOptions(int fileIndex) const;
  void StoreInputOptions(int fileIndex, const TInputOptions& options);
  // Null clears the stored record of that output.
  void StoreOutputOptions(int fileIndex, const TOutputOptions* options);

 private:
  void Run();
  void ReopenDeferredFiles();
  void Fail(const std::string& message);
  void FreeFiles();
  void EndOfTask();
  void JoinThreads();

  TCustomMediaConverter* owner_;
  std::array<std::unique_ptr<TAVProbe>, kMaxFiles> probes_;
  std::array<std::unique_ptr<TInputOptions>, kMaxFiles> inputOptions_;
  std::array<std::unique_ptr<TOutputOptions>, kMaxFiles> outputOptions_;
  std::unique_ptr<TDeferredFiles> deferred_;  // read by the task's own run once it starts
  std::atomic<bool> running_{false};
  std::atomic<bool> terminated_{false};
  bool exception_ = false;  // written by the task's own run, read after its end
  std::string exceptionMsg_;
  std::mutex threadMutex_;  // guards the fields below
  bool claimed_ = false;    // started, or handed to the end-of-task thread
  bool threaded_ = false;
  std::thread thread_;
  std::thread terminateThread_;
  std::atomic<std::thread::id> runningOn_{};
  platform::Event threadEnded_{true};
  platform::Event terminateDelivered_{true};
};

// Owns the tasks; index order is start order.
class TConvertTaskList {
 public:
  int Add(std::unique_ptr<TConvertTask> task);  // the new index
  TConvertTask* Get(int index) const;           // null when out of range
  int IndexOf(const TConvertTask* task) const;  // -1 when not listed
  int Count() const;
  void Delete(int index);
  void Clear();
  void PauseAll();
  void ResumeAll();
  void StopAll(bool wait);
  // The tasks in list order, for a walk over them outside the lock.
  std::vector<TConvertTask*> Snapshot() const;

 private:
  mutable std::mutex mutex_;
  std::vector<std::unique_ptr<TConvertTask>> tasks_;
};

}  // namespace media
