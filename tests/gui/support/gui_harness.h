// Helpers for driving the desktop program's windows without a person: a
// fresh settings folder, scripted answers to message boxes (every request
// recorded), prepared answers for the open dialog, recorded desktop
// requests. Used by the Qt Test suites and the screenshot driver.
#pragma once

#include <QTemporaryDir>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "gui/desktop_actions.h"
#include "gui/file_choice.h"
#include "platform/message_box.h"

namespace app {
class TfrmMain;
}

namespace guitest {

// Points VVC_CONFIG_DIR at a new empty folder while it lives; the settings
// file is installed there on first use as at a real first start.
class TScratchSettings {
 public:
  TScratchSettings();
  ~TScratchSettings();
  std::string Folder() const;  // with a trailing "/"
  std::string SettingsFile() const;

 private:
  QTemporaryDir dir_;
  std::string previous_;
  bool hadPrevious_ = false;
};

// Answers message boxes from a queue (then with `fallback`) and records
// every request.
class TScriptedMessages {
 public:
  explicit TScriptedMessages(platform::MsgAnswer fallback = platform::MsgAnswer::Yes);
  ~TScriptedMessages();
  void Queue(platform::MsgAnswer answer) { answers_.push_back(answer); }
  const std::vector<platform::MessageRequest>& Shown() const { return shown_; }
  void Forget() { shown_.clear(); }

 private:
  std::deque<platform::MsgAnswer> answers_;
  std::vector<platform::MessageRequest> shown_;
  platform::MsgAnswer fallback_;
};

// Answers the open dialog with prepared lists (then with "cancelled").
class TScriptedFileChoice {
 public:
  TScriptedFileChoice();
  ~TScriptedFileChoice();
  void Queue(std::vector<std::string> files) { choices_.push_back(std::move(files)); }
  int Calls() const { return calls_; }
  const app::TOpenFilesRequest& LastRequest() const { return last_; }

 private:
  std::deque<std::vector<std::string>> choices_;
  int calls_ = 0;
  app::TOpenFilesRequest last_;
};

// Records what would have been opened in the browser or file manager, and
// answers every request as opened, or, after Answer(false), as a desktop
// where nothing answers.
class TRecordedDesktop {
 public:
  TRecordedDesktop();
  ~TRecordedDesktop();
  const std::vector<std::string>& Urls() const { return urls_; }
  const std::vector<std::string>& Items() const { return items_; }
  void Answer(bool opened) { opened_ = opened; }

 private:
  std::vector<std::string> urls_;
  std::vector<std::string> items_;
  bool opened_ = true;
};

// The seams a window test replaces for each test function, together: a
// fresh settings folder, scripted message boxes (answering questions with
// `fallback`), the prepared open dialog and the recorded desktop. Start() in
// init(); Stop() in cleanup() once the test's windows are gone, which puts
// the program's own handlers back and removes the settings folder.
struct TGuiSeams {
  std::unique_ptr<TScratchSettings> Settings;
  std::unique_ptr<TScriptedMessages> Messages;
  std::unique_ptr<TScriptedFileChoice> Files;
  std::unique_ptr<TRecordedDesktop> Desktop;

  void Start(platform::MsgAnswer fallback = platform::MsgAnswer::Yes);
  void Stop();
};

// Serves the event loop until the window's Adds have probed every file
// (a worker probes them; their rows and report come through the loop).
// No time limit of its own: a stuck probe is the test's time limit's.
void WaitForAdds(const app::TfrmMain& window);

// Short generated clips for adding to the job list (cached in the build
// tree): a 3 s video, a 1.5 s video in another container, a 59.9 s audio
// file; and a file no converter can open.
std::string VideoClip3s();
std::string VideoClip1500ms();
std::string AudioClip59900ms();
std::string BrokenFile();

}  // namespace guitest
