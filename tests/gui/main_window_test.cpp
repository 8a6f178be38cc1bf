// The main window driven as a user would: adding, removing and clearing
// jobs, the format drop-down, closing with the exit question, the context
// menu's enabling rule, the exception display and the desktop requests.
// Message answers and open-dialog choices are scripted through the seams.
#include <sys/stat.h>
#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include "app/format_catalogue.h"
#include "app/skipped_files.h"
#include "gui/about_box.h"
#include "gui/add_files_worker.h"
#include "gui/controls/track_bar2.h"
#include "gui/folder_picker.h"
#include "gui/format_drop_down.h"
#include "gui/gui_application.h"
#include "gui/job_list_model.h"
#include "gui/job_list_view.h"
#include "gui/main_window.h"
#include "gui/notice_bar.h"
#include "gui/preview_panel.h"
#include "gui/skin.h"
#include "gui/splash_window.h"
#include "media/binding/engine_log.h"
#include "media/engine/engine_exception.h"
#include "platform/ini_file.h"
#include "tests/gui/support/gui_harness.h"
#include "tests/support/fixtures.h"

namespace {

namespace fs = std::filesystem;
using platform::MsgAnswer;

// `count` distinct copies of the 1.5 s clip in a new folder ("job0.mkv" ...).
std::vector<std::string> ClipCopies(int count) {
  const std::string folder = testsupport::TempFolder("gui_copies");
  std::vector<std::string> files;
  for (int i = 0; i < count; ++i) {
    files.push_back(folder + "/job" + std::to_string(i) + ".mkv");
    fs::copy_file(guitest::VideoClip1500ms(), files.back());
  }
  return files;
}

}  // namespace

class TMainWindowTest : public QObject {
  Q_OBJECT

 private:
  guitest::TGuiSeams seams_;
  std::unique_ptr<app::TfrmMain> window_;

  app::TJobList& Jobs() { return window_->Jobs(); }
  QTreeView* JobView() { return window_->findChild<QTreeView*>("lvFIles"); }
  QLineEdit* FormatBox() { return window_->findChild<QLineEdit*>("edt1"); }
  app::TFormatDropDown& List() { return window_->FormatList(); }
  platform::IniFile SettingsIni() { return platform::IniFile(seams_.Settings->SettingsFile()); }

  void AddThroughDialog(std::vector<std::string> files) {
    seams_.Files->Queue(std::move(files));
    window_->AddClick();
    guitest::WaitForAdds(*window_);
  }

  // A new window on the same settings folder, as at the next start.
  void Restart() {
    window_.reset();
    window_ = std::make_unique<app::TfrmMain>();
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
  }

 private slots:
  void init() {
    seams_.Start();
    Restart();
  }

  void cleanup() {
    window_.reset();
    seams_.Stop();
  }

  void windowHasItsSizeAndNamedControls() {
    QCOMPARE(window_->size(), QSize(920, 570));
    for (const char* name :
         {"lvFIles",       "edt1",       "imgbtn1",   "lst1",        "btnOptions",  "edDirectory",
          "btnBrowse",     "btnOpen",    "btnAdd",    "btnRemove",   "btnClear",    "btnEdit",
          "btnSettings",   "btnStart",   "btnExit",   "btnMenuFile", "btnMenuEdit", "btnMenuHelp",
          "btnPreference", "btnWebsite", "lblTitle",  "mmoLog",      "pan1",        "imgbtnPlay",
          "imgbtnPause",   "imgbtnStop", "imgbtnPre", "imgbtnNext",  "imgbtnSnap",  "imgbtnMute",
          "trcVolume",     "trcPreview", "lblTime",   "lblPTS",      "imgPreview"})
      QVERIFY2(window_->findChild<QWidget*>(name) != nullptr, name);
    // Picture-only buttons carry an accessible name.
    for (const char* name : {"imgbtn1", "imgbtnPlay", "imgbtnMute", "imgbtnSnap"})
      QVERIFY2(!window_->findChild<QWidget*>(name)->accessibleName().isEmpty(), name);
    QVERIFY(!window_->findChild<QWidget*>("mmoLog")->isVisible());
  }

  // 920 x 570 is the least size; a larger window gives the job list and
  // the preview the room, the rows below them move down, the buttons at
  // the top right keep to the edge; the size is there at the next start.
  void windowGrowsAndKeepsItsSize() {
    QCOMPARE(window_->minimumSize(), QSize(920, 570));
    AddThroughDialog({guitest::VideoClip3s()});
    window_->resize(1400, 900);
    QCOMPARE(window_->size(), QSize(1400, 900));
    const QRect list = JobView()->geometry();
    const QRect preview = window_->Preview().geometry();
    QCOMPARE(list.height(), 372 + 330);
    QVERIFY(list.width() > 506 + 150);
    QVERIFY(preview.width() > 385 + 150);
    QVERIFY(preview.height() <= list.height());
    QVERIFY(preview.left() > list.right());
    QVERIFY(preview.right() < 1400);
    // The video panel keeps the first size's proportion (385 x 278).
    const QRect video = window_->findChild<QWidget*>("pan1")->geometry();
    QCOMPARE(video.size(), QSize(preview.width(), preview.height() - 92));
    QVERIFY(std::abs(video.height() - video.width() * 278 / 385) <= 1);
    // The path columns take the list's added width.
    QVERIFY(JobView()->header()->sectionSize(app::jcSource) > 140 + 100);
    QVERIFY(JobView()->header()->sectionSize(app::jcDestination) > 120 + 100);
    QCOMPARE(window_->JobView().ShownText(0, app::jcDestination), QString("gui_clip_3s_(new).mp4"));
    const QWidget* volume = window_->findChild<QWidget*>("trcVolume");
    QVERIFY(volume->geometry().right() < preview.width());
    for (const char* name : {"edt1", "btnOptions", "edDirectory", "btnBrowse", "btnOpen"}) {
      const QRect r = window_->findChild<QWidget*>(name)->geometry();
      QVERIFY2(r.top() > list.bottom() && r.bottom() < 900 && r.right() <= list.right(), name);
    }
    QCOMPARE(window_->findChild<QWidget*>("btnWebsite")->geometry().right(), 1400 - 13);
    QVERIFY(window_->close());  // the exit question answered Yes
    QCOMPARE(SettingsIni().ReadString("mainwindow", "Width", ""), std::string("1400"));
    QCOMPARE(SettingsIni().ReadString("mainwindow", "Height", ""), std::string("900"));
    Restart();
    QCOMPARE(window_->size(), QSize(1400, 900));
    // A stored size below the least is not taken.
    SettingsIni().WriteString("mainwindow", "Width", "300");
    Restart();
    QCOMPARE(window_->size(), QSize(920, 570));
  }

