// One desktop program per user session over D-Bus (QtDBus): the program
// that owns the saved job list offers the session bus name
// example.veyvideoconverter.VeyVideoConverter with the object /JobList,
// whose Open(files) adds files to its list and brings its window to the
// front. A program started while another owns the list hands its command
// line's files over (or, with none, only asks for the window) and ends,
// never touching the list file. Without a session bus the lock alone
// decides (see gui/main.cpp).
#pragma once

#include <QObject>
#include <QStringList>
#include <functional>
#include <string>
#include <vector>

namespace app {

inline constexpr const char* kInstanceObjectPath = "/JobList";
inline constexpr const char* kInstanceInterface =
    "example.veyvideoconverter.VeyVideoConverter.JobList";

class TInstanceService : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "example.veyvideoconverter.VeyVideoConverter.JobList")

 public:
  // `open` gets the handed files (absolute paths) on the main thread.
  explicit TInstanceService(std::function<void(const std::vector<std::string>&)> open,
                            QObject* parent = nullptr);
  // Offers the name and the object on the session bus; false when there is
  // no session bus or another program has the name.
  bool Register();

 public slots:
  Q_SCRIPTABLE void Open(const QStringList& files);

 private:
  std::function<void(const std::vector<std::string>&)> open_;
};

// Hands `files` (made absolute here: the other program has another working
// folder) to the program that offers the name. True when it took them;
// false when there is no session bus or nobody answers.
bool HandToRunningInstance(const std::vector<std::string>& files);

}  // namespace app
