// The main window with its saved job list: the rows, edits and statuses of
// the last run come back (done rows greyed and unchecked, a converting row
// interrupted, its temporary output gone), changes reach the file, a file
// that cannot be used is moved aside and named; and Remove and Clear are
// taken back with Ctrl+Z until the list changes otherwise, with Clear on a
// letter of its own in the Edit menu.
#include <QAction>
#include <QApplication>
#include <QColor>
#include <QMenu>
#include <QTest>
#include <QTreeView>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>

#include "app/job_list_file.h"
#include "app/job_list_keeper.h"
#include "gui/batch_run.h"
#include "gui/file_choice.h"
#include "gui/gui_application.h"
#include "gui/job_list_model.h"
#include "gui/job_list_view.h"
#include "gui/main_window.h"
#include "gui/system_actions.h"
#include "platform/ini_file.h"
#include "tests/gui/support/gui_harness.h"
#include "tests/support/engine_fixtures.h"
#include "tests/support/fixtures.h"

namespace {

namespace fs = std::filesystem;

app::TJob Row(const std::string& source, const std::string& output) {
  app::TJob job;
  job.Record.FileName = source;
  job.Record.OutputFile = output;
  job.Record.DurationSeconds = 30;
  job.Destination = fs::path(output).filename().string();
  job.Trimmed = "30";
  return job;
}

}  // namespace

class TSavedJobListTest : public QObject {
  Q_OBJECT

 private:
  guitest::TGuiSeams seams_;
  std::unique_ptr<app::TfrmMain> window_;
  std::string folder_, listFile_;

  app::TJobList& Jobs() { return window_->Jobs(); }

  // A window keeping the list file, as the program starts one.
  void Start() {
    window_ = std::make_unique<app::TfrmMain>();
    auto keeper = std::make_unique<app::TJobListKeeper>(listFile_);
    QVERIFY(keeper->Own());
    window_->KeepJobList(std::move(keeper));
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
  }

  app::TSavedJobList OnDisk() { return app::ParseJobListJson(testsupport::ReadFile(listFile_)); }

  void AddThroughDialog(std::vector<std::string> files) {
    seams_.Files->Queue(std::move(files));
    window_->AddClick();
    guitest::WaitForAdds(*window_);
  }

 private slots:
  void init() {
    seams_.Start();
    folder_ = testsupport::TempFolder("saved_job_list");
    listFile_ = folder_ + "/jobs.json";
  }

  void cleanup() {
    window_.reset();
    seams_.Stop();
  }

