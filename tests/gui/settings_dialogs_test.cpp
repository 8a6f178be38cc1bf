// The output settings, preferences, file information and folder picker
// windows opened from the main window's commands: each at its size with its
// named controls, showing what the settings hold, writing only on Ok.
// Message answers, folder choices and desktop requests go through the seams.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

#include "gui/dialogs/output_settings_dialog.h"
#include "gui/file_info_dialog.h"
#include "gui/folder_picker.h"
#include "gui/format_drop_down.h"
#include "gui/gui_application.h"
#include "gui/job_list_model.h"
#include "gui/job_list_view.h"
#include "gui/main_window.h"
#include "gui/preference_dialog.h"
#include "platform/ini_file.h"
#include "tests/gui/support/gui_harness.h"
#include "tests/support/fixtures.h"

namespace {

namespace fs = std::filesystem;

// Reads the whole file as raw bytes, so a comparison of two reads shows whether any write at all
// touched the settings file.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs `inside` once the modal window of type T has opened from `command`.
template <typename T>
void WithModal(QWidget* owner, const std::function<void()>& command,
               const std::function<void(T*)>& inside) {
  bool ran = false;
  // The timer is queued before the command, so it fires inside the modal dialog's own event loop
  // while the command is still blocked in it. If the command never runs a loop, the timer has not
  // fired when the command returns, and the check below fails.
  QTimer::singleShot(0, owner, [&] {
    T* dialog = owner->findChild<T*>();
    QVERIFY(dialog != nullptr);
    QVERIFY(dialog->isVisible());
    ran = true;
    inside(dialog);
    // A dialog the callback left open is rejected here, so the command can return and the test can
    // go on.
    if (dialog->isVisible()) dialog->reject();
  });
  command();
  // Confirms that the callback really ran inside the modal showing, rather than after it.
  QVERIFY(ran);
}

// Sends a focus-out event straight to the combo's line edit, which runs the checks made on leaving
// the box without moving real focus. This keeps the test independent of the window manager.
void Leave(QComboBox* box) {
  QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
  QApplication::sendEvent(box->lineEdit(), &out);
}

}  // namespace

class TSettingsDialogsTest : public QObject {
  Q_OBJECT

 private:
  guitest::TGuiSeams seams_;
  std::unique_ptr<app::TfrmMain> window_;
  std::string folder_;

  // A fresh IniFile is opened on each call, so each read sees whatever the dialogs have just
  // written.
  platform::IniFile Ini() { return platform::IniFile(seams_.Settings->SettingsFile()); }
  // Joins every shown message as "caption|text" lines, so one comparison checks how many messages
  // there were, in what order, and their wording.
  std::string Messages() {
    std::string text;
    for (const auto& m : seams_.Messages->Shown()) text += m.caption + "|" + m.text + "\n";
    return text;
  }

 private slots:
  // A new main window is built for each test and shown, and the wait for exposure makes sure
  // clicks and focus reach real widgets.
  void init() {
    seams_.Start(platform::MsgAnswer::Ok);
    folder_ = testsupport::TempFolder("gui_dialogs");
    window_ = std::make_unique<app::TfrmMain>();
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
  }

  // The choosers and the volume lookup are cleared because tests install lambdas that capture
  // locals by reference, and these must not outlive those locals.
  void cleanup() {
    window_.reset();
    app::SetFolderChooser(nullptr);
    app::SetFolderVolumeLookup(nullptr);
    seams_.Stop();
  }

