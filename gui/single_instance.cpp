/*
 * Links two runs of the program over the session bus. The first run registers TInstanceService
 * under kDesktopAppId with its scriptable Open slot. Later runs call HandToRunningInstance to pass
 * their files there. Open converts the received QStrings into std::string paths for the callback
 * given at construction.
 */
#include "gui/single_instance.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QFileInfo>

#include "app/global_object.h"

namespace app {

TInstanceService::TInstanceService(std::function<void(const std::vector<std::string>&)> open,
                                   QObject* parent)
    : QObject(parent), open_(std::move(open)) {}

bool TInstanceService::Register() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return false;
  // The object is exported before the name is claimed, so a caller that finds the name also finds
  // the object; only scriptable slots such as Open are exposed.
  if (!bus.registerObject(kInstanceObjectPath, this, QDBusConnection::ExportScriptableSlots))
    return false;
  if (bus.registerService(kDesktopAppId)) return true;
  // When another program holds the name, the export is undone so this object is not left reachable
  // on the bus.
  bus.unregisterObject(kInstanceObjectPath);
  return false;
}

void TInstanceService::Open(const QStringList& files) {
  std::vector<std::string> paths;
  for (const QString& file : files) paths.push_back(file.toStdString());
  // With no callback, the handed files are dropped.
  if (open_) open_(paths);
}

bool HandToRunningInstance(const std::vector<std::string>& files) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return false;
  QStringList absolute;
  for (const std::string& file : files)
    absolute << QFileInfo(QString::fromStdString(file)).absoluteFilePath();
  QDBusMessage call = QDBusMessage::createMethodCall(kDesktopAppId, kInstanceObjectPath,
                                                     kInstanceInterface, "Open");
  call << absolute;
  // The other program adds the files after answering, so a long list does
  // not keep this one waiting.
  const QDBusMessage reply = bus.call(call, QDBus::Block, 10000);
  // An error reply or the 10 second timeout yields a non-reply type, and so false.
  return reply.type() == QDBusMessage::ReplyMessage;
}

}  // namespace app
