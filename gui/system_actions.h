// What a batch asks of the desktop session, over D-Bus (QtDBus), never
// through a shell: switching the computer off (logind's PowerOff), holding
// off sleep while a batch runs (a logind "sleep:idle" inhibitor, the
// desktop portal's Inhibit as fallback), and one notification when a batch
// ends (org.freedesktop.Notifications, with an "Open folder" action).
// Tests replace every action through SetSystemHandlers.
#pragma once

#include <functional>
#include <string>

namespace app {

struct TBatchNotice {
  int Finished = 0;
  int Failed = 0;
  int Stopped = 0;
  // The "Open folder" action (empty: the notification has no action).
  std::function<void()> OpenFolder;
  int Incomplete = 0;  // ran to the end of an input that ended early
};

struct TSystemHandlers {
  std::function<bool()> PowerOff;
  // Returns true when sleep is held off.
  std::function<bool()> HoldSleep;
  std::function<void()> ReleaseSleep;
  // Returns true when a notification was shown.
  std::function<bool(const TBatchNotice&)> Notify;
};

// Handlers left empty use the session's own services.
void SetSystemHandlers(TSystemHandlers handlers);

// logind's PowerOff (interactive, so the session's policy may ask). False
// when logind does not answer.
bool PowerOffComputer();

// Holds a sleep inhibitor until ReleaseSleep; true when logind or the portal
// granted one. A second call while held does nothing and returns true.
bool HoldSleep();
void ReleaseSleep();

// "Conversion finished" with the counts and an "Open folder" action. False when no notification
// service runs (then nothing is shown).
bool NotifyBatchEnd(const TBatchNotice& notice);

// The notification's body: "3 converted, 1 failed, 1 stopped" (parts with
// a count of 0 left out, "nothing converted" when all are 0).
std::string BatchNoticeText(const TBatchNotice& notice);

}  // namespace app