  void outputSettingsOpensFromBothCommandsAndWritesOnlyOnOk() {
    // A settings file of an earlier version, on the device catalogue's entry
    // a new user started with then.
    Ini().WriteString("settings", "FormatCode", "1");
    Ini().WriteString("settings", "FormatName", "Apple iPod Video MPEG-4 Movie (*.mp4)");
    app::TFormatDropDown& mainList = window_->FormatList();
    mainList.Toggle(mainList.Rows().FindCategoryRow(4));  // "Sony PSP" expanded, not saved
    // The snapshot is taken after the category toggle, so any save of the categories by the
    // toolbar command would show up as a changed file.
    const std::string before = ReadAll(seams_.Settings->SettingsFile());
    // The section name for the per-format keys below is built from this code.
    const std::string code = Ini().ReadString("settings", "FormatCode", "1");

    // The toolbar command opens it without saving the categories; typing a
    // letter into a bit-rate box is refused; Cancel writes nothing.
    WithModal<app::TfrmSettings>(
        window_.get(), [this] { window_->SettingsClick(); },
        [&](app::TfrmSettings* dialog) {
          QCOMPARE(dialog->size(), QSize(475, 370));
          QCOMPARE(dialog->windowTitle(), QString("Settings"));
          // Each missing name is reported by the name itself.
          for (const char* name :
               {"edt1", "imgbtn1", "lst1", "grpbxVideo", "grpbxAudio", "btnDefault", "btnOk",
                "btnCancel", "cmbVideoSize", "cmbVideoEncoder", "cmbVideoBitRate", "cmbFrameRate",
                "cmbZoom", "cmbSamplerate", "cmbAudioEncoder", "cmbAudioBitRate", "cmbChannel",
                "cmbVolume"})
            QVERIFY2(dialog->findChild<QWidget*>(name) != nullptr, name);
          QCOMPARE(dialog->findChild<QLineEdit*>("edt1")->text(),
                   QString::fromStdString(Ini().ReadString("settings", "FormatName", "")));
          // Only the categories are shown, because the expansion made in the main list was not
          // saved before this command.
          QCOMPARE(dialog->FormatList()->count(), app::kFormatCategoryCount);
          auto* zoom = dialog->Combo(app::TSettingsBox::Zoom);
          QCOMPARE(zoom->count(), 3);
          QCOMPARE(zoom->currentText().toStdString(),
                   dialog->Model().Box(app::TSettingsBox::Zoom).Text);
          auto* rate = dialog->Combo(app::TSettingsBox::VideoBitRate);
          // The text is selected so that the typed keys replace the current rate, not add to it.
          rate->lineEdit()->setFocus();
          rate->lineEdit()->selectAll();
          QTest::keyClicks(rate->lineEdit(), "4k");
          // The digit is accepted and the letter refused, which leaves "4" and exactly one refusal
          // message.
          QCOMPARE(rate->currentText(), QString("4"));
          QCOMPARE(Messages(), std::string("Vey Video Converter|Please enter numerical.\n"));
          // A refused key leaves a chosen item chosen.
          auto* size = dialog->Combo(app::TSettingsBox::VideoSize);
          size->setCurrentIndex(1);
          // setCurrentIndex does not emit activated, which Qt sends only for user choices, so the
          // signal is emitted by hand to make the dialog take the choice.
          emit size->activated(1);
          QTest::keyClick(size->lineEdit(), 'a');
          // The refused key changes neither the model's chosen item nor the shown text.
          QCOMPARE(dialog->Model().Box(app::TSettingsBox::VideoSize).ItemIndex, 1);
          QCOMPARE(size->currentText(), size->itemText(1));
          dialog->findChild<QPushButton*>("btnCancel")->click();
        });
    // Byte-for-byte the same file as before the dialog opened, so Cancel wrote nothing.
    QCOMPARE(ReadAll(seams_.Settings->SettingsFile()), before);

    // The button beside the format box saves the categories first.
    seams_.Messages->Forget();
    WithModal<app::TfrmSettings>(
        window_.get(), [this] { window_->OptionsClick(); },
        [&](app::TfrmSettings* dialog) {
          // This command saves the categories first, so the category expanded in the main list
          // comes back expanded and adds its 5 rows.
          QCOMPARE(dialog->FormatList()->count(), app::kFormatCategoryCount + 5);
          auto* size = dialog->Combo(app::TSettingsBox::VideoSize);
          size->lineEdit()->setText("321x241");
          // setText does not emit textEdited, which Qt sends only for user edits, so it is emitted
          // by hand.
          emit size->lineEdit()->textEdited("321x241");
          Leave(size);
          // Leaving the box with an odd size corrects it to the nearest lower even pair and names
          // the correct value in the message.
          QCOMPARE(size->currentText(), QString("320x240"));
          QCOMPARE(Messages(), std::string("Input Error!|Frame Size must be a multiple of 2.\n"
                                           "The correct value:320x240\n"));
          auto* rate = dialog->Combo(app::TSettingsBox::VideoBitRate);
          rate->lineEdit()->setText("333");
          emit rate->lineEdit()->textEdited("333");
          dialog->findChild<QPushButton*>("btnOk")->click();
          QVERIFY(!dialog->isVisible());
        });
    // The category state saved by the options command lands under the lstformat section, keyed by
    // the category number.
    QCOMPARE(Ini().ReadString("lstformat", "4", ""), std::string("0"));
    // Ok writes the corrected size and the typed rate under the section of the format code read
    // before the dialog opened.
    QCOMPARE(Ini().ReadString("formatInfo" + code, "paraVideoSize", ""), std::string("320x240"));
    QCOMPARE(Ini().ReadString("formatInfo" + code, "paraVideoBitRate", ""), std::string("333"));
    QCOMPARE(Ini().ReadString("formatInfo" + code, "iVideoBitRate", ""), std::string("-1"));
  }

