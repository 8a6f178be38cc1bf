// The crop and effect dialog and the trim dialog driven as a user would, on
// generated clips: the rectangle dragged and OK, effects set, Cancel, the
// trim handles pressed and dragged, the mark keys; the records they write
// converted through the batch and the outputs checked with ffprobe and by
// their pixels; both dialogs opened from the main window's context menu.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <cmath>
#include <fstream>
#include <memory>

#include "app/job_list.h"
#include "gui/controls/rect_tracker.h"
#include "gui/controls/track_bar2.h"
#include "gui/dialogs/crop_dialog.h"
#include "gui/dialogs/picture_box.h"
#include "gui/dialogs/trim_dialog.h"
#include "gui/main_window.h"
#include "platform/ini_file.h"
#include "platform/main_thread.h"
#include "tests/gui/support/gui_harness.h"
#include "tests/support/fixtures.h"
#include "tests/support/rendered_conversion.h"

namespace {

// 720 x 480, 10 fps, 2 s: red in the left 68 columns, green in the top 52
// rows (over the red), blue elsewhere.
std::string MarkedClip720x480() {
  return testsupport::Fixture(
      "crop_marked_720x480.avi",
      {"-f", "lavfi", "-i", "color=c=blue:size=720x480:rate=10:duration=2", "-vf",
       "drawbox=x=0:y=0:w=68:h=480:color=red:t=fill,"
       "drawbox=x=0:y=0:w=720:h=52:color=green:t=fill",
       "-c:v", "mpeg4", "-q:v", "2", "-an"});
}

// 720 x 480, 10 fps, 2 s: a 720 x 360 picture between black bars of 60
// rows.
std::string LetterboxFilm() {
  return testsupport::Fixture(
      "crop_letterbox_720x480.mp4",
      {"-f", "lavfi", "-i", "testsrc=size=720x360:rate=10:duration=2", "-vf",
       "pad=720:480:0:60:black,format=yuv420p", "-c:v", "libx264", "-an"});
}

// 160 x 120, 10 fps, 10 s of the test picture with its hue turning 36
// degrees a second (every second looks different), no sound.
std::string TestPicture10s() {
  return testsupport::Fixture("trim_testsrc_10s.avi",
                              {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=10:duration=10",
                               "-vf", "hue=h=t*36", "-c:v", "mpeg4", "-q:v", "2", "-an"});
}

// 160 x 120, 10 fps, 20 s of the test picture with its hue turning, H.264
// with key frames only every 10 s (0 and 10 s).
std::string KeyFramesEvery10s() {
  return testsupport::Fixture("trim_keyframes_10s.mp4",
                              {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=10:duration=20",
                               "-vf", "hue=h=t*36,format=yuv420p", "-c:v", "libx264", "-g", "100",
                               "-keyint_min", "100", "-sc_threshold", "0", "-bf", "0", "-an"});
}

constexpr int64_t kSecond = 1000000;

// The first picture of a file (or the one at `seconds`) as RGB bytes.
std::vector<uint8_t> PictureRgb(const std::string& file, double seconds = -1) {
  const std::string raw = testsupport::TempFolder("dialog_pictures") + "/picture.rgb";
  std::vector<std::string> args = {"ffmpeg", "-v", "error", "-y"};
  if (seconds >= 0) args.insert(args.end(), {"-ss", std::to_string(seconds)});
  args.insert(args.end(),
              {"-i", file, "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "rgb24", raw});
  if (testsupport::RunProgram(args) != 0) return {};
  std::ifstream in(raw, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A player's picture on screen as RGB bytes (the bitmap keeps blue, green,
// red).
std::vector<uint8_t> ShownRgb(media::TMediaPlayer& player) {
  int64_t pts = 0;
  const platform::Bitmap24& picture = player.CaptureFrame(pts);
  std::vector<uint8_t> rgb;
  for (int y = 0; y < picture.Height(); ++y) {
    const uint8_t* line = picture.ScanLine(y);
    for (int x = 0; x < picture.Width(); ++x)
      rgb.insert(rgb.end(), {line[x * 3 + 2], line[x * 3 + 1], line[x * 3]});
  }
  return rgb;
}

double MeanDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  if (a.size() != b.size() || a.empty()) return 1e9;
  double sum = 0;
  for (size_t i = 0; i < a.size(); ++i) sum += std::abs(int(a[i]) - int(b[i]));
  return sum / a.size();
}

// Converts one record through the batch as the main window starts it: an
// AVI with MPEG-4 video at `size`, zoom "full", effects drawn by the hook.
// Returns the output file ("" when the task failed).
std::string Convert(const app::TlvFilesRecord& record, const std::string& size) {
  return testsupport::ConvertWithRenderer(testsupport::TempFolder("dialog_conversion"), record,
                                          {size, 4000, 10, "full"})
      .OutputFile;
}

// Converts a trimmed record of `clip` at 160 x 120 and checks the output
// with ffprobe and by its pixels: it lasts `length` seconds (within
// `slack`), and its first picture is the source's at `from`, not the one at
// `notFrom`.
void CheckTrimmedOutput(const app::TlvFilesRecord& record, const std::string& clip, double from,
                        double notFrom, double length, double slack) {
  const std::string output = Convert(record, "160x120");
  QVERIFY(!output.empty());
  const double seconds =
      std::stod(testsupport::FfprobeEntries(output, "format=duration").substr(9));
  QVERIFY2(std::abs(seconds - length) < slack, qPrintable(QString::number(seconds)));
  const auto first = PictureRgb(output);
  QVERIFY(MeanDifference(first, PictureRgb(clip, from)) < 8);
  QVERIFY(MeanDifference(first, PictureRgb(clip, notFrom)) > 8);
}

}  // namespace

class TEditingDialogsTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<guitest::TScratchSettings> settings_;
  std::unique_ptr<guitest::TScriptedMessages> messages_;
  std::unique_ptr<app::TJobList> jobs_;

  int AddJob(const std::string& file, int64_t durationUs) {
    return jobs_->AddRow(app::NewFilesRecord(0, file, "", durationUs, "lbox"), "out");
  }

  std::unique_ptr<dialogs::TfrmCrop> OpenCrop(int row) {
    auto dialog =
        std::make_unique<dialogs::TfrmCrop>(*jobs_, row, settings_->SettingsFile(), nullptr);
    dialog->show();
    if (!QTest::qWaitForWindowExposed(dialog.get())) return nullptr;
    return dialog;
  }

  // Drags the tracker by `by` from `from` (tracker coordinates at the
  // start): the mouse first rests there (the tracker picks its cursor),
  // then moves in steps. The tracker moves under the mouse, so each step is
  // placed in the parent and mapped into the tracker's coordinates of the
  // moment.
  static void Drag(QWidget* tracker, QPoint from, QPoint by) {
    QTest::mouseMove(tracker, from);
    QTest::mousePress(tracker, Qt::LeftButton, Qt::NoModifier, from);
    const QPoint start = tracker->mapToParent(from);
    const int steps = 4;
    for (int i = 1; i <= steps; ++i)
      QTest::mouseMove(tracker, tracker->mapFromParent(start + by * i / steps));
    QTest::mouseRelease(tracker, Qt::LeftButton, Qt::NoModifier,
                        tracker->mapFromParent(start + by));
  }

 private slots:
  void init() {
    // The players' position reports reach the dialogs through the event
    // loop, as in the program.
    platform::SetMainThreadWakeHook([] {
      QMetaObject::invokeMethod(
          qApp, [] { platform::ProcessPendingMessages(); }, Qt::QueuedConnection);
    });
    settings_ = std::make_unique<guitest::TScratchSettings>();
    messages_ = std::make_unique<guitest::TScriptedMessages>();
    jobs_ = std::make_unique<app::TJobList>();
  }

  void cleanup() {
    jobs_.reset();
    messages_.reset();
    settings_.reset();
    platform::SetMainThreadWakeHook(nullptr);
  }

  void cropDialogLayoutAndShownRectangle() {
    AddJob(MarkedClip720x480(), 2000000);
    auto crop = OpenCrop(0);
    QVERIFY(crop);
    QCOMPARE(crop->size(), QSize(920, 575));
    QCOMPARE(crop->windowTitle(), QString("Crop"));
    for (const char* name :
         {"imgPreview",      "imgOutput",      "RectTracker",     "pan1",
          "pageEdit",        "tabCrop",        "tabEffect",       "spedUp",
          "spedLeft",        "spedRight",      "spedDown",        "btnCropReset",
          "cmbZoom",         "trcContrast",    "spedtContrast",   "trcBrightness",
          "spedtBrightness", "trcSaturation",  "spedtSaturation", "trcExposure",
          "spedtExposure",   "btnEffectReset", "imgbtnPlay",      "imgbtnpause",
          "imgbtnStop",      "trcPreview",     "lblTime",         "lblPTS",
          "trcVolume",       "imgbtnMute",     "btnDefault",      "btnOk",
          "btnCancel",       "btnClose",       "btnDetect",       "chkProcessText",
          "chkProcessImage"})
      QVERIFY2(crop->findChild<QObject*>(name) != nullptr, name);
    // It opens on the Crop page, whose margins can be typed.
    QCOMPARE(crop->pageEdit->currentWidget(), crop->tabCrop);
    QVERIFY(crop->tabCrop->isEnabled());
    QVERIFY(crop->spedUp->isEnabled());
    QVERIFY(!crop->spedUp->findChild<QLineEdit*>()->isReadOnly());
    QCOMPARE(crop->lblCropUnits->text(), QString("Pixels of the 720 x 480 source picture"));
    QVERIFY(!crop->pan1->isVisible());
    // 720 x 480 in the 420 x 303 image at (29, 50): drawn at (0, 12)-(420, 291).
    QCOMPARE(crop->ShownRect(), (dialogs::TBox{30, 63, 418, 277}));
    QCOMPARE(crop->RectTracker->Bounds(), (dialogs::TTrackerBounds{30, 63, 418, 277}));
    QVERIFY(!crop->imgbtnPlay->isEnabled());
    QVERIFY(crop->imgbtnpause->isEnabled());
    // Pictures reach the "after" image through the hook and the tick: with
    // nothing cut and neutral effects it shows the same picture as "before".
    // (The blue of the picture has no red; the areas' own blue has 166.)
    auto blue = [](const QColor& c) { return c.blue() > 200 && c.red() < 60; };
    QTRY_VERIFY_WITH_TIMEOUT(blue(crop->imgPreview->Canvas().pixelColor(210, 150)), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(blue(crop->imgOutput->Canvas().pixelColor(210, 150)), 10000);
    // The red column of the source shows at the left of both.
    QCOMPARE(crop->imgOutput->Canvas().pixelColor(10, 150).red() > 200, true);
  }

  void trackerDragAndOkWriteTheMarginsAndTheConversionKeepsThatRegion() {
    AddJob(MarkedClip720x480(), 2000000);
    auto crop = OpenCrop(0);
    QVERIFY(crop);
    // The top-left handle 40 right and 30 down, the bottom-right one 60
    // left and 40 up.
    // The fields show the margins in source pixels: 40 of 418 preview
    // columns are 68 of 720 source columns.
    Drag(crop->RectTracker, QPoint(2, 2), QPoint(40, 30));
    QCOMPARE(crop->RectTracker->Bounds(), (dialogs::TTrackerBounds{70, 93, 378, 247}));
    QCOMPARE(crop->PreviewMargins(), (dialogs::TCropMargins{30, 40, 0, 0}));
    QCOMPARE(crop->spedLeft->value(), 68);  // 40 x 720 / 418 = 68.9 -> 69 -> 68
    QCOMPARE(crop->spedUp->value(), 52);    // 30 x 480 / 277 = 51.99 -> 52
    Drag(crop->RectTracker, QPoint(375, 244), QPoint(-60, -40));
    QCOMPARE(crop->RectTracker->Bounds(), (dialogs::TTrackerBounds{70, 93, 318, 207}));
    QCOMPARE(crop->spedRight->value(), 102);  // 60 x 720 / 418 = 103.3 -> 103 -> 102
    QCOMPARE(crop->spedDown->value(), 68);
    // Moving the whole rectangle past the right edge stops it flush, same size.
    Drag(crop->RectTracker, QPoint(100, 100), QPoint(300, 0));
    QCOMPARE(crop->RectTracker->Bounds(), (dialogs::TTrackerBounds{130, 93, 318, 207}));
    QCOMPARE(crop->spedLeft->value(), 172);
    QCOMPARE(crop->spedRight->value(), 0);
    QTest::mouseClick(crop->btnOk, Qt::LeftButton);
    const app::TlvFilesRecord& record = jobs_->Record(0);
    QCOMPARE(record.PreviewLeft, 100);
    QCOMPARE(record.PreviewTop, 30);
    QCOMPARE(record.PreviewRight, 0);
    QCOMPARE(record.PreviewBottom, 40);
    QCOMPARE(record.CropLeft, 172);  // 100 x 720 / 418 = 172.2 -> 172
    QCOMPARE(record.CropTop, 52);    // 30 x 480 / 277 = 51.99 -> 52
    QCOMPARE(record.CropRight, 0);
    QCOMPARE(record.CropBottom, 68);  // 40 x 480 / 277 = 69.3 -> 69 -> 68
    QCOMPARE(record.Zoom, std::string("lbox"));

    const std::string output = Convert(record, "548x360");
    QVERIFY(!output.empty());
    QCOMPARE(testsupport::FfprobeEntries(output, "stream=width,height", "v:0"),
             std::string("width=548\nheight=360\n"));
    // The kept region is all blue: no red column or green row survives.
    const std::vector<uint8_t> rgb = PictureRgb(output);
    QCOMPARE(rgb.size(), size_t(548 * 360 * 3));
    for (const auto& [x, y] : {std::pair{2, 2}, {2, 180}, {274, 2}, {545, 357}, {274, 180}}) {
      const uint8_t* p = &rgb[(size_t(y) * 548 + x) * 3];
      QVERIFY2(p[2] > 180 && p[0] < 70 && p[1] < 70,
               qPrintable(
                   QString("pixel %1,%2 = %3 %4 %5").arg(x).arg(y).arg(p[0]).arg(p[1]).arg(p[2])));
    }
  }

  void cancelLeavesTheRecordAndEffectsAreClampedAndConverted() {
    AddJob(MarkedClip720x480(), 2000000);
    const app::TlvFilesRecord before = jobs_->Record(0);
    {
      auto crop = OpenCrop(0);
      QVERIFY(crop);
      Drag(crop->RectTracker, QPoint(2, 2), QPoint(40, 30));
      crop->spedtContrast->setValue(-100);
      QTest::mouseClick(crop->btnCancel, Qt::LeftButton);
      QVERIFY(jobs_->Record(0) == before);
    }
    auto crop = OpenCrop(0);
    QVERIFY(crop);
    // A spin edit beyond the range comes back clamped from its bar.
    crop->spedtBrightness->setValue(600);
    QCOMPARE(crop->trcBrightness->value(), 512);
    QCOMPARE(crop->spedtBrightness->value(), 512);
    crop->spedtContrast->setValue(-100);
    crop->spedtSaturation->setValue(0);
    crop->spedtExposure->setValue(-255);
    QTest::mouseClick(crop->btnEffectReset, Qt::LeftButton);
    QCOMPARE(crop->trcBrightness->value(), 255);
    QCOMPARE(crop->spedtExposure->value(), 0);
    crop->spedtContrast->setValue(-100);
    QTest::mouseClick(crop->btnOk, Qt::LeftButton);
    const app::TlvFilesRecord& record = jobs_->Record(0);
    QCOMPARE(record.Contrast, -100);
    QCOMPARE(record.Brightness, 255);
    QCOMPARE(record.Saturation, 255);
    QCOMPARE(record.Exposure, 0);
    QCOMPARE(record.CropLeft, 0);
    // Contrast -100 flattens every level to 170: the converted picture is a
    // flat grey.
    const std::string output = Convert(record, "720x480");
    QVERIFY(!output.empty());
    const std::vector<uint8_t> rgb = PictureRgb(output);
    QVERIFY(!rgb.empty());
    for (size_t i : {size_t(0), rgb.size() / 2, rgb.size() - 3}) {
      QVERIFY2(std::abs(int(rgb[i]) - 170) <= 6 && std::abs(int(rgb[i + 2]) - 170) <= 6,
               qPrintable(QString::number(rgb[i])));
    }
  }

  void theBarsFoundAtOpeningAreOfferedAndCutWithOneClick() {
    AddJob(LetterboxFilm(), 2000000);
    auto crop = OpenCrop(0);
    QVERIFY(crop);
    QTRY_VERIFY_WITH_TIMEOUT(crop->BarsLookedFor(), 20000);
    QVERIFY(crop->btnApplyBars->isVisible());
    const QString offer = crop->lblBarsOffer->text();
    QVERIFY2(
        offer.startsWith("Black bars: ") && offer.contains(" top, ") && offer.contains(" bottom"),
        qPrintable(offer));
    QCOMPARE(crop->SourceMargins(), dialogs::TCropMargins{});  // nothing cut before the click
    QTest::mouseClick(crop->btnApplyBars, Qt::LeftButton);
    QVERIFY(!crop->btnApplyBars->isVisible());
    const dialogs::TCropMargins source = crop->SourceMargins();
    QVERIFY2(source.Top <= 60 && source.Top >= 56, qPrintable(QString::number(source.Top)));
    QCOMPARE(source.Bottom, source.Top);
    QCOMPARE(crop->spedUp->value(), source.Top);
    QTest::mouseClick(crop->btnOk, Qt::LeftButton);
    QCOMPARE(jobs_->Record(0).CropTop, source.Top);

    // Without bars, or once cropped, nothing is offered.
    AddJob(MarkedClip720x480(), 2000000);
    auto plain = OpenCrop(1);
    QVERIFY(plain);
    QTRY_VERIFY_WITH_TIMEOUT(plain->BarsLookedFor(), 20000);
    QVERIFY(!plain->btnApplyBars->isVisible());
    QTest::mouseClick(plain->btnCancel, Qt::LeftButton);
    auto again = OpenCrop(0);
    QVERIFY(again);
    QVERIFY(!again->BarsLookedFor());
    QVERIFY(!again->btnApplyBars->isVisible());
    QTest::mouseClick(again->btnCancel, Qt::LeftButton);
  }

  void detectPutsTheBlackBarsIntoTheRectangle() {
    AddJob(LetterboxFilm(), 2000000);
    auto crop = OpenCrop(0);
    QVERIFY(crop);
    QTest::mouseClick(crop->btnDetect, Qt::LeftButton);
    // The fields show the 60-row bars in source rows (the coded edge may
    // cost the finder a row or two); the tracker stands 34.6 preview rows
    // in, rounded.
    const int up = crop->spedUp->value();
    QVERIFY2(up <= 60 && up >= 56 && up % 2 == 0, qPrintable(QString::number(up)));
    QCOMPARE(crop->spedDown->value(), up);
    QCOMPARE(crop->spedLeft->value(), 0);
    QCOMPARE(crop->spedRight->value(), 0);
    const dialogs::TCropMargins source = crop->SourceMargins();
    QCOMPARE(source.Top, up);
    QCOMPARE(source.Bottom, source.Top);
    const int previewUp = static_cast<int>(std::nearbyint(up * 277.0 / 480));
    QCOMPARE(crop->RectTracker->Bounds(),
             (dialogs::TTrackerBounds{30, 63 + previewUp, 418, 277 - 2 * previewUp}));
    QTest::mouseClick(crop->btnCancel, Qt::LeftButton);
    QCOMPARE(jobs_->Record(0).CropTop, 0);
  }

  void typedSourceMarginsAreTheCropOfTheOutput() {
    AddJob(MarkedClip720x480(), 2000000);
    auto crop = OpenCrop(0);
    QVERIFY(crop);
    auto type = [](QSpinBox* spin, const char* text) {
      spin->setFocus();
      spin->selectAll();
      QTest::keyClicks(spin, text);
      // Leaving the field takes the value, as Enter does.
      spin->clearFocus();
    };
    // The red columns and the green rows, typed in source pixels; an odd
    // value is taken down to even; the tracker follows.
    type(crop->spedLeft, "68");
    type(crop->spedUp, "53");
    QCOMPARE(crop->spedUp->value(), 52);
    type(crop->spedRight, "100");
    QCOMPARE(crop->SourceMargins(), (dialogs::TCropMargins{52, 68, 0, 100}));
    // In preview pixels: 68 x 418 / 720 = 39.48 -> 39, 100 -> 58.06 -> 58 and
    // 52 x 277 / 480 = 30.01 -> 30.
    QCOMPARE(crop->RectTracker->Bounds(), (dialogs::TTrackerBounds{69, 93, 321, 247}));
    // More than the picture is refused by taking the margin down to what
    // leaves 16 pixels.
    type(crop->spedDown, "1000");
    QCOMPARE(crop->spedDown->value(), 480 - 16 - 52);
    type(crop->spedDown, "0");
    QTest::mouseClick(crop->btnOk, Qt::LeftButton);
    const app::TlvFilesRecord& record = jobs_->Record(0);
    QCOMPARE(record.CropLeft, 68);
    QCOMPARE(record.CropTop, 52);
    QCOMPARE(record.CropRight, 100);
    QCOMPARE(record.CropBottom, 0);

    // Converted at the kept size, nothing red or green is left.
    const std::string output = Convert(record, "552x428");
    QVERIFY(!output.empty());
    const std::vector<uint8_t> rgb = PictureRgb(output);
    QCOMPARE(rgb.size(), size_t(552 * 428 * 3));
    for (const auto& [x, y] : {std::pair{1, 1}, {1, 214}, {276, 1}, {550, 426}, {276, 214}}) {
      const uint8_t* p = &rgb[(size_t(y) * 552 + x) * 3];
      QVERIFY2(p[2] > 180 && p[0] < 70 && p[1] < 70,
               qPrintable(
                   QString("pixel %1,%2 = %3 %4 %5").arg(x).arg(y).arg(p[0]).arg(p[1]).arg(p[2])));
    }

    // Reopened, the fields show the record's source margins.
    auto again = OpenCrop(0);
    QVERIFY(again);
    QCOMPARE(again->SourceMargins(), (dialogs::TCropMargins{52, 68, 0, 100}));
    QCOMPARE(again->spedLeft->value(), 68);
    QTest::mouseClick(again->btnCancel, Qt::LeftButton);
  }

  void volumeAndMuteAreWrittenAtOnce() {
    AddJob(MarkedClip720x480(), 2000000);
    auto crop = OpenCrop(0);
    QVERIFY(crop);
    crop->trcVolume->SetPositionL(90);
    QTest::mousePress(crop->imgbtnMute, Qt::LeftButton);
    QTest::mouseRelease(crop->imgbtnMute, Qt::LeftButton);
    platform::IniFile ini(settings_->SettingsFile());
    QCOMPARE(ini.ReadInteger("settings", "volume", -1), 90);
    QCOMPARE(ini.ReadInteger("settings", "mute", -1), 1);
    QVERIFY(crop->Player().Mute());
    QTest::mouseClick(crop->btnCancel, Qt::LeftButton);
    QCOMPARE(ini.ReadInteger("settings", "volume", -1), 90);
  }

  void trimHandlesKeysAndOkWriteTheRangeAndTheConversionIsThatRange() {
    const std::string clip = TestPicture10s();
    AddJob(clip, 10000000);
    dialogs::TfrmTrim trim(*jobs_, settings_->SettingsFile(), nullptr);
    trim.SetRow(0);
    trim.show();
    QVERIFY(QTest::qWaitForWindowExposed(&trim));
    QTest::mouseClick(trim.imgbtnpause, Qt::LeftButton);  // no position reports meanwhile
    QCOMPARE(trim.size(), QSize(922, 574));
    QCOMPARE(trim.DurationSeconds(), int64_t(10));
    QCOMPARE(trim.Marks(), (app::TTrimMarks{0, 10 * kSecond}));
    QCOMPARE(trim.edtStart->text(), QString("0:00:00"));
    QCOMPARE(trim.edtTrimLength->text(), QString("0:00:10"));
    QCOMPARE(trim.trcPosition->geometry(), QRect(32, 473, 838, 20));
    // End first (right of the middle), then start; then a drag moves the start.
    // The marks keep the millisecond the handle stands for: 660 / 824 and
    // 169 / 838 of 10 s.
    QTest::mouseClick(trim.trcPosition, Qt::LeftButton, Qt::NoModifier, QPoint(667, 10));
    QCOMPARE(trim.Marks().End, int64_t(8010000));
    QTest::mouseClick(trim.trcPosition, Qt::LeftButton, Qt::NoModifier, QPoint(176, 10));
    QCOMPARE(trim.Marks().Start, int64_t(2017000));
    QTest::mousePress(trim.trcPosition, Qt::LeftButton, Qt::NoModifier, QPoint(176, 10));
    QTest::mouseMove(trim.trcPosition, QPoint(260, 10));
    QTest::mouseRelease(trim.trcPosition, Qt::LeftButton, Qt::NoModifier, QPoint(260, 10));
    QCOMPARE(trim.Marks(), (app::TTrimMarks{3019000, 8010000}));
    QCOMPARE(trim.edtStart->text(), QString("0:00:03.019"));
    QCOMPARE(trim.edtTrimLength->text(), QString("0:00:08.010"));
    // A press left of the start handle's half width puts the start at 0;
    // the key I sets it back at the picture shown, after a paused seek to
    // 3 s (the right arrow steps the seek bar one second on).
    QTest::mouseClick(trim.trcPosition, Qt::LeftButton, Qt::NoModifier, QPoint(3, 10));
    QCOMPARE(trim.Marks().Start, int64_t(0));
    QCoreApplication::processEvents();  // the release's seek, to the start mark
    trim.trcPreview->SetPositionL(2);
    QTest::keyClick(&trim, Qt::Key_Right);
    QTRY_COMPARE_WITH_TIMEOUT(trim.lblTime->text(), QString("0:00:03"), 10000);
    QTest::keyClick(&trim, Qt::Key_I);
    QCOMPARE(trim.Marks().Start, 3 * kSecond);
    trim.trcPreview->SetPositionL(8);
    QTest::keyClick(&trim, Qt::Key_Right);
    QTRY_COMPARE_WITH_TIMEOUT(trim.lblTime->text(), QString("0:00:09"), 10000);
    QTest::keyClick(&trim, Qt::Key_O);
    QCOMPARE(trim.Marks(), (app::TTrimMarks{3 * kSecond, 9 * kSecond}));
    QCOMPARE(trim.edtTrimLength->text(), QString("0:00:09"));
    // Space plays and pauses again.
    QTest::keyClick(&trim, Qt::Key_Space);
    QVERIFY(!trim.imgbtnPlay->isEnabled());
    QTest::keyClick(&trim, Qt::Key_Space);
    QVERIFY(trim.imgbtnPlay->isEnabled());
    QTest::mouseClick(trim.btnOk, Qt::LeftButton);
    QCOMPARE(jobs_->Record(0).TrimStart, int64_t(3000000));
    QCOMPARE(jobs_->Record(0).TrimLength, int64_t(6000000));
    QCOMPARE(jobs_->Text(0, app::jcTrimmedLength), std::string("6"));

    // The first picture is the source's at 3 s, not the one a second earlier.
    CheckTrimmedOutput(jobs_->Record(0), clip, 3.0, 2.0, 6.0, 0.25);

    // Reopened, the dialog shows the stored range; Cancel keeps the record.
    trim.show();
    QVERIFY(QTest::qWaitForWindowExposed(&trim));
    QCOMPARE(trim.Marks(), (app::TTrimMarks{3 * kSecond, 9 * kSecond}));
    QTest::mouseClick(trim.btnDefault, Qt::LeftButton);
    QCOMPARE(trim.Marks(), (app::TTrimMarks{0, 10 * kSecond}));
    QTest::mouseClick(trim.btnCancel, Qt::LeftButton);
    QCOMPARE(jobs_->Record(0).TrimStart, int64_t(3000000));
    QCOMPARE(jobs_->Text(0, app::jcTrimmedLength), std::string("6"));
  }

  void pausedSeekShowsThePictureAtTheTimeNotTheKeyFrameBefore() {
    const std::string clip = KeyFramesEvery10s();
    AddJob(clip, 20 * kSecond);
    dialogs::TfrmTrim trim(*jobs_, settings_->SettingsFile(), nullptr);
    trim.SetRow(0);
    trim.show();
    QVERIFY(QTest::qWaitForWindowExposed(&trim));
    QTest::mouseClick(trim.imgbtnpause, Qt::LeftButton);
    // The seek bar to 14 s, then one second on: a seek to 15 s, paused.
    trim.trcPreview->SetPositionL(14);
    QTest::keyClick(&trim, Qt::Key_Right);
    QCOMPARE(trim.trcPreview->PositionL(), 15);
    QTRY_COMPARE_WITH_TIMEOUT(trim.lblTime->text(), QString("0:00:15"), 10000);
    const std::vector<uint8_t> shown = ShownRgb(trim.Player());
    QVERIFY(MeanDifference(shown, PictureRgb(clip, 15.0)) < 8);
    QVERIFY(MeanDifference(shown, PictureRgb(clip, 10.0)) > 8);
    QVERIFY(trim.imgbtnPlay->isEnabled());  // still paused
    // Mark In takes that picture's time.
    QTest::mouseClick(trim.imgbtnMarkIn, Qt::LeftButton);
    QCOMPARE(trim.Marks().Start, 15 * kSecond);
    QTest::mouseClick(trim.btnCancel, Qt::LeftButton);
  }

  void typedTrimTimesAreStoredAndTheOutputIsThatRange() {
    const std::string clip = TestPicture10s();
    AddJob(clip, 10 * kSecond);
    dialogs::TfrmTrim trim(*jobs_, settings_->SettingsFile(), nullptr);
    trim.SetRow(0);
    trim.show();
    QVERIFY(QTest::qWaitForWindowExposed(&trim));
    QTest::mouseClick(trim.imgbtnpause, Qt::LeftButton);
    // The mark buttons are in sight, their keys in their tool tips.
    QVERIFY(trim.imgbtnMarkIn->isVisible() && trim.imgbtnMarkOut->isVisible());
    QVERIFY(trim.imgbtnMarkIn->toolTip().contains("(I)"));
    QVERIFY(trim.imgbtnMarkOut->toolTip().contains("(O)"));
    auto type = [](QLineEdit* field, const char* text) {
      field->setFocus();
      field->selectAll();
      QTest::keyClicks(field, text);
    };
    // The handles follow while typing, before the field is left.
    type(trim.edtStart, "4.9");
    QCOMPARE(trim.Marks().Start, int64_t(4900000));
    QCOMPARE(trim.Handles().StartX, 404);  // 4.9 / 10 of 824
    QTest::keyClick(trim.edtStart, Qt::Key_Return);
    QVERIFY(trim.isVisible());
    QCOMPARE(trim.edtStart->text(), QString("0:00:04.900"));
    // A time past the file is refused in place: the marks stay, the field
    // keeps the text, marked, and neither Enter nor OK closes the dialog.
    type(trim.edtTrimLength, "12");
    QTest::keyClick(trim.edtTrimLength, Qt::Key_Return);
    QVERIFY(trim.isVisible());
    QCOMPARE(trim.Marks(), (app::TTrimMarks{4900000, 10 * kSecond}));
    QCOMPARE(trim.edtTrimLength->text(), QString("12"));
    QVERIFY(!trim.edtTrimLength->styleSheet().isEmpty());
    QTest::mouseClick(trim.btnOk, Qt::LeftButton);
    QVERIFY(trim.isVisible());
    QCOMPARE(jobs_->Record(0).TrimStart, int64_t(0));
    // Mended, the end is taken when OK is pressed straight from the field.
    type(trim.edtTrimLength, "0:00:07.400");
    QVERIFY(trim.edtTrimLength->styleSheet().isEmpty());
    QTest::mouseClick(trim.btnOk, Qt::LeftButton);
    QVERIFY(!trim.isVisible());
    QCOMPARE(jobs_->Record(0).TrimStart, int64_t(4900000));
    QCOMPARE(jobs_->Record(0).TrimLength, int64_t(2500000));
    QCOMPARE(jobs_->Text(0, app::jcTrimmedLength), std::string("2.5"));

    // The first picture is the source's at 4.9 s, not the one at 4 s.
    CheckTrimmedOutput(jobs_->Record(0), clip, 4.9, 4.0, 2.5, 0.15);

    // Reopened, the fields show the stored fractions as they are.
    trim.show();
    QVERIFY(QTest::qWaitForWindowExposed(&trim));
    QCOMPARE(trim.Marks(), (app::TTrimMarks{4900000, 7400000}));
    QCOMPARE(trim.edtStart->text(), QString("0:00:04.900"));
    QCOMPARE(trim.edtTrimLength->text(), QString("0:00:07.400"));
    QTest::mouseClick(trim.btnCancel, Qt::LeftButton);
  }

  void trimOnAFileThatDoesNotOpenWritesNothing() {
    AddJob(TestPicture10s(), 10000000);
    AddJob(guitest::BrokenFile(), 0);
    app::TlvFilesRecord broken = jobs_->Record(1);
    broken.TrimStart = 4000000;
    jobs_->SetRecord(1, broken);
    dialogs::TfrmTrim trim(*jobs_, settings_->SettingsFile(), nullptr);
    trim.SetRow(0);
    trim.show();
    QVERIFY(QTest::qWaitForWindowExposed(&trim));
    QTest::mouseClick(trim.trcPosition, Qt::LeftButton, Qt::NoModifier, QPoint(667, 10));
    QTest::mouseClick(trim.btnCancel, Qt::LeftButton);
    // The marks still held are the first file's; they must not land on the
    // row whose file cannot be played.
    trim.SetRow(1);
    trim.show();
    QVERIFY(QTest::qWaitForWindowExposed(&trim));
    const std::string column = jobs_->Text(1, app::jcTrimmedLength);
    QTest::mouseClick(trim.btnOk, Qt::LeftButton);
    QVERIFY(jobs_->Record(1) == broken);
    QCOMPARE(jobs_->Text(1, app::jcTrimmedLength), column);
  }

  void mainWindowOpensBothDialogsFromItsContextMenu() {
    guitest::TScriptedFileChoice files;
    app::TfrmMain window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    files.Queue({guitest::VideoClip3s()});
    window.AddClick();
    guitest::WaitForAdds(window);
    QCOMPARE(window.Jobs().RowCount(), 1);
    QString seen;
    auto closeModal = [&seen] {
      QWidget* modal = QApplication::activeModalWidget();
      if (modal == nullptr) return;
      seen = modal->objectName() + " " + QString::number(modal->width()) + "x" +
             QString::number(modal->height());
      if (auto* cancel = modal->findChild<QPushButton*>("btnCancel")) cancel->click();
    };
    QTimer::singleShot(500, closeModal);
    window.CropClick();
    QCOMPARE(seen, QString("frmCrop 920x575"));
    QTimer::singleShot(500, closeModal);
    window.TrimClick();
    QCOMPARE(seen, QString("frmTrim 922x574"));
    // The trim dialog is kept for the next showing; the crop dialog is new
    // each time.
    dialogs::TfrmTrim* trim = window.TrimDialog();
    dialogs::TfrmCrop* crop = window.CropDialog();
    QTimer::singleShot(500, closeModal);
    window.TrimClick();
    QCOMPARE(window.TrimDialog(), trim);
    QTimer::singleShot(500, closeModal);
    window.CropClick();
    QVERIFY(window.CropDialog() != nullptr);
    (void)crop;
  }
};

QTEST_MAIN(TEditingDialogsTest)
#include "editing_dialogs_test.moc"
