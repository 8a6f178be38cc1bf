// The open-file seam: where the job list asks which files to add. The
// program shows a QFileDialog; tests and the screenshot driver install a
// chooser that returns prepared names. And the same for the name a file is
// saved under (the exported job list).
#pragma once

#include <functional>
#include <string>
#include <vector>

class QWidget;

namespace app {

struct TOpenFilesRequest {
  std::string Caption;
  std::string Filters;  // Qt filter text, ";;" between entries
  std::string SelectedFilter;
  std::string Folder;  // where the dialog starts; "" = its own choice
};

// The chosen files in selection order; empty when the dialog was cancelled.
using OpenFilesChooser =
    std::function<std::vector<std::string>(QWidget* parent, const TOpenFilesRequest& request)>;

// An empty chooser restores the file dialog.
void SetOpenFilesChooser(OpenFilesChooser chooser);
std::vector<std::string> ChooseOpenFiles(QWidget* parent, const TOpenFilesRequest& request);

// The name chosen to save under ("" when the dialog was cancelled); the
// request's Filters and SelectedFilter as above, Folder the name it
// proposes.
using SaveFileChooser =
    std::function<std::string(QWidget* parent, const TOpenFilesRequest& request)>;
// An empty chooser restores the file dialog.
void SetSaveFileChooser(SaveFileChooser chooser);
std::string ChooseSaveFile(QWidget* parent, const TOpenFilesRequest& request);

// The job list's filter list in Qt's form: "Description (patterns)" entries
// separated by ";;", patterns separated by spaces.
std::string OpenDialogFilterText();
// Its first entry (selected when the dialog opens).
std::string FirstOpenDialogFilter();

}  // namespace app
