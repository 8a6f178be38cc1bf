// The probing of the files of one Add, away from the window's thread: the
// window never opens a media file itself, so a slow, stuck or huge file
// leaves it answering. A worker thread probes the files in order (the job
// adder: stat checks, then the media probe) and posts each file's result
// to the window's thread as it comes; the worker never waits for the
// window. Cancel ends the Add after the file being probed.
#pragma once

#include <QObject>
#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/job_adder.h"

namespace app {

// Called on the worker just before each file is probed; tests hold the
// probe there. Null (the default): nothing is called.
void SetAddProbeHook(std::function<void(const std::string& file)> hook);

class TAddFilesWorker : public QObject {
 public:
  // One file's result: its new row, or the reason it gives none.
  struct TProbed {
    int Index = 0;  // in the Add's list (the row's selection index)
    std::string File;
    std::optional<TNewJob> Job;
    std::string SkipReason;  // when there is no row
  };

  // The settings and preset files are read by the worker, as the job
  // adder reads them. The media libraries must be loaded.
  TAddFilesWorker(std::vector<std::string> files, std::string settingsFile, std::string formatFile,
                  QObject* parent);
  // Cancels, and returns once the file being probed is done.
  ~TAddFilesWorker() override;
  TAddFilesWorker(const TAddFilesWorker&) = delete;
  TAddFilesWorker& operator=(const TAddFilesWorker&) = delete;

  // Both are called on the thread this object belongs to: OnProbed once
  // per file probed, in order, then OnFinished once (also after Cancel).
  // Assign before Start.
  std::function<void(TProbed probed)> OnProbed;
  std::function<void()> OnFinished;

  void Start();
  // No file after the one being probed is probed.
  void Cancel() { cancelled_ = true; }
  bool Cancelled() const { return cancelled_; }
  int Count() const { return static_cast<int>(files_.size()); }

 private:
  void Run();

  const std::vector<std::string> files_;
  const std::string settingsFile_, formatFile_;
  std::atomic<bool> cancelled_{false};
  std::thread thread_;
};

}  // namespace app
