// Program entry of the desktop program: the application, the main window,
// the splash and the event loop. Files named on the command line are added
// to the job list as by Add.
//
// The job list is kept in the state folder (app/job_list_file.h) by the
// one program that holds its lock. A program started while another holds
// it hands its files to that one over D-Bus and ends (gui/single_instance.h);
// without a session bus it runs with a list that is not saved, and says so.
//
// VVC_SCREENSHOT=<file.png> (used by `make run` without a display): about
// three seconds after the start the main window is saved to that file and
// the program ends.
#include <QTimer>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/global_object.h"
#include "app/job_list_keeper.h"
#include "gui/gui_application.h"
#include "gui/main_window.h"
#include "gui/message_box_dialog.h"
#include "gui/single_instance.h"
#include "gui/skin.h"
#include "gui/splash_window.h"
#include "media/player/media_player.h"
#include "platform/message_box.h"
#include "platform/open_file_limit.h"

int main(int argc, char** argv) {
  // Queued tasks of a batch hold no file open (each opens its files when
  // it starts); the limit is still raised so that the running tasks, the
  // players and the windows never meet the usual soft limit.
  platform::RaiseOpenFileLimit();
  app::TVeyApplication application(argc, argv);
  QApplication::setApplicationName("veyvideoconverter");
  QGuiApplication::setDesktopFileName(app::kDesktopAppId);
  app::InstallMessageBoxDialogs();
  // Players draw into the windows' own panels; a player given none (the
  // dialogs' hidden ones) never opens a window of its own.
  media::TCustomPlayer::AllowOwnWindows(false);
  app::skin::Apply(application);

  std::vector<std::string> files;
  const QStringList arguments = QApplication::arguments();
  for (int i = 1; i < arguments.size(); ++i) files.push_back(arguments[i].toStdString());

  // The program that holds the list's lock owns it; a second one hands its
  // files to the first over D-Bus and ends. With no session bus (or no
  // answer) it runs on with a list that is not saved, and says so.
  auto keeper = std::make_unique<app::TJobListKeeper>(app::DefaultJobListFile());
  const bool owner = keeper->Own();
  if (!owner && app::HandToRunningInstance(files)) return 0;

  app::TfrmMain mainWindow;
  // The crop, trim and watermark dialogs are created here once they exist.
  app::TInstanceService instance([&mainWindow](const std::vector<std::string>& handed) {
    // After the call has been answered: adding probes every file.
    QTimer::singleShot(0, &mainWindow, [&mainWindow, handed] {
      if (!handed.empty()) mainWindow.AddPaths(handed);
      mainWindow.showNormal();
      mainWindow.raise();
      mainWindow.activateWindow();
    });
  });
  if (owner) {
    mainWindow.KeepJobList(std::move(keeper));
    instance.Register();
  } else {
    platform::ShowMessage("Warning",
                          "Another Vey Video Converter owns the job list " + keeper->Path() +
                              ". This window's list is not saved.",
                          platform::MsgIcon::Warning, platform::MsgButtons::Ok);
  }

  app::TfrmSplash splash(&mainWindow);
  splash.ShowNow();
  mainWindow.show();

  if (!files.empty()) QTimer::singleShot(0, &mainWindow, [&] { mainWindow.AddPaths(files); });

  if (const char* shot = std::getenv("VVC_SCREENSHOT"); shot != nullptr && *shot != '\0') {
    const QString path = QString::fromLocal8Bit(shot);
    QTimer::singleShot(3000, &mainWindow, [&mainWindow, path] {
      mainWindow.grab().save(path);
      QApplication::exit(0);
    });
  }
  return application.exec();
}
