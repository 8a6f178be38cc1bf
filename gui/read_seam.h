// A test seam for work that reads a media file away from the window's
// thread: a hook set from a test is called on the worker just before the
// file is read, so the test can hold the reading there. Setting and calling
// may happen on different threads; no hook (the default) costs one lock.
#pragma once

#include <functional>
#include <mutex>
#include <string>

namespace app {

class TReadSeam {
 public:
  using THook = std::function<void(const std::string& file)>;

  void Set(THook hook);
  // Calls the hook, if any, with `file` (outside the lock: it may block).
  void Call(const std::string& file) const;

 private:
  mutable std::mutex mutex_;
  THook hook_;
};

}  // namespace app