  void addProbesClipsAndSkipsBrokenFile() {
    AddThroughDialog({guitest::VideoClip3s(), guitest::BrokenFile(), guitest::VideoClip1500ms(),
                      guitest::AudioClip59900ms()});
    QCOMPARE(seams_.Files->Calls(), 1);
    QCOMPARE(seams_.Files->LastRequest().SelectedFilter.rfind("All Supported Video Formats (", 0),
             size_t{0});
    QCOMPARE(Jobs().RowCount(), 3);
    struct Expect {
      const char* length;
      const char* destination;
    } expect[] = {{"3", "gui_clip_3s_(new).mp4"},
                  {"1", "gui_clip_1500ms_(new).mp4"},
                  {"59", "gui_clip_59900ms_(new).mp4"}};
    for (int row = 0; row < 3; ++row) {
      QCOMPARE(Jobs().Text(row, app::jcLength), std::string(expect[row].length));
      QCOMPARE(Jobs().Text(row, app::jcTrimmedLength), std::string(expect[row].length));
      QCOMPARE(Jobs().Text(row, app::jcDestination), std::string(expect[row].destination));
      QCOMPARE(Jobs().Text(row, app::jcProgress), std::string());
      QVERIFY(Jobs().Checked(row));
      const app::TlvFilesRecord& record = Jobs().Record(row);
      QCOMPARE(record.FileName, Jobs().Text(row, app::jcSource));
      QCOMPARE(record.Zoom, std::string("lbox"));
      QVERIFY(app::EffectsNeutral(record));
    }
    QCOMPARE(Jobs().Record(2).SelectionIndex, 3);  // its place in the selection
    QVERIFY(seams_.Messages->Shown().empty());     // no box for the broken file
    QCOMPARE(JobView()->model()->columnCount(), 6);
    QVERIFY(JobView()->header()->isVisible());
    QCOMPARE(JobView()->header()->sectionSize(0), 140);
    QVERIFY(window_->findChild<QWidget*>("btnStart")->isEnabled());
  }

  void addRefusesWhatIsNotARegularFileWithoutOpeningIt() {
    // A named pipe without a writer would hold the window in open() for
    // good; the dialog's and the command line's paths both refuse it.
    const std::string pipe = testsupport::TempFolder("gui_add_pipe") + "/pipe.mp4";
    QCOMPARE(mkfifo(pipe.c_str(), 0600), 0);
    AddThroughDialog({pipe, "/dev/zero", guitest::VideoClip1500ms()});
    QCOMPARE(Jobs().RowCount(), 1);
    QCOMPARE(Jobs().Record(0).FileName, guitest::VideoClip1500ms());
    window_->AddPaths({pipe, guitest::VideoClip3s()});
    guitest::WaitForAdds(*window_);
    QCOMPARE(Jobs().RowCount(), 2);
    QCOMPARE(Jobs().Record(1).FileName, guitest::VideoClip3s());
  }

  void aSettingsFileOfJunkIsKeptAsBakAndTheUserIsTold() {
    const std::string file = seams_.Settings->SettingsFile();
    const std::string junk =
        "\x7f"
        "ELF\x01\x02 not settings\n";
    window_.reset();
    std::ofstream(file, std::ios::binary) << junk;
    Restart();
    QCOMPARE(seams_.Messages->Shown().size(), size_t{1});
    QCOMPARE(seams_.Messages->Shown()[0].caption, std::string("Warning"));
    QCOMPARE(seams_.Messages->Shown()[0].text, "The settings file " + file +
                                                   " held no settings. It was kept as " + file +
                                                   ".bak and the settings were reset.");
    std::ifstream kept(file + ".bak", std::ios::binary);
    QCOMPARE(std::string(std::istreambuf_iterator<char>(kept), std::istreambuf_iterator<char>()),
             junk);
    QVERIFY(!SettingsIni().ReadSections().empty());
    // The next start has nothing to say.
    Restart();
    QCOMPARE(seams_.Messages->Shown().size(), size_t{1});
  }

  void addSkipsDuplicatesFoldersAndCancel() {
    const std::string clip = guitest::VideoClip3s();
    AddThroughDialog({clip});
    AddThroughDialog({clip});
    QCOMPARE(Jobs().RowCount(), 1);
    AddThroughDialog({fs::path(clip).parent_path().string()});
    QCOMPARE(Jobs().RowCount(), 1);
    window_->AddClick();  // cancelled dialog
    QCOMPARE(Jobs().RowCount(), 1);
  }

  void removeSelectsFollowingRow_data() {
    QTest::addColumn<int>("removed");
    QTest::addColumn<int>("selected");
    QTest::newRow("last of five") << 4 << 3;
    QTest::newRow("second of five") << 1 << 1;
    QTest::newRow("first of five") << 0 << 0;
  }

