// The watermark dialog from the job list's context menu, on a generated
// clip, offscreen: entries added, moved by bars and by dragging in the view
// at several zooms, time windows set, the order changed, OK writing the
// record and Cancel leaving it; the preview after the end of the file.
#include <sys/stat.h>
#include <QApplication>
#include <QCheckBox>
#include <QGraphicsPixmapItem>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <cstdio>
#include <functional>
#include <memory>

#include "app/edit_record.h"
#include "gui/batch_run.h"
#include "gui/controls/track_bar2.h"
#include "gui/dialogs/watermark_dialog.h"
#include "gui/dialogs/watermark_view.h"
#include "gui/gui_application.h"
#include "gui/job_list_model.h"
#include "gui/job_list_view.h"
#include "gui/main_window.h"
#include "gui/system_actions.h"
#include "platform/ini_file.h"
#include "tests/gui/support/gui_harness.h"
#include "tests/support/fixtures.h"

namespace {

// 320 x 240 flat grey, 25 fps, 3 s, a key frame every second, no sound.
std::string GreyClip() {
  return testsupport::Fixture(
      "wm_dialog_grey_320x240_3s_k1.mp4",
      {"-f", "lavfi", "-i", "color=c=gray:size=320x240:rate=25:duration=3", "-c:v", "libx264",
       "-preset", "ultrafast", "-g", "25", "-pix_fmt", "yuv420p"});
}

// A 24 x 16 picture: its left half opaque red, its right half fully
// transparent.
std::string HalfTransparentPng(const std::string& folder) {
  QImage image(24, 16, QImage::Format_ARGB32);
  image.fill(qRgba(0, 0, 0, 0));
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 12; ++x) image.setPixel(x, y, qRgba(255, 0, 0, 255));
  const std::string path = folder + "/half.png";
  image.save(QString::fromStdString(path));
  return path;
}

template <typename T>
T* Control(QWidget* dialog, const char* name) {
  T* control = dialog->findChild<T*>(name);
  if (control == nullptr) qFatal("no control %s", name);
  return control;
}

// Drags with the left button from one source point to another in the view.
void Drag(dialogs::TWaterMarkView* view, QPointF fromSource, QPointF toSource) {
  QWidget* area = view->viewport();
  const QPoint from = view->mapFromScene(fromSource);
  const QPoint to = view->mapFromScene(toSource);
  QTest::mousePress(area, Qt::LeftButton, Qt::NoModifier, from);
  QMouseEvent move(QEvent::MouseMove, QPointF(to), area->mapToGlobal(QPointF(to)), Qt::NoButton,
                   Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(area, &move);
  QTest::mouseRelease(area, Qt::LeftButton, Qt::NoModifier, to);
}

// A double click on a list row, as the window system delivers it: press,
// release, then the double-click press and its release.
void DoubleClickRow(QListWidget* list, int row) {
  QWidget* area = list->viewport();
  const QPointF at = list->visualItemRect(list->item(row)).center();
  const QPointF global = area->mapToGlobal(at);
  for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                                  QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}) {
    const bool down = type != QEvent::MouseButtonRelease;
    QMouseEvent event(type, at, global, Qt::LeftButton, down ? Qt::LeftButton : Qt::NoButton,
                      Qt::NoModifier);
    QApplication::sendEvent(area, &event);
  }
}

// The picture at `seconds` of a 320 x 240 file as the ffmpeg tool decodes it
// (RGB, row by row).
std::string PictureAt(const std::string& file, const char* seconds) {
  std::string rgb;
  testsupport::RunProgram({"ffmpeg", "-v", "error", "-ss", seconds, "-i", file, "-frames:v", "1",
                           "-f", "rawvideo", "-pix_fmt", "rgb24", "-"},
                          &rgb);
  return rgb;
}

QColor PixelOf(const std::string& rgb, int x, int y) {
  const size_t at = (static_cast<size_t>(y) * 320 + x) * 3;
  if (rgb.size() < at + 3) return QColor();
  return QColor(static_cast<unsigned char>(rgb[at]), static_cast<unsigned char>(rgb[at + 1]),
                static_cast<unsigned char>(rgb[at + 2]));
}

