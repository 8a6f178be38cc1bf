/*
 * Stands in for the desktop program's outside dependencies during window tests. Each seam sets its
 * replacement in its constructor and undoes it in its destructor, so it is in force exactly while
 * the object lives. TScratchSettings points VVC_CONFIG_DIR at a temporary folder and later
 * restores or unsets it. The message, file-choice and desktop seams answer from queues or flags
 * and record what they were asked. TGuiSeams owns one of each, and WaitForAdds pumps the event
 * loop until a window finishes adding.
 */
#include "tests/gui/support/gui_harness.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <cstdlib>
#include <fstream>

#include "gui/main_window.h"
#include "tests/support/fixtures.h"

namespace guitest {

TScratchSettings::TScratchSettings() {
  // The old value is copied into previous_ before setenv, because the pointer getenv returns may
  // not stay valid once the environment changes.
  if (const char* old = std::getenv("VVC_CONFIG_DIR")) {
    hadPrevious_ = true;
    previous_ = old;
  }
  // The final argument 1 overwrites a value that is already set.
  setenv("VVC_CONFIG_DIR", Folder().c_str(), 1);
}

// hadPrevious_ separates a variable that was unset from one that was set, so an unset variable
// comes back unset rather than empty.
TScratchSettings::~TScratchSettings() {
  if (hadPrevious_)
    setenv("VVC_CONFIG_DIR", previous_.c_str(), 1);
  else
    unsetenv("VVC_CONFIG_DIR");
}

std::string TScratchSettings::Folder() const {
  return dir_.path().toStdString() + "/";
}

std::string TScratchSettings::SettingsFile() const {
  return Folder() + "veyvideoconverter.ini";
}

TScriptedMessages::TScriptedMessages(platform::MsgAnswer fallback) : fallback_(fallback) {
  // The handler captures this, so it must not outlive the object; the destructor removes it.
  platform::SetMessageBoxHandler([this](const platform::MessageRequest& request) {
    shown_.push_back(request);
    if (answers_.empty()) {
      // A fallback Yes is no answer to an OK box.
      const bool question = request.buttons == platform::MsgButtons::YesNo ||
                            request.buttons == platform::MsgButtons::YesNoCancel;
      // With the default fallback Yes, a YesNo box is answered Yes but an OK-only box gets Ok.
      return question ? fallback_ : platform::MsgAnswer::Ok;
    }
    // Queued answers are used in order, one per box, whatever buttons that box has.
    const platform::MsgAnswer answer = answers_.front();
    answers_.pop_front();
    return answer;
  });
}

TScriptedMessages::~TScriptedMessages() {
  platform::SetMessageBoxHandler(nullptr);
}

TScriptedFileChoice::TScriptedFileChoice() {
  app::SetOpenFilesChooser([this](QWidget*, const app::TOpenFilesRequest& request) {
    ++calls_;
    last_ = request;
    // An empty list means a cancelled dialog; calls_ and last_ are updated even then.
    if (choices_.empty()) return std::vector<std::string>{};
    auto files = std::move(choices_.front());
    choices_.pop_front();
    return files;
  });
}

TScriptedFileChoice::~TScriptedFileChoice() {
  app::SetOpenFilesChooser(nullptr);
}

TRecordedDesktop::TRecordedDesktop() {
  app::SetDesktopHandlers({[this](const std::string& url) {
                             urls_.push_back(url);
                             // Both handlers return the current opened_, so Answer(false) affects
                             // only the requests made after it.
                             return opened_;
                           },
                           [this](const std::string& path) {
                             items_.push_back(path);
                             return opened_;
                           }});
}

TRecordedDesktop::~TRecordedDesktop() {
  app::SetDesktopHandlers({});
}

void TGuiSeams::Start(platform::MsgAnswer fallback) {
  // The seams of an earlier start go first: their destructors would
  // otherwise take the new handlers away again.
  Stop();
  Settings = std::make_unique<TScratchSettings>();
  Messages = std::make_unique<TScriptedMessages>(fallback);
  Files = std::make_unique<TScriptedFileChoice>();
  Desktop = std::make_unique<TRecordedDesktop>();
}

void TGuiSeams::Stop() {
  // Resets run in the reverse order of Start, so Settings goes last and the environment variable
  // is restored after the other handlers are gone.
  Desktop.reset();
  Files.reset();
  Messages.reset();
  Settings.reset();
}

std::string VideoClip3s() {
  // Three seconds of test pattern and a 440 Hz tone, encoded as mpeg4 and aac; -shortest ends the
  // output with the shorter stream.
  return testsupport::Fixture(
      "gui_clip_3s.mp4",
      {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=10:duration=3", "-f", "lavfi", "-i",
       "sine=frequency=440:duration=3", "-c:v", "mpeg4", "-c:a", "aac", "-shortest"});
}

std::string VideoClip1500ms() {
  return testsupport::Fixture(
      "gui_clip_1500ms.mkv",
      {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=10:duration=1.5", "-c:v", "mpeg4"});
}

std::string AudioClip59900ms() {
  // 59.9 s of silent mono 8 kHz audio, stored as unsigned 8-bit PCM.
  return testsupport::Fixture(
      "gui_clip_59900ms.wav",
      {"-f", "lavfi", "-i", "anullsrc=r=8000:cl=mono", "-t", "59.9", "-c:a", "pcm_u8"});
}

std::string BrokenFile() {
  // The .mp4 name is ordinary, so only the text content makes the file unreadable as media.
  const std::string path = testsupport::TempFolder("gui_broken") + "/not_a_clip.mp4";
  std::ofstream(path) << "this is no media file\n";
  return path;
}

void WaitForAdds(const app::TfrmMain& window) {
  // Each probed file, and the end of each Add, posts to this thread.
  while (window.Adding())
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

}  // namespace guitest
