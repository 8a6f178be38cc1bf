// Renders the program's windows into PNG files for review (`make
// screenshots`, under a virtual X display). Every scenario runs with a fresh
// settings folder, scripted message answers and prepared file choices.
//
// Usage: vvc_screenshots <folder> [scenario ...]   (no names: all)
#include <QDir>
#include <QElapsedTimer>
#include <QPixmap>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

#include "gui/gui_application.h"
#include "gui/skin.h"
#include "tests/gui/support/gui_harness.h"
#include "tools/screenshots/scenarios.h"

namespace screenshots {

bool TShotContext::Save(QWidget* widget, const QString& name) const {
  Settle();
  const QString path = QDir(Folder).filePath(name + ".png");
  const bool ok = widget->window()->grab().save(path);
  std::printf("%s %s\n", ok ? "wrote" : "FAILED", qPrintable(path));
  if (!ok) ++Failures;
  return ok;
}

void TShotContext::Settle(int ms) {
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

}  // namespace screenshots

int main(int argc, char** argv) {
  ::setenv("SDL_AUDIODRIVER", "dummy", 0);  // the preview scenario plays without a sound card
  app::TVeyApplication application(argc, argv);
  app::skin::Apply(application);
  if (argc < 2) {
    std::fprintf(stderr, "usage: vvc_screenshots <folder> [scenario ...]\n");
    return 2;
  }
  screenshots::TShotContext context{QString::fromLocal8Bit(argv[1])};
  QDir().mkpath(context.Folder);
  std::set<std::string> wanted(argv + 2, argv + argc);
  for (const auto& scenario : screenshots::Scenarios()) {
    if (!wanted.empty() && !wanted.count(scenario.Name)) continue;
    guitest::TScratchSettings settings;
    guitest::TScriptedMessages messages;
    guitest::TScriptedFileChoice files;
    guitest::TRecordedDesktop desktop;
    scenario.Run(context);
  }
  return context.Failures == 0 ? 0 : 1;
}