  void theLastRunsListComesBackWithItsEditsAndStatuses() {
    const std::string out = folder_ + "/out";
    fs::create_directory(out);
    app::TJobList saved;
    app::TJob done = Row("/videos/done.mp4", out + "/done_(new).mp4");
    done.Status = app::TJobStatus::Done;
    done.Percent = 100;
    app::TJob converting = Row("/videos/half.mkv", out + "/half_(new).mp4");
    converting.Status = app::TJobStatus::Converting;
    converting.Percent = 40;
    converting.Record.CropTop = 20;
    converting.Record.TrimStart = 2000000;
    converting.Record.Brightness = 300;
    app::TWmRec mark;
    mark.Text = "mine";
    converting.Record.WaterMarks = {mark};
    app::TJob failed = Row("/videos/bad.avi", out + "/bad_(new).mp4");
    failed.Status = app::TJobStatus::Failed;
    failed.FailReason = "cannot open";
    app::TJob waiting = Row("/videos/next.mov", out + "/next_(new).mp4");
    waiting.Checked = false;
    for (const app::TJob& job : {done, converting, failed, waiting}) saved.AddJob(job);
    QCOMPARE(app::WriteJobListFile(listFile_, app::JobListJson(saved, 7)), std::string());
    // The ended run's temporary output, held by nobody now.
    std::ofstream(out + "/.half_(new).mp4.k3j9x0.part") << "half";

    Start();
    QCOMPARE(Jobs().RowCount(), 4);
    QCOMPARE(Jobs().Text(0, app::jcProgress), std::string("100%"));
    QVERIFY(!Jobs().Checked(0));
    QCOMPARE(Jobs().Text(1, app::jcProgress), std::string("interrupted"));
    QVERIFY(Jobs().Checked(1));
    QCOMPARE(Jobs().Text(1, app::jcEdits), std::string("crop, trim, effects, watermark"));
    QCOMPARE(Jobs().Record(1).WaterMarks, converting.Record.WaterMarks);
    QCOMPARE(Jobs().Text(2, app::jcProgress), std::string("failed"));
    QCOMPARE(Jobs().ProgressToolTip(2), std::string("cannot open"));
    QVERIFY(!Jobs().Checked(3));
    QVERIFY(!fs::exists(out + "/.half_(new).mp4.k3j9x0.part"));
    // The done row is greyed; the others, unchecked or not, are not.
    const app::TJobListModel& model = window_->JobModel();
    QCOMPARE(model.data(model.index(0, app::jcSource), Qt::ForegroundRole).value<QColor>(),
             QColor(app::kDoneRowGrey));
    for (int row = 1; row < 4; ++row)
      QVERIFY(!model.data(model.index(row, app::jcSource), Qt::ForegroundRole).isValid());
    // Checked again, it is an ordinary row.
    Jobs().SetChecked(0, true);
    QVERIFY(!model.data(model.index(0, app::jcSource), Qt::ForegroundRole).isValid());
    QVERIFY(seams_.Messages->Shown().empty());
  }

  // Start after a restart: the interrupted row converts again, from its
  // start, to its own name; the done row is left alone; nothing partial
  // stays in the folder; the file says both are done.
  void startConvertsTheInterruptedRowAgainAndLeavesTheDoneOne() {
    const std::string out = folder_ + "/out";
    fs::create_directory(out);
    platform::IniFile ini(seams_.Settings->SettingsFile());
    ini.WriteString("settings", "FormatCode", "4");  // iPod MPEG-4 Mini, 320 x 240
    ini.WriteString("settings", "OutPutDir", out);
    app::SetSystemHandlers({[] { return true; }, [] { return true; }, [] {},
                            [](const app::TBatchNotice&) { return true; }});
    app::TJobList saved;
    app::TJob done = Row(guitest::VideoClip3s(), out + "/gui_clip_3s_(new).mp4");
    done.Status = app::TJobStatus::Done;
    app::TJob converting = Row(guitest::VideoClip1500ms(), out + "/gui_clip_1500ms_(new).mp4");
    converting.Status = app::TJobStatus::Converting;
    converting.Record.TrimLength = 1000000;
    for (const app::TJob& job : {done, converting}) saved.AddJob(job);
    QCOMPARE(app::WriteJobListFile(listFile_, app::JobListJson(saved, 4)), std::string());
    testsupport::WriteFile(done.Record.OutputFile, "converted before");
    testsupport::WriteFile(out + "/.gui_clip_1500ms_(new).mp4.q8w2e4.part", "half");

    Start();
    QCOMPARE(Jobs().Text(1, app::jcProgress), std::string("interrupted"));
    window_->StartClick();
    app::SetSystemHandlers({});
    QCOMPARE(window_->BatchRun().TaskRows(), std::vector<int>{1});
    QCOMPARE(Jobs().Text(1, app::jcProgress), std::string("100%"));
    QCOMPARE(testsupport::FileNames(out),
             (std::vector<std::string>{"gui_clip_1500ms_(new).mp4", "gui_clip_3s_(new).mp4"}));
    QCOMPARE(testsupport::ReadFile(done.Record.OutputFile), std::string("converted before"));
    const std::string output = out + "/gui_clip_1500ms_(new).mp4";
    QCOMPARE(testsupport::FfprobeEntries(output, "stream=codec_name,width,height", "v:0"),
             std::string("codec_name=mpeg4\nwidth=320\nheight=240\n"));
    QVERIFY(std::abs(testsupport::ProbeDuration(output) - 1.0) < 0.15);
    QCoreApplication::processEvents();
    const app::TSavedJobList onDisk = OnDisk();
    QCOMPARE(onDisk.Jobs.at(0).Status, app::TJobStatus::Done);
    QCOMPARE(onDisk.Jobs.at(1).Status, app::TJobStatus::Done);
  }

