#include "tools/screenshots/scenarios.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QProgressDialog>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

#include "app/global_object.h"
#include "app/job_list_file.h"
#include "gui/about_box.h"
#include "gui/add_files_worker.h"
#include "gui/batch_preparation.h"
#include "gui/batch_run.h"
#include "gui/controls/rect_tracker.h"
#include "gui/controls/track_bar2.h"
#include "gui/dialogs/crop_dialog.h"
#include "gui/dialogs/output_settings_dialog.h"
#include "gui/dialogs/trim_dialog.h"
#include "gui/dialogs/watermark_dialog.h"
#include "gui/file_info_dialog.h"
#include "gui/folder_picker.h"
#include "gui/format_drop_down.h"
#include "gui/job_list_model.h"
#include "gui/job_list_view.h"
#include "gui/main_window.h"
#include "gui/preference_dialog.h"
#include "gui/preview_control.h"
#include "gui/preview_panel.h"
#include "gui/progress_window.h"
#include "gui/video_widget.h"
#include "platform/ini_file.h"
#include "tests/gui/support/gui_harness.h"
#include "tests/support/fixtures.h"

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
  guitest::WaitForAdds(window);
  context.Save(&window, "main-window-rows");
}

// Rows in a window grown to 1400 x 900: the job list and the preview take
// the room. At QT_SCALE_FACTOR=2 on a small screen the same scenario shows
// the window fitted to the screen (`make screenshots` runs it so as
// "main-window-scaled").
void MainWindowLarge(TShotContext& context, const QString& name) {
  app::TfrmMain window;
  ShowMain(window, context);
  window.resize(1400, 900);
  window.AddPaths(
      {guitest::VideoClip3s(), guitest::VideoClip1500ms(), guitest::AudioClip59900ms()});
  guitest::WaitForAdds(window);
  window.JobView().SelectRow(1);
  context.Save(&window, name);
}

void MainWindowLarge(TShotContext& context) {
  MainWindowLarge(context, "main-window-large");
}

void MainWindowScaled(TShotContext& context) {
  app::TfrmMain window;
  ShowMain(window, context);
  window.AddPaths(
      {guitest::VideoClip3s(), guitest::VideoClip1500ms(), guitest::AudioClip59900ms()});
  guitest::WaitForAdds(window);
  context.Save(&window, "main-window-scaled");
}

// An Add that skipped files: the report over the foot of the job list.
void MainWindowSkipped(TShotContext& context) {
  app::TfrmMain window;
  ShowMain(window, context);
  const std::string empty = testsupport::TempFolder("shot_no_media");
  window.AddPaths({guitest::VideoClip3s()});
  guitest::WaitForAdds(window);
  window.AddPaths({guitest::VideoClip3s(), guitest::BrokenFile(), empty,
                   "/home/someone/Videos/gone.mp4", guitest::VideoClip1500ms()});
  guitest::WaitForAdds(window);
  context.Save(&window, "main-window-skipped");
}

// The end of a batch of three, one of which fails: the summary with the
// reason and Open folder; the rows' statuses.
void MainWindowSummary(TShotContext& context) {
  app::TfrmMain window;
  {
    platform::IniFile settings(window.GlobalObject()->SettingsFileName());
    settings.WriteString("settings", "FormatCode", "4");
    settings.WriteString("settings", "OutPutDir", testsupport::TempFolder("shot_summary"));
  }
  ShowMain(window, context);
  const std::string folder = testsupport::TempFolder("shot_summary_in");
  std::vector<std::string> files;
  for (const char* name : {"beach.mkv", "harbour.mkv", "sunset.mkv"}) {
    files.push_back(folder + "/" + name);
    QFile::copy(QString::fromStdString(guitest::VideoClip1500ms()),
                QString::fromStdString(files.back()));
  }
  window.AddPaths(files);
  guitest::WaitForAdds(window);
  QFile broken(QString::fromStdString(files[1]));
  if (broken.open(QIODevice::WriteOnly | QIODevice::Truncate)) broken.write("not a video any more");
  broken.close();
  window.StartClick();
  TShotContext::Settle(300);
  context.Save(&window, "main-window-summary");
}

