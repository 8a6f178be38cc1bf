/*
 * Carries out a batch's requests to the desktop over D-Bus. Power-off goes through logind on the
 * system bus. Sleep inhibition uses logind or, failing that, the desktop portal. An end-of-batch
 * notification has an "Open folder" action routed back through TNoticeActions. Each public call
 * first copies the handler set under a mutex and uses a non-empty replacement instead of the bus.
 * The held inhibitor lives in one file-level TInhibitor, which HoldSleep and ReleaseSleep share on
 * the main thread.
 */
#include "gui/system_actions.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusUnixFileDescriptor>
#include <QObject>
#include <QVariantMap>
#include <mutex>
#include <optional>

namespace app {
namespace {

constexpr const char* kApplicationName = "Vey Video Converter";
constexpr const char* kLogindService = "org.freedesktop.login1";
constexpr const char* kLogindPath = "/org/freedesktop/login1";
constexpr const char* kLogindManager = "org.freedesktop.login1.Manager";
constexpr const char* kPortalService = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kNotifyService = "org.freedesktop.Notifications";
constexpr const char* kNotifyPath = "/org/freedesktop/Notifications";

std::mutex handlersMutex;
TSystemHandlers handlers;

// Returns a copy, so a handler runs outside the lock and may itself call SetSystemHandlers without
// deadlocking.
TSystemHandlers Handlers() {
  std::lock_guard<std::mutex> lock(handlersMutex);
  return handlers;
}

// False without a connection or bus interface; a failed query also reads as false.
bool HasService(const QDBusConnection& bus, const char* service) {
  return bus.isConnected() && bus.interface() != nullptr &&
         bus.interface()->isServiceRegistered(QString::fromLatin1(service)).value();
}

// The inhibitor held: logind's file descriptor (closing it releases), or the
// portal's request object (closing the request releases).
struct TInhibitor {
  std::optional<QDBusUnixFileDescriptor> LogindLock;
  QString PortalRequest;
  bool Held() const { return LogindLock.has_value() || !PortalRequest.isEmpty(); }
};
TInhibitor inhibitor;  // main thread only

bool HoldWithLogind() {
  QDBusConnection bus = QDBusConnection::systemBus();
  if (!HasService(bus, kLogindService)) return false;
  QDBusInterface manager(kLogindService, kLogindPath, kLogindManager, bus);
  const QDBusReply<QDBusUnixFileDescriptor> reply =
      manager.call("Inhibit", "sleep:idle", kApplicationName, "Converting videos", "block");
  if (!reply.isValid() || !reply.value().isValid()) return false;
  // Storing the descriptor keeps the lock; resetting the optional in ReleaseSleep drops it.
  inhibitor.LogindLock = reply.value();
  return true;
}

bool HoldWithPortal() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!HasService(bus, kPortalService)) return false;
  QDBusInterface portal(kPortalService, kPortalPath, "org.freedesktop.portal.Inhibit", bus);
  // The two flags are combined, so the request carries 4 | 8 = 12.
  constexpr uint kSuspend = 4, kIdle = 8;
  const QDBusReply<QDBusObjectPath> reply =
      portal.call("Inhibit", QString(), kSuspend | kIdle,
                  QVariantMap{{"reason", QString("Converting videos")}});
  if (!reply.isValid()) return false;
  // The request path is kept so ReleaseSleep can close exactly this request.
  inhibitor.PortalRequest = reply.value().path();
  return true;
}

// Runs the notification's "Open folder" action when it is chosen; lives as
// long as the program.
class TNoticeActions : public QObject {
  Q_OBJECT