  void outputSettingsDefaultKeepsTheEntrysLetterbox() {
    const std::string code = Ini().ReadString("settings", "FormatCode", "1");
    // This precondition holds on a fresh settings file, for the entry the settings start with.
    QCOMPARE(Ini().ReadString("formatInfo" + code, "paraZoom", ""), std::string("lbox"));
    WithModal<app::TfrmSettings>(
        window_.get(), [this] { window_->SettingsClick(); },
        [&](app::TfrmSettings* dialog) {
          auto* zoom = dialog->Combo(app::TSettingsBox::Zoom);
          QCOMPARE(zoom->currentText(), QString("Letterbox"));
          zoom->setCurrentIndex(0);
          emit zoom->activated(0);
          QCOMPARE(zoom->currentText(), QString("Full screen"));
          // Default puts back the entry's own zoom, not the first item of the list.
          dialog->findChild<QPushButton*>("btnDefault")->click();
          QCOMPARE(zoom->currentText(), QString("Letterbox"));
          dialog->findChild<QPushButton*>("btnOk")->click();
        });
    // After Ok the stored value is still the entry's letterbox, because Default undid the Full
    // screen choice before Ok.
    QCOMPARE(Ini().ReadString("formatInfo" + code, "paraZoom", ""), std::string("lbox"));
  }

  void outputSettingsChoosesAnotherEntryInItsOwnList() {
    const std::string code = Ini().ReadString("settings", "FormatCode", "1");
    WithModal<app::TfrmSettings>(
        window_.get(), [this] { window_->SettingsClick(); },
        [&](app::TfrmSettings* dialog) {
          auto* box = dialog->findChild<QLineEdit*>("edt1");
          // A click on the format box opens the dropdown list beneath it.
          QTest::mouseClick(box, Qt::LeftButton);
          QListWidget* list = dialog->FormatList();
          QVERIFY(list->isVisible());
          QCOMPARE(list->height(), 247);  // 28 rows of 20 pixels exceed it
          // The list's top edge sits one pixel above the bottom of the box, so the two overlap by
          // one row of pixels.
          QCOMPARE(list->y(), box->y() + box->height() - 1);
          const int category = dialog->Model().List().FindCategoryRow(27);
          // PressRow's second argument is the x position in the row; 5 lands on the expand glyph
          // and 40 on the text, which chooses a child row.
          dialog->PressRow(category, 5);  // on the glyph: expands
          // Expanding category 27 adds its 18 entries under the categories.
          QCOMPARE(list->count(), app::kFormatCategoryCount + 18);
          dialog->PressRow(category + 1, 40);
          // Choosing an entry closes the list and puts the entry's name in the box.
          QVERIFY(!list->isVisible());
          QCOMPARE(box->text(), QString("MP3 MPEG Layer-3 Audio (*.mp3)"));
          // An audio-only entry disables the video controls and keeps the audio ones.
          QVERIFY(!dialog->Combo(app::TSettingsBox::VideoSize)->isEnabled());
          QVERIFY(dialog->Combo(app::TSettingsBox::AudioEncoder)->isEnabled());
          dialog->findChild<QPushButton*>("btnCancel")->click();
        });
    // Cancel leaves the stored format code as it was.
    QCOMPARE(Ini().ReadString("settings", "FormatCode", "1"), code);

    WithModal<app::TfrmSettings>(
        window_.get(), [this] { window_->SettingsClick(); },
        [&](app::TfrmSettings* dialog) {
          // Nothing of the cancelled showing is left.
          QCOMPARE(dialog->FormatList()->count(), app::kFormatCategoryCount);
          // A press outside the list and the format box closes the list.
          QTest::mouseClick(dialog->findChild<QToolButton*>("imgbtn1"), Qt::LeftButton);
          // The button beside the format box opens the list as well.
          QVERIFY(dialog->FormatList()->isVisible());
          QTest::mouseClick(dialog->findChild<QWidget*>("grpbxAudio"), Qt::LeftButton);
          QVERIFY(!dialog->FormatList()->isVisible());
          const int category = dialog->Model().List().FindCategoryRow(27);
          dialog->PressRow(category, 5);
          dialog->PressRow(category + 1, 40);
          dialog->findChild<QPushButton*>("btnOk")->click();
        });
    // Ok stores the code of the chosen entry, and the main window's format box shows its name.
    QCOMPARE(Ini().ReadString("settings", "FormatCode", ""), std::string("2700"));
    QCOMPARE(window_->findChild<QLineEdit*>("edt1")->text(),
             QString("MP3 MPEG Layer-3 Audio (*.mp3)"));
    // The category's state is written too, under its number.
    QCOMPARE(Ini().ReadString("lstformat", "27", ""), std::string("0"));
  }

