/*
 * Keeps one process-wide window factory behind a mutex: the setter replaces it under that mutex,
 * and creation copies it under the mutex and then calls the copy outside it.
 */
#include "media/engine/preview_window.h"

#include "platform/main_thread.h"

namespace media {
namespace {

std::mutex factoryMutex;
TPreviewWindowFactory& Factory() {
  static TPreviewWindowFactory factory;
  return factory;
}

}  // namespace

void SetPreviewWindowFactory(TPreviewWindowFactory factory) {
  std::lock_guard<std::mutex> lock(factoryMutex);
  Factory() = std::move(factory);
}

std::unique_ptr<TPreviewWindow> CreatePreviewWindow() {
  TPreviewWindowFactory factory;
  {
    std::lock_guard<std::mutex> lock(factoryMutex);
    // The copy lets the factory run without holding the lock, so a setter running meanwhile waits
    // only for the copy.
    factory = Factory();
  }
  return factory ? factory() : nullptr;
}

std::mutex& PreviewFlagsLock() {
  static std::mutex lock;
  return lock;
}

void DestroyPreviewWindow(std::unique_ptr<TPreviewWindow> window) {
  if (!window) return;
  if (platform::IsMainThread()) {
    window.reset();
    return;
  }
  platform::CallInMainThread([&window] { window.reset(); });
}

}  // namespace media
