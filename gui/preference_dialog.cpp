/*
 * Lays out the preference controls at fixed positions and ties them to a TPreferenceModel that
 * holds the state. Every user change goes to one model setter, and then Refresh copies the model's
 * whole state back into every control. The refreshing_ flag drops the signals that Refresh's own
 * setChecked and setValue calls raise, so they never reach the model again. exec runs Prepare
 * before the dialog opens. Ok commits through the model and accepts, while Cancel only rejects.
 */
#include "gui/preference_dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>

#include "gui/desktop_actions.h"
#include "gui/folder_picker.h"

namespace app {
namespace {

// Each helper names the child and places it at absolute coordinates, and the parent owns it as a
// Qt child.
QLabel* Label(QWidget* parent, const char* name, const char* text, QRect place) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  label->setGeometry(place);
  return label;
}

QPushButton* Button(QWidget* parent, const char* name, const char* text, QRect place) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(name);
  button->setGeometry(place);
  return button;
}

QCheckBox* Check(QWidget* parent, const char* name, const char* text, QRect place) {
  auto* box = new QCheckBox(text, parent);
  box->setObjectName(name);
  box->setGeometry(place);
  return box;
}

}  // namespace

TfrmPreference::TfrmPreference(QWidget* owner, std::string settingsFile)
    : QDialog(owner), model_(std::move(settingsFile)) {
  setObjectName("frmPreference");
  setWindowTitle("Preference");
  setFixedSize(kPreferenceWidth, kPreferenceHeight);
  setModal(true);

  Label(this, "lblSnapDirectory", "Snapshot folder:", {16, 14, 300, 20});
  edtSnapDirectory = new QLineEdit(this);
  edtSnapDirectory->setObjectName("edtSnapDirectory");
  // The folder field is read-only, so the folder changes only through Browse and the model.
  edtSnapDirectory->setReadOnly(true);
  edtSnapDirectory->setGeometry(16, 36, 272, 24);
  btnOpen = Button(this, "btnOpen", "&Open", {296, 34, 80, 28});
  btnBrows = Button(this, "btnBrows", "&Browse", {384, 34, 80, 28});

  Label(this, "lblSnapSize", "Snapshot size:", {16, 74, 200, 20});
  ckFullSize = Check(this, "ckFullSize", "Full Size", {24, 96, 120, 22});
  ckSmallSize = Check(this, "ckSmallSize", "Small Size", {150, 96, 120, 22});
  Label(this, "lblSnapFormat", "Snapshot format:", {16, 124, 200, 20});
  ckBmp = Check(this, "ckBmp", "BMP", {24, 146, 120, 22});
  ckJpg = Check(this, "ckJpg", "JPG", {150, 146, 120, 22});

  Label(this, "lblJpgCmp", "Jpg Compression Quality:", {16, 176, 200, 20});
  spedCmp = new QSpinBox(this);
  spedCmp->setObjectName("spedCmp");
  // Spin box and slider share one range so that Refresh can give both the same Quality.
  spedCmp->setRange(kMinJpegQuality, kMaxJpegQuality);
  spedCmp->setGeometry(24, 200, 70, 24);
  // Any carriage returns are stripped from the hint, leaving line feeds as the tool tip's breaks.
  spedCmp->setToolTip(QString::fromUtf8(kJpegQualityHint).remove('\r'));
  trcCmp = new QSlider(Qt::Horizontal, this);
  trcCmp->setObjectName("trcCmp");
  trcCmp->setRange(kMinJpegQuality, kMaxJpegQuality);
  trcCmp->setTickInterval(10);
  trcCmp->setTickPosition(QSlider::TicksBelow);
  trcCmp->setGeometry(104, 198, 360, 30);
  Label(this, "lblJpgNote", "(The higher the value, the better the image quality.)",
        {24, 230, 440, 20});

  auto* priority = new QGroupBox("Work priority", this);
  priority->setObjectName("rdGrpPriority");
  priority->setGeometry(16, 262, 448, 60);
  // A radio button's group id is its index in kPriorityItems, which is the number passed to
  // SetPriority and looked up again in Refresh.
  rdGrpPriority = new QButtonGroup(this);
  for (int i = 0; i < static_cast<int>(kPriorityItems.size()); ++i) {
    auto* item = new QRadioButton(kPriorityItems[i], priority);
    item->setObjectName(QString("rdPriority%1").arg(i));
    // Buttons are spaced 108 px apart: items 0, 1 and 2 sit at x 12, 120 and 228 inside the group
    // box.
    item->setGeometry(12 + i * 108, 26, 100, 22);
    rdGrpPriority->addButton(item, i);
  }

  btnDefault = Button(this, "btnDefault", "&Default", {16, 342, 90, 30});
  btnOk = Button(this, "btnOk", "&Ok", {276, 342, 90, 30});
  btnCancel = Button(this, "btnCancel", "&Cancel", {374, 342, 90, 30});
  btnOk->setDefault(true);

  // Each handler ignores changes made by Refresh, passes the user's change to the model, then
  // calls Refresh so that any other field the model changed in response is shown as well.
  connect(ckFullSize, &QCheckBox::toggled, this, [this](bool on) {
    if (refreshing_) return;
    model_.SetFullSize(on);
    Refresh();
  });
  connect(ckSmallSize, &QCheckBox::toggled, this, [this](bool on) {
    if (refreshing_) return;
    model_.SetSmallSize(on);
    Refresh();
  });
  connect(ckBmp, &QCheckBox::toggled, this, [this](bool on) {
    if (refreshing_) return;
    model_.SetBmp(on);
    Refresh();
  });
  connect(ckJpg, &QCheckBox::toggled, this, [this](bool on) {
    if (refreshing_) return;
    model_.SetJpg(on);
    Refresh();
  });
  // Spin box and slider both set Quality, and Refresh copies the value into the other control. The
  // refreshing_ guard keeps that copy from calling SetQuality a second time.
  connect(spedCmp, &QSpinBox::valueChanged, this, [this](int value) {
    if (refreshing_) return;
    model_.SetQuality(value);
    Refresh();
  });
  connect(trcCmp, &QSlider::valueChanged, this, [this](int value) {
    if (refreshing_) return;
    model_.SetQuality(value);
    Refresh();
  });
  // idClicked is emitted for user clicks, not for the setChecked calls in Refresh.
  connect(rdGrpPriority, &QButtonGroup::idClicked, this, [this](int id) {
    if (refreshing_) return;
    model_.SetPriority(id);
    Refresh();
  });
  connect(btnOk, &QPushButton::clicked, this, &TfrmPreference::OkClick);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(btnDefault, &QPushButton::clicked, this, &TfrmPreference::DefaultClick);
  connect(btnOpen, &QPushButton::clicked, this, &TfrmPreference::OpenClick);
  connect(btnBrows, &QPushButton::clicked, this, &TfrmPreference::BrowsClick);
}