  // Today's everyday entry shows its rate control: constant quality with
  // x264's CRF range in the bit rate's place and the speed preset in the
  // zoom's; the average bit rate mode shows the bit rate again. Ok writes
  // the mode, the value and the speed.
  void outputSettingsShowTheRateControlOfTodaysEntries() {
    // A fresh settings file starts on this entry, and every check in this test relies on that.
    QCOMPARE(Ini().ReadString("settings", "FormatCode", ""), std::string("2800"));
    WithModal<app::TfrmSettings>(
        window_.get(), [this] { window_->SettingsClick(); },
        [&](app::TfrmSettings* dialog) {
          QSpinBox* quality = dialog->QualityBox();
          QComboBox* speed = dialog->SpeedBox();
          QComboBox* mode = dialog->RateModeBox();
          QComboBox* bitRate = dialog->Combo(app::TSettingsBox::VideoBitRate);
          QVERIFY(quality->isVisible());
          // In quality mode the spin box takes the bit rate's place, so the bit-rate combo is
          // hidden.
          QVERIFY(!bitRate->isVisible());
          QCOMPARE(quality->minimum(), 0);
          QCOMPARE(quality->maximum(), 51);
          QCOMPARE(quality->value(), 21);
          QVERIFY(speed->isVisible());
          // The speed combo likewise replaces the zoom combo.
          QVERIFY(!dialog->Combo(app::TSettingsBox::Zoom)->isVisible());
          QCOMPARE(speed->currentText(), QString("medium"));
          QCOMPARE(mode->currentText(), QString("Quality"));

          // A spin box needs no activated signal; setValue is enough for the dialog to read it.
          quality->setValue(26);
          speed->setCurrentIndex(speed->findText("slow"));
          emit speed->activated(speed->currentIndex());
          mode->setCurrentIndex(1);
          // Mode item 1 is the average bit rate: the quality box hides and the bit-rate combo
          // returns.
          emit mode->activated(1);
          QVERIFY(!quality->isVisible());
          QVERIFY(bitRate->isVisible());
          mode->setCurrentIndex(0);
          emit mode->activated(0);
          QVERIFY(quality->isVisible());
          // Going back to quality mode shows 26 again, so the value survives the switch of modes.
          QCOMPARE(quality->value(), 26);
          dialog->findChild<QPushButton*>("btnOk")->click();
        });
    // Ok writes the mode, the quality and the speed under the section of code 2800.
    QCOMPARE(Ini().ReadString("formatInfo2800", "paraQualityMode", ""), std::string("quality"));
    QCOMPARE(Ini().ReadString("formatInfo2800", "paraQuality", ""), std::string("26"));
    QCOMPARE(Ini().ReadString("formatInfo2800", "paraSpeed", ""), std::string("slow"));

    // Default gives the preset's back; a device entry shows none of it.
    WithModal<app::TfrmSettings>(
        window_.get(), [this] { window_->SettingsClick(); },
        [&](app::TfrmSettings* dialog) {
          QCOMPARE(dialog->QualityBox()->value(), 26);
          // Default restores the preset's quality and speed, here 21 and medium.
          dialog->findChild<QPushButton*>("btnDefault")->click();
          QCOMPARE(dialog->QualityBox()->value(), 21);
          QCOMPARE(dialog->SpeedBox()->currentText(), QString("medium"));
          dialog->OpenList();
          const int ipod = dialog->Model().List().FindCategoryRow(0);
          // Category 0 is a device category; expanding it and choosing its first entry hides every
          // rate-control widget and brings back the bit-rate and zoom combos.
          dialog->PressRow(ipod, 5);
          dialog->PressRow(ipod + 1, 40);
          QVERIFY(!dialog->RateModeBox()->isVisible());
          QVERIFY(!dialog->QualityBox()->isVisible());
          QVERIFY(dialog->Combo(app::TSettingsBox::VideoBitRate)->isVisible());
          QVERIFY(dialog->Combo(app::TSettingsBox::Zoom)->isVisible());
          dialog->findChild<QPushButton*>("btnCancel")->click();
        });
  }