bool Near(const QColor& actual, const QColor& expected) {
  return actual.isValid() && std::abs(actual.red() - expected.red()) <= 24 &&
         std::abs(actual.green() - expected.green()) <= 24 &&
         std::abs(actual.blue() - expected.blue()) <= 24;
}

}  // namespace

class TWaterMarkDialogTest : public QObject {
  Q_OBJECT

 private:
  guitest::TGuiSeams seams_;
  std::unique_ptr<app::TfrmMain> window_;
  std::string folder_;

  // Runs `inside` on the dialog the context-menu command opens.
  void WithDialog(const std::function<void(dialogs::TfrmWaterMark*)>& inside) {
    bool ran = false;
    QTimer::singleShot(0, window_.get(), [&] {
      auto* dialog = window_->findChild<dialogs::TfrmWaterMark*>();
      QVERIFY(dialog != nullptr);
      QVERIFY(dialog->isVisible());
      ran = true;
      inside(dialog);
      if (dialog->isVisible()) dialog->reject();
    });
    window_->WaterMarkClick();
    QVERIFY(ran);
  }

 private slots:
  void init() {
    seams_.Start(platform::MsgAnswer::Ok);
    folder_ = testsupport::TempFolder("gui_watermark");
    window_ = std::make_unique<app::TfrmMain>();
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    window_->AddPaths({GreyClip()});
    guitest::WaitForAdds(*window_);
    QCOMPARE(window_->Jobs().RowCount(), 1);
  }

  void cleanup() {
    window_.reset();
    seams_.Stop();
  }

