// The main window's preview driven as a user would, with real playback of
// generated clips (sound to SDL's dummy driver): the picture in the panel,
// the transport buttons, the time labels and the seek bar through pause,
// resume, seek, stop and the end of a file, Play with an empty list, the
// volume and mute settings, and the snapshot files.
#include <sys/stat.h>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "gui/controls/track_bar2.h"
#include "gui/gui_application.h"
#include "gui/job_list_model.h"
#include "gui/job_list_view.h"
#include "gui/main_window.h"
#include "gui/notice_bar.h"
#include "gui/preview_control.h"
#include "gui/preview_panel.h"
#include "gui/video_widget.h"
#include "platform/ini_file.h"
#include "tests/gui/support/gui_harness.h"
#include "tests/support/fixtures.h"

namespace {

namespace fs = std::filesystem;

// 320 x 240: the left half red, the right half blue; a tone; 4 s.
std::string TwoColourClip() {
  return testsupport::Fixture(
      "preview_two_colour.mkv",
      {"-f", "lavfi", "-i", "color=c=red:size=320x240:rate=25:duration=4", "-f", "lavfi", "-i",
       "sine=frequency=440:duration=4", "-vf", "drawbox=x=160:y=0:w=160:h=240:color=blue:t=fill",
       "-c:v", "mpeg4", "-q:v", "2", "-c:a", "aac", "-shortest"});
}

// A tiny picture lasting 3725.5 s (two frames a second).
std::string LongClip() {
  return testsupport::Fixture(
      "preview_3725s.mkv",
      {"-f", "lavfi", "-i", "color=c=gray:size=16x16:rate=2:duration=3725.5", "-c:v", "mpeg4"});
}

// 320 x 240, 10 fps, 20 s of the test picture with its hue turning 36
// degrees a second; key frames only at 0 and 10 s.
std::string KeyFramesEvery10s() {
  return testsupport::Fixture(
      "preview_keyframes_10s.avi",
      {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=10:duration=20", "-vf", "hue=h=t*36", "-c:v",
       "mpeg4", "-q:v", "2", "-g", "100", "-an"});
}

// The mean difference of two pictures' bytes (1e9 when their sizes differ).
double MeanDifference(const QImage& a, const QImage& b) {
  if (a.size() != b.size() || a.isNull()) return 1e9;
  const QImage x = a.convertToFormat(QImage::Format_RGB888);
  const QImage y = b.convertToFormat(QImage::Format_RGB888);
  double sum = 0;
  for (int row = 0; row < x.height(); ++row)
    for (int i = 0; i < x.width() * 3; ++i)
      sum += std::abs(int(x.constScanLine(row)[i]) - int(y.constScanLine(row)[i]));
  return sum / (x.width() * 3.0 * x.height());
}

// The picture at `seconds` of a file as the ffmpeg tool decodes it.
QImage PictureAt(const std::string& file, double seconds) {
  const std::string png = testsupport::TempFolder("preview_pictures") + "/picture.png";
  testsupport::RunProgram({"ffmpeg", "-v", "error", "-y", "-ss", std::to_string(seconds), "-i",
                           file, "-frames:v", "1", png});
  return QImage(QString::fromStdString(png));
}

bool Near(const QColor& c, int r, int g, int b) {
  return std::abs(c.red() - r) < 60 && std::abs(c.green() - g) < 60 && std::abs(c.blue() - b) < 60;
}

}  // namespace

class TPreviewPanelTest : public QObject {
  Q_OBJECT

 private:
  guitest::TGuiSeams seams_;
  std::unique_ptr<app::TfrmMain> window_;

