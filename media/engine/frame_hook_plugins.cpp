// Frame-hook plug-ins (option vhook): loading a plug-in library once per
// path for the life of the process, taking its "Configure", "Process" and
// "Release" entry points, configuring one entry of the task's chain, and
// releasing the chain when the task ends.
//
// While a plug-in with a folder part is loaded and configured, the current
// folder is its folder (so it finds files of its own by relative names) and
// that folder leads LD_LIBRARY_PATH (for programs it starts); both are
// process-wide, so the whole operation holds one lock and the current
// folder is always switched back.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>

#include "media/binding/entry_table.h"
#include "media/engine/transcode_records.h"
#include "media/engine/transcoder.h"

namespace media {
namespace {

std::mutex& HookLibraryMutex() {
  static std::mutex mutex;
  return mutex;
}

// Loaded plug-ins by the path they were given with; guarded by
// HookLibraryMutex.
std::map<std::string, void*>& HookLibraries() {
  static std::map<std::string, void*> libraries;
  return libraries;
}

// Puts `folder` first in LD_LIBRARY_PATH unless it is listed already.
void PrependLibraryPath(const std::string& folder) {
  const char* current = std::getenv("LD_LIBRARY_PATH");
  const std::string list = current != nullptr ? current : "";
  size_t start = 0;
  while (start <= list.size()) {
    size_t end = list.find(':', start);
    if (end == std::string::npos) end = list.size();
    if (list.compare(start, end - start, folder) == 0) return;
    start = end + 1;
  }
  const std::string value = list.empty() ? folder : folder + ":" + list;
  setenv("LD_LIBRARY_PATH", value.c_str(), 1);
}

// Switches the current folder for the life of the object and back.
class FolderSwitch {
 public:
  explicit FolderSwitch(const std::filesystem::path& folder) {
    std::error_code ec;
    saved_ = std::filesystem::current_path(ec);
    if (ec) return;
    std::filesystem::current_path(folder, ec);
    switched_ = !ec;
  }
  ~FolderSwitch() {
    std::error_code ec;
    if (switched_) std::filesystem::current_path(saved_, ec);
  }
  FolderSwitch(const FolderSwitch&) = delete;
  FolderSwitch& operator=(const FolderSwitch&) = delete;

 private:
  std::filesystem::path saved_;
  bool switched_ = false;
};

}  // namespace

int TCustomTranscoder::AddFrameHook(const std::vector<std::string>& arguments) {
  if (arguments.empty()) return -1;
  const std::string& path = arguments[0];
  std::lock_guard<std::mutex> lock(HookLibraryMutex());
  std::string loadName = path;
  std::unique_ptr<FolderSwitch> folderSwitch;
  if (path.find('/') != std::string::npos) {
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    if (!ec) {
      loadName = absolute.string();  // still valid after the switch
      const std::string folder = absolute.parent_path().string();
      folderSwitch = std::make_unique<FolderSwitch>(folder);
      PrependLibraryPath(folder);
    }
  }
  void* library = nullptr;
  auto found = HookLibraries().find(path);
  if (found != HookLibraries().end()) {
    library = found->second;
  } else {
    library = dlopen(loadName.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
      const char* error = dlerror();
      lib::av_log(nullptr, AV_LOG_ERROR, "%s\n", error != nullptr ? error : path.c_str());
      return -1;
    }
    HookLibraries()[path] = library;
  }
  TFrameHook hook;
  hook.Library = library;
  auto configure = reinterpret_cast<FrameHookConfigureFn>(dlsym(library, "Configure"));
  hook.Process = reinterpret_cast<FrameHookProcessFn>(dlsym(library, "Process"));
  hook.Release = reinterpret_cast<FrameHookReleaseFn>(dlsym(library, "Release"));
  if (hook.Process == nullptr) {
    lib::av_log(nullptr, AV_LOG_ERROR, "Failed to find Process entrypoint in %s\n", path.c_str());
    return -2;
  }
  if (configure == nullptr && arguments.size() > 1) {
    lib::av_log(nullptr, AV_LOG_ERROR, "Failed to find Configure entrypoint in %s\n", path.c_str());
    return -2;
  }
  if (configure != nullptr) {
    std::vector<std::string> copies(arguments);
    std::vector<char*> argv;
    for (auto& text : copies) argv.push_back(text.data());
    argv.push_back(nullptr);
    if (configure(&hook.Context, static_cast<int>(copies.size()), argv.data()) != 0) {
      lib::av_log(nullptr, AV_LOG_ERROR, "Failed to Configure %s\n", path.c_str());
      return -22;
    }
  }
  Files().FrameHooks.push_back(hook);
  return 0;
}

void ReleaseFrameHooks(TTranscodeFiles& files) {
  for (auto& hook : files.FrameHooks)
    if (hook.Release != nullptr) hook.Release(hook.Context);
  files.FrameHooks.clear();
}

}  // namespace media