  void entriesPlacedInTheViewAreWrittenOnOkInListOrder() {
    const std::string png = HalfTransparentPng(folder_);
    seams_.Files->Queue({png});
    WithDialog([&](dialogs::TfrmWaterMark* dialog) {
      QCOMPARE(dialog->size(), QSize(920, 606));
      QCOMPARE(dialog->windowTitle(), QString("Water Mark"));
      // The time window's caption, spelt right.
      QStringList labels;
      for (const QLabel* label : dialog->findChildren<QLabel*>()) labels << label->text();
      QVERIFY2(
          labels.contains("Set the period of time when a watermark will be shown in the video"),
          qPrintable(labels.join(" | ")));
      for (const char* name : {"btnAddText",
                               "btnAddImage",
                               "btnDelete",
                               "btnUp",
                               "btnDown",
                               "lsbox",
                               "trcTextHoriz",
                               "edtTextHoriz",
                               "trcTextVert",
                               "edtTextVert",
                               "trcTextTran",
                               "edtTextTran",
                               "trcRange",
                               "edtStart",
                               "edtEnd",
                               "btnStartUp1",
                               "btnStartUpStartDown",
                               "btnStartUpEndUp",
                               "btnStartUpEndDown",
                               "suiGroupBox2",
                               "rb1",
                               "rb2",
                               "suiColorBoxbackground",
                               "suiColorBoxcmb",
                               "suiFontCmb",
                               "suiFontSizeCmb",
                               "suiChkBold",
                               "suiChkItalic",
                               "suiChkUnderline",
                               "suiChkStrikeOut",
                               "ImgView",
                               "imgbtnPlay",
                               "imgbtnpause",
                               "trcPreview",
                               "lblTime",
                               "lblPTS",
                               "btnHelp",
                               "btnOk",
                               "btnCancel"})
        QVERIFY2(dialog->findChild<QWidget*>(name) != nullptr, name);
      QCOMPARE(dialog->FrameSize(), QSize(320, 240));
      QTRY_VERIFY(dialog->FramesShown() > 0);
      // Nothing to edit before the first entry.
      QVERIFY(!Control<QSlider>(dialog, "trcTextHoriz")->isEnabled());
      Control<QAbstractButton>(dialog, "imgbtnpause")->click();

      // A new text entry: "Add Text", centred, transparent, the whole file.
      Control<QAbstractButton>(dialog, "btnAddText")->click();
      auto* list = Control<QListWidget>(dialog, "lsbox");
      QCOMPARE(list->count(), 1);
      QCOMPARE(list->item(0)->text(), QString("Add Text"));
      QVERIFY(Control<QRadioButton>(dialog, "rb2")->isChecked());
      QVERIFY(!Control<QWidget>(dialog, "suiColorBoxbackground")->isEnabled());
      app::TWmRec text = dialog->WaterMarks().at(0);
      QCOMPARE(text.TextLeft, (320 - text.TextWidth) / 2);
      QCOMPARE(text.TextTop, (240 - text.TextHeight) / 2);
      QCOMPARE(text.StartTime, 0);
      QCOMPARE(text.EndTime, 3);
      QCOMPARE(text.TextAlpha, 125);
      QCOMPARE(dialog->Layer(0)->pos(), QPointF(text.TextLeft, text.TextTop));
      // The in-place editor opens on the new entry: typing renames it and
      // re-renders its layer; Return closes the editor; bold widens it.
      auto* editor = Control<QLineEdit>(dialog, "edt1");
      QVERIFY(editor->isVisible());
      QCOMPARE(editor->text(), QString("Add Text"));
      QTest::keyClicks(editor, "Vey");
      QCOMPARE(list->item(0)->text(), QString("Vey"));
      QCOMPARE(dialog->WaterMarks().at(0).Text, std::string("Vey"));
      QTest::keyClick(editor, Qt::Key_Return);
      QVERIFY(!editor->isVisible());
      // A double click opens it again; Escape closes it and leaves the dialog open.
      DoubleClickRow(list, 0);
      QVERIFY(editor->isVisible());
      QTest::keyClick(editor, Qt::Key_Escape);
      QVERIFY(!editor->isVisible());
      QVERIFY(dialog->isVisible());
      QTest::keyClick(list, Qt::Key_F2);  // F2 opens it as well
      QVERIFY(editor->isVisible());
      QTest::keyClick(editor, Qt::Key_Return);
      const int plainWidth = dialog->WaterMarks().at(0).TextWidth;
      Control<QCheckBox>(dialog, "suiChkBold")->setChecked(true);
      QVERIFY(dialog->WaterMarks().at(0).Font.Bold);
      QVERIFY(dialog->WaterMarks().at(0).TextWidth >= plainWidth);
      // Moved by the bars, shown from 0 to 1 s, opaque.
      Control<QSlider>(dialog, "trcTextHoriz")->setValue(20);
      Control<QSlider>(dialog, "trcTextVert")->setValue(30);
      Control<QSlider>(dialog, "trcTextTran")->setValue(255);
      auto* range = Control<dialogs::TTrackBar2>(dialog, "trcRange");
      QCOMPARE(range->Max(), 3);
      range->SetPositionU(1);
      QCOMPARE(Control<QLineEdit>(dialog, "edtEnd")->text(), QString("0:00:01"));

      // A picture, centred at its own size, then dragged so that its corner
      // lands on (100, 50) whatever the view's size.
      Control<QAbstractButton>(dialog, "btnAddImage")->click();
      QCOMPARE(list->count(), 2);
      app::TWmRec picture = dialog->WaterMarks().at(1);
      QCOMPARE(picture.ImageFile, png);
      QCOMPARE(QPoint(picture.ImageLeft, picture.ImageTop), QPoint(148, 112));
      QVERIFY(!Control<QWidget>(dialog, "rb1")->isEnabled());
      // A double click on a picture entry opens no editor.
      DoubleClickRow(list, 1);
      QVERIFY(!editor->isVisible());
      QCOMPARE(dialog->SelectedEntry(), 1);
      dialogs::TWaterMarkView* view = dialog->View();
      for (const QSize size : {QSize(592, 427), QSize(300, 500), QSize(880, 560)}) {
        view->resize(size);
        QApplication::processEvents();
        const app::TWmRec before = dialog->WaterMarks().at(1);
        const QPointF grab(before.ImageLeft + 6, before.ImageTop + 8);
        Drag(view, grab, QPointF(100 + 6, 50 + 8));
        picture = dialog->WaterMarks().at(1);
        QCOMPARE(QPoint(picture.ImageLeft, picture.ImageTop), QPoint(100, 50));
        QCOMPARE(dialog->Layer(1)->pos(), QPointF(100, 50));
        Drag(view, QPointF(106, 58), QPointF(156, 128));  // away again
      }
      Drag(view, QPointF(156, 128), QPointF(106, 58));
      view->resize(592, 427);
      // The picture's window 0..3 becomes 1..2 with the arrows; the thumbs
      // stay in the file and apart (one step more changes nothing).
      QCOMPARE(QPoint(range->PositionL(), range->PositionU()), QPoint(0, 3));
      Control<QAbstractButton>(dialog, "btnStartUpEndUp")->click();
      Control<QAbstractButton>(dialog, "btnStartUp1")->click();
      Control<QAbstractButton>(dialog, "btnStartUpEndDown")->click();
      Control<QAbstractButton>(dialog, "btnStartUp1")->click();
      QCOMPARE(Control<QLineEdit>(dialog, "edtStart")->text(), QString("0:00:01"));
      QCOMPARE(Control<QLineEdit>(dialog, "edtEnd")->text(), QString("0:00:02"));
      // Back on the text entry, the bar shows its window again.
      dialog->SelectEntry(0);
      QCOMPARE(QPoint(range->PositionL(), range->PositionU()), QPoint(0, 1));
      dialog->SelectEntry(1);

      // The later entry is drawn on top; Up puts the picture under the text.
      QVERIFY(dialog->Layer(1)->zValue() > dialog->Layer(0)->zValue());
      Control<QAbstractButton>(dialog, "btnUp")->click();
      QCOMPARE(dialog->SelectedEntry(), 0);
      QCOMPARE(list->item(0)->text(), QString::fromStdString(png));
      QVERIFY(dialog->Layer(0)->zValue() < dialog->Layer(1)->zValue());
      QCOMPARE(dialog->WaterMarks().at(0).ImageFile, png);
      Control<QAbstractButton>(dialog, "btnOk")->click();
    });

    const std::vector<app::TWmRec> marks = window_->Jobs().Record(0).WaterMarks;
    QCOMPARE(marks.size(), size_t(2));
    QCOMPARE(marks[0].Kind, app::kWmKindImage);
    QCOMPARE(marks[0].ImageFile, png);
    QCOMPARE(QPoint(marks[0].ImageLeft, marks[0].ImageTop), QPoint(100, 50));
    QCOMPARE(QSize(marks[0].ImageWidth, marks[0].ImageHeight), QSize(24, 16));
    QCOMPARE(marks[0].ImageAlpha, 255);
    QCOMPARE(QPoint(marks[0].StartTime, marks[0].EndTime), QPoint(1, 2));
    QCOMPARE(marks[1].Kind, app::kWmKindText);
    QCOMPARE(marks[1].Text, std::string("Vey"));
    QCOMPARE(QPoint(marks[1].TextLeft, marks[1].TextTop), QPoint(20, 30));
    QCOMPARE(marks[1].TextAlpha, 255);
    QVERIFY(!marks[1].HasBackColor);
    QVERIFY(marks[1].Font.Bold);
    QCOMPARE(marks[1].Font.Color, (app::TWmColor{0, 0, 255}));
    QCOMPARE(QPoint(marks[1].StartTime, marks[1].EndTime), QPoint(0, 1));
  }

