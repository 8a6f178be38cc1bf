// Lines for the window's hidden log from any thread, without waiting for
// the window: a worker that logs appends its line under a lock and, when no
// wake-up is on its way, posts one to the window's thread, which then shows
// every line waiting at once. So a busy window never holds a conversion,
// a preparation or a player that logs. On the window's own thread a line
// is shown at once, after the lines still waiting (the order holds).
//
// Threads: Post from any thread; Flush and Detach on the window's thread.
// A wake-up arriving after Detach, or after the relay has gone, does
// nothing.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace app {

class TLogRelay : public std::enable_shared_from_this<TLogRelay> {
 public:
  // Shows lines (joined by "\n") in the window's thread.
  using TShow = std::function<void(const std::string& lines)>;

  static std::shared_ptr<TLogRelay> Create(TShow show);

  void Post(const std::string& line);
  // Shows the lines waiting now.
  void Flush();
  // The window goes: lines waiting and later ones are dropped.
  void Detach();

 private:
  explicit TLogRelay(TShow show) : show_(std::move(show)) {}

  std::mutex mutex_;
  std::vector<std::string> lines_;  // guarded by mutex_
  bool wakePosted_ = false;         // guarded by mutex_
  bool detached_ = false;           // guarded by mutex_
  TShow show_;                      // the window's thread only
};

}  // namespace app
