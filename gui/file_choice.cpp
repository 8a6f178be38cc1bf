/*
 * Routes the job list's open and save file questions either to an installed chooser or, when none
 * is set, to QFileDialog, and builds Qt filter text from the job list's filters. Each chooser
 * lives in a function-local static and is replaced by SetOpenFilesChooser or SetSaveFileChooser.
 * An empty std::function makes ChooseOpenFiles and ChooseSaveFile fall back to the dialog.
 */
#include "gui/file_choice.h"

#include <QFileDialog>

#include "app/job_list_rules.h"

namespace app {
namespace {

OpenFilesChooser& Chooser() {  // main thread only
  // Created on first use and kept for the program's life, so an installed chooser stays until it
  // is replaced.
  static OpenFilesChooser chooser;
  return chooser;
}

SaveFileChooser& SaveChooser() {  // main thread only
  static SaveFileChooser chooser;
  return chooser;
}

std::string FilterEntry(const TOpenFilter& filter) {
  std::string patterns;
  for (const auto& pattern : FilterPatterns(filter)) {
    // Patterns are joined by single spaces; description Video with patterns *.mp4 and *.mkv gives
    // "Video (*.mp4 *.mkv)".
    if (!patterns.empty()) patterns += ' ';
    patterns += pattern;
  }
  return std::string(filter.Description) + " (" + patterns + ")";
}

std::vector<std::string> ShowFileDialog(QWidget* parent, const TOpenFilesRequest& request) {
  QString selected = QString::fromStdString(request.SelectedFilter);
  // Resizable, multiple selection, existing files only (ExistingFiles).
  const QStringList names = QFileDialog::getOpenFileNames(
      parent, QString::fromStdString(request.Caption), QString::fromStdString(request.Folder),
      QString::fromStdString(request.Filters), &selected);
  std::vector<std::string> files;
  // Names keep the order the dialog returns them in; a cancelled dialog gives an empty list.
  for (const auto& name : names) files.push_back(name.toStdString());
  return files;
}

}  // namespace

void SetOpenFilesChooser(OpenFilesChooser chooser) {
  Chooser() = std::move(chooser);
}

std::vector<std::string> ChooseOpenFiles(QWidget* parent, const TOpenFilesRequest& request) {
  // An installed chooser replaces the dialog completely.
  return Chooser() ? Chooser()(parent, request) : ShowFileDialog(parent, request);
}

void SetSaveFileChooser(SaveFileChooser chooser) {
  SaveChooser() = std::move(chooser);
}

std::string ChooseSaveFile(QWidget* parent, const TOpenFilesRequest& request) {
  if (SaveChooser()) return SaveChooser()(parent, request);
  QString selected = QString::fromStdString(request.SelectedFilter);
  // Asks before replacing an existing file (the dialog's own question).
  return QFileDialog::getSaveFileName(parent, QString::fromStdString(request.Caption),
                                      QString::fromStdString(request.Folder),
                                      QString::fromStdString(request.Filters), &selected)
      .toStdString();
}

std::string OpenDialogFilterText() {
  std::string text;
  for (const auto& filter : OpenDialogFilters()) {
    // Qt separates filter entries with ";;", with none before the first entry.
    if (!text.empty()) text += ";;";
    text += FilterEntry(filter);
  }
  return text;
}

std::string FirstOpenDialogFilter() {
  // front() requires OpenDialogFilters to return at least one filter.
  return FilterEntry(OpenDialogFilters().front());
}

}  // namespace app