  // The size mode is offered where the encoder has two passes (x264 here,
  // not SVT-AV1): its size in MB (10^6 bytes, said in the tool tip) in
  // the bit rate's place; Ok writes the mode and the size.
  void outputSettingsOfferAFileSizeForTwoPassEncoders() {
    WithModal<app::TfrmSettings>(
        window_.get(), [this] { window_->SettingsClick(); },
        [&](app::TfrmSettings* dialog) {
          QComboBox* mode = dialog->RateModeBox();
          QDoubleSpinBox* size = dialog->TargetSizeBox();
          // Three modes are offered for this entry, and the size box stays hidden until the File
          // size mode is chosen.
          QCOMPARE(mode->count(), 3);
          QVERIFY(!size->isVisible());
          const int fit = mode->findText("File size");
          QVERIFY(fit >= 0);
          mode->setCurrentIndex(fit);
          emit mode->activated(fit);
          QVERIFY(size->isVisible());
          QVERIFY(!dialog->QualityBox()->isVisible());
          QVERIFY(!dialog->Combo(app::TSettingsBox::VideoBitRate)->isVisible());
          QVERIFY(size->toolTip().contains("10^6"));
          // The box starts at 25 MB before any size has been saved.
          QCOMPARE(size->value(), 25.0);
          size->setValue(8);
          dialog->findChild<QPushButton*>("btnOk")->click();
        });
    // Ok writes the mode as "size" and the size as "8", with no decimals.
    QCOMPARE(Ini().ReadString("formatInfo2800", "paraQualityMode", ""), std::string("size"));
    QCOMPARE(Ini().ReadString("formatInfo2800", "paraTargetSize", ""), std::string("8"));

    WithModal<app::TfrmSettings>(
        window_.get(), [this] { window_->SettingsClick(); },
        [&](app::TfrmSettings* dialog) {
          QVERIFY(dialog->TargetSizeBox()->isVisible());
          // The reopened dialog comes back in size mode with the saved 8 MB.
          QCOMPARE(dialog->TargetSizeBox()->value(), 8.0);
          // AV1 MP4 (SVT-AV1): quality and bit rate only.
          dialog->OpenList();
          const std::string av1 = "AV1 MP4 Same Size 10-bit (*.mp4)";
          // The entry's category may still be collapsed, so it is expanded first when the row is
          // not yet listed.
          if (dialog->Model().List().FindRowByText(av1) < 0)
            dialog->PressRow(dialog->Model().List().FindCategoryRow(28), 5);  // expands
          const int row = dialog->Model().List().FindRowByText(av1);
          QVERIFY(row >= 0);
          dialog->PressRow(row, 40);
          // This entry offers only quality and bit rate, so the File size mode is gone and its box
          // hidden.
          QCOMPARE(dialog->RateModeBox()->count(), 2);
          QCOMPARE(dialog->RateModeBox()->findText("File size"), -1);
          QVERIFY(!dialog->TargetSizeBox()->isVisible());
          dialog->findChild<QPushButton*>("btnCancel")->click();
        });
  }

  // Loudness normalisation is off until chosen; Ok writes the choice, the
  // dialog shows it again, Default turns it off, and an entry that copies
  // its sound does not offer it.
  void outputSettingsLoudnessIsOffUntilChosen() {
    WithModal<app::TfrmSettings>(
        window_.get(), [this] { window_->SettingsClick(); },
        [&](app::TfrmSettings* dialog) {
          QComboBox* loudness = dialog->LoudnessBox();
          QCOMPARE(loudness->objectName(), QString("cmbLoudness"));
          QVERIFY(loudness->isVisible());
          QVERIFY(loudness->isEnabled());
          QCOMPARE(loudness->currentText(), QString("Off"));
          // The item is found by its data value, not by its text, and activated is emitted by hand
          // so that the dialog takes the choice.
          loudness->setCurrentIndex(loudness->findData(-16));
          emit loudness->activated(loudness->currentIndex());
          dialog->findChild<QPushButton*>("btnOk")->click();
        });
    // The stored value is the item's data, -16.
    QCOMPARE(Ini().ReadString("formatInfo2800", "paraLoudness", ""), std::string("-16"));

    WithModal<app::TfrmSettings>(
        window_.get(), [this] { window_->SettingsClick(); },
        [&](app::TfrmSettings* dialog) {
          QComboBox* loudness = dialog->LoudnessBox();
          QCOMPARE(loudness->currentText(), QString("-16 LUFS"));
          dialog->findChild<QPushButton*>("btnDefault")->click();
          // Default turns normalisation off again, but only in the dialog; the Cancel below keeps
          // -16 in the file.
          QCOMPARE(loudness->currentText(), QString("Off"));
          dialog->OpenList();
          const int copy = dialog->Model().List().FindCategoryRow(32);
          dialog->PressRow(copy, 5);
          dialog->PressRow(copy + 2, 40);  // Same Streams, New Container MP4
          // The chosen entry is confirmed by its code before the loudness box is checked.
          QCOMPARE(dialog->Model().ChosenCode(), std::string("3201"));
          // An entry that copies its sound leaves the loudness box disabled.
          QVERIFY(!loudness->isEnabled());
          dialog->findChild<QPushButton*>("btnCancel")->click();
        });
    QCOMPARE(Ini().ReadString("formatInfo2800", "paraLoudness", ""), std::string("-16"));
  }