  void removeSelectsFollowingRow() {
    QFETCH(int, removed);
    QFETCH(int, selected);
    const auto files = ClipCopies(5);
    AddThroughDialog(files);
    QCOMPARE(Jobs().RowCount(), 5);
    JobView()->setCurrentIndex(window_->JobModel().index(removed, 0));
    window_->RemoveClick();
    QCOMPARE(Jobs().RowCount(), 4);
    QVERIFY(!Jobs().HasSource(files[removed]));
    const auto rows = JobView()->selectionModel()->selectedRows();
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().row(), selected);
  }

  void removingOnlyRowAndClearingGoBackToListStyle() {
    AddThroughDialog({guitest::VideoClip3s()});
    QSignalSpy emptied(window_.get(), &app::TfrmMain::JobListEmptied);
    window_->RemoveClick();
    QCOMPARE(Jobs().RowCount(), 0);
    QCOMPARE(JobView()->model()->columnCount(), 0);
    QVERIFY(!JobView()->header()->isVisible());
    QCOMPARE(emptied.count(), 1);
    window_->RemoveClick();  // nothing selected: nothing happens
    QCOMPARE(emptied.count(), 1);

    AddThroughDialog(ClipCopies(3));
    window_->ClearClick();
    QCOMPARE(Jobs().RowCount(), 0);
    QCOMPARE(JobView()->model()->columnCount(), 0);
    QCOMPARE(emptied.count(), 2);
    window_->ClearClick();  // already empty
    QCOMPARE(emptied.count(), 2);
  }

  void droppedAndGivenPathsAreAdded() {
    const std::string folder = testsupport::TempFolder("gui_drop");
    fs::create_directories(folder + "/sub");
    fs::copy_file(guitest::VideoClip1500ms(), folder + "/sub/b.MKV");
    fs::copy_file(guitest::VideoClip3s(), folder + "/a.mp4");
    std::ofstream(folder + "/notes.txt") << "not media\n";
    auto* mime = new QMimeData;
    mime->setUrls({QUrl::fromLocalFile(QString::fromStdString(folder))});
    QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(JobView()->viewport(), &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(20, 20), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(JobView()->viewport(), &drop);
    delete mime;
    guitest::WaitForAdds(*window_);
    QCOMPARE(Jobs().RowCount(), 2);
    QCOMPARE(Jobs().Text(0, app::jcSource), folder + "/a.mp4");
    QCOMPARE(Jobs().Text(1, app::jcSource), folder + "/sub/b.MKV");
    // Command-line files go the same way.
    window_->AddPaths({guitest::AudioClip59900ms()});
    guitest::WaitForAdds(*window_);
    QCOMPARE(Jobs().RowCount(), 3);
  }

  void addingManyFilesKeepsTheWindowAnswering() {
    const auto files = ClipCopies(12);
    // A call queued before the Add runs while the files are still being
    // added: the event loop is served between files.
    int rowsWhenServed = -1;
    QMetaObject::invokeMethod(
        window_.get(), [&] { rowsWhenServed = Jobs().RowCount(); }, Qt::QueuedConnection);
    window_->AddPaths(files);
    guitest::WaitForAdds(*window_);
    QCOMPARE(Jobs().RowCount(), 12);
    QVERIFY(rowsWhenServed >= 0 && rowsWhenServed < 12);
    QCOMPARE(window_->SelectedRow(), 0);
  }

  // The files of an Add are probed on a worker: while a probe is held (as a
  // file on a stuck disk or a slow mount holds it) the window's loop runs,
  // the count shows with Cancel, and the rows and the report come once the
  // probes are done. Cancel ends the Add after the file being probed.
  void addProbesAwayFromTheWindowWhichKeepsAnswering() {
    std::mutex mutex;
    std::condition_variable changed;
    bool letGo = false;
    int held = 0;  // probes waiting in the hook
    std::set<std::thread::id> probedOn;
    const std::thread::id windowThread = std::this_thread::get_id();
    app::SetAddProbeHook([&](const std::string&) {
      std::unique_lock<std::mutex> lock(mutex);
      probedOn.insert(std::this_thread::get_id());
      // A probe on the window's thread is not held (it would hold the test
      // too): the checks below then fail.
      if (std::this_thread::get_id() == windowThread) return;
      ++held;
      changed.notify_all();
      changed.wait(lock, [&] { return letGo; });
      --held;
    });
    auto release = [&] {
      std::lock_guard<std::mutex> lock(mutex);
      letGo = true;
      changed.notify_all();
    };
    auto hold = [&] {
      std::lock_guard<std::mutex> lock(mutex);
      letGo = false;
    };
    auto waitUntilHeld = [&] {
      std::unique_lock<std::mutex> lock(mutex);
      changed.wait(lock, [&] { return held > 0; });
    };
    // However the test ends, no probe stays held and the hook goes.
    const auto done = qScopeGuard([&] {
      release();
      guitest::WaitForAdds(*window_);
      app::SetAddProbeHook(nullptr);
    });
    std::vector<std::string> files = ClipCopies(12);
    files.push_back(guitest::BrokenFile());

    window_->AddPaths(files);
    bool served = false;
    QTimer::singleShot(0, window_.get(), [&] { served = true; });
    while (!served)
      QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    QCOMPARE(Jobs().RowCount(), 0);
    QVERIFY(window_->Adding());
    QVERIFY(window_->AddProgress().isVisible());
    QCOMPARE(window_->AddProgress().Text(), QString("Adding files: 0 of 13"));
    release();
    guitest::WaitForAdds(*window_);
    QCOMPARE(Jobs().RowCount(), 12);
    for (int row = 0; row < 12; ++row) QCOMPARE(Jobs().Record(row).FileName, files[row]);
    QVERIFY(!window_->AddProgress().isVisible());
    QVERIFY(window_->SkippedReport().isVisible());
    QVERIFY(window_->SkippedReport().Text().startsWith("1 file was not added:"));
    {
      std::lock_guard<std::mutex> lock(mutex);
      QCOMPARE(probedOn.size(), size_t{1});
      QVERIFY(probedOn.count(windowThread) == 0);
    }

    // Cancel while the first file of the next Add is held: that one is
    // still added, no other.
    window_->ClearClick();
    hold();
    window_->AddPaths(files);
    served = false;
    QTimer::singleShot(0, window_.get(), [&] { served = true; });
    while (!served)
      QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    QVERIFY(window_->AddProgress().isVisible());
    waitUntilHeld();
    window_->AddProgress().ActionButton()->click();
    release();
    guitest::WaitForAdds(*window_);
    QCOMPARE(Jobs().RowCount(), 1);
    QCOMPARE(Jobs().Record(0).FileName, files[0]);
    QVERIFY(!window_->AddProgress().isVisible());
  }

  void contextMenuFollowsEnablingRule() {
    auto enabledItems = [this] {
      QStringList on;
      for (QAction* a : window_->JobMenu().actions())
        if (!a->isSeparator() && a->isEnabled()) on << a->text();
      return on;
    };
    window_->UpdateJobCommands();
    QCOMPARE(enabledItems(), QStringList{"&Add"});
    AddThroughDialog({guitest::VideoClip3s()});
    window_->UpdateJobCommands();
    QCOMPARE(enabledItems().size(), 8);
    JobView()->clearSelection();
    window_->UpdateJobCommands();
    QCOMPARE(enabledItems(), QStringList{"&Add"});
  }

  // With the program's skin, the control with the keyboard focus looks
  // different from the same control without it.
  void keyboardFocusIsVisible() {
    app::skin::Apply(*qApp);
    AddThroughDialog({guitest::VideoClip3s()});
    for (const char* name : {"btnBrowse", "btnMenuFile", "btnStart", "edDirectory", "lvFIles"}) {
      auto* widget = window_->findChild<QWidget*>(name);
      window_->findChild<QWidget*>("btnAdd")->setFocus();
      QApplication::processEvents();
      const QImage without = widget->grab().toImage();
      widget->setFocus();
      QApplication::processEvents();
      QVERIFY2(widget->hasFocus(), name);
      QVERIFY2(widget->grab().toImage() != without, name);
    }
    qApp->setStyleSheet({});
  }

  // The File menu's Remove, Clear, Settings and Start are enabled exactly
  // when the toolbar's are; Edit and Settings, like Remove, Clear and
  // Start, look disabled on an empty list.
  void fileMenuAndToolbarEnableAlike() {
    auto check = [this](bool rows) {
      for (const char* name : {"btnRemove", "btnClear", "btnEdit", "btnSettings", "btnStart"})
        QVERIFY2(window_->findChild<QToolButton*>(name)->isEnabled() == rows, name);
      QVERIFY(window_->findChild<QToolButton*>("btnAdd")->isEnabled());
      QStringList on;
      for (QAction* a : window_->FileMenu().actions())
        if (!a->isSeparator() && a->isEnabled()) on << a->text();
      const QStringList expected =
          rows ? QStringList{"&Add",   "&Remove",         "&Clear",          "Se&ttings",
                             "&Start", "&Import List...", "E&xport List...", "&Exit"}
               : QStringList{"&Add", "&Import List...", "&Exit"};
      QCOMPARE(on, expected);
    };
    check(false);
    AddThroughDialog({guitest::VideoClip3s()});
    check(true);
    window_->ClearClick();
    check(false);
    AddThroughDialog({guitest::VideoClip3s()});
    window_->RemoveClick();
    check(false);
  }

  void freshSettingsShowCollapsedCatalogue() {
    QCOMPARE(List().count(), app::kFormatCategoryCount);
    for (const auto& row : List().Rows().Rows()) QVERIFY(row.Info.Collapsed);
    // A new user starts on the everyday H.264 entry.
    QCOMPARE(FormatBox()->text(), QString::fromStdString(app::FormatEntryName(2800)));
    QCOMPARE(List().currentRow(), -1);
    QVERIFY(!List().IsOpen());
  }

  void expandingAndCollapsingInsertsAndRemovesEntries() {
    const int category = List().Rows().FindCategoryRow(27);
    QVERIFY(List().Toggle(category));
    QCOMPARE(List().count(), app::kFormatCategoryCount + 18);
    QCOMPARE(List().item(category + 1)->text(), QString("MP3 MPEG Layer-3 Audio (*.mp3)"));
    QCOMPARE(List().item(category + 18)->text(), QString("MMF - Yamaha SMAF audio (*.mmf)"));
    // Expanding the category before it puts its rows between the two.
    const int before = List().Rows().FindCategoryRow(26);
    QVERIFY(List().Toggle(before));
    QVERIFY(List().Toggle(List().Rows().FindCategoryRow(27)));
    QCOMPARE(List().count(), app::kFormatCategoryCount + 11);
    QCOMPARE(List().item(List().count() - 1)->text(), QString("General Audio formats"));
  }

  // The names a user reads are spelt right; a name stored with the old
  // spelling still selects its entry, and the settings keep it as stored
  // until another entry is chosen.
  void formatNamesAreSpeltRightAndOldStoredNamesStillRead() {
    SettingsIni().WriteString("settings", "FormatName", "DVD - NTSC MPEG-2 Moive (*.mpg)");
    SettingsIni().WriteString("settings", "FormatCode", "2200");
    Restart();
    QCOMPARE(FormatBox()->text(), QString("DVD - NTSC MPEG-2 Movie (*.mpg)"));
    QVERIFY(List().Toggle(List().Rows().FindCategoryRow(22)));
    List().Open(false);
    const int row = List().currentRow();
    QVERIFY(row >= 0);
    QCOMPARE(List().Rows().Rows()[row].Info.Code, 2200);
    QCOMPARE(List().item(row)->text(), QString("DVD - NTSC MPEG-2 Movie (*.mpg)"));
    List().Close();
    QCOMPARE(SettingsIni().ReadString("settings", "FormatName", ""),
             std::string("DVD - NTSC MPEG-2 Moive (*.mpg)"));
    QStringList shown;
    for (int i = 0; i < List().count(); ++i) shown << List().item(i)->text();
    for (const char* wrong : {"Moive", "formates", "Advenced", "Meida", "Nitendeo", "iTuns"})
      QVERIFY2(!shown.join("\n").contains(wrong), wrong);
    QVERIFY(shown.contains("Nintendo WII"));
    QStringList menu;
    for (QAction* a : window_->JobMenu().actions()) menu << a->text();
    QVERIFY(menu.contains("Video &Information"));
  }

  void openingUpwardsWithItsHeight() {
    List().Open(false);
    QVERIFY(List().IsOpen());
    QCOMPARE(List().height(), 422);  // 28 rows x 20 exceed 422
    QCOMPARE(List().geometry().bottom() + 1, FormatBox()->geometry().top());
    QCOMPARE(List().x(), FormatBox()->x());
    QCOMPARE(List().width(), 334);
    // A click on the arrow button closes it again.
    QTest::mouseClick(window_->findChild<QWidget*>("imgbtn1"), Qt::LeftButton);
    QVERIFY(!List().IsOpen());
    // A click on the box opens it.
    QTest::mouseClick(FormatBox(), Qt::LeftButton);
    QVERIFY(List().IsOpen());
  }

  void pressOutsideOrFocusLossCloses() {
    List().Open(false);
    QTest::mousePress(JobView()->viewport(), Qt::LeftButton, {}, QPoint(30, 30));
    QVERIFY(!List().IsOpen());
    List().Open(false);
    // Moving over a row selects it; a press on a category's caption opens
    // it (the first row: today's everyday category, 7 entries).
    QTest::mouseMove(List().viewport(), QPoint(100, 50));
    QCOMPARE(List().currentRow(), List().indexAt(QPoint(100, 50)).row());
    QTest::mousePress(List().viewport(), Qt::LeftButton, {}, QPoint(100, 10));
    QVERIFY(List().IsOpen());
    QCOMPARE(List().count(), app::kFormatCategoryCount + 7);
    emit qApp->applicationStateChanged(Qt::ApplicationInactive);
    QVERIFY(!List().IsOpen());
  }

  // A keyboard user reaches every entry: Right or Enter opens a category,
  // Left closes it, Enter chooses an entry; typing narrows the list through
  // the filter field, Down goes back into the list.
  void keyboardAndFilterReachEveryEntry() {
    List().Open(false);
    QVERIFY(List().FilterField()->isVisible());
    const int psp = List().Rows().FindCategoryRow(4);
    List().setCurrentRow(psp);
    QTest::keyClick(&List(), Qt::Key_Right);
    QCOMPARE(List().count(), app::kFormatCategoryCount + 5);
    QTest::keyClick(&List(), Qt::Key_Left);
    QCOMPARE(List().count(), app::kFormatCategoryCount);
    QTest::keyClick(&List(), Qt::Key_Return);
    QCOMPARE(List().count(), app::kFormatCategoryCount + 5);
    QTest::keyClick(&List(), Qt::Key_Down);
    QCOMPARE(List().currentRow(), psp + 1);
    QTest::keyClick(&List(), Qt::Key_Left);  // from an entry back to its category
    QCOMPARE(List().currentRow(), psp);

    // Typing in the list goes to the filter: by codec ("hevc" is nowhere in
    // the names) and container.
    QTest::keyClicks(&List(), "hevc mkv");
    QCOMPARE(List().FilterField()->text(), QString("hevc mkv"));
    QCOMPARE(List().count(), 2);  // "Archive and Editing" and its H.265 MKV entry
    QCOMPARE(List().item(1)->text(), QString("H.265 MKV 10-bit Archive (*.mkv)"));
    QCOMPARE(List().currentRow(), 1);
    QTest::keyClick(List().FilterField(), Qt::Key_Return);
    QVERIFY(!List().IsOpen());
    QVERIFY(!List().FilterField()->isVisible());
    QCOMPARE(FormatBox()->text(), QString("H.265 MKV 10-bit Archive (*.mkv)"));
    QCOMPARE(SettingsIni().ReadString("settings", "FormatCode", ""), std::string("3100"));
    // Closing gave the rows back as they were.
    QCOMPARE(List().count(), app::kFormatCategoryCount + 5);
    QCOMPARE(List().FilterField()->text(), QString());

    List().Open(false);
    QTest::keyClicks(&List(), "opus");
    QTest::keyClick(List().FilterField(), Qt::Key_Down);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(&List()));
    QTest::keyClick(&List(), Qt::Key_Escape);
    QVERIFY(!List().IsOpen());
  }

  void choosingAnEntryStoresNameAndCode() {
    const int category = List().Rows().FindCategoryRow(21);
    // A press on the first 20 pixels of a category row expands it.
    List().Open(false);
    QRect rect = List().visualItemRect(List().item(category));
    QTest::mousePress(List().viewport(), Qt::LeftButton, {}, rect.topLeft() + QPoint(8, 10));
    QCOMPARE(List().count(), app::kFormatCategoryCount + 9);
    const int entry = List().Rows().FindRowByText("HD MPEG2-TS Video (*.ts)");
    QCOMPARE(entry, category + 9);
    List().scrollToItem(List().item(entry));
    rect = List().visualItemRect(List().item(entry));
    QTest::mousePress(List().viewport(), Qt::LeftButton, {}, rect.center());
    QVERIFY(!List().IsOpen());
    QCOMPARE(FormatBox()->text(), QString("HD MPEG2-TS Video (*.ts)"));
    QCOMPARE(SettingsIni().ReadString("settings", "FormatCode", ""), std::string("2108"));
    QCOMPARE(SettingsIni().ReadString("settings", "FormatName", ""),
             std::string("HD MPEG2-TS Video (*.ts)"));
    // The next Add reads the new format's extension.
    AddThroughDialog({guitest::VideoClip3s()});
    QCOMPARE(Jobs().Text(0, app::jcDestination), std::string("gui_clip_3s_(new).ts"));
  }

  // The Destination column names the file a Start would write, and follows
  // a change of format or output folder at once: the chosen format's
  // extension, in the output folder, numbered past the rows above.
  void destinationFollowsFormatAndFolder() {
    const std::string out = testsupport::TempFolder("gui_destination");
    SettingsIni().WriteString("settings", "OutPutDir", out);
    Restart();
    const std::string copy = testsupport::TempFolder("gui_destination_in") + "/gui_clip_3s.mkv";
    fs::copy_file(guitest::VideoClip1500ms(), copy);
    AddThroughDialog({guitest::VideoClip3s(), copy});
    QCOMPARE(Jobs().Text(0, app::jcDestination), std::string("gui_clip_3s_(new).mp4"));
    QCOMPARE(Jobs().Text(1, app::jcDestination), std::string("gui_clip_3s_(new_1).mp4"));

    const int category = List().Rows().FindCategoryRow(27);
    QVERIFY(List().Toggle(category));
    const int mp3 = List().Rows().FindRowByText("MP3 MPEG Layer-3 Audio (*.mp3)");
    QVERIFY(mp3 > category);
    QVERIFY(List().Choose(mp3));
    QCOMPARE(Jobs().Text(0, app::jcDestination), std::string("gui_clip_3s_(new).mp3"));
    QCOMPARE(Jobs().Text(1, app::jcDestination), std::string("gui_clip_3s_(new_1).mp3"));
    const QModelIndex cell = window_->JobModel().index(1, app::jcDestination);
    QCOMPARE(window_->JobModel().data(cell, Qt::ToolTipRole).toString().toStdString(),
             out + "/gui_clip_3s_(new_1).mp3");

    // Unchecking the first row frees its name for the second.
    Jobs().SetChecked(0, false);
    QCOMPARE(Jobs().Text(1, app::jcDestination), std::string("gui_clip_3s_(new).mp3"));
    Jobs().SetChecked(0, true);

    const std::string other = testsupport::TempFolder("gui_destination_other");
    testsupport::WriteFile(other + "/gui_clip_3s_(new).mp3", "taken");
    app::SetFolderChooser([other](QWidget*) { return other; });
    window_->BrowseClick();
    app::SetFolderChooser(nullptr);
    QCOMPARE(Jobs().Record(0).OutputFile, other + "/gui_clip_3s_(new_1).mp3");
    QCOMPARE(Jobs().Record(1).OutputFile, other + "/gui_clip_3s_(new_2).mp3");

    // The names shown are the names written.
    window_->RemoveClick();  // the selected first row
    QCOMPARE(Jobs().Text(0, app::jcDestination), std::string("gui_clip_3s_(new_1).mp3"));
  }

  // Two files of one deep folder read differently in the Source and
  // Destination columns: the file names stay whole, the folders give way,
  // and the whole path is the tool tip.
  void pathColumnsKeepFileNamesWhole() {
    const std::string folder = testsupport::TempFolder("gui_paths") +
                               "/Holidays by the sea 2026/Camera B raw footage/day three";
    fs::create_directories(folder);
    for (const char* name : {"ga_8s.mkv", "gb_8s.mkv"})
      fs::copy_file(guitest::VideoClip1500ms(), folder + "/" + name);
    AddThroughDialog({folder + "/ga_8s.mkv", folder + "/gb_8s.mkv"});
    QCOMPARE(Jobs().RowCount(), 2);
    auto* view = &window_->JobView();
    for (int column : {int(app::jcSource), int(app::jcDestination)}) {
      const QString first = view->ShownText(0, column), second = view->ShownText(1, column);
      QVERIFY2(first != second, qPrintable(first));
      for (int row = 0; row < 2; ++row) {
        const QString shown = view->ShownText(row, column);
        const QString name = QString::fromStdString(
            fs::path(Jobs().ToolTip(row, static_cast<app::TJobColumn>(column))).filename());
        QVERIFY2(shown.endsWith(name), qPrintable(shown + " / " + name));
        const QString tip = window_->JobModel()
                                .data(window_->JobModel().index(row, column), Qt::ToolTipRole)
                                .toString();
        QVERIFY2(tip.startsWith("/") && tip.endsWith(name), qPrintable(tip));
      }
    }
    QVERIFY(view->ShownText(0, app::jcSource).contains(QChar(0x2026)));
    QCOMPARE(window_->JobModel()
                 .data(window_->JobModel().index(0, app::jcSource), Qt::ToolTipRole)
                 .toString()
                 .toStdString(),
             folder + "/ga_8s.mkv");
  }

  // An Add that skips files says which and why, in one bar in the window,
  // never a box per file; the next Add that skips nothing takes it away.
  void skippedFilesAreReportedOncePerAdd() {
    const std::string empty = testsupport::TempFolder("gui_no_media");
    testsupport::WriteFile(empty + "/notes.txt", "no media here");
    const std::string locked = testsupport::TempFolder("gui_locked") + "/locked.mp4";
    fs::copy_file(guitest::BrokenFile(), locked);
    fs::permissions(locked, fs::perms::none);
    const bool canReadAnyway = std::ifstream(locked).is_open();  // as root
    AddThroughDialog({guitest::VideoClip3s()});
    QVERIFY(!window_->SkippedReport().isVisible());

    window_->AddPaths({guitest::BrokenFile(), empty, guitest::VideoClip3s(), locked,
                       "/no/such/file.mp4", guitest::AudioClip59900ms()});
    guitest::WaitForAdds(*window_);
    QCOMPARE(Jobs().RowCount(), 2);
    QVERIFY(seams_.Messages->Shown().empty());
    QVERIFY(window_->SkippedReport().isVisible());
    const QString text = window_->SkippedReport().Text();
    QVERIFY2(text.startsWith("5 files were not added:"), qPrintable(text));
    struct Expect {
      std::string name;
      const char* reason;
    } expect[] = {{fs::path(guitest::BrokenFile()).filename().string(), app::kSkipNotMedia},
                  {fs::path(empty).filename().string(), app::kSkipNoMediaInFolder},
                  {fs::path(guitest::VideoClip3s()).filename().string(), app::kSkipDuplicate},
                  {"locked.mp4", canReadAnyway ? app::kSkipNotMedia : app::kSkipUnreadable},
                  {"file.mp4", app::kSkipMissing}};
    for (const Expect& e : expect) {
      const QString line = QString::fromStdString(e.name + ": " + e.reason);
      QVERIFY2(text.contains(line), qPrintable(line + " in " + text));
    }
    // The bar lies over the foot of the job list, inside the window.
    const QRect bar = window_->SkippedReport().geometry();
    QVERIFY(JobView()->geometry().contains(bar));
    window_->SkippedReport().CloseButton()->click();
    QVERIFY(!window_->SkippedReport().isVisible());

    const std::string broken = guitest::BrokenFile();
    window_->AddPaths({broken});
    guitest::WaitForAdds(*window_);
    QCOMPARE(window_->SkippedReport().Text(),
             QString::fromStdString(
                 "1 file was not added:\n" + fs::path(broken).filename().string() + ": " +
                 app::kSkipNotMedia + " (" + fs::path(broken).parent_path().string() + ")"));
    AddThroughDialog({guitest::VideoClip1500ms()});
    QVERIFY(!window_->SkippedReport().isVisible());
    fs::permissions(locked, fs::perms::owner_all);
  }

  void closingAsksAndSavesCollapsedCategories() {
    QVERIFY(List().Toggle(List().Rows().FindCategoryRow(4)));  // "Sony PSP"
    seams_.Messages->Queue(MsgAnswer::No);
    QVERIFY(!window_->close());
    QVERIFY(window_->isVisible());
    QCOMPARE(seams_.Messages->Shown().size(), size_t{1});
    QCOMPARE(seams_.Messages->Shown()[0].caption, std::string("Warning"));
    QCOMPARE(seams_.Messages->Shown()[0].text, std::string("Do you really want to exit?"));
    QCOMPARE(seams_.Messages->Shown()[0].buttons, platform::MsgButtons::YesNo);
    QVERIFY(!SettingsIni().SectionExists("lstformat"));

    seams_.Messages->Queue(MsgAnswer::Yes);
    QVERIFY(window_->close());
    QCOMPARE(SettingsIni().ReadString("lstformat", "4", ""), std::string("0"));
    QCOMPARE(SettingsIni().ReadString("lstformat", "5", ""), std::string("1"));
    Restart();
    QVERIFY(!List().Rows().Rows()[List().Rows().FindCategoryRow(4)].Info.Collapsed);
    QCOMPARE(List().count(), app::kFormatCategoryCount + 5);
  }

  void exceptionsReachingTheLoopAreShown_data() {
    QTest::addColumn<bool>("engine");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("icon");
    QTest::newRow("engine") << true << "Codec not found"
                            << "Codec not found." << int(platform::MsgIcon::Warning);
    QTest::newRow("other") << false << "Out of range."
                           << "Out of range." << int(platform::MsgIcon::Error);
  }

  void exceptionsReachingTheLoopAreShown() {
    QFETCH(bool, engine);
    QFETCH(QString, message);
    QFETCH(QString, shown);
    QFETCH(int, icon);
    const std::string text = message.toStdString();
    QMetaObject::invokeMethod(
        window_.get(),
        [engine, text] {
          if (engine) throw media::EngineException(text);
          throw std::out_of_range(text);
        },
        Qt::QueuedConnection);
    QTRY_COMPARE_WITH_TIMEOUT(seams_.Messages->Shown().size(), size_t{1}, 30000);
    QCOMPARE(seams_.Messages->Shown()[0].caption, std::string("Vey Video Converter"));
    QCOMPARE(QString::fromStdString(seams_.Messages->Shown()[0].text), shown);
    QCOMPARE(int(seams_.Messages->Shown()[0].icon), icon);
    QVERIFY(window_->isVisible());
  }

  void helpAndWebsiteOpenThroughTheDesktop() {
    window_->HelpClick();
    window_->SupportClick();
    window_->WebsiteClick();
    QCOMPARE(seams_.Desktop->Urls().size(), size_t{3});
    QCOMPARE(seams_.Desktop->Urls()[0], window_->GlobalObject()->HelpPage());
    QCOMPARE(seams_.Desktop->Urls()[2], window_->GlobalObject()->WebSite());
    QVERIFY(seams_.Messages->Shown().empty());
    // No browser answers: each command says so, naming the address.
    seams_.Desktop->Answer(false);
    window_->HelpClick();
    window_->WebsiteClick();
    QCOMPARE(seams_.Messages->Shown().size(), size_t{2});
    QCOMPARE(seams_.Messages->Shown()[0].text,
             "No web browser could open " + window_->GlobalObject()->HelpPage() + ".");
    QCOMPARE(int(seams_.Messages->Shown()[1].icon), int(platform::MsgIcon::Warning));
  }

  // The Open button beside the output folder box hands the folder to the
  // file manager, as the end of a batch does; when no file manager answers
  // a warning names the folder.
  void openButtonShowsTheOutputFolder_data() {
    QTest::addColumn<bool>("answered");
    QTest::newRow("a file manager answers") << true;
    QTest::newRow("no file manager answers") << false;
  }

  void openButtonShowsTheOutputFolder() {
    QFETCH(bool, answered);
    const std::string folder = testsupport::TempFolder("gui_open_folder");
    SettingsIni().WriteString("settings", "OutPutDir", folder);
    Restart();
    QCOMPARE(window_->findChild<QLineEdit*>("edDirectory")->text().toStdString(), folder);
    seams_.Messages->Forget();
    seams_.Desktop->Answer(answered);
    window_->findChild<QPushButton*>("btnOpen")->click();
    QCOMPARE(seams_.Desktop->Items(), std::vector<std::string>{folder});
    QVERIFY(seams_.Desktop->Urls().empty());
    if (answered) {
      QVERIFY(seams_.Messages->Shown().empty());
    } else {
      QCOMPARE(seams_.Messages->Shown().size(), size_t{1});
      QCOMPARE(int(seams_.Messages->Shown()[0].icon), int(platform::MsgIcon::Warning));
      QVERIFY(QString::fromStdString(seams_.Messages->Shown()[0].text)
                  .contains(QString::fromStdString(folder)));
    }
  }

  void firstShowingReadsVolumeAndMute_data() {
    QTest::addColumn<QString>("volume");
    QTest::addColumn<QString>("mute");
    QTest::addColumn<int>("shownVolume");
    QTest::addColumn<bool>("muted");
    QTest::newRow("above range, muted") << "200"
                                        << "1" << 64 << true;
    QTest::newRow("below range, sound on") << "-5"
                                           << "0" << 64 << false;
    QTest::newRow("highest, mute 2 keeps the design") << "128"
                                                      << "2" << 128 << false;
    QTest::newRow("in range") << "90"
                              << "1" << 90 << true;
  }

  void firstShowingReadsVolumeAndMute() {
    QFETCH(QString, volume);
    QFETCH(QString, mute);
    QFETCH(int, shownVolume);
    QFETCH(bool, muted);
    platform::IniFile ini = SettingsIni();
    ini.WriteString("settings", "volume", volume.toStdString());
    ini.WriteString("settings", "mute", mute.toStdString());
    Restart();
    QCOMPARE(window_->Preview().trcVolume->Max(), 128);
    QCOMPARE(window_->Preview().trcVolume->PositionL(), shownVolume);
    QCOMPARE(window_->Preview().Muted(), muted);
    QVERIFY(window_->Preview().imgbtnPlay->isEnabled());
    QVERIFY(!window_->Preview().imgbtnStop->isEnabled());
    QVERIFY(!window_->Preview().trcPreview->isEnabled());
  }

  void keyboardShortcuts() {
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
    seams_.Files->Queue({guitest::VideoClip3s()});
    QTest::keyClick(window_.get(), Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(seams_.Files->Calls(), 1);
    guitest::WaitForAdds(*window_);
    QCOMPARE(Jobs().RowCount(), 1);
    QTest::keyClick(window_.get(), Qt::Key_Delete);
    QCOMPARE(Jobs().RowCount(), 0);
    QTest::keyClick(window_.get(), Qt::Key_F1);
    QCOMPARE(seams_.Desktop->Urls(), std::vector<std::string>{window_->GlobalObject()->HelpPage()});
    seams_.Messages->Queue(MsgAnswer::No);
    QTest::keyClick(window_.get(), Qt::Key_Q, Qt::ControlModifier);
    QCOMPARE(seams_.Messages->Shown().size(), size_t{1});
    QCOMPARE(seams_.Messages->Shown()[0].text, std::string("Do you really want to exit?"));
    QVERIFY(window_->isVisible());
  }

  void engineLogLinesGoToTheHiddenLog() {
    media::EngineLog().LogMessage(nullptr, media::llError, "decoder said no");
    const auto* log = window_->findChild<QPlainTextEdit*>("mmoLog");
    QVERIFY(log->toPlainText().contains("decoder said no"));
    QVERIFY(!log->isVisible());
  }

  void splashClosesOnFirstTickAfterMainWindowShows() {
    QWidget mainWindow;
    app::TfrmSplash splash(&mainWindow);
    splash.ShowNow();
    QCOMPARE(splash.pixmap().size(), QSize(480, 300));  // the skin's picture
    QVERIFY(!splash.Tick());                            // main window not showing yet
    QVERIFY(splash.isVisible());
    mainWindow.show();
    QVERIFY(splash.Tick());
    QVERIFY(!splash.isVisible());
  }

  void aboutBoxShowsTitleYearAndLink() {
    QTimer::singleShot(0, window_.get(), [this] {
      app::TfrmAbout* about = window_->AboutBox();
      QVERIFY(about != nullptr && about->isVisible());
      QCOMPARE(about->size(), QSize(340, 187));
      QCOMPARE(about->lblTitle->text().toStdString(),
               "Vey Video Converter" + app::GetVersionText());
      QVERIFY(about->lblNotice->text().contains(QString::number(QDate::currentDate().year())));
      const QString site = QString::fromStdString(window_->GlobalObject()->WebSite());
      QVERIFY(about->lblWebSite->text().contains(site));
      emit about->lblWebSite->linkActivated(site);
      about->accept();
    });
    window_->AboutClick();
    QCOMPARE(seams_.Desktop->Urls(), std::vector<std::string>{window_->GlobalObject()->WebSite()});
  }

  void titleShowsProductAndVersion() {
    const auto* title = window_->findChild<QLabel*>("lblTitle");
    QCOMPARE(title->text().toStdString(), "Vey Video Converter" + app::GetVersionText());
  }
};

int main(int argc, char** argv) {
  app::TVeyApplication application(argc, argv);
  TMainWindowTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "main_window_test.moc"