void TfrmPreference::Prepare() {
  setFixedSize(kPreferenceWidth, kPreferenceHeight);
  // The model reloads its state before the controls are filled from it.
  model_.Show();
  Refresh();
}

int TfrmPreference::exec() {
  Prepare();
  return QDialog::exec();
}

void TfrmPreference::Refresh() {
  // The flag is held for the whole of Refresh, so none of the control signals below updates the
  // model.
  refreshing_ = true;
  const TPreferenceState& s = model_.State();
  edtSnapDirectory->setText(QString::fromStdString(s.Folder));
  ckFullSize->setChecked(s.FullSize);
  ckSmallSize->setChecked(s.SmallSize);
  ckBmp->setChecked(s.Bmp);
  ckJpg->setChecked(s.Jpg);
  spedCmp->setValue(s.Quality);
  trcCmp->setValue(s.Quality);
  spedCmp->setEnabled(s.QualityEnabled);
  trcCmp->setEnabled(s.QualityEnabled);
  // button() returns null for an id that is not in the group, such as a stored priority outside
  // the item range; then every radio button is cleared.
  if (auto* item = rdGrpPriority->button(s.Priority)) {
    item->setChecked(true);
  } else {
    // An exclusive group does not let its checked button be unchecked, so exclusivity is dropped
    // while clearing and then restored.
    rdGrpPriority->setExclusive(false);
    for (auto* button : rdGrpPriority->buttons()) button->setChecked(false);
    rdGrpPriority->setExclusive(true);
  }
  refreshing_ = false;
}

void TfrmPreference::OkClick() {
  // The model commits first, then the dialog closes with the Accepted result.
  model_.Ok();
  accept();
}

void TfrmPreference::DefaultClick() {
  model_.Default();
  Refresh();
}

void TfrmPreference::OpenClick() {
  // FolderToOpen yields nothing when there is no folder to open, and then the click does nothing.
  if (auto folder = model_.FolderToOpen()) OpenUrl(*folder);
}

void TfrmPreference::BrowsClick() {
  // The model decides what to keep from ChooseFolder's result; Refresh shows the folder it ended
  // up with.
  model_.Browse(ChooseFolder(this));
  Refresh();
}

}  // namespace app