// A clip playing in the preview, paused after a second.
void MainWindowPreview(TShotContext& context) {
  app::TfrmMain window;
  ShowMain(window, context);
  window.AddPaths({guitest::VideoClip3s()});
  guitest::WaitForAdds(window);
  window.JobView().SelectRow(0);
  window.PreviewControl().PlayClick();
  if (!QTest::qWaitFor([&] { return window.Preview().video->PaintedCount() > 10; }, 10000))
    ++context.Failures;
  window.PreviewControl().PauseClick();
  TShotContext::Settle(300);
  context.Save(&window, "main-window-preview");
  window.PreviewControl().StopPreview();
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

// The drop-down opened on today's formats: their categories lead the list,
// the everyday one expanded.
void MainWindowDropDownToday(TShotContext& context) {
  app::TfrmMain window;
  ShowMain(window, context);
  app::TFormatDropDown& list = window.FormatList();
  const int everyday = list.Rows().FindCategoryRow(28);
  list.Toggle(everyday);
  list.Open(false);
  list.setCurrentRow(everyday + 1);
  context.Save(&window, "main-window-drop-down-today");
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

// A dialog of the main window shown beside it, modeless, and saved.
// The job list's context menu over a selected row, opened where a right
// click would open it.
void JobContextMenu(TShotContext& context) {
  app::TfrmMain window;
  ShowMain(window, context);
  window.AddPaths({guitest::VideoClip3s(), guitest::VideoClip1500ms()});
  guitest::WaitForAdds(window);
  QMenu& menu = window.JobMenu();
  menu.popup(window.mapToGlobal(QPoint(120, 160)));
  if (!QTest::qWaitForWindowExposed(&menu)) ++context.Failures;
  context.Save(&menu, "job-context-menu");
  menu.close();
}

void ShowDialog(QDialog* dialog, TShotContext& context, const QString& name) {
  dialog->move(60, 60);
  dialog->show();
  if (!QTest::qWaitForWindowExposed(dialog)) ++context.Failures;
  TShotContext::Settle(200);
  context.Save(dialog, name);
}

// The output settings dialog of the window, filled from its files.
app::TfrmSettings* SettingsDialog(app::TfrmMain& window) {
  auto* dialog = new app::TfrmSettings(&window, window.GlobalObject()->SettingsFileName(),
                                       window.GlobalObject()->FormatFileName(), nullptr);
  dialog->Prepare();
  return dialog;
}

void OutputSettings(TShotContext& context) {
  app::TfrmMain window;
  ShowMain(window, context);
  auto* dialog = SettingsDialog(window);
  ShowDialog(dialog, context, "output-settings");
  const int category = dialog->Model().List().FindCategoryRow(4);  // "Sony PSP"
  dialog->OpenList();
  dialog->PressRow(category, 5);
  TShotContext::Settle(100);
  context.Save(dialog, "output-settings-list");
  dialog->close();
}

// The output settings dialog with the everyday H.264 entry chosen (the
// first of category 28, opened if it is collapsed).
app::TfrmSettings* EverydayEntrySettings(app::TfrmMain& window) {
  auto* dialog = SettingsDialog(window);
  dialog->OpenList();
  const int category = dialog->Model().List().FindCategoryRow(28);
  if (dialog->Model().List().Rows()[category].Info.Collapsed) dialog->PressRow(category, 5);
  dialog->PressRow(category + 1, 40);
  return dialog;
}

// The dialog on the everyday H.264 entry: constant quality with x264's CRF
// range and speed presets.
void OutputSettingsConstantQuality(TShotContext& context) {
  app::TfrmMain window;
  ShowMain(window, context);
  auto* dialog = EverydayEntrySettings(window);
  ShowDialog(dialog, context, "output-settings-constant-quality");
  dialog->close();
}

// The everyday H.264 entry in the size mode: the size in MB in the bit
// rate's place.
void OutputSettingsFileSize(TShotContext& context) {
  app::TfrmMain window;
  ShowMain(window, context);
  auto* dialog = EverydayEntrySettings(window);
  QComboBox* mode = dialog->RateModeBox();
  const int fit = mode->findText("File size");
  if (fit < 0) {
    ++context.Failures;
  } else {
    mode->setCurrentIndex(fit);
    emit mode->activated(fit);
  }
  ShowDialog(dialog, context, "output-settings-file-size");
  dialog->close();
}

// 24 copies of a short clip named holiday_1.mkv .. holiday_24.mkv in a
// folder of their own.
std::vector<std::string> HolidayClips(const char* folderName) {
  const std::string folder = testsupport::TempFolder(folderName);
  std::vector<std::string> files;
  for (int i = 1; i <= 24; ++i) {
    files.push_back(folder + "/holiday_" + std::to_string(i) + ".mkv");
    std::filesystem::copy_file(guitest::VideoClip1500ms(), files.back(),
                               std::filesystem::copy_options::overwrite_existing);
  }
  return files;
}

// An Add of many files while their probes are held: the rows come as the
// files are probed, the notice bar counts them and offers Cancel.
void MainWindowAdding(TShotContext& context) {
  app::TfrmMain window;
  ShowMain(window, context);
  std::mutex mutex;
  std::condition_variable changed;
  bool letGo = false;
  int probed = 0;
  app::SetAddProbeHook([&](const std::string&) {
    std::unique_lock<std::mutex> lock(mutex);
    ++probed;
    changed.notify_all();
    if (probed > 4) changed.wait(lock, [&] { return letGo; });
  });
  window.AddPaths(HolidayClips("shot_adding"));
  if (!QTest::qWaitFor([&] { return window.Jobs().RowCount() >= 4; }, 10000)) ++context.Failures;
  TShotContext::Settle(300);
  context.Save(&window, "main-window-adding");
  {
    std::lock_guard<std::mutex> lock(mutex);
    letGo = true;
    changed.notify_all();
  }
  guitest::WaitForAdds(window);
  app::SetAddProbeHook(nullptr);
}

// Start's preparation dialog over the main window, while the seventh of
// 24 sources is being read; then cancelled.
void BatchPreparing(TShotContext& context) {
  app::TfrmMain window;
  ShowMain(window, context);
  window.AddPaths(HolidayClips("shot_preparing"));
  guitest::WaitForAdds(window);
  std::atomic<int> read{0};
  std::atomic<bool> letGo{false};
  app::SetPreparationProbeHook([&](const std::string&) {
    if (++read == 7)
      while (!letGo) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  });
  bool shot = false;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, &window, [&] {
    auto* dialog = window.findChild<QProgressDialog*>("dlgPreparing");
    if (dialog == nullptr || !dialog->isVisible() || shot) return;
    shot = true;
    TShotContext::Settle(200);  // the label follows the reading every 50 ms
    context.Save(dialog, "batch-preparing");
    if (auto* cancel = dialog->findChild<QPushButton*>()) cancel->click();
    letGo = true;
  });
  poll.start(20);
  window.StartClick();
  letGo = true;
  app::SetPreparationProbeHook(nullptr);
  if (!shot) ++context.Failures;
}

// The list as it comes back after the program ended during a batch: a done
// row greyed and unchecked, the converting one interrupted, a failed one
// with its reason.
void MainWindowRestored(TShotContext& context) {
  app::TfrmMain window;
  ShowMain(window, context);
  window.AddPaths(
      {guitest::VideoClip3s(), guitest::VideoClip1500ms(), guitest::AudioClip59900ms()});
  guitest::WaitForAdds(window);
  app::TJobList& jobs = window.Jobs();
  std::vector<app::TJob> saved;
  for (int row = 0; row < jobs.RowCount(); ++row) saved.push_back(jobs.Job(row));
  if (saved.size() != 3) {
    ++context.Failures;
    return;
  }
  saved[0].Status = app::TJobStatus::Done;
  saved[1].Status = app::TJobStatus::Converting;
  saved[1].Percent = 40;
  saved[2].Status = app::TJobStatus::Failed;
  saved[2].FailReason = "Disk full";
  while (jobs.RowCount() > 0) jobs.RemoveRow(0);
  for (app::TJob& job : saved) jobs.AddJob(app::RestoredJob(std::move(job)));
  TShotContext::Settle(200);
  context.Save(&window, "main-window-restored");
}

void Preferences(TShotContext& context) {
  app::TfrmMain window;
  ShowMain(window, context);
  auto* dialog = new app::TfrmPreference(&window, window.GlobalObject()->SettingsFileName());
  dialog->Prepare();
  ShowDialog(dialog, context, "preferences");
  dialog->close();
}

void FileInformation(TShotContext& context) {
  app::TfrmMain window;
  ShowMain(window, context);
  window.AddPaths({guitest::VideoClip3s()});
  guitest::WaitForAdds(window);
  auto* dialog = new app::TfrmFileInfo(&window);
  dialog->Prepare(guitest::VideoClip3s());
  if (!QTest::qWaitFor([&] { return !dialog->Reading(); }, 10000)) ++context.Failures;
  ShowDialog(dialog, context, "file-information");
  dialog->close();
}

void FolderPicker(TShotContext& context) {
  app::TfrmMain window;
  ShowMain(window, context);
  auto* picker = new app::TfmDirectory(&window);
  picker->Prepare();
  TShotContext::Settle(300);  // the folder tree fills itself in the background
  ShowDialog(picker, context, "folder-picker");
  picker->close();
}

// The progress window while it converts a 20 s clip, with its preview
// picture; then cancelled. The batch is held for a moment at its first
// report, so the picture is there whatever the machine's speed.
void ProgressWindowConverting(TShotContext& context) {
  app::TfrmMain window;
  ShowMain(window, context);
  platform::IniFile settings(window.GlobalObject()->SettingsFileName());
  settings.WriteString("settings", "FormatCode", "4");
  settings.WriteString("settings", "OutPutDir", testsupport::TempFolder("shot_progress"));
  window.AddPaths({testsupport::Fixture(
      "shot_progress_20s.mp4", {"-f", "lavfi", "-i", "testsrc2=size=640x360:rate=25", "-t", "20",
                                "-c:v", "mpeg4", "-q:v", "4"})});
  guitest::WaitForAdds(window);
  window.CCAVC().SetProgressInterval(100);
  app::TBatchRun& batch = window.BatchRun();
  bool shot = false;
  QObject::connect(&batch, &app::TBatchRun::TaskCounterShown, &batch, [&] {
    if (shot) return;
    shot = true;
    QTimer::singleShot(0, &batch, [&] {
      app::TfrmProgress* progress = batch.ProgressWindow();
      progress->btnPause->click();
      TShotContext::Settle(400);  // the preview repaints from the latest frame
      progress->btnResume->click();
      context.Save(progress, "progress-window");
      progress->btnCancel->click();
    });
  });
  window.StartClick();
  TShotContext::Settle(300);
  if (!shot) ++context.Failures;
}

// The watermark dialog on a test picture, paused, with a text entry and a
// half-transparent picture placed in the top-left corner.
void WaterMark(TShotContext& context) {
  app::TfrmMain window;
  ShowMain(window, context);
  const std::string clip = testsupport::Fixture(
      "shot_watermark_640x360.mp4", {"-f", "lavfi", "-i", "testsrc2=size=640x360:rate=25", "-t",
                                     "5", "-c:v", "mpeg4", "-q:v", "4"});
  window.AddPaths({clip});
  guitest::WaitForAdds(window);
  QImage logo(96, 48, QImage::Format_ARGB32);
  logo.fill(qRgba(255, 200, 0, 0));
  for (int y = 4; y < 44; ++y)
    for (int x = 4; x < 92; ++x) logo.setPixel(x, y, qRgba(255, 200, 0, x < 48 ? 255 : 120));
  const std::string picture = testsupport::TempFolder("shot_watermark") + "/logo.png";
  logo.save(QString::fromStdString(picture));
  guitest::TScriptedFileChoice files;
  files.Queue({picture});

  auto* dialog = new dialogs::TfrmWaterMark(&window);
  dialog->Prepare(window.Jobs().Record(0), true);
  ShowDialog(dialog, context, "watermark-opened");
  for (int i = 0; i < 50 && dialog->FramesShown() == 0; ++i) TShotContext::Settle(100);
  dialog->findChild<QAbstractButton*>("imgbtnpause")->click();
  dialog->AddText();
  dialog->MoveSelected(380, 300);
  dialog->AddImage();
  dialog->MoveSelected(16, 16);
  dialog->findChild<QSlider*>("trcTextTran")->setValue(255);
  TShotContext::Settle(300);
  context.Save(dialog, "watermark");
  dialog->close();
}

// A 640 x 360 film in a 640 x 480 frame (black bars above and below), 4 s.
std::string LetterboxedFilm() {
  return testsupport::Fixture(
      "shot_letterbox_640x480.mp4",
      {"-f", "lavfi", "-i", "testsrc2=size=640x360:rate=25:duration=4", "-vf",
       "pad=640:480:0:60:black,format=yuv420p", "-c:v", "libx264", "-an"});
}

void CropDialog(TShotContext& context) {
  app::TfrmMain window;
  ShowMain(window, context);
  window.AddPaths({LetterboxedFilm()});
  guitest::WaitForAdds(window);
  // The dialog as the context menu shows it, not modal here so that it can
  // be grabbed: the bars found by Detect, a little contrast.
  auto* crop =
      new dialogs::TfrmCrop(window.Jobs(), 0, window.GlobalObject()->SettingsFileName(), &window);
  crop->show();
  if (!QTest::qWaitForWindowExposed(crop)) ++context.Failures;
  // The bars found at opening are offered on the Crop page.
  for (int i = 0; i < 100 && !crop->BarsLookedFor(); ++i) TShotContext::Settle(100);
  TShotContext::Settle(600);
  context.Save(crop, "crop-dialog-bars-offered");
  // One click cuts them; the margins show in source pixels; a little
  // contrast.
  crop->ApplyOfferedBars();
  crop->spedtContrast->setValue(30);
  TShotContext::Settle(1200);
  context.Save(crop, "crop-dialog");
  crop->reject();
}

void TrimDialog(TShotContext& context) {
  app::TfrmMain window;
  ShowMain(window, context);
  window.AddPaths({LetterboxedFilm()});
  guitest::WaitForAdds(window);
  auto* trim =
      new dialogs::TfrmTrim(window.Jobs(), window.GlobalObject()->SettingsFileName(), &window);
  trim->SetRow(0);
  trim->show();
  if (!QTest::qWaitForWindowExposed(trim)) ++context.Failures;
  // A start mark at 1 s and an end mark at 3 s.
  QTest::mouseClick(trim->trcPosition, Qt::LeftButton, Qt::NoModifier, QPoint(630, 10));
  QTest::mouseClick(trim->trcPosition, Qt::LeftButton, Qt::NoModifier, QPoint(220, 10));
  TShotContext::Settle(1200);
  context.Save(trim, "trim-dialog");
  // Typed times with fractions, paused on the start mark's picture.
  trim->imgbtnpause->click();
  for (auto [field, text] :
       {std::pair{trim->edtStart, "1.25"}, std::pair{trim->edtTrimLength, "0:00:03.500"}}) {
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, text);
    QTest::keyClick(field, Qt::Key_Return);
  }
  trim->edtTrimLength->clearFocus();
  TShotContext::Settle(1200);
  context.Save(trim, "trim-dialog-typed");
  trim->reject();
}

