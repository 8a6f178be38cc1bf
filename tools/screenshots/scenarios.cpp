#include "tools/screenshots/scenarios.h"

#include <QMenu>
#include <QTest>

#include "app/about_box.h"
#include "app/format_drop_down.h"
#include "app/global_object.h"
#include "app/job_list_model.h"
#include "app/main_window.h"
#include "tests/gui/support/gui_harness.h"

namespace screenshots {
namespace {

// A main window shown at its place.
void ShowMain(app::TfrmMain& window, TShotContext& context) {
  window.move(20, 20);
  window.show();
  if (!QTest::qWaitForWindowExposed(&window)) ++context.Failures;
  TShotContext::Settle(200);
}

void MainWindowEmpty(TShotContext& context) {
  app::TfrmMain window;
  ShowMain(window, context);
  context.Save(&window, "main-window-empty");
}

void MainWindowWithRows(TShotContext& context) {
  app::TfrmMain window;
  ShowMain(window, context);
  window.AddPaths(
      {guitest::VideoClip3s(), guitest::VideoClip1500ms(), guitest::AudioClip59900ms()});
  context.Save(&window, "main-window-rows");
}

void MainWindowDropDown(TShotContext& context) {
  app::TfrmMain window;
  ShowMain(window, context);
  app::TFormatDropDown& list = window.FormatList();
  list.Toggle(list.Rows().FindCategoryRow(21));  // "HD Video"
  list.Open(false);
  list.setCurrentRow(list.Rows().FindCategoryRow(21) + 3);
  context.Save(&window, "main-window-drop-down");
  list.Close();
}

void AboutBox(TShotContext& context) {
  app::TfrmMain window;
  ShowMain(window, context);
  auto* about = new app::TfrmAbout(&window);
  about->Prepare(app::kProductTitle, app::GetVersionText(), app::kWebSiteAddress);
  about->show();
  if (!QTest::qWaitForWindowExposed(about)) ++context.Failures;
  context.Save(about, "about-box");
  about->close();
}

constexpr TScenario kScenarios[] = {
    {"main-window-empty", MainWindowEmpty},
    {"main-window-rows", MainWindowWithRows},
    {"main-window-drop-down", MainWindowDropDown},
    {"about-box", AboutBox},
};

}  // namespace

std::span<const TScenario> Scenarios() {
  return kScenarios;
}

}  // namespace screenshots
