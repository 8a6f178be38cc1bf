// Measures the desktop program's start and adding many files: the program's
// own start-up steps (application, skin, main window, splash) up to the
// main window being shown on the screen, then one Add of every file of a
// folder. Prints both times in milliseconds; `bench/desktop` runs it.
//
// Usage: vvc_bench_desktop <folder of media files>
// VVC_BENCH_LAUNCH_NS: the launching script's clock (ns since the epoch), so
// the time before main() counts too.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTest>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "gui/gui_application.h"
#include "gui/job_list_model.h"
#include "gui/main_window.h"
#include "gui/skin.h"
#include "gui/splash_window.h"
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
  return 0;
}