constexpr TScenario kScenarios[] = {
    {"main-window-empty", MainWindowEmpty},
    {"main-window-rows", MainWindowWithRows},
    {"main-window-drop-down", MainWindowDropDown},
    {"main-window-drop-down-today", MainWindowDropDownToday},
    {"main-window-preview", MainWindowPreview},
    {"main-window-large", MainWindowLarge},
    {"main-window-skipped", MainWindowSkipped},
    {"main-window-summary", MainWindowSummary},
    // Run alone at QT_SCALE_FACTOR=2 on a 1400 x 1000 screen (`make
    // screenshots` does).
    {"main-window-scaled", MainWindowScaled},
    {"about-box", AboutBox},
    {"output-settings", OutputSettings},
    {"output-settings-constant-quality", OutputSettingsConstantQuality},
    {"output-settings-file-size", OutputSettingsFileSize},
    {"main-window-adding", MainWindowAdding},
    {"main-window-restored", MainWindowRestored},
    {"batch-preparing", BatchPreparing},
    {"preferences", Preferences},
    {"file-information", FileInformation},
    {"folder-picker", FolderPicker},
    {"progress-window", ProgressWindowConverting},
    {"job-context-menu", JobContextMenu},
    {"watermark", WaterMark},
    {"crop-dialog", CropDialog},
    {"trim-dialog", TrimDialog},
};

}  // namespace

std::span<const TScenario> Scenarios() {
  return kScenarios;
}

}  // namespace screenshots