  void cancelLeavesTheRecordAndTheEntriesComeBackOnTheNextOpening() {
    app::TlvFilesRecord record = window_->Jobs().Record(0);
    app::TWmRec first;
    first.Text = "First";
    first.Font = {"DejaVu Sans", 20, false, false, false, false, {255, 255, 0}};
    first.TextLeft = 10;
    first.TextTop = 12;
    first.HasBackColor = true;
    first.BackColor = {0, 128, 0};
    first.EndTime = 2;
    app::TWmRec second = first;
    second.Text = "Second";
    second.HasBackColor = false;
    record.WaterMarks = {first, second};
    window_->Jobs().SetRecord(0, record);

    WithDialog([&](dialogs::TfrmWaterMark* dialog) {
      auto* list = Control<QListWidget>(dialog, "lsbox");
      QCOMPARE(list->count(), 2);
      QCOMPARE(dialog->SelectedEntry(), 1);  // the last one
      QVERIFY(Control<QRadioButton>(dialog, "rb2")->isChecked());
      dialog->SelectEntry(0);
      QVERIFY(Control<QRadioButton>(dialog, "rb1")->isChecked());
      QCOMPARE(dialog->Layer(0)->pos(), QPointF(10, 12));
      // Delete the first: the new first is selected; then the last: none.
      Control<QAbstractButton>(dialog, "btnDelete")->click();
      QCOMPARE(list->count(), 1);
      QCOMPARE(dialog->SelectedEntry(), 0);
      QCOMPARE(list->item(0)->text(), QString("Second"));
      list->setFocus();
      QTest::keyClick(list, Qt::Key_Delete);  // the Delete key does the same
      QCOMPARE(list->count(), 0);
      QCOMPARE(dialog->SelectedEntry(), -1);
      QVERIFY(!Control<QSlider>(dialog, "trcTextHoriz")->isEnabled());
      Control<QAbstractButton>(dialog, "btnCancel")->click();
    });
    QCOMPARE(window_->Jobs().Record(0).WaterMarks, record.WaterMarks);
  }