  void preferencesShowTheSettingsAndWriteOnlyOnOk() {
    const std::string snaps = folder_ + "/snaps";
    fs::create_directories(snaps);
    // The seeded values let each control be checked against a known setting: JPEG off, small size
    // on, compression 55 and priority 2.
    platform::IniFile ini = Ini();
    ini.WriteString("settings", "SnapOutPutDir", snaps);
    ini.WriteInteger("settings", "snapJpg", 0);
    ini.WriteInteger("settings", "snapSmallSize", 1);
    ini.WriteInteger("settings", "jpgCmp", 55);
    ini.WriteInteger("settings", "priority", 2);
    // Snapshot for checking that Cancel leaves the file byte-for-byte unchanged.
    const std::string before = ReadAll(seams_.Settings->SettingsFile());

    WithModal<app::TfrmPreference>(
        window_.get(), [this] { window_->PreferenceClick(); },
        [&](app::TfrmPreference* dialog) {
          QCOMPARE(dialog->size(), QSize(480, 390));
          QCOMPARE(dialog->windowTitle(), QString("Preference"));
          QCOMPARE(dialog->findChild<QLineEdit*>("edtSnapDirectory")->text().toStdString(), snaps);
          auto* spin = dialog->findChild<QSpinBox*>("spedCmp");
          auto* track = dialog->findChild<QSlider*>("trcCmp");
          QCOMPARE(spin->value(), 55);
          QCOMPARE(track->value(), 55);
          // With JPEG off, both compression controls are disabled.
          QVERIFY(!spin->isEnabled() && !track->isEnabled());
          QVERIFY(dialog->findChild<QRadioButton*>("rdPriority2")->isChecked());
          auto* full = dialog->findChild<QCheckBox*>("ckFullSize");
          auto* small = dialog->findChild<QCheckBox*>("ckSmallSize");
          small->click();
          full->click();  // the last size re-checks itself
          // After the two clicks only the full size is checked.
          QVERIFY(full->isChecked());
          QVERIFY(!small->isChecked());
          dialog->findChild<QCheckBox*>("ckJpg")->click();
          QVERIFY(spin->isEnabled());
          // The slider drives the spin box, so the two always show the same compression.
          track->setValue(70);
          QCOMPARE(spin->value(), 70);
          // Open hands the snapshot folder to the desktop seam, which records it instead of
          // opening a window.
          dialog->findChild<QPushButton*>("btnOpen")->click();
          dialog->findChild<QPushButton*>("btnCancel")->click();
        });
    QCOMPARE(ReadAll(seams_.Settings->SettingsFile()), before);
    QCOMPARE(seams_.Desktop->Urls(), std::vector<std::string>{snaps});

    const std::string other = folder_ + "/other";
    fs::create_directories(other);
    // The chooser captures `other` by reference; cleanup removes it before the local goes.
    app::SetFolderChooser([&](QWidget*) { return other; });
    WithModal<app::TfrmPreference>(
        window_.get(), [this] { window_->PreferenceClick(); },
        [&](app::TfrmPreference* dialog) {
          dialog->findChild<QPushButton*>("btnDefault")->click();
          QVERIFY(!dialog->findChild<QCheckBox*>("ckJpg")->isChecked());
          // Default turns JPEG off and resets the compression to 20.
          QCOMPARE(dialog->findChild<QSpinBox*>("spedCmp")->value(), 20);
          QCOMPARE(dialog->findChild<QPushButton*>("btnBrows")->text(), QString("&Browse"));
          // Browse takes its folder from the chooser installed above, without showing a real
          // picker.
          dialog->findChild<QPushButton*>("btnBrows")->click();
          QCOMPARE(dialog->findChild<QLineEdit*>("edtSnapDirectory")->text().toStdString(), other);
          dialog->findChild<QPushButton*>("btnOk")->click();
        });
    // Ok writes every preference at once: the new folder, the default snapshot sizes and formats,
    // the compression and the priority.
    QCOMPARE(Ini().ReadString("settings", "snapOutPutDir", ""), other);
    QCOMPARE(Ini().ReadString("settings", "snapBmp", ""), std::string("1"));
    QCOMPARE(Ini().ReadString("settings", "snapJpg", ""), std::string("0"));
    QCOMPARE(Ini().ReadString("settings", "snapFullSize", ""), std::string("1"));
    QCOMPARE(Ini().ReadString("settings", "snapSmallSize", ""), std::string("0"));
    QCOMPARE(Ini().ReadString("settings", "jpgCmp", ""), std::string("20"));
    QCOMPARE(Ini().ReadString("settings", "priority", ""), std::string("1"));
  }

