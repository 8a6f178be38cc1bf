// The small window in which a task can show its encoded pictures (the
// component's Preview property). The engine knows only this interface: the
// host installs a factory (the GUI makes a stay-on-top tool window); with
// none installed there is no window and Preview switches itself off.
//
// Every call on a window, its creation and its destruction happen in the
// main thread; the engine marshals them there through the dispatcher.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace platform {
class Bitmap24;
}

namespace media {

class TPreviewWindow {
 public:
  virtual ~TPreviewWindow() = default;
  // Shows the picture with `caption` (its time, "hh:mm:ss.zzz" or "N/A"),
  // the window sized to the picture on first show. False once the user has
  // closed the window.
  virtual bool Show(const platform::Bitmap24& picture, const std::string& caption) = 0;
};

using TPreviewWindowFactory = std::function<std::unique_ptr<TPreviewWindow>()>;

// Installs the factory (empty: none). Set it before tasks start.
void SetPreviewWindowFactory(TPreviewWindowFactory factory);
// A new window from the installed factory; null when none is installed.
std::unique_ptr<TPreviewWindow> CreatePreviewWindow();

// The process-wide lock under which the preview flags of every task are
// read and written.
std::mutex& PreviewFlagsLock();

// Frees a window in the main thread (waiting for it there when called from
// another thread).
void DestroyPreviewWindow(std::unique_ptr<TPreviewWindow> window);

}  // namespace media