  void convertedFramesShowEachEntryWherePlacedAndOnlyInItsWindow() {
    app::SetSystemHandlers({[] { return true; }, [] { return true; }, [] {},
                            [](const app::TBatchNotice&) { return true; }});
    const std::string out = testsupport::TempFolder("gui_watermark_out");
    platform::IniFile ini(seams_.Settings->SettingsFile());
    ini.WriteString("settings", "FormatCode", "4");  // MPEG-4 at 320 x 240, as the source
    ini.WriteString("settings", "OutPutDir", out);

    // A blue-backed text in second 0 and the half-transparent picture in
    // seconds 1 and 2, placed through the dialog and written by OK.
    app::TlvFilesRecord record = window_->Jobs().Record(0);
    app::TWmRec text;
    text.Text = "Vey";
    text.Font = {"DejaVu Sans", 20, false, false, false, false, {255, 255, 255}};
    text.HasBackColor = true;
    text.BackColor = {0, 0, 255};
    text.TextAlpha = 255;
    text.StartTime = text.EndTime = 0;
    record.WaterMarks = {text};
    window_->Jobs().SetRecord(0, record);
    seams_.Files->Queue({HalfTransparentPng(folder_)});
    WithDialog([&](dialogs::TfrmWaterMark* dialog) {
      dialog->SelectEntry(0);
      dialog->MoveSelected(20, 30);
      dialog->AddImage();
      dialog->MoveSelected(100, 50);
      Control<QSlider>(dialog, "trcTextTran")->setValue(255);
      Control<dialogs::TTrackBar2>(dialog, "trcRange")->SetPositionL(1);
      Control<dialogs::TTrackBar2>(dialog, "trcRange")->SetPositionU(2);
      Control<QAbstractButton>(dialog, "btnOk")->click();
    });
    const std::vector<app::TWmRec> marks = window_->Jobs().Record(0).WaterMarks;
    QCOMPARE(marks.size(), size_t(2));
    QVERIFY(marks[0].TextWidth > 10 && marks[0].TextHeight > 10);
    // A one-second window the range bar cannot show stays as it was saved.
    QCOMPARE(QPoint(marks[0].StartTime, marks[0].EndTime), QPoint(0, 0));

    window_->StartClick();
    QTRY_VERIFY_WITH_TIMEOUT(!window_->BatchRun().Plan().Tasks.empty() &&
                                 window_->Jobs().Text(0, app::jcProgress) == "100%",
                             60000);
    const std::string output = window_->BatchRun().Plan().Tasks.at(0).OutputFile;
    const QColor grey(128, 128, 128), blue(0, 0, 255), red(255, 0, 0);
    struct Row {
      const char* seconds;
      QColor inText, pictureLeft, pictureRight;
    };
    const Row rows[] = {
        {"0.5", blue, grey, grey},
        {"1.5", grey, red, grey},  // transparent pixels leave the frame as it was
        {"2.5", grey, red, grey},
    };
    for (const Row& row : rows) {
      const std::string rgb = PictureAt(output, row.seconds);
      const QColor inText = PixelOf(rgb, 20 + 3, 30 + marks[0].TextHeight - 4);
      const QColor left = PixelOf(rgb, 100 + 5, 50 + 8);
      const QColor right = PixelOf(rgb, 100 + 19, 50 + 8);
      QVERIFY2(Near(inText, row.inText),
               qPrintable(QString(row.seconds) + " text " + inText.name()));
      QVERIFY2(Near(left, row.pictureLeft),
               qPrintable(QString(row.seconds) + " left " + left.name()));
      QVERIFY2(Near(right, row.pictureRight),
               qPrintable(QString(row.seconds) + " right " + right.name()));
    }
    app::SetSystemHandlers({});
  }

