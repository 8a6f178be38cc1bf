// The converter component: a list of conversion tasks (one input, one or
// more outputs each), run one after another in the caller's thread or
// several at once on worker threads, with pause, resume and stop, and four
// events (progress, termination, a per-frame hook, preview pictures).
//
// Every operation runs in the caller's thread. AddTask, SetOutputFile,
// RemoveTask and StartTask raise std::runtime_error("Cannot <op> while
// working.") while a batch is working; a finished batch is cleared with
// ClearTasks before new tasks are added. Conversion errors never raise:
// AddTask returns -1 and SetOutputFile false with the text in LastErrMsg(),
// and a failing task ends with Exception and its message in TTerminateInfo.
//
// Threads: OnProgress and OnPreviewBitmap run in the main thread when
// TriggerEventInMainThread is true (the worker waits for the handler);
// OnCustomHook runs on the task's own thread under the hook lock;
// OnTerminate runs on a short-lived thread of its own in multi-thread mode
// and in the caller's thread in single-thread mode. A main thread waiting in
// Stop(true) keeps serving the calls marshalled to it.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include "media/binding/media_component.h"
#include "media/engine/batch_file_index.h"
#include "media/engine/convert_task.h"
#include "media/engine/converter_options.h"
#include "media/probe/av_probe.h"

namespace media {

enum TThreadPriority { tpIdle, tpNormal, tpLower, tpLowest };

class TCustomMediaConverter : public TMediaComponent {
 public:
  TCustomMediaConverter();
  ~TCustomMediaConverter() override;

  std::string About;  // free text, no effect
  static const std::string& Version();

  bool LoadLibraries(const std::string& libraryPath);
  int AddTask(const std::string& fileName, TInputOptions* inputOptions);
  bool SetOutputFile(int taskIndex, const std::string& fileName, TOutputOptions* outputOptions);
  // Closes the files of task `taskIndex` (one input and one output, set up
  // from option records) until it starts: the task then opens them anew
  // from the same records on its own thread, and fails with the reason
  // when that no longer works. The set-up has checked them; a queued task
  // now holds no open file and little memory, so a batch of thousands of
  // files needs neither thousands of descriptors nor a megabyte per file.
  // False (and the task unchanged) for any other task.
  bool DeferTaskFiles(int taskIndex);
  // Adds a task of one input and one output that opens neither now: when
  // it starts, `build` fills their option records on the task's own thread
  // (from defaults, with the names set) and the files are set up from them
  // as a deferred task's are; a failure of either fails the task with the
  // reason. Only the names are checked now, against the batch's other
  // files, so a queue of thousands is added without reading one. The
  // index of the new task, or -1 with the reason in LastErrMsg().
  int AddTaskBuiltAtStart(const std::string& inputName, const std::string& outputName,
                          TConvertTask::TBuildRecords build);
  void ClearTasks();
  void RemoveTask(int taskIndex);
  void StartTask(int threadCount);
  void Pause();
  void Resume();
  void Stop(bool waitForStop);
  int TaskCount() const { return tasks_.Count(); }
  TAVProbe* AVProbe(int taskIndex, int fileIndex);
  TConvertTask* Task(int taskIndex) const { return tasks_.Get(taskIndex); }
  int IndexOfTask(const TConvertTask* task) const { return tasks_.IndexOf(task); }

  // Asked, on a task's thread (several may ask at once), for another name
  // when the name of a finished output was taken by a file that appeared
  // while the task ran; the rename is then tried under that name. Unset,
  // or "": the output is kept under a numbered name ("movie.1.mp4") and the
  // task fails saying so. Assign before StartTask.
  using TNextOutputName = std::function<std::string(int taskIndex, const std::string& takenName)>;
  TNextOutputName NextOutputName;

  // A probe free for the caller's own use; the engine never touches it.
  TAVProbe& Probe() { return probe_; }
  const std::string& LastErrMsg() const { return lastErrMsg_; }

  // Called by the tasks, on the thread that runs them; each fills its
  // record and fires its event.
  virtual void DoCustomHook(TConvertTask& task, THookInfo& info);
  virtual void DoPreviewBitmap(TConvertTask& task, const TPreviewInfo& info);
  virtual void DoProgress(TConvertTask& task, const TProgressInfo& info);
  virtual void DoTerminate(TConvertTask& task);
  // Called by a task with deferred files on its own thread as it starts:
  // sets its files up again from `files`; false with the reason in `error`.
  bool SetUpDeferredFiles(TConvertTask& task, const TConvertTask::TDeferredFiles& files,
                          std::string& error);

