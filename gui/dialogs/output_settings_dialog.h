// The output settings dialog ("Settings", 475 x 370): its own format box
// (`edt1`, arrow `imgbtn1`, list `lst1` opening downwards), the groups
// "Video Options" and "Audio Options" with the ten parameter boxes, and
// "&Default", "&Ok", "&Cancel". Entries of today's formats show their rate
// control: the mode (`cmbRateMode`), in constant quality the encoder's
// quality value within its range (`spnQuality`, in place of the video bit
// rate) and its speed preset (`cmbSpeed`, in place of the zoom, which such
// entries do not use). The rules live in TOutputSettingsModel; the
// widgets show its state and forward typed keys, chosen items, leaving a
// box and the buttons. "&Ok" writes the settings file and then asks the
// owner to rebuild its catalogue.
#pragma once

#include <QDialog>
#include <array>
#include <functional>
#include <string>

#include "app/output_settings_model.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QDoubleSpinBox;
class QSpinBox;
class QListWidget;
class QToolButton;

namespace app {

inline constexpr int kSettingsDialogWidth = 475;
inline constexpr int kSettingsDialogHeight = 370;
inline constexpr int kSettingsItemHeight = 18;

class TfrmSettings : public QDialog {
  Q_OBJECT

 public:
  // `rebuildCatalogue` runs after "&Ok" has written the settings.
  TfrmSettings(QWidget* owner, std::string settingsFile, std::string presetFile,
               std::function<void()> rebuildCatalogue);

  // Showing: everything rebuilt from the two files.
  void Prepare();
  int exec() override;

  TOutputSettingsModel& Model() { return model_; }
  QComboBox* Combo(TSettingsBox box) const { return boxes_[static_cast<size_t>(box)]; }
  QListWidget* FormatList() const { return lst1; }
  QComboBox* RateModeBox() const { return modeBox_; }
  QSpinBox* QualityBox() const { return qualityBox_; }
  QDoubleSpinBox* TargetSizeBox() const { return sizeBox_; }
  QComboBox* SpeedBox() const { return speedBox_; }
  QComboBox* LoudnessBox() const { return loudnessBox_; }

  // The format drop-down: opened below the format box, or closed.
  void OpenList();
  void CloseList();
  // A press on a list row (as by the mouse at `x` inside the row).
  void PressRow(int row, int x);

  void OkClick();
  void DefaultClick();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void CreateBoxes();
  void CreateRateControls(QWidget* video, QRect modePlace, int labelWidth);
  void Refresh();
  void RefreshRateControls();
  void RefreshLoudness();
  void RefreshList();
  int BoxOf(const QObject* object) const;
  bool IsListPart(const QObject* object) const;

  TOutputSettingsModel model_;
  std::function<void()> rebuildCatalogue_;
  bool refreshing_ = false;
  bool checking_ = false;
  QLineEdit* edt1 = nullptr;
  QToolButton* imgbtn1 = nullptr;
  QListWidget* lst1 = nullptr;
  QObject* closer_ = nullptr;  // closes the open list on a press elsewhere
  std::array<QComboBox*, kSettingsBoxCount> boxes_{};
  std::array<QLabel*, kSettingsBoxCount> labels_{};
  QLabel* modeLabel_ = nullptr;
  QComboBox* modeBox_ = nullptr;
  QSpinBox* qualityBox_ = nullptr;
  QDoubleSpinBox* sizeBox_ = nullptr;  // the file size of the size mode, MB
  QComboBox* speedBox_ = nullptr;
  QLabel* loudnessLabel_ = nullptr;
  QComboBox* loudnessBox_ = nullptr;
};

}  // namespace app
