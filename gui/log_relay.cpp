/*
 * Implements the two ways a line travels. On the window's thread, Post first flushes the waiting
 * lines and then shows the new one. From any other thread, it appends the line under the mutex and
 * posts one queued wake-up, and no other until Flush clears wakePosted_. Flush swaps the queue out
 * under the lock and calls show_ outside it, with the lines joined by newlines.
 */
#include "gui/log_relay.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <utility>

namespace app {
namespace {

// With no application object, every caller counts as the window's thread.
bool OnWindowThread() {
  const QCoreApplication* application = QCoreApplication::instance();
  return application == nullptr || QThread::currentThread() == application->thread();
}

}  // namespace

std::shared_ptr<TLogRelay> TLogRelay::Create(TShow show) {
  return std::shared_ptr<TLogRelay>(new TLogRelay(std::move(show)));
}

void TLogRelay::Post(const std::string& line) {
  if (OnWindowThread()) {
    Flush();  // the lines of other threads came first
    if (show_) show_(line);
    return;
  }
  std::lock_guard lock(mutex_);
  if (detached_) return;
  lines_.push_back(line);
  if (wakePosted_) return;
  wakePosted_ = true;
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [weak = weak_from_this()] {
        if (auto relay = weak.lock()) relay->Flush();
      },
      Qt::QueuedConnection);
}

void TLogRelay::Flush() {
  std::vector<std::string> lines;
  {
    std::lock_guard lock(mutex_);
    lines.swap(lines_);
    wakePosted_ = false;
    // Once detached, the swapped-out lines are simply dropped with the local vector.
    if (detached_) return;
  }
  if (lines.empty() || !show_) return;
  std::string text;
  for (const std::string& line : lines) {
    if (!text.empty()) text += '\n';
    text += line;
  }
  show_(text);
}

void TLogRelay::Detach() {
  std::lock_guard lock(mutex_);
  detached_ = true;
  lines_.clear();
  show_ = nullptr;
}

}  // namespace app