  app::TPreviewPanel& Panel() { return window_->Preview(); }
  app::TPreviewControl& Control() { return window_->PreviewControl(); }
  platform::IniFile Ini() { return platform::IniFile(seams_.Settings->SettingsFile()); }
  QString Time() { return Panel().lblTime->text(); }
  // Which transport buttons are enabled: Previous, Play, Pause, Stop, Next, Snapshot.
  QString Buttons() {
    QString s;
    for (QToolButton* b : {Panel().imgbtnPre, Panel().imgbtnPlay, Panel().imgbtnPause,
                           Panel().imgbtnStop, Panel().imgbtnNext, Panel().imgbtnSnap})
      s += b->isEnabled() ? '1' : '0';
    return s;
  }
  void Start() {
    window_ = std::make_unique<app::TfrmMain>();
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
  }
  void PlayRow(const std::vector<std::string>& files, int row = 0) {
    window_->AddPaths(files);
    guitest::WaitForAdds(*window_);
    window_->JobView().SelectRow(row);
    Control().PlayClick();
    QTRY_VERIFY_WITH_TIMEOUT(Panel().video->PaintedCount() > 3, 10000);
  }

 private slots:
  void init() {
    seams_.Start();
    Start();
  }

  void cleanup() {
    window_.reset();
    seams_.Stop();
  }

  void playsTheClipIntoThePanel() {
    PlayRow({TwoColourClip()});
    QCOMPARE(Buttons(), QString("001101"));
    QCOMPARE(Panel().lblPTS->text(), QString("0:00:04"));
    QVERIFY(Panel().trcPreview->isEnabled());
    QCOMPARE(Panel().trcPreview->Max(), 372);
    // 4:3 in 385 x 278: 370 x 278 from x = 7.
    const QImage shot = Panel().pan1->grab().toImage();
    QCOMPARE(shot.size(), QSize(385, 278));
    QVERIFY2(Near(shot.pixelColor(90, 139), 255, 0, 0), "left half red");
    QVERIFY2(Near(shot.pixelColor(290, 139), 0, 0, 255), "right half blue");
    QCOMPARE(shot.pixelColor(2, 139), QColor(Qt::black));
    QCOMPARE(shot.pixelColor(382, 139), QColor(Qt::black));
    QTRY_VERIFY_WITH_TIMEOUT(Time() == "0:00:01", 5000);
  }

  // A row whose file was replaced by a named pipe since it was added: the
  // preview refuses it before opening (an open would wait for a writer and
  // hold the window), the log says why, and another row still plays.
  void aRowWhoseFileBecameAPipeIsRefusedAndTheWindowGoesOn() {
    const std::string folder = testsupport::TempFolder("preview_pipe");
    const std::string file = folder + "/became_a_pipe.mp4";
    fs::copy_file(TwoColourClip(), file, fs::copy_options::overwrite_existing);
    window_->AddPaths({file, TwoColourClip()});
    guitest::WaitForAdds(*window_);
    QCOMPARE(window_->Jobs().RowCount(), 2);
    fs::remove(file);
    QCOMPARE(mkfifo(file.c_str(), 0600), 0);
    window_->JobView().SelectRow(0);
    Control().PlayClick();
    const auto* log = window_->findChild<QPlainTextEdit*>("mmoLog");
    QTRY_VERIFY2(log->toPlainText().contains(
                     QString::fromStdString(file + ": not a regular file (a named pipe)")),
                 qPrintable(log->toPlainText()));
    window_->JobView().SelectRow(1);
    Control().PlayClick();
    QTRY_VERIFY_WITH_TIMEOUT(Panel().video->PaintedCount() > 3, 10000);
  }

