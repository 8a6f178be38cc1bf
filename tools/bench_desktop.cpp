// Measures the desktop program's start and adding many files: the program's
// own start-up steps (application, skin, main window, splash) up to the
// main window being shown on the screen, then one Add of every file of a
// folder, then Start up to the progress window's first task (every source
// read and its task set up), with the longest time the window went without
// serving its events meanwhile; the batch is then cancelled. Prints the
// times in milliseconds; `bench/desktop` runs it.
//
// Usage: vvc_bench_desktop <folder of media files>
// VVC_BENCH_LAUNCH_NS: the launching script's clock (ns since the epoch), so
// the time before main() counts too.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "app/global_object.h"
#include "gui/batch_run.h"
#include "gui/gui_application.h"
#include "gui/job_list_model.h"
#include "gui/main_window.h"
#include "gui/progress_window.h"
#include "gui/skin.h"
#include "gui/splash_window.h"
#include "platform/ini_file.h"
#include "platform/message_box.h"

namespace {

double MillisecondsSinceLaunch() {
  const char* launch = std::getenv("VVC_BENCH_LAUNCH_NS");
  if (launch == nullptr) return -1;
  const auto now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                       .count();
  return (now - std::atoll(launch)) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  app::TVeyApplication application(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: vvc_bench_desktop <folder>\n");
    return 2;
  }
  app::skin::Apply(application);
  app::TfrmMain window;
  app::TfrmSplash splash(&window);
  splash.ShowNow();
  window.show();
  if (!QTest::qWaitForWindowExposed(&window)) return 1;
  std::printf("window shown: %.0f ms after launch\n", MillisecondsSinceLaunch());

  QElapsedTimer timer;
  timer.start();
  window.AddPaths({argv[1]});
  // The files are probed on a worker; their rows come through the loop.
  while (window.Adding())
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  const qint64 added = timer.elapsed();
  std::printf("files added: %d rows in %lld ms\n", window.Jobs().RowCount(),
              static_cast<long long>(added));

  // Start: the outputs go to a scratch folder; Cancel's two questions are
  // answered "stop" and "do not keep the part".
  QTemporaryDir outputs;
  platform::IniFile(window.GlobalObject()->SettingsFileName())
      .WriteString("settings", "OutPutDir", outputs.path().toStdString());
  int asked = 0;
  platform::SetMessageBoxHandler([&asked](const platform::MessageRequest&) {
    return ++asked == 1 ? platform::MsgAnswer::Yes : platform::MsgAnswer::No;
  });
  QElapsedTimer served;
  qint64 longestGap = 0;
  QTimer beat;
  QObject::connect(&beat, &QTimer::timeout,
                   [&] { longestGap = std::max(longestGap, served.restart()); });
  qint64 prepared = -1;
  QObject::connect(&window.BatchRun(), &app::TBatchRun::TaskCounterShown, [&] {
    if (prepared >= 0) return;
    prepared = timer.elapsed();
    beat.stop();
    QTimer::singleShot(0, [&window] { window.BatchRun().ProgressWindow()->btnCancel->click(); });
  });
  timer.restart();
  served.start();
  beat.start(5);
  window.StartClick();
  std::printf(
      "start prepared: %d tasks in %lld ms; the window served its events at least every "
      "%lld ms meanwhile\n",
      static_cast<int>(window.BatchRun().Plan().Tasks.size()), static_cast<long long>(prepared),
      static_cast<long long>(longestGap));
  return 0;
}
