#include "gui/gui_application.h"

#include <exception>

#include "app/exception_text.h"
#include "app/global_object.h"
#include "media/player/media_player.h"
#include "platform/main_thread.h"

namespace app {

TVeyApplication::TVeyApplication(int& argc, char** argv)
    : QApplication(argc, argv), title_(kProductTitle) {
  platform::SetMainThread();
  // A worker that posts a call wakes the event loop, which runs the queue.
  platform::SetMainThreadWakeHook([this] {
    QMetaObject::invokeMethod(
        this, [] { platform::ProcessPendingMessages(); }, Qt::QueuedConnection);
  });
  // The job list holds files; a player of this program never opens a pipe
  // or a device, whose opening could hold the window.
  media::TCustomPlayer::OpenRegularFilesOnly(true);
}

TVeyApplication::~TVeyApplication() {
  platform::SetMainThreadWakeHook(nullptr);
}

bool TVeyApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& error) {
    ShowException(error, title_);
  } catch (...) {
    ShowException(std::runtime_error("Unknown error"), title_);
  }
  return false;
}

}  // namespace app
