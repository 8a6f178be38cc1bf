/*
 * Builds the output folder picker and the ChooseFolder entry point the rest of the program calls.
 * The tree lists only directories and drives, starting from the file system root. Prepare empties
 * the last choice and selects the given folder, or the home folder. OkClick finds the selected
 * folder's volume through VolumeOf, which uses the installed lookup or QStorageInfo, then refuses
 * a CD-ROM volume with a message and stays open. ChooseFolder either calls an installed chooser or
 * reuses the TfmDirectory found under the owner's top window, creating it there if absent, and
 * returns ChosenPath after a modal exec.
 */
#include "gui/folder_picker.h"

#include <QDir>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStorageInfo>
#include <QTreeView>

#include "app/global_object.h"
#include "platform/message_box.h"

namespace app {
namespace {

// An empty function means the default QStorageInfo lookup is used. SetFolderVolumeLookup with an
// empty function brings that default back.
FolderVolumeLookup& VolumeLookup() {  // main thread only
  static FolderVolumeLookup lookup;
  return lookup;
}

FolderChooser& Chooser() {  // main thread only
  static FolderChooser chooser;
  return chooser;
}

TFolderVolume StorageVolume(const std::string& folder) {
  const QStorageInfo storage(QString::fromStdString(folder));
  // Returns the pair {file system type, device} that IsCdRomVolume judges. The type is decoded as
  // Latin-1 and the device name with the local 8-bit encoding.
  return {QString::fromLatin1(storage.fileSystemType()).toStdString(),
          QString::fromLocal8Bit(storage.device()).toStdString()};
}

TFolderVolume VolumeOf(const std::string& folder) {
  return VolumeLookup() ? VolumeLookup()(folder) : StorageVolume(folder);
}

}  // namespace

void SetFolderVolumeLookup(FolderVolumeLookup lookup) {
  VolumeLookup() = std::move(lookup);
}

TfmDirectory::TfmDirectory(QWidget* owner) : QDialog(owner) {
  setObjectName("fmDirectory");
  setWindowTitle("Browse");
  setFixedSize(kFolderPickerWidth, kFolderPickerHeight);
  setModal(true);

  auto* label = new QLabel("Please select an output directory:", this);
  label->setObjectName("lblSelect");
  label->setGeometry(10, 8, 300, 20);

  model_ = new QFileSystemModel(this);
  // No files are listed, and neither are "." or "..". Drives are included so every volume shows as
  // a top-level branch.
  model_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
  model_->setRootPath(QDir::rootPath());

  stview_selectdir = new QTreeView(this);
  stview_selectdir->setObjectName("stview_selectdir");
  stview_selectdir->setGeometry(10, 30, 302, 270);
  stview_selectdir->setModel(model_);
  // Column 0 is the name; the size, type and date columns are hidden, which leaves a single-column
  // tree without a header.
  for (int column = 1; column < model_->columnCount(); ++column)
    stview_selectdir->hideColumn(column);
  stview_selectdir->header()->hide();
  stview_selectdir->setSelectionMode(QAbstractItemView::SingleSelection);
  // The Ok button follows every change of the current index, whether it comes from a click, a key
  // or SelectFolder.
  connect(stview_selectdir->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this] { UpdateOkButton(); });

  btnOk = new QPushButton("Ok", this);
  btnOk->setObjectName("btnOk");
  btnOk->setGeometry(140, 312, 80, 28);
  btnOk->setDefault(true);
  btnCancel = new QPushButton("Cancel", this);
  btnCancel->setObjectName("btnCancel");
  btnCancel->setGeometry(230, 312, 80, 28);
  connect(btnOk, &QPushButton::clicked, this, &TfmDirectory::OkClick);
  connect(btnCancel, &QPushButton::clicked, this, &TfmDirectory::CancelClick);
}

void TfmDirectory::Prepare(const std::string& folder) {
  setFixedSize(kFolderPickerWidth, kFolderPickerHeight);
  chosenPath_.clear();
  SelectFolder(folder.empty() ? QDir::homePath().toStdString() : folder);
  UpdateOkButton();
}

void TfmDirectory::SelectFolder(const std::string& folder) {
  // This is invalid for a path the model cannot resolve. In that case the previous showing's
  // selection stays, and UpdateOkButton in Prepare reflects it.
  const QModelIndex index = model_->index(QString::fromStdString(folder));
  if (!index.isValid()) return;
  stview_selectdir->setCurrentIndex(index);
  stview_selectdir->scrollTo(index);
  stview_selectdir->expand(index);
}

std::string TfmDirectory::SelectedFolder() const {
  const QModelIndex index = stview_selectdir->currentIndex();
  return index.isValid() ? model_->filePath(index).toStdString() : std::string();
}

void TfmDirectory::UpdateOkButton() {
  // Every folder of the tree is a real folder here, so "Ok" only needs a
  // selection.
  btnOk->setEnabled(stview_selectdir->currentIndex().isValid());
}

void TfmDirectory::OkClick() {
  const std::string folder = SelectedFolder();
  if (IsCdRomVolume(VolumeOf(folder))) {
    // Emptied so that a refusal leaves ChosenPath "" while the dialog stays open for another
    // choice.
    chosenPath_.clear();
    platform::ShowMessage(kProductTitle, kCdRomFolderText, platform::MsgIcon::Information,
                          platform::MsgButtons::Ok);
    return;
  }
  chosenPath_ = folder;
  accept();
}

void TfmDirectory::CancelClick() {
  chosenPath_.clear();
  reject();
}

void SetFolderChooser(FolderChooser chooser) {
  Chooser() = std::move(chooser);
}

std::string ChooseFolder(QWidget* owner) {
  if (Chooser()) return Chooser()(owner);
  QWidget* top = owner;
  while (top != nullptr && top->parentWidget() != nullptr) top = top->parentWidget();
  auto* picker = top != nullptr ? top->findChild<TfmDirectory*>() : nullptr;
  if (picker == nullptr) picker = new TfmDirectory(top);
  // Prepare with no argument opens at the home folder every time, not at the previous choice.
  picker->Prepare();
  picker->exec();
  return picker->ChosenPath();
}

}  // namespace app
