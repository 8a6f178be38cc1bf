// The desktop seam: opening an address in the user's browser and showing a
// file or folder in the file manager. Never through a shell or a command
// line: QDesktopServices and the file manager's D-Bus interface
// (org.freedesktop.FileManager1). Tests install handlers that record the
// requests.
#pragma once

#include <functional>
#include <string>

namespace app {

struct TDesktopHandlers {
  std::function<bool(const std::string& url)> OpenUrl;
  // Shows `path` selected in its folder (a folder: opens it).
  std::function<bool(const std::string& path)> ShowItem;
};

// Handlers left empty use the desktop's own.
void SetDesktopHandlers(TDesktopHandlers handlers);

// Opens an address (or a local folder) with the desktop's default handler.
bool OpenUrl(const std::string& url);
// Shows the item selected in its folder in the file manager (a folder is
// opened itself); when no file manager answers on D-Bus, opens the item's
// folder with the desktop's default handler instead. False when neither
// could.
bool ShowItemInFolder(const std::string& path);

}  // namespace app
