// The output folder picker (`TfmDirectory`, caption "Browse"): a folder
// tree (QTreeView on QFileSystemModel, folders only) over the file system
// root, opened at the home folder, with "Ok" and "Cancel". "Ok" refuses a
// folder on a CD-ROM (iso9660 or udf, or an optical device) and stays open.
// One picker serves the whole program; ChooseFolder() is the seam the main
// window and the preferences ask through (tests install a chooser).
#pragma once

#include <QDialog>
#include <functional>
#include <string>

#include "app/folder_rules.h"

class QFileSystemModel;
class QPushButton;
class QTreeView;

namespace app {

inline constexpr int kFolderPickerWidth = 322;
inline constexpr int kFolderPickerHeight = 351;

// How the picker learns the file system of a folder; the default asks
// QStorageInfo. An empty lookup restores it.
using FolderVolumeLookup = std::function<TFolderVolume(const std::string& folder)>;
void SetFolderVolumeLookup(FolderVolumeLookup lookup);

class TfmDirectory : public QDialog {
  Q_OBJECT

 public:
  explicit TfmDirectory(QWidget* owner);

  // Showing: the tree opened at `folder` (the home folder when empty), the
  // chosen path emptied.
  void Prepare(const std::string& folder = "");
  // Selects a folder in the tree (as a click would).
  void SelectFolder(const std::string& folder);
  // The folder selected in the tree ("" when none).
  std::string SelectedFolder() const;
  // What the last showing chose: "" after Cancel or a refusal.
  const std::string& ChosenPath() const { return chosenPath_; }

  void OkClick();
  void CancelClick();

 private:
  void UpdateOkButton();

  QFileSystemModel* model_ = nullptr;
  QTreeView* stview_selectdir = nullptr;
  QPushButton* btnOk = nullptr;
  QPushButton* btnCancel = nullptr;
  std::string chosenPath_;
};

// The folder chosen by the picker of `owner`'s top window (created on first
// use and kept), or by the installed chooser; "" when cancelled.
using FolderChooser = std::function<std::string(QWidget* owner)>;
void SetFolderChooser(FolderChooser chooser);  // empty: the picker again
std::string ChooseFolder(QWidget* owner);

}  // namespace app