 public:
  static TNoticeActions& Instance() {
    // Never deleted, so the bus connection to its slot stays valid for the program's lifetime.
    static TNoticeActions* instance = new TNoticeActions;
    return *instance;
  }
  void Watch(uint id, std::function<void()> openFolder) {
    id_ = id;
    openFolder_ = std::move(openFolder);
    // Only the latest notification id and action are kept, so a newer notice replaces the earlier
    // one; the signal is connected once and retried only while connecting fails.
    if (connected_) return;
    connected_ = QDBusConnection::sessionBus().connect(kNotifyService, kNotifyPath, kNotifyService,
                                                       "ActionInvoked", this,
                                                       SLOT(ActionInvoked(uint, QString)));
  }

 public slots:
  void ActionInvoked(uint id, const QString& key) {
    // Actions of other notifications and other keys are ignored.
    if (id == id_ && key == "open-folder" && openFolder_) openFolder_();
  }

 private:
  uint id_ = 0;
  std::function<void()> openFolder_;
  bool connected_ = false;
};

}  // namespace

void SetSystemHandlers(TSystemHandlers replacement) {
  std::lock_guard<std::mutex> lock(handlersMutex);
  handlers = std::move(replacement);
}

bool PowerOffComputer() {
  // Each action checks its own handler, so setting only PowerOff replaces power-off alone.
  if (auto h = Handlers(); h.PowerOff) return h.PowerOff();
  QDBusConnection bus = QDBusConnection::systemBus();
  if (!HasService(bus, kLogindService)) return false;
  QDBusInterface manager(kLogindService, kLogindPath, kLogindManager, bus);
  // The true argument makes the call interactive.
  const QDBusMessage reply = manager.call("PowerOff", true);
  return reply.type() == QDBusMessage::ReplyMessage;
}

bool HoldSleep() {
  if (auto h = Handlers(); h.HoldSleep) return h.HoldSleep();
  // Already held, so no second inhibitor is taken.
  if (inhibitor.Held()) return true;
  // The portal is tried only when logind is missing or refuses.
  return HoldWithLogind() || HoldWithPortal();
}

void ReleaseSleep() {
  if (auto h = Handlers(); h.ReleaseSleep) return h.ReleaseSleep();
  // With nothing held, both steps do nothing, so repeated calls are harmless.
  inhibitor.LogindLock.reset();
  if (!inhibitor.PortalRequest.isEmpty()) {
    QDBusInterface request(kPortalService, inhibitor.PortalRequest,
                           "org.freedesktop.portal.Request", QDBusConnection::sessionBus());
    request.call("Close");
    inhibitor.PortalRequest.clear();
  }
}

std::string BatchNoticeText(const TBatchNotice& notice) {
  std::string text;
  auto part = [&text](int count, const char* what) {
    if (count <= 0) return;
    // Example: Finished 3, Failed 0, Stopped 1 and Incomplete 0 give "3 converted, 1 stopped".
    text += (text.empty() ? "" : ", ") + std::to_string(count) + " " + what;
  };
  part(notice.Finished, "converted");
  part(notice.Failed, "failed");
  part(notice.Stopped, "stopped");
  part(notice.Incomplete, "incomplete");
  // Negative counts are skipped like zero, so all counts at or below 0 give "nothing converted".
  return text.empty() ? "nothing converted" : text;
}

bool NotifyBatchEnd(const TBatchNotice& notice) {
  if (auto h = Handlers(); h.Notify) return h.Notify(notice);
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!HasService(bus, kNotifyService)) return false;
  QDBusInterface notifications(kNotifyService, kNotifyPath, kNotifyService, bus);
  QStringList actions;
  if (notice.OpenFolder)
    actions << "open-folder"
            << "Open folder";
  const QDBusReply<uint> reply = notifications.call(
      "Notify", kApplicationName, uint(0), "video-x-generic", "Conversion finished",
      QString::fromStdString(BatchNoticeText(notice)), actions, QVariantMap{}, -1);
  if (!reply.isValid()) return false;
  // Watched even with an empty OpenFolder; ActionInvoked then finds no callback and runs nothing.
  TNoticeActions::Instance().Watch(reply.value(), notice.OpenFolder);
  return true;
}

}  // namespace app

#include "system_actions.moc"