  void pauseResumeSeekAndStop() {
    PlayRow({TwoColourClip()});
    QTRY_VERIFY_WITH_TIMEOUT(Time() == "0:00:01", 5000);
    Control().PauseClick();
    QCOMPARE(Buttons(), QString("010101"));
    QTest::qWait(300);
    const QString pausedAt = Time();
    const int pausedBar = Panel().trcPreview->PositionL();
    QTest::qWait(700);
    QCOMPARE(Time(), pausedAt);
    QCOMPARE(Panel().trcPreview->PositionL(), pausedBar);
    Control().PlayClick();
    QCOMPARE(Buttons(), QString("001101"));
    QTRY_VERIFY_WITH_TIMEOUT(Panel().trcPreview->PositionL() > pausedBar, 3000);

    // Drag the seek bar to three quarters, release: about 3 s.
    dialogs::TTrackBar2* bar = Panel().trcPreview;
    QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(100, 10));
    QVERIFY(Control().Seeking());
    QTest::mouseMove(bar, QPoint(271, 10));
    QCOMPARE(bar->PositionL(), 278);  // 271 / 361.5 x 372
    QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(271, 10));
    QTRY_VERIFY_WITH_TIMEOUT(Time() == "0:00:03", 3000);
    QTRY_VERIFY_WITH_TIMEOUT(!Control().Seeking(), 2000);
    QVERIFY(bar->PositionL() >= 270);

    Control().StopPreview();
    QCOMPARE(Buttons(), QString("010000"));
    QCOMPARE(Time(), QString("00:00:00"));
    QCOMPARE(Panel().lblPTS->text(), QString("00:00:00"));
    QCOMPARE(bar->PositionL(), 0);
    QVERIFY(!bar->isEnabled());
    QVERIFY(Control().Stopped());
  }

  void endOfFileRewindsToTheStart() {
    PlayRow({guitest::VideoClip1500ms()});
    QTRY_VERIFY_WITH_TIMEOUT(Control().Stopped(), 8000);
    // The length is cleared and the time shows the start; late position
    // reports of the pictures before the end must not move them back.
    QTest::qWait(500);
    QCOMPARE(Time(), QString("0:00:00"));
    QCOMPARE(Panel().lblPTS->text(), QString("00:00:00"));
    QCOMPARE(Panel().trcPreview->PositionL(), 0);
    QVERIFY(!Panel().trcPreview->isEnabled());
    // Play is the only transport button left enabled.
    QCOMPARE(Buttons(), QString("010000"));
    QVERIFY(window_->Player().Paused());
    // Play opens the file again.
    Control().PlayClick();
    QCOMPARE(Buttons(), QString("001101"));
    QCOMPARE(Panel().lblPTS->text(), QString("0:00:02"));
  }

  void longFileShowsItsRoundedLength() {
    window_->AddPaths({LongClip()});
    guitest::WaitForAdds(*window_);
    window_->JobView().SelectRow(0);
    Control().PlayClick();
    QCOMPARE(Panel().lblPTS->text(), QString("1:02:06"));  // 3725.5 s
  }

  void playWithAnEmptyListAddsFirst() {
    seams_.Files->Queue({guitest::VideoClip3s(), guitest::VideoClip1500ms()});
    Control().PlayClick();
    QCOMPARE(seams_.Files->Calls(), 1);
    guitest::WaitForAdds(*window_);  // the Add's rows, then Play again
    QCOMPARE(window_->Jobs().RowCount(), 2);
    QCOMPARE(window_->SelectedRow(), 0);
    QVERIFY(window_->Player().FileOpen());
    QCOMPARE(Panel().lblPTS->text(), QString("0:00:03"));
    // Next: another row follows.
    QCOMPARE(Buttons(), QString("001111"));

    // Pause, select the other row, Play: the first file continues.
    Control().PauseClick();
    window_->JobView().SelectRow(1);
    Control().RowClicked();
    Control().PlayClick();
    QCOMPARE(Panel().lblPTS->text(), QString("0:00:03"));
    QVERIFY(!window_->Player().Paused());
    // Next from the second row: nothing after it, it plays the second.
    Control().StopPreview();
    Control().PreviousClick();
    QCOMPARE(window_->SelectedRow(), 0);
    Control().NextClick();
    QCOMPARE(window_->SelectedRow(), 1);
    QCOMPARE(Panel().lblPTS->text(), QString("0:00:02"));
  }

  void volumeAndMuteLiveInTheSettings() {
    {
      platform::IniFile ini = Ini();
      ini.WriteString("settings", "volume", "90");
    }
    window_.reset();
    Start();
    QCOMPARE(Panel().trcVolume->PositionL(), 90);
    PlayRow({TwoColourClip()});
    QCOMPARE(window_->Player().AudioVolume(), 90);
    // A drag on the volume bar: x / 56 x 128.
    QTest::mousePress(Panel().trcVolume, Qt::LeftButton, {}, QPoint(28, 10));
    QTest::mouseMove(Panel().trcVolume, QPoint(28, 10));
    QTest::mouseRelease(Panel().trcVolume, Qt::LeftButton, {}, QPoint(28, 10));
    QCOMPARE(Panel().trcVolume->PositionL(), 64);
    QCOMPARE(window_->Player().AudioVolume(), 64);
    QCOMPARE(Ini().ReadString("settings", "volume", ""), std::string("64"));
    QTest::mousePress(Panel().imgbtnMute, Qt::LeftButton);
    QTest::mouseRelease(Panel().imgbtnMute, Qt::LeftButton);
    QVERIFY(window_->Player().Mute());
    QVERIFY(Panel().Muted());
    QCOMPARE(Ini().ReadString("settings", "mute", ""), std::string("1"));
    QTest::mousePress(Panel().imgbtnMute, Qt::LeftButton);
    QVERIFY(!window_->Player().Mute());
    QCOMPARE(Ini().ReadString("settings", "mute", ""), std::string("0"));
  }

  void snapshotFlagsWriteExactlyTheirFiles_data() {
    QTest::addColumn<QString>("flags");  // snapBmp snapJpg snapFullSize snapSmallSize
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("bmp full") << "1010" << QStringList{"Snapshot_full.bmp"};
    QTest::newRow("jpg small") << "0101" << QStringList{"Snapshot_small.jpg"};
    QTest::newRow("everything") << "1111"
                                << QStringList{"Snapshot_full.bmp", "Snapshot_full.jpg",
                                               "Snapshot_small.bmp", "Snapshot_small.jpg"};
    QTest::newRow("flags other than 1 are off") << "2121" << QStringList{"Snapshot_small.jpg"};
  }

  void snapshotFlagsWriteExactlyTheirFiles() {
    QFETCH(QString, flags);
    QFETCH(QStringList, expected);
    const std::string folder = testsupport::TempFolder("preview_snap");
    {
      platform::IniFile ini = Ini();
      ini.WriteString("settings", "SnapOutPutDir", folder + "/");
      const char* keys[] = {"snapBmp", "snapJpg", "snapFullSize", "snapSmallSize"};
      for (int i = 0; i < 4; ++i)
        ini.WriteString("settings", keys[i], std::string(1, flags[i].toLatin1()));
      ini.WriteString("settings", "jpgCmp", "90");
    }
    PlayRow({TwoColourClip()});
    Control().PauseClick();
    Control().SnapClick();
    QStringList written;
    for (const auto& entry : fs::directory_iterator(folder))
      written << QString::fromStdString(entry.path().filename().string());
    written.sort();
    QCOMPARE(written, expected);
    QCOMPARE(seams_.Desktop->Urls().size(), size_t{1});  // the folder is opened
    QVERIFY(QString::fromStdString(seams_.Desktop->Urls()[0])
                .startsWith(QString::fromStdString(folder)));
    for (const QString& name : written) {
      const std::string path = folder + "/" + name.toStdString();
      const bool full = name.contains("full");
      const std::string size = testsupport::FfprobeEntries(path, "stream=width,height");
      QCOMPARE(QString::fromStdString(size).simplified(),
               full ? QString("width=320 height=240") : QString("width=385 height=278"));
      if (name.endsWith(".bmp")) {
        std::ifstream in(path, std::ios::binary);
        char header[30] = {};
        in.read(header, sizeof header);
        QCOMPARE(int(uint8_t(header[28])), 24);  // bits per pixel
      } else {
        QImageReader reader(QString::fromStdString(path));
        QCOMPARE(reader.format(), QByteArray("jpeg"));
      }
      const QImage picture(QString::fromStdString(path));
      QVERIFY2(Near(picture.pixelColor(picture.width() / 4, picture.height() / 2), 255, 0, 0),
               qPrintable(name));
    }
  }

  void pausedSeekShowsAndSnapsThePictureAtTheTime() {
    const std::string folder = testsupport::TempFolder("preview_exact");
    {
      platform::IniFile ini = Ini();
      ini.WriteString("settings", "SnapOutPutDir", folder + "/");
      const char* keys[] = {"snapBmp", "snapJpg", "snapFullSize", "snapSmallSize"};
      for (int i = 0; i < 4; ++i)
        ini.WriteString("settings", keys[i], i == 0 || i == 2 ? "1" : "0");
    }
    const std::string clip = KeyFramesEvery10s();
    PlayRow({clip});
    Control().PauseClick();
    // Paused, the bar dragged to three quarters and released: 278 / 372 of
    // 20 s is 14.95 s, five seconds past the key frame before it.
    dialogs::TTrackBar2* bar = Panel().trcPreview;
    QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(100, 10));
    QTest::mouseMove(bar, QPoint(271, 10));
    QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(271, 10));
    QCOMPARE(bar->PositionL(), 278);
    const double target = 278.0 / 372 * 20;
    QTRY_VERIFY_WITH_TIMEOUT(Time() == "0:00:15", 10000);
    QVERIFY(window_->Player().Paused());
    int64_t pts = 0;
    window_->Player().CaptureFrame(pts);
    QVERIFY2(std::abs(pts / 1e6 - target) < 0.1, qPrintable(QString::number(pts)));
    // The snapshot is that picture, not the key frame's.
    Control().SnapClick();
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder)) files.push_back(entry.path());
    QCOMPARE(files.size(), size_t{1});
    const QImage snapshot(QString::fromStdString(files[0].string()));
    QVERIFY2(MeanDifference(snapshot, PictureAt(clip, target)) < 8,
             qPrintable(QString::number(MeanDifference(snapshot, PictureAt(clip, target)))));
    QVERIFY(MeanDifference(snapshot, PictureAt(clip, 10.0)) > 8);
  }

  void snapshotQualityFollowsJpgCmp() {
    const std::string folder = testsupport::TempFolder("preview_quality");
    qint64 sizes[2] = {0, 0};
    {
      platform::IniFile ini = Ini();
      ini.WriteString("settings", "SnapOutPutDir", folder + "/");
      ini.WriteString("settings", "snapBmp", "0");
      ini.WriteString("settings", "snapSmallSize", "0");
    }
    PlayRow({guitest::VideoClip3s()});
    Control().PauseClick();
    QTest::qWait(300);
    const char* qualities[] = {"5", "95"};
    for (int i = 0; i < 2; ++i) {
      {
        platform::IniFile ini = Ini();
        ini.WriteString("settings", "jpgCmp", qualities[i]);
      }
      Control().SnapClick();
      // Each shot takes the next free name; the window's status line says
      // which.
      const std::string name = i == 0 ? "Snapshot_full.jpg" : "Snapshot_full_2.jpg";
      sizes[i] = static_cast<qint64>(fs::file_size(folder + "/" + name));
      QVERIFY(window_->SnapshotStatus().isVisible());
      QCOMPARE(window_->SnapshotStatus().Text().toStdString(),
               "Snapshot saved: " + name + " in " + folder);
    }
    QVERIFY2(sizes[0] * 2 < sizes[1], "quality 5 is far smaller than quality 95");
  }
};

int main(int argc, char** argv) {
  ::setenv("SDL_AUDIODRIVER", "dummy", 0);
  app::TVeyApplication application(argc, argv);
  TPreviewPanelTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "preview_panel_test.moc"