  void everyChangeReachesTheFile() {
    Start();
    QVERIFY(!fs::exists(listFile_));  // nothing saved, nothing written
    AddThroughDialog({guitest::VideoClip3s(), guitest::VideoClip1500ms()});
    QCoreApplication::processEvents();
    app::TSavedJobList onDisk = OnDisk();
    QCOMPARE(onDisk.Jobs.size(), size_t{2});
    QCOMPARE(onDisk.Jobs[0].Record.FileName, guitest::VideoClip3s());
    QCOMPARE(onDisk.Jobs[1].Record.Zoom, Jobs().Record(1).Zoom);

    app::TlvFilesRecord record = Jobs().Record(1);
    record.CropLeft = 8;
    Jobs().SetRecord(1, record);
    Jobs().SetChecked(0, false);
    QCoreApplication::processEvents();
    onDisk = OnDisk();
    QCOMPARE(onDisk.Jobs[1].Record.CropLeft, 8);
    QVERIFY(!onDisk.Jobs[0].Checked);

    // A change made just before the window goes is written as it goes.
    Jobs().SetChecked(0, true);
    window_->close();
    QVERIFY(OnDisk().Jobs[0].Checked);
    window_.reset();
    Start();
    QCOMPARE(Jobs().RowCount(), 2);
    QCOMPARE(Jobs().Record(1).CropLeft, 8);
  }

  void anUnusableFileIsMovedAsideAndNamed() {
    std::ofstream(listFile_) << "{\"kind\": \"veyvideoconverter job list\", \"vers";
    Start();
    QCOMPARE(Jobs().RowCount(), 0);
    QVERIFY(!fs::exists(listFile_));
    std::vector<std::string> aside;
    for (const auto& entry : fs::directory_iterator(folder_))
      if (entry.path().filename().string().rfind("jobs.json.damaged-", 0) == 0)
        aside.push_back(entry.path().string());
    QCOMPARE(aside.size(), size_t{1});
    QCOMPARE(seams_.Messages->Shown().size(), size_t{1});
    const std::string& text = seams_.Messages->Shown()[0].text;
    QVERIFY2(text.find(listFile_) != std::string::npos, text.c_str());
    QVERIFY2(text.find(aside[0]) != std::string::npos, text.c_str());
  }