  // A file that cannot be played (moved away since it was added) must not
  // cost the job its watermarks: the entries are listed and OK keeps them.
  void aFileThatCannotBePlayedKeepsItsEntries() {
    app::TlvFilesRecord record = window_->Jobs().Record(0);
    record.FileName = folder_ + "/moved-away.mp4";
    app::TWmRec text;
    text.Text = "Kept";
    text.Font.Name = "DejaVu Sans";
    text.TextLeft = 7;
    text.StartTime = 1;
    text.EndTime = 1;
    app::TWmRec picture;
    picture.Kind = app::kWmKindImage;
    picture.ImageFile = folder_ + "/also-gone.png";
    picture.ImageLeft = 30;
    // A picture that has become a named pipe is not read (it would wait for
    // a writer and hold the window) and its entry is kept as well.
    app::TWmRec pipe = picture;
    pipe.ImageFile = folder_ + "/became-a-pipe.png";
    std::remove(pipe.ImageFile.c_str());
    QCOMPARE(mkfifo(pipe.ImageFile.c_str(), 0600), 0);
    record.WaterMarks = {text, picture, pipe};
    dialogs::TfrmWaterMark dialog(window_.get());
    QVERIFY(!dialog.Prepare(record, true));
    QCOMPARE(Control<QListWidget>(&dialog, "lsbox")->count(), 3);
    QVERIFY(!Control<QAbstractButton>(&dialog, "imgbtnPlay")->isEnabled());
    // The text box is measured again from its font; all else is as saved.
    std::vector<app::TWmRec> kept = dialog.WaterMarks();
    QCOMPARE(kept.size(), size_t(3));
    QVERIFY(kept[0].TextWidth > 0);
    kept[0].TextWidth = kept[0].TextHeight = 0;
    QCOMPARE(kept, record.WaterMarks);
  }

