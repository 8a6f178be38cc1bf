/*
 * Set replaces the hook under the mutex; Call copies it under the same mutex and calls the copy
 * after releasing it.
 */
#include "gui/read_seam.h"

#include <utility>

namespace app {

void TReadSeam::Set(THook hook) {
  std::lock_guard<std::mutex> lock(mutex_);
  hook_ = std::move(hook);
}

void TReadSeam::Call(const std::string& file) const {
  THook hook;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    hook = hook_;
  }
  if (hook) hook(file);
}

}  // namespace app