  void removeAndClearAreUndoneUntilTheNextChange() {
    Start();
    AddThroughDialog(
        {guitest::VideoClip3s(), guitest::VideoClip1500ms(), guitest::AudioClip59900ms()});
    QCOMPARE(Jobs().RowCount(), 3);
    std::vector<app::TJob> before;
    for (int row = 0; row < 3; ++row) before.push_back(Jobs().Job(row));
    auto* undo = window_->findChild<QAction*>("actUndo");
    QVERIFY(undo != nullptr);
    QVERIFY(!undo->isEnabled());
    auto sameAsBefore = [&] {
      if (Jobs().RowCount() != 3) return false;
      for (int row = 0; row < 3; ++row)
        if (!(Jobs().Job(row) == before[row])) return false;
      return true;
    };

    // Remove the middle row, then Ctrl+Z: back in its place.
    window_->JobView().SelectRow(1);
    window_->RemoveClick();
    QCOMPARE(Jobs().RowCount(), 2);
    QVERIFY(undo->isEnabled());
    QTest::keyClick(window_.get(), Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(sameAsBefore());
    QVERIFY(!undo->isEnabled());

    // Clear, then Ctrl+Z: every row, and the file has them again.
    window_->ClearClick();
    QCoreApplication::processEvents();
    QCOMPARE(OnDisk().Jobs.size(), size_t{0});
    QCOMPARE(undo->text(), QString("&Undo Clear"));
    QTest::keyClick(window_.get(), Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(sameAsBefore());
    QCoreApplication::processEvents();
    QCOMPARE(OnDisk().Jobs.size(), size_t{3});

    // Another change ends the undo: Ctrl+Z then does nothing.
    window_->ClearClick();
    AddThroughDialog({guitest::VideoClip3s()});
    QVERIFY(!undo->isEnabled());
    QTest::keyClick(window_.get(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(Jobs().RowCount(), 1);
    window_->JobView().SelectRow(0);
    window_->RemoveClick();
    Jobs().AddRow(before[0].Record, before[0].Destination);
    QTest::keyClick(window_.get(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(Jobs().RowCount(), 1);
  }

  // Export writes the list with its edits; Import adds a list's rows (not
  // those listed already), and refuses a file that is no list, leaving it
  // where it is.
  void aListIsExportedAndImported() {
    Start();
    AddThroughDialog({guitest::VideoClip3s(), guitest::VideoClip1500ms()});
    app::TlvFilesRecord record = Jobs().Record(1);
    record.CropTop = 12;
    record.TrimStart = 250000;
    Jobs().SetRecord(1, record);
    const std::vector<app::TJob> before = {Jobs().Job(0), Jobs().Job(1)};
    const std::string exported = folder_ + "/mine";
    app::SetSaveFileChooser([&](QWidget*, const app::TOpenFilesRequest&) { return exported; });
    window_->ExportListClick();
    app::SetSaveFileChooser(nullptr);
    const app::TSavedJobList file =
        app::ParseJobListJson(testsupport::ReadFile(exported + ".json"));
    QCOMPARE(file.Jobs.size(), size_t{2});
    QVERIFY(file.Jobs[1] == before[1]);

    window_->JobView().SelectRow(0);
    window_->RemoveClick();
    QCOMPARE(Jobs().RowCount(), 1);
    seams_.Files->Queue({exported + ".json"});
    window_->ImportListClick();
    QCOMPARE(Jobs().RowCount(), 2);
    QVERIFY(Jobs().Job(0) == before[1]);  // kept, not imported twice
    QVERIFY(Jobs().Job(1) == before[0]);  // the one that was gone

    const std::string junk = folder_ + "/junk.json";
    std::ofstream(junk) << "not a list";
    seams_.Messages->Forget();
    seams_.Files->Queue({junk});
    window_->ImportListClick();
    QCOMPARE(Jobs().RowCount(), 2);
    QVERIFY(fs::exists(junk));
    QCOMPARE(seams_.Messages->Shown().size(), size_t{1});
    QVERIFY(seams_.Messages->Shown()[0].text.find(junk) != std::string::npos);
  }

  // Alt+E, C, Enter once cleared the whole list: the letter was Crop's too.
  void theEditMenusLettersAreEachOnesOwn() {
    Start();
    std::set<QChar> letters;
    QString clearLetter;
    for (QAction* action : window_->JobMenu().actions()) {
      if (action->isSeparator()) continue;
      const QString text = action->text();
      int at = -1;
      for (int i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '&') continue;
        if (text[i + 1] == '&') {
          ++i;
          continue;
        }
        at = i + 1;
        break;
      }
      QVERIFY2(at > 0, qPrintable(text));
      const QChar letter = text[at].toLower();
      QVERIFY2(letters.insert(letter).second, qPrintable("shared letter in " + text));
      if (QString(text).remove('&').startsWith("Clear")) clearLetter = letter;
    }
    QVERIFY(!clearLetter.isEmpty());
    QVERIFY(clearLetter != "c");
  }
};

int main(int argc, char** argv) {
  app::TVeyApplication application(argc, argv);  // serves posted calls, as the program's
  TSavedJobListTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "saved_job_list_test.moc"
