// The preferences dialog (`TfrmPreference`, caption "Preference", 480 x 390):
// snapshot folder with "&Open" and "&Browse", snapshot sizes and formats,
// JPEG quality (spin edit and track bar kept equal), work priority, and
// "&Ok", "&Cancel", "&Default". The rules live in TPreferenceModel; this
// window shows its state and forwards every click.
#pragma once

#include <QDialog>
#include <string>

#include "app/preference_model.h"

class QButtonGroup;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QSlider;
class QSpinBox;

namespace app {

inline constexpr int kPreferenceWidth = 480;
inline constexpr int kPreferenceHeight = 390;

class TfrmPreference : public QDialog {
  Q_OBJECT

 public:
  TfrmPreference(QWidget* owner, std::string settingsFile);

  // Showing: the state rebuilt from the settings file.
  void Prepare();
  int exec() override;

  const TPreferenceModel& Model() const { return model_; }

  void OkClick();
  void DefaultClick();
  void OpenClick();
  void BrowsClick();

 private:
  void Refresh();

  TPreferenceModel model_;
  bool refreshing_ = false;
  QLineEdit* edtSnapDirectory = nullptr;
  QPushButton* btnOpen = nullptr;
  QPushButton* btnBrows = nullptr;
  QCheckBox* ckFullSize = nullptr;
  QCheckBox* ckSmallSize = nullptr;
  QCheckBox* ckBmp = nullptr;
  QCheckBox* ckJpg = nullptr;
  QSpinBox* spedCmp = nullptr;
  QSlider* trcCmp = nullptr;
  QButtonGroup* rdGrpPriority = nullptr;
  QPushButton* btnOk = nullptr;
  QPushButton* btnCancel = nullptr;
  QPushButton* btnDefault = nullptr;
};

}  // namespace app
