// Start from the main window with real conversions: tasks in list order
// with their counters, trim, the per-frame hook only where a job needs it,
// Cancel, Pause and Resume, failed rows, and the end-of-batch actions
// (open folder, shut down, notification) only after the last prepared
// task has finished. Outputs are checked with the ffmpeg tools. Also the
// progress window's source path, cut to its label's width.
#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <thread>

#include "app/option_builder.h"
#include "gui/batch_preparation.h"
#include "gui/batch_run.h"
#include "gui/gui_application.h"
#include "gui/job_list_model.h"
#include "gui/main_window.h"
#include "gui/notice_bar.h"
#include "gui/progress_window.h"
#include "gui/shutdown_countdown.h"
#include "gui/system_actions.h"
#include "media/engine/partial_output.h"
#include "platform/ini_file.h"
#include "tests/gui/support/gui_harness.h"
#include "tests/support/engine_fixtures.h"
#include "tests/support/fixtures.h"
#include "tests/support/real_libraries.h"

namespace {

namespace fs = std::filesystem;

// 320 x 240 test pattern, 25 fps, 20 s, no sound: long enough to act on
// while it converts.
std::string Clip20s() {
  return testsupport::Fixture(
      "gui_batch_20s.mp4", {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25", "-t", "20", "-c:v",
                            "mpeg4", "-q:v", "5"});
}

// 1280 x 720, 25 fps, 40 s, no sound: slow enough to convert that a
// stop lands while a task is under way, well before its end.
std::string Clip40sLarge() {
  return testsupport::Fixture("gui_batch_40s_720p.mp4",
                              {"-f", "lavfi", "-i", "testsrc=size=1280x720:rate=25", "-t", "40",
                               "-c:v", "mpeg4", "-q:v", "8"});
}

// 5 s red, then 15 s blue, 160 x 120.
std::string RedThenBlue() {
  return testsupport::Fixture(
      "gui_batch_red_blue.mp4",
      {"-f", "lavfi", "-i", "color=c=red:size=160x120:rate=25:duration=5", "-f", "lavfi", "-i",
       "color=c=blue:size=160x120:rate=25:duration=15", "-filter_complex",
       "[0:v][1:v]concat=n=2:v=1:a=0", "-c:v", "mpeg4", "-q:v", "3"});
}

// `count` copies of `clip` under distinct names in a new folder.
std::vector<std::string> Copies(const std::string& clip, int count) {
  const std::string folder = testsupport::TempFolder("gui_batch_in");
  std::vector<std::string> files;
  for (int i = 0; i < count; ++i) {
    files.push_back(folder + "/job" + std::to_string(i) + fs::path(clip).extension().string());
    fs::copy_file(clip, files.back());
  }
  return files;
}

// The first picture's pixel at (x, y) as the ffmpeg tool decodes it.
std::array<int, 3> FirstPixel(const std::string& file, int x, int y, int width) {
  std::string rgb;
  testsupport::RunProgram({"ffmpeg", "-v", "error", "-i", file, "-frames:v", "1", "-f", "rawvideo",
                           "-pix_fmt", "rgb24", "-"},
                          &rgb);
  const size_t at = (static_cast<size_t>(y) * width + x) * 3;
  if (rgb.size() < at + 3) return {-1, -1, -1};
  return {static_cast<unsigned char>(rgb[at]), static_cast<unsigned char>(rgb[at + 1]),
          static_cast<unsigned char>(rgb[at + 2])};
}

// The mean of every byte of the first picture (grey levels), as the ffmpeg
// tool decodes it; -1 when nothing decodes.
double MeanLevel(const std::string& file) {
  std::string grey;
  testsupport::RunProgram({"ffmpeg", "-v", "error", "-i", file, "-frames:v", "1", "-f", "rawvideo",
                           "-pix_fmt", "gray", "-"},
                          &grey);
  if (grey.empty()) return -1;
  double sum = 0;
  for (char c : grey) sum += static_cast<unsigned char>(c);
  return sum / static_cast<double>(grey.size());
}

int64_t FolderBytes(const std::string& folder) {
  int64_t bytes = 0;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.is_regular_file()) bytes += static_cast<int64_t>(entry.file_size());
  return bytes;
}

}  // namespace

class TBatchRunTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<guitest::TScratchSettings> settings_;
  std::unique_ptr<guitest::TScriptedMessages> messages_;
  std::unique_ptr<guitest::TRecordedDesktop> desktop_;
  std::unique_ptr<app::TfrmMain> window_;
  std::string out_;
  int shutDowns_ = 0;
  std::vector<app::TBatchNotice> notices_;
  QStringList counters_, titles_;

  app::TJobList& Jobs() { return window_->Jobs(); }
  app::TBatchRun& Batch() { return window_->BatchRun(); }
  app::TfrmProgress* Progress() { return Batch().ProgressWindow(); }

  void Add(const std::vector<std::string>& files) {
    window_->AddPaths(files);
    guitest::WaitForAdds(*window_);
    QCOMPARE(Jobs().RowCount(), static_cast<int>(files.size()));
  }
  std::string Output(int task) const {
    return window_->BatchRun().Plan().Tasks.at(task).OutputFile;
  }

  // Runs `action` once when `counter` is first shown: inside that progress
  // report (the worker waits meanwhile), or from the event loop after it.
  void OnCounter(const QString& counter, std::function<void()> action, bool insideReport = false) {
    auto done = std::make_shared<bool>(false);
    connect(&Batch(), &app::TBatchRun::TaskCounterShown, this,
            [counter, action, done, insideReport](const QString& shown) {
              if (*done || shown != counter) return;
              *done = true;
              if (insideReport)
                action();
              else
                QTimer::singleShot(0, action);
            });
  }

  // The "Fit 10 MB" entry with x264 at `speed`, its sound at 96 kbit/s and
  // the source's frame rate, fitting `megabytes`; the statistics go to a
  // folder of the test's own, which is returned.
  std::string UseFitEntry(const char* megabytes, const char* speed,
                          testsupport::ScopedEnvironment& environment) {
    const std::string runtime = testsupport::TempFolder("gui_batch_runtime");
    environment.Set("XDG_RUNTIME_DIR", runtime.c_str());
    platform::IniFile ini(settings_->SettingsFile());
    ini.WriteString("settings", "FormatCode", "3003");
    for (const auto& [key, value] :
         std::vector<std::pair<const char*, const char*>>{{"paraVideoEncoder", "libx264"},
                                                          {"paraAudioEncoder", "aac"},
                                                          {"paraAudioBitRate", "96"},
                                                          {"paraFrameRate", "as source"},
                                                          {"paraQualityMode", "size"},
                                                          {"paraTargetSize", megabytes},
                                                          {"paraSpeed", speed}})
      ini.WriteString("formatInfo3003", key, value);
    return runtime;
  }

 private slots:
  void init() {
    settings_ = std::make_unique<guitest::TScratchSettings>();
    messages_ = std::make_unique<guitest::TScriptedMessages>();
    desktop_ = std::make_unique<guitest::TRecordedDesktop>();
    shutDowns_ = 0;
    notices_.clear();
    counters_.clear();
    titles_.clear();
    app::SetShutDownHandler([this] { ++shutDowns_; });
    app::SetSystemHandlers({[] { return true; }, [] { return true; }, [] {},
                            [this](const app::TBatchNotice& notice) {
                              notices_.push_back(notice);
                              return true;
                            }});
    window_ = std::make_unique<app::TfrmMain>();
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    out_ = testsupport::TempFolder("gui_batch_out");
    platform::IniFile ini(settings_->SettingsFile());
    ini.WriteString("settings", "FormatCode", "4");  // iPod MPEG-4 Mini, 320 x 240
    ini.WriteString("settings", "OutPutDir", out_);
    connect(&Batch(), &app::TBatchRun::TaskCounterShown, this, [this](const QString& counter) {
      counters_ << counter;
      titles_ << Progress()->windowTitle();
    });
  }

  void cleanup() {
    window_.reset();
    app::SetShutDownHandler(nullptr);
    app::SetSystemHandlers({});
    desktop_.reset();
    messages_.reset();
    settings_.reset();
  }

  void threeCheckedRowsOfFiveRunInListOrderAndTheEndActionsFollow() {
    Add(Copies(guitest::VideoClip1500ms(), 5));
    Jobs().SetChecked(1, false);
    Jobs().SetChecked(3, false);
    OnCounter("[1/3]", [this] { Progress()->ckShutDown->setChecked(true); });
    // Each row says where it stands while the batch runs.
    QStringList during;
    OnCounter(
        "[2/3]",
        [&, this] {
          for (int row = 0; row < 5; ++row)
            during << QString::fromStdString(Jobs().Text(row, app::jcProgress));
        },
        true);
    window_->StartClick();

    QCOMPARE(during.size(), 5);
    QCOMPARE(during[0], QString("100%"));
    QVERIFY2(QRegularExpression("^\\d{1,3}%$").match(during[2]).hasMatch(), qPrintable(during[2]));
    QCOMPARE(during[4], QString("waiting"));
    QCOMPARE(during[1], QString());  // unchecked: not in the batch
    QCOMPARE(counters_, QStringList({"[1/3]", "[2/3]", "[3/3]"}));
    for (const QString& title : titles_)
      QVERIFY2(QRegularExpression("^\\d{1,3}% - Progress$").match(title).hasMatch(),
               qPrintable(title));
    QCOMPARE(Batch().TaskRows(), (std::vector<int>{0, 2, 4}));
    for (int row : {0, 2, 4}) QCOMPARE(Jobs().Text(row, app::jcProgress), std::string("100%"));
    for (int row : {1, 3}) QCOMPARE(Jobs().Text(row, app::jcProgress), std::string());
    QVERIFY(!Progress()->isVisible());
    QCOMPARE(Progress()->size(), QSize(420, 460));
    for (int task = 0; task < 3; ++task) {
      QCOMPARE(testsupport::FfprobeEntries(Output(task), "stream=codec_name,width,height", "v:0"),
               std::string("codec_name=mpeg4\nwidth=320\nheight=240\n"));
    }
    QCOMPARE(desktop_->Items(), (std::vector<std::string>{Output(2)}));
    QCOMPARE(shutDowns_, 1);
    QCOMPARE(notices_.size(), size_t{1});
    QCOMPARE(notices_[0].Finished, 3);
    QCOMPARE(notices_[0].Failed, 0);
    QVERIFY(messages_->Shown().empty());
  }

  void noCheckedRowGivesTheWarningAndNoWindow() {
    Add(Copies(guitest::VideoClip1500ms(), 1));
    Jobs().SetChecked(0, false);
    window_->StartClick();
    QCOMPARE(messages_->Shown().size(), size_t{1});
    QCOMPARE(messages_->Shown()[0].caption, std::string("Warning"));
    QCOMPARE(messages_->Shown()[0].text,
             std::string("Please select a file by clicking the check box!"));
    QVERIFY(Progress() == nullptr);
  }

  void aJunkOrEmptyPresetFileRefusesTheStartWithTheCommandLinesReason() {
    for (const std::string& junk : {std::string(), std::string("\x7f"
                                                               "ELF\x01 no presets\n")}) {
      // The preset file of the settings folder is used from the next start.
      window_.reset();
      std::ofstream(settings_->Folder() + "veyvideoformat.ini", std::ios::binary) << junk;
      window_ = std::make_unique<app::TfrmMain>();
      window_->show();
      Add(Copies(guitest::VideoClip1500ms(), 1));
      const size_t before = messages_->Shown().size();
      window_->StartClick();
      QCOMPARE(messages_->Shown().size(), before + 1);
      const std::string text = messages_->Shown().back().text;
      QVERIFY2(text.rfind("format 4 \"", 0) == 0 &&
                   text.find("\" is unavailable: no section ") != std::string::npos,
               text.c_str());
      QVERIFY(Progress() == nullptr);
      QVERIFY(fs::is_empty(out_));
    }
  }

  // Start reads its sources on a worker: a source that does not answer
  // leaves the window serving its events, the "Preparing" dialog says how
  // far the reading got, and its Cancel ends the start with nothing
  // changed.
  void aSourceThatDoesNotAnswerLeavesTheWindowServingAndCancelEndsTheStart() {
    Add(Copies(guitest::VideoClip1500ms(), 2));
    std::vector<app::TJob> before;
    for (int row = 0; row < 2; ++row) before.push_back(Jobs().Job(row));
    std::atomic<bool> release{false}, onWindowThread{false};
    std::atomic<int> reached{0};
    app::SetPreparationProbeHook([&](const std::string&) {
      ++reached;
      // Held on the window's own thread, nothing could ever release it.
      if (QThread::currentThread() == qApp->thread()) {
        onWindowThread = true;
        return;
      }
      while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    });
    bool served = false;
    QTimer::singleShot(0, window_.get(), [&] { served = true; });
    QString label;
    QTimer poll;
    connect(&poll, &QTimer::timeout, this, [&] {
      auto* dialog = window_->findChild<QProgressDialog*>("dlgPreparing");
      if (dialog == nullptr || !dialog->isVisible()) {
        if (onWindowThread) poll.stop();
        return;
      }
      poll.stop();
      label = dialog->labelText();
      QVERIFY(dialog->isModal());
      auto* cancel = dialog->findChild<QPushButton*>();
      QVERIFY(cancel != nullptr);
      cancel->click();
      release = true;
    });
    poll.start(20);
    window_->StartClick();
    poll.stop();
    release = true;
    app::SetPreparationProbeHook(nullptr);

    QVERIFY(!onWindowThread);
    QVERIFY(served);
    QCOMPARE(reached.load(), 1);  // the second source was never read
    QCOMPARE(label, QString("Preparing the conversion: 1 of 2 files"));
    QVERIFY(Progress() == nullptr);
    QCOMPARE(window_->CCAVC().TaskCount(), 0);
    QVERIFY(fs::is_empty(out_));
    for (int row = 0; row < 2; ++row) {
      QCOMPARE(Jobs().Job(row).Status, before[row].Status);
      QCOMPARE(Jobs().Text(row, app::jcProgress), std::string());
      QCOMPARE(Jobs().Record(row).Zoom, before[row].Record.Zoom);
    }
    QVERIFY(window_->findChild<QProgressDialog*>("dlgPreparing") == nullptr);
  }

  // The frame-size question of a batch is asked in the window's thread,
  // once: the answer holds for every job; the sources are read elsewhere.
  void theFrameSizeQuestionIsAskedOnceForTheBatchAndItsAnswerHolds() {
    platform::IniFile(settings_->SettingsFile())
        .WriteString("formatInfo4", "paraVideoSize", "640*480");
    Add(Copies(guitest::VideoClip1500ms(), 3));
    std::atomic<int> onWindowThread{0}, read{0};
    app::SetPreparationProbeHook([&](const std::string&) {
      ++read;
      if (QThread::currentThread() == qApp->thread()) ++onWindowThread;
    });
    messages_->Queue(platform::MsgAnswer::Yes);
    window_->StartClick();
    app::SetPreparationProbeHook(nullptr);

    QCOMPARE(read.load(), 3);
    QCOMPARE(onWindowThread.load(), 0);
    QCOMPARE(messages_->Shown().size(), size_t{1});
    QCOMPARE(messages_->Shown()[0].caption, std::string("Warning"));
    QCOMPARE(messages_->Shown()[0].text, std::string(app::kFrameSizeQuestion));
    QCOMPARE(notices_.size(), size_t{1});
    QCOMPARE(notices_[0].Finished, 3);
    for (int task = 0; task < 3; ++task)
      QCOMPARE(testsupport::FfprobeEntries(Output(task), "stream=width,height", "v:0"),
               std::string("width=320\nheight=240\n"));
  }

  void trimOfFiveAndTenSecondsConvertsTenSecondsFromFive() {
    // No inhibitor is granted here: the hidden log says so.
    int releases = 0;
    app::SetSystemHandlers({[] { return true; }, [] { return false; }, [&releases] { ++releases; },
                            [](const app::TBatchNotice&) { return false; }});
    Add({RedThenBlue()});
    app::TlvFilesRecord record = Jobs().Record(0);
    record.TrimStart = 5000000;
    record.TrimLength = 10000000;
    Jobs().SetRecord(0, record);
    window_->StartClick();
    QCOMPARE(Jobs().Text(0, app::jcProgress), std::string("100%"));
    const double seconds = testsupport::ProbeDuration(Output(0), "v:0");
    QVERIFY2(seconds > 9.8 && seconds < 10.2, std::to_string(seconds).c_str());
    const auto first = FirstPixel(Output(0), 160, 120, 320);
    QVERIFY2(first[2] > 150 && first[0] < 80, "the first picture is blue, not red");
    const auto* log = window_->findChild<QPlainTextEdit*>("mmoLog");
    QVERIFY(log->toPlainText().contains("sleep"));
    QCOMPARE(releases, 0);
  }

  // A picture subtitle cannot go into an MP4 copy: the log says it was left
  // out, and the task still copies the picture.
  void aSubtitleLeftOutOfAnMpFourCopyIsSaidInTheLog() {
    testsupport::LoadRealLibraries();
    const std::string folder = testsupport::TempFolder("gui_batch_dvb");
    testsupport::WriteDvbSource(folder + "/dvb.mkv", 300, 500);
    const std::string source = folder + "/with_dvb.mkv";
    QCOMPARE(testsupport::RunProgram({"ffmpeg", "-v", "error", "-y", "-i",
                                      guitest::VideoClip1500ms(), "-i", folder + "/dvb.mkv", "-map",
                                      "0", "-map", "1", "-c", "copy", source}),
             0);
    platform::IniFile(settings_->SettingsFile()).WriteString("settings", "FormatCode", "3201");
    Add({source});
    window_->StartClick();
    const auto* log = window_->findChild<QPlainTextEdit*>("mmoLog");
    QVERIFY2(Jobs().Text(0, app::jcProgress) == "100%", qPrintable(log->toPlainText()));
    QCOMPARE(testsupport::FfprobeEntries(Output(0), "stream=codec_type", "s"), std::string());
    QVERIFY2(log->toPlainText().contains(QString::fromStdString(
                 source + ": subtitles left out: dvb_subtitle subtitles are pictures")),
             qPrintable(log->toPlainText()));
  }

  void theHookRunsOnlyForAJobWithEffects() {
    Add(Copies(guitest::VideoClip1500ms(), 2));
    app::TlvFilesRecord darker = Jobs().Record(1);
    darker.Brightness = 0;  // every level becomes 1
    Jobs().SetRecord(1, darker);
    window_->StartClick();
    QCOMPARE(Batch().Plan().Tasks.size(), size_t{2});
    QVERIFY(!Batch().Plan().Tasks[0].Output.CustomHook);
    QVERIFY(Batch().Plan().Tasks[1].Output.CustomHook);
    QCOMPARE(Jobs().Text(1, app::jcProgress), std::string("100%"));
    const double plain = MeanLevel(Output(0)), dark = MeanLevel(Output(1));
    QVERIFY2(plain > 80 && dark >= 0 && dark < 25,
             (std::to_string(plain) + " -> " + std::to_string(dark)).c_str());
  }

  void cancelDuringTheSecondTaskStopsItAndTheFirstKeeps100() {
    Add(Copies(Clip20s(), 3));
    OnCounter("[1/3]", [this] { Progress()->ckShutDown->setChecked(true); });
    // The click lands while the second task's first report is shown, so the
    // task cannot have ended before it.
    OnCounter(
        "[2/3]", [this] { Progress()->btnCancel->click(); }, true);
    QSignalSpy finished(&Batch(), &app::TBatchRun::Finished);
    window_->StartClick();
    QVERIFY(finished.count() == 1 || finished.wait(30000));
    QCOMPARE(Jobs().Text(0, app::jcProgress), std::string("100%"));
    QVERIFY(Jobs().Text(1, app::jcProgress) != "100%");
    QVERIFY(Jobs().Text(1, app::jcProgress) != app::kFailedProgressText);
    QCOMPARE(Jobs().Text(1, app::jcProgress), std::string("stopped"));
    QCOMPARE(Jobs().Text(2, app::jcProgress), std::string("stopped"));  // never started
    QVERIFY(desktop_->Items().empty());
    QCOMPARE(shutDowns_, 0);
    const app::TBatchState state = Batch().State();
    QCOMPARE(state.Finished, 1);
    QCOMPARE(state.Stopped, 2);  // the second, and the third that never started
    QCOMPARE(state.Failed, 0);
  }

  void aNameTakenWhileTheJobRunsGetsTheNextNameAndTheRowSaysSo() {
    Add(Copies(guitest::VideoClip1500ms(), 1));
    // A temporary file a killed run left in the output folder goes when
    // the batch starts.
    const std::string stale = out_ + "/.job0_(new).mp4.a1b2c3.part";
    std::ofstream(stale) << "left over";
    // The user saves a file at the planned name while the job runs (the
    // worker waits while its report is shown).
    OnCounter(
        "[1/1]", [this] { std::ofstream(Output(0), std::ios::binary) << "the user's"; }, true);
    QSignalSpy finished(&Batch(), &app::TBatchRun::Finished);
    window_->StartClick();
    QVERIFY(finished.count() == 1 || finished.wait(30000));
    QVERIFY(!fs::exists(stale));
    const std::string planned = Output(0);
    std::string next = planned;
    next.replace(next.rfind("_(new)"), 6, "_(new_1)");
    std::ifstream saved(planned, std::ios::binary);
    QCOMPARE(std::string(std::istreambuf_iterator<char>(saved), {}), std::string("the user's"));
    QCOMPARE(Jobs().Text(0, app::jcDestination), fs::path(next).filename().string());
    QCOMPARE(Jobs().Text(0, app::jcProgress), std::string("100%"));
    QVERIFY(testsupport::ProbeDuration(next) > 1.0);
    QCOMPARE(Batch().State().Finished, 1);
  }

  void anInputCutShortWhileTheJobRunsEndsIncomplete() {
    // Large pictures, so the first report comes well before the end.
    Add(Copies(testsupport::Fixture("gui_batch_60s_720p.mp4",
                                    {"-f", "lavfi", "-i", "testsrc=size=1280x720:rate=25", "-t",
                                     "60", "-c:v", "mpeg4", "-q:v", "5"}),
               1));
    const std::string source = Jobs().Record(0).FileName;
    // The source loses all but its first tenth while the first report is
    // shown (the worker waits meanwhile).
    OnCounter(
        "[1/1]", [source] { fs::resize_file(source, fs::file_size(source) / 10); }, true);
    QSignalSpy finished(&Batch(), &app::TBatchRun::Finished);
    window_->StartClick();
    QVERIFY(finished.count() == 1 || finished.wait(30000));
    QCOMPARE(Jobs().Text(0, app::jcProgress), std::string(app::kIncompleteProgressText));
    QVERIFY2(Jobs().ProgressToolTip(0).rfind("the input ended at ", 0) == 0,
             Jobs().ProgressToolTip(0).c_str());
    QVERIFY2(Jobs().ProgressToolTip(0).find(" s of 60.0 s") != std::string::npos,
             Jobs().ProgressToolTip(0).c_str());
    QCOMPARE(Batch().State().Incomplete, 1);
    QCOMPARE(notices_.size(), size_t{1});
    QCOMPARE(notices_[0].Incomplete, 1);
    QCOMPARE(notices_[0].Finished, 0);
    QCOMPARE(app::BatchNoticeText(notices_[0]), std::string("1 incomplete"));
    // What was read is kept, readable.
    QVERIFY(testsupport::ProbeDuration(Output(0)) > 0.0);
  }

  void pauseHoldsTheOutputAndResumeFinishesIt() {
    Add(Copies(Clip20s(), 1));
    const std::string snaps = testsupport::TempFolder("gui_batch_snaps");
    platform::IniFile(settings_->SettingsFile()).WriteString("settings", "SnapOutPutDir", snaps);
    int64_t atPause = -1, afterWaiting = -2;
    QString snapStatus;
    OnCounter("[1/1]", [&, this] {
      Progress()->btnPause->click();
      QVERIFY(!Progress()->btnPause->isEnabled());
      QVERIFY(Progress()->btnResume->isEnabled());
      QTest::qWait(300);  // what was on its way is written
      atPause = FolderBytes(out_);
      QTest::qWait(1500);
      afterWaiting = FolderBytes(out_);
      Progress()->imgbtnSnap->click();  // the latest frame and the fitted preview
      if (!Progress()->lblSnapStatus->isHidden()) snapStatus = Progress()->lblSnapStatus->toolTip();
      Progress()->btnResume->click();
    });
    window_->StartClick();
    QCOMPARE(afterWaiting, atPause);
    // The window's status line names the files written.
    QCOMPARE(snapStatus.toStdString(),
             "Snapshot saved: Snapshot_full.bmp, Snapshot_small.bmp, "
             "Snapshot_full.jpg, Snapshot_small.jpg in " +
                 snaps);
    QCOMPARE(testsupport::FfprobeEntries(snaps + "/Snapshot_full.bmp", "stream=width,height"),
             std::string("width=320\nheight=240\n"));
    QCOMPARE(testsupport::FfprobeEntries(snaps + "/Snapshot_small.jpg", "stream=width,height"),
             std::string("width=372\nheight=210\n"));
    QCOMPARE(Jobs().Text(0, app::jcProgress), std::string("100%"));
    const double seconds = testsupport::ProbeDuration(Output(0), "v:0");
    QVERIFY2(seconds > 19.8 && seconds < 20.2, std::to_string(seconds).c_str());
  }

  void tasksThatFailWhileRunningShowFailedWithTheEngineTextAndTheBatchGoesOn() {
    // An odd picture size: the task is prepared, then its filters refuse it.
    platform::IniFile(settings_->SettingsFile())
        .WriteString("formatInfo4", "paraVideoSize", "161x121");
    Add(Copies(guitest::VideoClip1500ms(), 2));
    window_->StartClick();
    QCOMPARE(Batch().Plan().Tasks.size(), size_t{2});
    const app::TBatchState state = Batch().State();
    QCOMPARE(state.Failed, 2);
    for (int row = 0; row < 2; ++row) {
      QCOMPARE(Jobs().Text(row, app::jcProgress), std::string(app::kFailedProgressText));
      const QString tip =
          window_->JobModel()
              .data(window_->JobModel().index(row, app::jcProgress), Qt::ToolTipRole)
              .toString();
      QCOMPARE(tip.toStdString(), state.Tasks[row].Message);
      QVERIFY2(tip.contains("filters"), qPrintable(tip));
    }
    QVERIFY(desktop_->Items().empty());
    QCOMPARE(shutDowns_, 0);
    QCOMPARE(notices_.size(), size_t{1});
    QCOMPARE(notices_[0].Failed, 2);
  }

  void aBrokenSourceFailsTheOthersConvertAndTheLastPreparedTaskEnds() {
    const std::vector<std::string> files = Copies(guitest::VideoClip1500ms(), 3);
    Add(files);
    std::ofstream(files[2], std::ios::trunc) << "not a video any more";
    OnCounter("[1/2]", [this] { Progress()->ckShutDown->setChecked(true); });
    window_->StartClick();
    QCOMPARE(Jobs().Text(0, app::jcProgress), std::string("100%"));
    QCOMPARE(Jobs().Text(1, app::jcProgress), std::string("100%"));
    QCOMPARE(Jobs().Text(2, app::jcProgress), std::string(app::kFailedProgressText));
    QVERIFY(!window_->JobModel()
                 .data(window_->JobModel().index(2, app::jcProgress), Qt::ToolTipRole)
                 .toString()
                 .isEmpty());
    QCOMPARE(counters_, QStringList({"[1/2]", "[2/2]"}));
    QCOMPARE(desktop_->Items(), (std::vector<std::string>{Output(1)}));
    QCOMPARE(shutDowns_, 1);

    // The window sums the batch up with the failure's reason, whether or
    // not a notification was shown; its Open folder shows the last output.
    const app::TNoticeBar& summary = window_->BatchSummary();
    QVERIFY(summary.isVisible());
    const QString text = summary.Text();
    QVERIFY2(text.startsWith("Conversion finished: 2 done, 1 failed.\njob2.mkv: "),
             qPrintable(text));
    // The engine's reason, without the path it starts with.
    const std::string reason = Jobs().Job(2).FailReason;
    QVERIFY2(reason.rfind(Jobs().Record(2).FileName + ": ", 0) == 0, reason.c_str());
    QCOMPARE(text.section('\n', 1).toStdString(),
             "job2.mkv: " + reason.substr(Jobs().Record(2).FileName.size() + 2));
    summary.ActionButton()->click();
    QCOMPARE(desktop_->Items(), (std::vector<std::string>{Output(1), Output(1)}));
    QVERIFY(messages_->Shown().empty());
    desktop_->Answer(false);
    summary.ActionButton()->click();
    QCOMPARE(messages_->Shown().size(), size_t{1});
    QVERIFY(QString::fromStdString(messages_->Shown()[0].text)
                .contains(QString::fromStdString(Output(1))));
  }

  // The summary is there when no notification service answers, and the
  // end's Open the output folder says so when no file manager answers.
  void withoutNotificationsOrFileManagerTheWindowStillTells() {
    app::SetSystemHandlers({[] { return true; }, [] { return true; }, [] {},
                            [](const app::TBatchNotice&) { return false; }});
    desktop_->Answer(false);
    Add(Copies(guitest::VideoClip1500ms(), 2));
    window_->StartClick();
    QCOMPARE(window_->BatchSummary().Text(), QString("Conversion finished: 2 done."));
    QVERIFY(window_->BatchSummary().isVisible());
    QCOMPARE(desktop_->Items(), (std::vector<std::string>{Output(1)}));
    QCOMPARE(messages_->Shown().size(), size_t{1});
    QCOMPARE(messages_->Shown()[0].text,
             "No file manager could open the folder of " + Output(1) + ".");
    // The rows name the files that were written.
    for (int row = 0; row < 2; ++row) QCOMPARE(Jobs().Record(row).OutputFile, Output(row));
  }

  // The "Fit" entry at a size of its user section: the job's two passes,
  // each named in its row and in the window's counter, one job in the end
  // notice, an output just under the size, and no statistics left.
  void aSizeFittingJobRunsItsTwoPassesAndEndsUnderItsSize() {
    testsupport::ScopedEnvironment environment;
    const std::string runtime = UseFitEntry("0.6", "veryfast", environment);
    Add(Copies(testsupport::MotionClip640x360(6), 1));
    QStringList rows;
    for (const char* counter : {"[1/1] pass 1/2", "[1/1] pass 2/2"})
      OnCounter(
          counter, [&, this] { rows << QString::fromStdString(Jobs().Text(0, app::jcProgress)); },
          true);
    window_->StartClick();

    QCOMPARE(counters_, QStringList({"[1/1] pass 1/2", "[1/1] pass 2/2"}));
    QCOMPARE(rows.size(), 2);
    QVERIFY2(QRegularExpression("^pass 1/2 \\d{1,3}%$").match(rows[0]).hasMatch(),
             qPrintable(rows[0]));
    QVERIFY2(QRegularExpression("^pass 2/2 \\d{1,3}%$").match(rows[1]).hasMatch(),
             qPrintable(rows[1]));
    QCOMPARE(Jobs().Text(0, app::jcProgress), std::string("100%"));
    const std::string output = Jobs().Record(0).OutputFile;
    QVERIFY2(fs::exists(output), output.c_str());
    const auto bytes = static_cast<double>(fs::file_size(output));
    QVERIFY2(bytes <= 600000 && bytes >= 600000 * 0.94, std::to_string(bytes).c_str());
    std::string frames;
    testsupport::RunProgram(
        {"ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
         "stream=nb_read_frames", "-of", "default=nw=1", output},
        &frames);
    QCOMPARE(frames, std::string("nb_read_frames=150\n"));
    QCOMPARE(notices_.size(), size_t{1});
    QCOMPARE(notices_[0].Finished, 1);
    QCOMPARE(notices_[0].Failed, 0);
    QVERIFY(fs::is_empty(runtime));
    QVERIFY(messages_->Shown().empty());
  }

  // A second pass that ends over the limit (x264 over 2 s at 0.1 MB) runs
  // once more, after the rest of the batch, at the corrected rate; the job is done only then, under
  // its size, and the log says why it ran again.
  void aSecondPassOverItsLimitRunsOnceMoreBeforeTheJobIsDone() {
    testsupport::ScopedEnvironment environment;
    const std::string runtime = UseFitEntry("0.1", "veryfast", environment);
    Add(Copies(testsupport::MotionClip640x360(2), 1));
    window_->StartClick();

    const auto* log = window_->findChild<QPlainTextEdit*>("mmoLog");
    QVERIFY2(log->toPlainText().contains("bytes is over 0.1 MB; pass 2/2 runs again at "),
             qPrintable(log->toPlainText()));
    QCOMPARE(Jobs().Text(0, app::jcProgress), std::string("100%"));
    const std::string output = Jobs().Record(0).OutputFile;
    QVERIFY2(fs::exists(output), output.c_str());
    QVERIFY(fs::file_size(output) <= 100000);
    QCOMPARE(notices_.size(), size_t{1});
    QCOMPARE(notices_[0].Finished, 1);
    QCOMPARE(notices_[0].Failed, 0);
    QVERIFY(fs::is_empty(runtime));
  }

  // Cancel in either pass of a size-fitting job: nothing is kept, not even
  // a readable part (nothing is asked about one), and no statistics.
  void cancelInEitherPassOfASizeFittingJobLeavesNothing_data() {
    QTest::addColumn<QString>("counter");
    QTest::newRow("pass 1") << "[1/1] pass 1/2";
    QTest::newRow("pass 2") << "[1/1] pass 2/2";
  }

  void cancelInEitherPassOfASizeFittingJobLeavesNothing() {
    QFETCH(QString, counter);
    testsupport::ScopedEnvironment environment;
    const std::string runtime = UseFitEntry("1", "slow", environment);
    Add(Copies(testsupport::MotionClip640x360(6), 1));
    bool cancelled = false;
    OnCounter(
        counter,
        [&, this] {
          if (cancelled) return;
          cancelled = true;
          messages_->Queue(platform::MsgAnswer::Yes);
          Progress()->btnCancel->click();
        },
        true);
    QSignalSpy finished(&Batch(), &app::TBatchRun::Finished);
    window_->StartClick();
    QVERIFY(finished.count() == 1 || finished.wait(30000));
    QVERIFY(cancelled);
    QCOMPARE(messages_->Shown().size(), size_t{1});  // only "Do you really want to stop"
    QCOMPARE(Jobs().Text(0, app::jcProgress), std::string("stopped"));
    QVERIFY(fs::is_empty(out_));
    QVERIFY(fs::is_empty(runtime));
  }

  // Cancel asks first: No goes on converting. Yes stops; the part written
  // so far never takes the real name, and is removed unless the user
  // chose to keep it as "<name>.partial<ext>".
  void cancelAsksAndKeepsThePartialOutputOnlyWhenChosen_data() {
    QTest::addColumn<bool>("keep");
    QTest::newRow("removed") << false;
    QTest::newRow("kept") << true;
  }

  void cancelAsksAndKeepsThePartialOutputOnlyWhenChosen() {
    QFETCH(bool, keep);
    Add(Copies(Clip40sLarge(), 2));
    bool stillShown = false;
    int stoppedTask = -1;
    // Inside a report of a task under way (not its last one, which comes
    // when everything is written): No, then Yes and the keep answer.
    auto cancel = [&, this] {
      if (stoppedTask >= 0 || Progress()->progbarFile->value() >= 100) return;
      stoppedTask = Batch().State().CurrentTask;
      messages_->Queue(platform::MsgAnswer::No);
      Progress()->btnCancel->click();
      stillShown = Progress()->isVisible();
      messages_->Queue(platform::MsgAnswer::Yes);
      messages_->Queue(keep ? platform::MsgAnswer::Yes : platform::MsgAnswer::No);
      Progress()->btnCancel->click();
    };
    OnCounter(
        "[1/2]",
        [&, this] {
          connect(Progress()->progbarFile, &QProgressBar::valueChanged, this, cancel);
          cancel();
        },
        true);
    QSignalSpy finished(&Batch(), &app::TBatchRun::Finished);
    window_->StartClick();
    QVERIFY(finished.count() == 1 || finished.wait(30000));
    QVERIFY(stillShown);
    const auto& shown = messages_->Shown();
    QCOMPARE(shown.size(), size_t{3});
    for (size_t i : {size_t{0}, size_t{1}})
      QCOMPARE(shown[i].text, std::string("Do you really want to stop the conversion?"));
    QVERIFY(stoppedTask >= 0);
    const std::string partial = media::PartialOutputName(Output(stoppedTask));
    QCOMPARE(shown[2].text, "Keep the part converted so far as " +
                                fs::path(partial).filename().string() + "?\nNo removes it.");
    QCOMPARE(shown[2].buttons, platform::MsgButtons::YesNo);
    QVERIFY(!fs::exists(Output(stoppedTask)));
    QCOMPARE(fs::exists(partial), keep);
    if (keep) {
      const double seconds = testsupport::ProbeDuration(partial, "v:0");
      QVERIFY2(seconds > 0 && seconds < 20, std::to_string(seconds).c_str());
    }
    QCOMPARE(window_->BatchSummary().Text(),
             stoppedTask == 0 ? QString("Conversion finished: 2 stopped.")
                              : QString("Conversion finished: 1 done, 1 stopped."));
  }

  void aLongSourcePathIsCutInTheMiddleWithTheWholePathAsTip() {
    app::TfrmProgress progress(window_.get());
    progress.show();
    QVERIFY(QTest::qWaitForWindowExposed(&progress));
    auto* label = progress.findChild<QLabel*>("lblOutput");
    QVERIFY(label != nullptr);
    const QString name = "clip-0042.mp4";
    const QString path =
        "/home/someone/Videos/Holidays 2026/Seaside \u00e9t\u00e9/Day 3/Camera B/raw footage/" +
        name;
    app::TProgressView view;
    view.TaskCount = 1;
    view.Source = path.toStdString();
    progress.ShowProgress(view);
    const QString shown = label->text();
    QVERIFY2(shown.contains(QChar(0x2026)), qPrintable(shown));
    QVERIFY2(shown.startsWith("/home/") && shown.endsWith(name), qPrintable(shown));
    QVERIFY(label->fontMetrics().horizontalAdvance(shown) <= label->contentsRect().width());
    QCOMPARE(label->toolTip(), path);

    // The text follows the label's width: whole when there is room, cut
    // again when it narrows.
    label->resize(2000, label->height());
    QCOMPARE(label->text(), path);
    label->resize(272, label->height());
    QCOMPARE(label->text(), shown);

    // A long file name stays whole while it fits: the folders give way.
    const QString longName = "Seaside holiday, day three.mp4";
    view.Source =
        ("/home/someone/Videos/Holidays 2026/very/deep/folder/tree/" + longName).toStdString();
    progress.ShowProgress(view);
    QVERIFY2(label->text().endsWith("/" + longName), qPrintable(label->text()));
    QVERIFY2(label->text().startsWith("/hom") && label->text().contains(QChar(0x2026)),
             qPrintable(label->text()));
    QVERIFY(label->fontMetrics().horizontalAdvance(label->text()) <= label->contentsRect().width());

    // A path that fits is shown as it is; markup characters stay text.
    view.Source = "/tmp/<b>a</b>.mp4";
    progress.ShowProgress(view);
    QCOMPARE(label->text(), QString("/tmp/<b>a</b>.mp4"));
    QCOMPARE(label->textFormat(), Qt::PlainText);

    // The next showing starts empty, without a tip.
    progress.hide();
    progress.show();
    QCOMPARE(label->text(), QString());
    QCOMPARE(label->toolTip(), QString());
    progress.BatchEnded();
  }
};

int main(int argc, char** argv) {
  app::TVeyApplication application(argc, argv);
  TBatchRunTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "batch_run_test.moc"
