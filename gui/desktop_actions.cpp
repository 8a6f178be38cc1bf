/*
 * Sends each desktop request to the handler installed with SetDesktopHandlers or, when that
 * handler is empty, to the desktop itself. Opening turns an address that starts with '/' into a
 * file URL before handing it to QDesktopServices. Showing an item asks the file manager over the
 * session bus and opens the folder instead when the file manager gives no reply.
 */
#include "gui/desktop_actions.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace app {
namespace {

TDesktopHandlers& Handlers() {  // main thread only
  static TDesktopHandlers handlers;
  return handlers;
}

bool OpenWithDesktop(const std::string& url) {
  const QString text = QString::fromStdString(url);
  const QUrl target = text.startsWith('/') ? QUrl::fromLocalFile(text) : QUrl(text);
  return QDesktopServices::openUrl(target);
}

bool ShowWithFileManager(const std::string& path) {
  const QString item = QString::fromStdString(path);
  const QFileInfo info(item);
  // A folder is opened itself; any other item is shown selected in its folder.
  QDBusMessage call = QDBusMessage::createMethodCall(
      "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
      "org.freedesktop.FileManager1", info.isDir() ? "ShowFolders" : "ShowItems");
  // The second argument is the startup id, and it is sent empty.
  call << QStringList{QUrl::fromLocalFile(item).toString()} << QString();
  // Blocks for at most 3000 ms. An error reply, or no reply at all, falls through to opening the
  // folder below.
  const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 3000);
  if (reply.type() == QDBusMessage::ReplyMessage) return true;
  return OpenWithDesktop(
      (info.isDir() ? info.absoluteFilePath() : info.absolutePath()).toStdString());
}

}  // namespace

void SetDesktopHandlers(TDesktopHandlers handlers) {
  Handlers() = std::move(handlers);
}

bool OpenUrl(const std::string& url) {
  return Handlers().OpenUrl ? Handlers().OpenUrl(url) : OpenWithDesktop(url);
}

bool ShowItemInFolder(const std::string& path) {
  return Handlers().ShowItem ? Handlers().ShowItem(path) : ShowWithFileManager(path);
}

}  // namespace app