  void folderPickerRefusesCdRomsAndBrowseKeepsItsRules() {
    auto* edDirectory = window_->findChild<QLineEdit*>("edDirectory");
    const QString shown = edDirectory->text();
    const std::string disc = folder_ + "/disc";
    fs::create_directories(disc);
    // Held by reference in the lookup, so changing this variable later changes the file system
    // that the lookup reports.
    std::string fileSystem = "iso9660";
    // Every path is reported as lying on this volume, which is how the picker is made to see a
    // disc.
    app::SetFolderVolumeLookup([&](const std::string&) {
      return app::TFolderVolume{fileSystem, "/dev/sr0"};
    });

    // The real picker: a CD-ROM folder is refused and the picker stays;
    // Cancel then leaves the output folder alone.
    WithModal<app::TfmDirectory>(
        window_.get(), [this] { window_->BrowseClick(); },
        [&](app::TfmDirectory* picker) {
          QCOMPARE(picker->size(), QSize(322, 351));
          QCOMPARE(picker->windowTitle(), QString("Browse"));
          QVERIFY(picker->findChild<QWidget*>("stview_selectdir") != nullptr);
          picker->SelectFolder(disc);
          QCOMPARE(picker->SelectedFolder(), disc);
          // The refusal keeps the picker open and leaves its chosen path empty.
          picker->findChild<QPushButton*>("btnOk")->click();
          QVERIFY(picker->isVisible());
          QCOMPARE(picker->ChosenPath(), std::string());
          QCOMPARE(Messages(), std::string("Vey Video Converter|Output folder cannot be located in "
                                           "CD-ROM.Please select another folder.\n"));
          picker->findChild<QPushButton*>("btnCancel")->click();
        });
    // Cancel after the refusal leaves the main window's output folder as it was.
    QCOMPARE(edDirectory->text(), shown);

    fileSystem = "ext4";
    app::SetFolderVolumeLookup([&](const std::string&) {
      return app::TFolderVolume{fileSystem, "/dev/sda1"};
    });
    WithModal<app::TfmDirectory>(
        window_.get(), [this] { window_->BrowseClick(); },
        [&](app::TfmDirectory* picker) {
          picker->SelectFolder(disc);
          picker->findChild<QPushButton*>("btnOk")->click();
          // With a non-disc file system the same folder is accepted and the picker closes.
          QVERIFY(!picker->isVisible());
        });
    QCOMPARE(edDirectory->text().toStdString(), disc);
    // The accepted folder is shown in the main window and written to the settings at once.
    QCOMPARE(Ini().ReadString("settings", "OutPutDir", ""), disc);

    // The rules after the picker: a root path is refused with its message.
    seams_.Messages->Forget();
    // With a chooser installed, BrowseClick skips the picker and applies its checks to the
    // returned path directly.
    app::SetFolderChooser([](QWidget*) { return std::string("/"); });
    window_->BrowseClick();
    QCOMPARE(Messages(), std::string("Warning|The path / is not a valid directory.\n"));
    // The refused root path leaves the folder chosen earlier in place.
    QCOMPARE(edDirectory->text().toStdString(), disc);
  }

  void fileInformationShowsTheSelectedJob() {
    seams_.Files->Queue({guitest::VideoClip1500ms(), guitest::VideoClip3s()});
    window_->AddClick();
    guitest::WaitForAdds(*window_);
    QCOMPARE(window_->Jobs().RowCount(), 2);
    // Row 1 holds the 3-second clip, the second file queued.
    window_->JobView().setCurrentIndex(window_->JobModel().index(1, 0));
    WithModal<app::TfrmFileInfo>(
        window_.get(), [this] { window_->FileInfoClick(); },
        [&](app::TfrmFileInfo* dialog) {
          // The file is read in the background, so the boxes are checked only once reading has
          // finished.
          QTRY_VERIFY(!dialog->Reading());
          QCOMPARE(dialog->size(), QSize(420, 460));
          QCOMPARE(dialog->windowTitle(), QString("File information"));
          auto text = [&](const char* name) {
            return dialog->findChild<QLineEdit*>(name)->text().toStdString();
          };
          const QString length = dialog->findChild<QLabel*>("lblFileLength")->text();
          QVERIFY2(length.startsWith("3.0") && length.endsWith(" Second"), qPrintable(length));
          QCOMPARE(text("edtResloution"), std::string("160x120"));
          QCOMPARE(text("edtFrameRate"), std::string("10"));
          QCOMPARE(text("edtTotalFrame"), std::string("30"));  // 3 s at 10 frames a second
          // rfind with position 0 checks that the format text starts with "aac".
          QCOMPARE(text("edtAudioForamt").rfind("aac", 0), size_t{0});
          QCOMPARE(text("edtSampleRate"), std::string("44100"));
          QVERIFY(dialog->findChild<QLineEdit*>("edtChannel")->isReadOnly());
          dialog->findChild<QPushButton*>("btnOk")->click();
        });

    // A video without sound: empty audio boxes.
    window_->JobView().setCurrentIndex(window_->JobModel().index(0, 0));
    WithModal<app::TfrmFileInfo>(
        window_.get(), [this] { window_->FileInfoClick(); },
        [&](app::TfrmFileInfo* dialog) {
          QTRY_VERIFY(!dialog->Reading());
          QCOMPARE(dialog->findChild<QLineEdit*>("edtResloution")->text(), QString("160x120"));
          QCOMPARE(dialog->findChild<QLineEdit*>("edtAudioForamt")->text(), QString());
          QCOMPARE(dialog->findChild<QLineEdit*>("edtSampleRate")->text(), QString());
        });
    // Neither dialog raised a message, even for the clip without sound.
    QVERIFY(seams_.Messages->Shown().empty());
  }