  void aTextIsDraggedByAnyPointOfItsBoxAndTypedWindowsAreStored() {
    WithDialog([&](dialogs::TfrmWaterMark* dialog) {
      QTRY_VERIFY(dialog->FramesShown() > 0);
      Control<QAbstractButton>(dialog, "imgbtnpause")->click();
      Control<QAbstractButton>(dialog, "btnAddText")->click();
      QTest::keyClick(Control<QLineEdit>(dialog, "edt1"), Qt::Key_Return);
      dialogs::TWaterMarkView* view = dialog->View();
      // Presses on clear pixels of the text's box (its corners, between
      // the letters) move it as well as one on a letter: every try moves it.
      for (const QPointF offset : {QPointF(1, 1), QPointF(2, 2), QPointF(-2, -2), QPointF(3, -3)}) {
        const app::TWmRec before = dialog->WaterMarks().at(0);
        const QPointF corner(before.TextLeft, before.TextTop);
        const QPointF size(before.TextWidth, before.TextHeight);
        const QPointF grab =
            corner + QPointF(offset.x() < 0 ? size.x() : 0, offset.y() < 0 ? size.y() : 0) + offset;
        Drag(view, grab, grab + QPointF(10, 6));
        const app::TWmRec after = dialog->WaterMarks().at(0);
        QCOMPARE(QPoint(after.TextLeft, after.TextTop),
                 QPoint(before.TextLeft + 10, before.TextTop + 6));
      }

      // The window's rule is said beside the fields; typed seconds are
      // stored, a bad one is refused in place and OK stays open.
      QCOMPARE(Control<QLabel>(dialog, "lblWindowRule")->text(), QString(dialogs::kWmWindowRule));
      QVERIFY(Control<QLabel>(dialog, "lblWindowRule")->isVisible());
      auto* start = Control<QLineEdit>(dialog, "edtStart");
      auto* end = Control<QLineEdit>(dialog, "edtEnd");
      auto* range = Control<dialogs::TTrackBar2>(dialog, "trcRange");
      auto type = [](QLineEdit* field, const char* text) {
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, text);
        QTest::keyClick(field, Qt::Key_Return);
      };
      type(start, "1");
      type(end, "0:00:02");
      QCOMPARE(start->text(), QString("0:00:01"));
      QCOMPARE(QPoint(range->PositionL(), range->PositionU()), QPoint(1, 2));
      QCOMPARE(QPoint(dialog->WaterMarks().at(0).StartTime, dialog->WaterMarks().at(0).EndTime),
               QPoint(1, 2));
      for (const char* bad : {"9", "1.5", "x"}) {
        type(end, bad);
        QVERIFY(dialog->isVisible());
        QCOMPARE(end->text(), QString(bad));
        QVERIFY(!end->styleSheet().isEmpty());
        QCOMPARE(dialog->WaterMarks().at(0).EndTime, 2);
      }
      type(start, "3");  // after the end
      QVERIFY(!start->styleSheet().isEmpty());
      QCOMPARE(dialog->WaterMarks().at(0).StartTime, 1);
      Control<QAbstractButton>(dialog, "btnOk")->click();
      QVERIFY(dialog->isVisible());
      // Mended: the start equal to the end is a one-second window.
      start->setText("0:00:02");
      end->setText("2");
      Control<QAbstractButton>(dialog, "btnOk")->click();
      QVERIFY(!dialog->isVisible());
    });
    const std::vector<app::TWmRec> marks = window_->Jobs().Record(0).WaterMarks;
    QCOMPARE(marks.size(), size_t(1));
    QCOMPARE(QPoint(marks[0].StartTime, marks[0].EndTime), QPoint(2, 2));
  }

  void aPressOnTheSeekBarShowsThePressedSecondAndPlaysOn() {
    WithDialog([&](dialogs::TfrmWaterMark* dialog) {
      QTRY_VERIFY(dialog->FramesShown() > 0);
      Control<QAbstractButton>(dialog, "imgbtnpause")->click();
      QVERIFY(dialog->ShownPts() < 2'000'000);
      auto* bar = Control<dialogs::TTrackBar2>(dialog, "trcPreview");
      QCOMPARE(bar->Max(), 3);
      const int before = dialog->FramesShown();
      // x 400 of a 595-pixel bar (585 usable) is second 2 of 3.
      QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, QPoint(400, 10));
      QCOMPARE(bar->PositionL(), 2);
      QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, QPoint(400, 10));
      // Second 2 is shown after a handful of pictures, not after the 45 that
      // playing there would take; then playing goes on to the end.
      QTRY_VERIFY_WITH_TIMEOUT(dialog->ShownPts() >= 2'000'000, 10000);
      QVERIFY2(dialog->FramesShown() - before < 20,
               qPrintable(QString::number(dialog->FramesShown() - before)));
      QTRY_VERIFY_WITH_TIMEOUT(dialog->AtEnd(), 10000);
      QCOMPARE(bar->PositionL(), 0);
      QVERIFY(!bar->isEnabled());
    });
  }

  void afterTheEndOfTheFileTheViewKeepsTheLastPicture() {
    app::TlvFilesRecord record = window_->Jobs().Record(0);
    app::TWmRec late;
    late.Text = "Late";
    late.Font.Name = "DejaVu Sans";
    late.StartTime = 2;
    late.EndTime = 2;
    record.WaterMarks = {late};
    window_->Jobs().SetRecord(0, record);
    WithDialog([&](dialogs::TfrmWaterMark* dialog) {
      QTRY_VERIFY_WITH_TIMEOUT(dialog->AtEnd(), 30000);
      QVERIFY(dialog->ShownPts() >= 2'000'000);
      QVERIFY(dialog->Layer(0)->isVisible());  // shown in its second, and kept
      const int shown = dialog->FramesShown();
      QVERIFY(Control<QAbstractButton>(dialog, "imgbtnPlay")->isEnabled());
      Control<QAbstractButton>(dialog, "imgbtnPlay")->click();
      QTest::qWait(300);
      QCOMPARE(dialog->FramesShown(), shown);
    });
  }
};

int main(int argc, char** argv) {
  app::TVeyApplication application(argc, argv);
  TWaterMarkDialogTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "watermark_dialog_test.moc"
