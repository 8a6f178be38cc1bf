#include "gui/add_files_worker.h"

#include <QMetaObject>
#include <mutex>
#include <utility>

#include "platform/ini_file.h"

namespace app {
namespace {

std::mutex hookMutex;
std::function<void(const std::string&)>& ProbeHook() {
  static std::function<void(const std::string&)> hook;
  return hook;
}

}  // namespace

void SetAddProbeHook(std::function<void(const std::string& file)> hook) {
  std::lock_guard<std::mutex> lock(hookMutex);
  ProbeHook() = std::move(hook);
}

TAddFilesWorker::TAddFilesWorker(std::vector<std::string> files, std::string settingsFile,
                                 std::string formatFile, QObject* parent)
    : QObject(parent),
      files_(std::move(files)),
      settingsFile_(std::move(settingsFile)),
      formatFile_(std::move(formatFile)) {}

TAddFilesWorker::~TAddFilesWorker() {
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
    std::function<void(const std::string&)> hook;
    {
      std::lock_guard<std::mutex> lock(hookMutex);
      hook = ProbeHook();
    }
    if (hook) hook(files_[i]);
    TProbed probed;
    probed.Index = static_cast<int>(i);
    probed.File = files_[i];
    probed.Job = adder.Probe(probed.Index, probed.File);
    if (!probed.Job) probed.SkipReason = adder.SkipReason();
    QMetaObject::invokeMethod(
        this,
        [this, probed = std::move(probed)]() mutable {
          if (OnProbed) OnProbed(std::move(probed));
        },
        Qt::QueuedConnection);
  }
  QMetaObject::invokeMethod(
      this,
      [this] {
        if (OnFinished) OnFinished();
      },
      Qt::QueuedConnection);
}

}  // namespace app