  // The file is read away from the window's thread: while the reading is
  // held (as a file on a stuck mount holds it) the dialog is up, says it is
  // reading and the window's loop runs; released, the boxes fill.
  void fileInformationReadsAwayFromTheWindow() {
    seams_.Files->Queue({guitest::VideoClip3s()});
    window_->AddClick();
    guitest::WaitForAdds(*window_);
    window_->JobView().setCurrentIndex(window_->JobModel().index(0, 0));
    std::mutex mutex;
    std::condition_variable changed;
    bool letGo = false;
    std::set<std::thread::id> readOn;
    // Noted before the dialog opens, so the hook can tell a read on the window's thread from one
    // on another thread.
    const std::thread::id windowThread = std::this_thread::get_id();
    // Every read records its thread and blocks until letGo, unless it runs on the window's thread.
    app::SetFileInfoProbeHook([&](const std::string&) {
      std::unique_lock<std::mutex> lock(mutex);
      readOn.insert(std::this_thread::get_id());
      // A reading on the window's thread is not held (it would hold the
      // test too): the checks below then fail.
      if (std::this_thread::get_id() == windowThread) return;
      changed.notify_all();
      changed.wait(lock, [&] { return letGo; });
    });
    // Releases any held reader and removes the hook even if a check returns early, so no thread is
    // left waiting when the test ends.
    const auto done = qScopeGuard([&] {
      {
        std::lock_guard<std::mutex> lock(mutex);
        letGo = true;
      }
      changed.notify_all();
      app::SetFileInfoProbeHook(nullptr);
    });
    WithModal<app::TfrmFileInfo>(
        window_.get(), [this] { window_->FileInfoClick(); },
        [&](app::TfrmFileInfo* dialog) {
          bool fired = false;
          // The timer can fire only if the window's event loop runs while the read is still held,
          // so this proves the loop is not blocked.
          QTimer::singleShot(0, dialog, [&] { fired = true; });
          QTRY_VERIFY(fired);
          QVERIFY(dialog->Reading());
          QCOMPARE(dialog->findChild<QLabel*>("lblSourceName")->text(),
                   QString(app::kFileInfoReadingText));
          // The reading thread reaches the seam in its own time.
          QTRY_VERIFY([&] {
            std::lock_guard<std::mutex> lock(mutex);
            return !readOn.empty();
          }());
          {
            std::lock_guard<std::mutex> lock(mutex);
            QCOMPARE(readOn.size(), size_t{1});
            // Exactly one read, and not on the window's thread.
            QVERIFY(readOn.count(std::this_thread::get_id()) == 0);
            // letGo is set under the lock and the waiter is woken after it is released, so the
            // wait's condition sees the new value.
            letGo = true;
          }
          changed.notify_all();
          // Once released, the read finishes, Reading turns false and the length label fills with
          // the clip's 3 seconds.
          QTRY_VERIFY(!dialog->Reading());
          QVERIFY(dialog->findChild<QLabel*>("lblFileLength")->text().startsWith("3.0"));
          dialog->findChild<QPushButton*>("btnOk")->click();
        });
    QVERIFY(seams_.Messages->Shown().empty());
  }
};

int main(int argc, char** argv) {
  // The application object must exist before the window is built by the test's init.
  app::TVeyApplication application(argc, argv);
  TSettingsDialogsTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "settings_dialogs_test.moc"