  // True while the calling thread is inside a progress or preview handler
  // that a worker of `task` waits for (so waiting for that task here would
  // never end).
  bool IsDispatchingFor(const TConvertTask& task) const;
  // True when the calling thread holds the terminate lock.
  bool InTerminateDispatch() const;

 protected:
  std::atomic<bool> preview_{false};
  std::atomic<bool> previewBitmap_{false};
  std::atomic<int> progressInterval_{500};
  std::atomic<TThreadPriority> threadPriority_{tpNormal};
  std::atomic<bool> triggerEventInMainThread_{true};

  TCustomHookEvent onCustomHook_;
  TPreviewBitmapEvent onPreviewBitmap_;
  TProgressEvent onProgress_;
  TTerminateEvent onTerminate_;

  TConvertTaskList& Tasks() { return tasks_; }

 private:
  void CheckNotWorking(const char* operation) const;
  // The refusal text when `fileName` (an output when `output`, else an
  // input) is the same file as an input or output of a task in the list;
  // "" otherwise.
  std::string FileConflict(const std::string& fileName, bool output) const;
  // The input's part of AddTask and the output's part of SetOutputFile, on
  // a new task or one whose deferred files are set up again; false with
  // the reason in `error`.
  bool SetUpInput(TConvertTask& task, const std::string& fileName, TInputOptions* inputOptions,
                  const TTaskFlags& flags, std::string& error);
  bool SetUpOutput(TConvertTask& task, const std::string& fileName, TOutputOptions* outputOptions,
                   std::string& error);
  void StartNextTask();
  void JoinEndedThreads();
  void FireTerminate(const TTerminateInfo& info);
  void JoinDeliveries();
  template <typename F>
  void RunMarshalled(const TConvertTask& task, F&& handler);

  // Records a deferred task's files in the index below.
  void RecordDeferredFiles(const TConvertTask& task);

  TAVProbe probe_;
  TConvertTaskList tasks_;
  // The files of the tasks whose files were deferred (the conflict checks
  // of a large batch look them up instead of walking every task), and
  // those tasks.
  TBatchFileIndex deferredFiles_;
  std::unordered_set<const TConvertTask*> deferredTasks_;
  std::string lastErrMsg_;
  int verbose_ = 1;
  // Scheduling state.
  std::mutex scheduleMutex_;
  int finishedCount_ = 0;
  int nextIndex_ = -1;
  int toStart_ = 0;
  // Tasks before this index have had their ended thread joined; guarded
  // by joinMutex_ (taken before scheduleMutex_).
  std::mutex joinMutex_;
  int joinedUpTo_ = 0;
  std::atomic<bool> allTerminated_{false};
  std::atomic<bool> multiThread_{false};
  std::atomic<bool> working_{false};
  // One lock per event dispatch; each guards its record.
  std::mutex hookLock_, previewLock_, progressLock_, terminateLock_;
  std::atomic<std::thread::id> terminateLockOwner_{};
  std::atomic<const TConvertTask*> dispatchingTask_{nullptr};
  THookInfo hookInfo_;
  TProgressInfo progressInfo_;
  TTerminateInfo terminateInfo_;
  TPreviewInfo previewInfo_;
  // Terminate deliveries of multi-thread mode, joined when tasks are
  // cleared and when the component goes.
  std::mutex deliveryMutex_;
  struct TDelivery {
    std::thread Thread;
    std::shared_ptr<std::atomic<bool>> Done;  // set when its handler has returned
  };
  std::vector<TDelivery> deliveries_;
};

// The published component: properties with their setters, and the events.
class TMediaConverter : public TCustomMediaConverter {
 public:
  TMediaConverter() = default;
  bool Preview() const { return preview_; }
  void SetPreview(bool value);
  bool PreviewBitmap() const { return previewBitmap_; }
  void SetPreviewBitmap(bool value);
  int ProgressInterval() const { return progressInterval_; }
  void SetProgressInterval(int milliseconds);  // 100 or less stores 100
  TThreadPriority ThreadPriority() const { return threadPriority_; }
  void SetThreadPriority(TThreadPriority value) { threadPriority_ = value; }
  bool TriggerEventInMainThread() const { return triggerEventInMainThread_; }
  void SetTriggerEventInMainThread(bool value) { triggerEventInMainThread_ = value; }

  // Assign before StartTask; handlers must not be changed while working.
  TCustomHookEvent& OnCustomHook = onCustomHook_;
  TPreviewBitmapEvent& OnPreviewBitmap = onPreviewBitmap_;
  TProgressEvent& OnProgress = onProgress_;
  TTerminateEvent& OnTerminate = onTerminate_;
};

}  // namespace media
