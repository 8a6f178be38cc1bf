/*
 * Probes one Add's file list on a std::thread and posts each result back through queued calls, so
 * OnProbed and OnFinished run on this object's thread. An atomic flag, checked between files, ends
 * the loop early; the destructor sets it and joins.
 */
#include "gui/add_files_worker.h"

#include <QMetaObject>
#include <utility>

#include "gui/read_seam.h"
#include "platform/ini_file.h"

namespace app {
namespace {

// A function-local static, so every worker shares the hook set by SetAddProbeHook.
TReadSeam& AddReadSeam() {
  static TReadSeam seam;
  return seam;
}

}  // namespace

void SetAddProbeHook(std::function<void(const std::string& file)> hook) {
  AddReadSeam().Set(std::move(hook));
}

TAddFilesWorker::TAddFilesWorker(std::vector<std::string> files, std::string settingsFile,
                                 std::string formatFile, QObject* parent)
    : QObject(parent),
      files_(std::move(files)),
      settingsFile_(std::move(settingsFile)),
      formatFile_(std::move(formatFile)) {}

TAddFilesWorker::~TAddFilesWorker() {
  // Set before the join, so the wait lasts at most one probe.
  cancelled_ = true;
  // Posts still queued for this object go with it.
  if (thread_.joinable()) thread_.join();
}

void TAddFilesWorker::Start() {
  thread_ = std::thread([this] { Run(); });
}

void TAddFilesWorker::Run() {
  platform::IniFile settings(settingsFile_);
  const platform::IniFile formats(formatFile_);
  TJobAdder adder(settings, formats);
  for (size_t i = 0; i < files_.size() && !cancelled_; ++i) {
    AddReadSeam().Call(files_[i]);
    TProbed probed;
    probed.Index = static_cast<int>(i);
    probed.File = files_[i];
    probed.Job = adder.Probe(probed.Index, probed.File);
    // The reason is read right after the failed Probe, before the next file replaces it.
    if (!probed.Job) probed.SkipReason = adder.SkipReason();
    // Each post owns its moved result.
    QMetaObject::invokeMethod(
        this,
        [this, probed = std::move(probed)]() mutable {
          if (OnProbed) OnProbed(std::move(probed));
        },
        Qt::QueuedConnection);
  }
  // Posted whether the loop finished or was cancelled, so OnFinished is queued after every
  // OnProbed.
  QMetaObject::invokeMethod(
      this,
      [this] {
        if (OnFinished) OnFinished();
      },
      Qt::QueuedConnection);
}

}  // namespace app
