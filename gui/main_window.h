// The main window (`TfrmMain`): a 920 x 570 window (its starting and least
// size; it may grow, the job list and the preview with it) with the title
// label, the three menu buttons and two text buttons at the top, the toolbar
// of picture buttons, the job list (`lvFIles`) with its context menu, the
// preview area, the format box with its drop-down, the output folder box
// and a hidden log. It owns the global object, the converter (`CCAVC`), the
// preview player (`Player`) and the job list model.
//
// Creation loads the player's libraries (a failure goes to the hidden log);
// the first showing reads the settings and builds the format catalogue;
// closing asks first, then saves the collapsed categories and the window's
// place and size, and stops the converter and the player. Given a keeper,
// the job list is restored from its file and saved there as it changes.
#pragma once

#include <QWidget>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/global_object.h"
#include "app/job_adder.h"
#include "app/job_list.h"
#include "app/skipped_files.h"
#include "gui/log_relay.h"
#include "media/engine/media_converter.h"
#include "media/player/media_player.h"

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace dialogs {
class TfrmCrop;
class TfrmTrim;
}  // namespace dialogs

namespace app {

class TAddFilesWorker;
class TBatchRun;
class TJobListKeeper;
class TFormatDropDown;
class TJobListModel;
class TJobListView;
class TPreviewControl;
class TPreviewPanel;
class TNoticeBar;
class TfrmAbout;

inline constexpr int kMainClientWidth = 920;
inline constexpr int kMainClientHeight = 570;

class TfrmMain : public QWidget {
  Q_OBJECT

 public:
  explicit TfrmMain(QWidget* parent = nullptr);
  ~TfrmMain() override;

  // --- Commands (menus, toolbar, shortcuts) ---
  // Add: load the converter's libraries, ask for files, add them.
  void AddClick();
  // Adds the given paths as Add does after its dialog (dropped paths and the
  // command line: folders replaced by their supported media files).
  void AddPaths(const std::vector<std::string>& paths);
  // Remove and Clear can be taken back with Undo (Ctrl+Z) until the list
  // changes otherwise.
  void RemoveClick();
  void ClearClick();
  void UndoClick();
  // File menu: the list with its edits and statuses written to a file of
  // the user's choice, and a list file's rows added to the list (rows whose
  // source is listed already are left out, as Add does).
  void ExportListClick();
  void ImportListClick();
  bool CanUndo() const { return !undoRows_.empty(); }
  void StartClick();
  void SettingsClick();  // toolbar and menu "Settings"
  void OptionsClick();   // "Settings" beside the format box
  void CropClick();
  void TrimClick();
  void WaterMarkClick();
  void FileInfoClick();
  void PreferenceClick();
  void BrowseClick();
  void OpenFolderClick();
  void HelpClick();
  void SupportClick();
  void WebsiteClick();
  void AboutClick();

  // Appends a line to the hidden log (from any thread: a worker's line
  // arrives through the event loop, never waiting for the window).
  void Log(const std::string& line);

  // Keeps the job list in the keeper's file (it must own it): the saved
  // rows come back now (a file that could not be used is moved aside and
  // the user told), and every change is written at the end of the event
  // loop's pass that made it, and at closing. Without a keeper the list is
  // not saved (tests, or a second program that does not own the file).
  void KeepJobList(std::unique_ptr<TJobListKeeper> keeper);
  // Writes a pending change now.
  void SaveJobList();

  // The job list, and the model the job list view shows it through.
  TJobList& Jobs();
  TJobListModel& JobModel() { return *jobModel_; }
  TJobListView& JobView() { return *lvFIles; }
  // The selected job row, -1 for none.
  int SelectedRow() const;
  TGlobalObject* GlobalObject() { return globalObject_.get(); }
  media::TMediaConverter& CCAVC() { return converter_; }
  media::TMediaPlayer& Player() { return player_; }
  TFormatDropDown& FormatList() { return *lst1; }
  TPreviewPanel& Preview() { return *preview_; }
  TBatchRun& BatchRun() { return *batch_; }
  // Transport, seek, volume and snapshot of the preview; StopPreview stops
  // it (before editing dialogs and a batch, and when the list empties).
  TPreviewControl& PreviewControl() { return *previewControl_; }
  TfrmAbout* AboutBox() { return about_; }
  // The crop dialog of the latest showing and the trim dialog (null before
  // their first use).
  dialogs::TfrmCrop* CropDialog() { return crop_; }
  dialogs::TfrmTrim* TrimDialog() { return trim_; }
  QMenu& JobMenu() { return *pmJob; }
  QMenu& FileMenu() { return *pmFile; }
  // The bars over the foot of the job list: the files the last Add skipped,
  // and the end of the last batch.
  TNoticeBar& SkippedReport() { return *barSkipped; }
  TNoticeBar& BatchSummary() { return *barSummary; }
  // The status line of the last snapshot.
  TNoticeBar& SnapshotStatus() { return *barSnapshot; }
  // "Adding files: 120 of 1,000" with Cancel, while a long Add runs.
  TNoticeBar& AddProgress() { return *barAdding; }
  // True while an Add (or one queued behind it) is still probing its
  // files: its rows and its skipped-files report are still to come.
  bool Adding() const { return addWorker_ != nullptr || !pendingAdds_.empty(); }
  // Gives every row the output file a batch started now would write (the
  // chosen format's extension in the output folder).
  void RefreshDestinations();
  // Enables the context menu's job commands by the enabling rule.
  void UpdateJobCommands();

 signals:
  // Rows were added by Add, a drop or the command line.
  void FilesAdded();
  // The list became empty (remove or clear): the preview stops.
  void JobListEmptied();

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void CreateControls();
  // Places the controls for the window's size: the job list and the
  // preview take what is beyond 920 x 570, the rows below them move down
  // and the buttons at the top right keep to the right edge.
  void LayOut();
  // The least size: 920 x 570, or at a scale factor above 1 the screen's
  // free room when that is smaller.
  QSize LeastSize() const;
  // The place and size of the last closing, when they fit a screen now.
  void RestorePlace();
  void SavePlace();
  void CreateMenus();
  void CreateShortcuts();
  void FirstShow();
  // Probes the files on a worker (the window's thread opens no media
  // file); their rows come as each is probed. An Add while one runs waits
  // for it.
  void AddFiles(const std::vector<std::string>& files, std::vector<TSkippedFile> skipped);
  void StartNextAdd();
  void AddProbed(const std::string& file, std::optional<TNewJob> job,
                 const std::string& skipReason);
  void FinishAdd();
  // Places the notice bars over the foot of the job list, the newest lowest.
  void PlaceNotices();
  // The end of a batch: the summary bar with its Open folder button.
  void ShowBatchSummary();
  // Shows the item in the file manager; a message says so when none could.
  void ShowInFileManager(const std::string& path);
  // Opens the address in the browser; a message says so when none could.
  void OpenInBrowser(const std::string& url);
  std::string SettingsFile() const;
  // The row the editing dialogs work on: the selected one, or row 0 (then
  // selected) when none is; -1 for an empty list.
  int EditedRow();

  std::unique_ptr<TGlobalObject> globalObject_;
  media::TMediaConverter converter_;
  media::TMediaPlayer player_;
  // Start and the progress window; goes before the converter it drives.
  std::unique_ptr<TBatchRun> batch_;
  std::shared_ptr<TLogRelay> logRelay_;  // the hidden log's lines from any thread
  bool shown_ = false;
  // Any change of the list: the undo is over (unless the change is the
  // remove, clear or undo itself), and the saved list is written soon.
  void JobListChanged();
  // The rows the last Remove or Clear took away, with their places.
  std::vector<std::pair<int, TJob>> undoRows_;
  bool undoClear_ = false;  // the rows went by Clear (else by Remove)
  bool keepUndo_ = false;   // while Remove, Clear or Undo changes the list
  QAction* undoAction_ = nullptr;
  QAction* exportAction_ = nullptr;
  // The saved list's file, and whether a change waits to be written.
  std::unique_ptr<TJobListKeeper> keeper_;
  bool savePending_ = false;
  bool saveErrorShown_ = false;

  TJobListModel* jobModel_ = nullptr;  // holds the job list
  TJobListView* lvFIles = nullptr;
  TPreviewPanel* preview_ = nullptr;
  TPreviewControl* previewControl_ = nullptr;
  TFormatDropDown* lst1 = nullptr;
  TfrmAbout* about_ = nullptr;
  dialogs::TfrmCrop* crop_ = nullptr;
  dialogs::TfrmTrim* trim_ = nullptr;
  QLabel* lblTitle = nullptr;
  QLabel* lblFormatCaption = nullptr;
  QLabel* lblFolderCaption = nullptr;
  QLineEdit* edt1 = nullptr;
  QToolButton* imgbtn1 = nullptr;
  QPushButton* btnOptions = nullptr;
  QLineEdit* edDirectory = nullptr;
  QPushButton* btnBrowse = nullptr;
  QPushButton* btnOpen = nullptr;
  QPlainTextEdit* mmoLog = nullptr;
  QPushButton* btnMenuFile = nullptr;
  QPushButton* btnMenuEdit = nullptr;
  QPushButton* btnMenuHelp = nullptr;
  QPushButton* btnPreference = nullptr;
  QPushButton* btnWebsite = nullptr;
  QToolButton* btnAdd = nullptr;
  QToolButton* btnRemove = nullptr;
  QToolButton* btnClear = nullptr;
  QToolButton* btnEdit = nullptr;
  QToolButton* btnSettings = nullptr;
  QToolButton* btnStart = nullptr;
  QToolButton* btnExit = nullptr;
  QMenu* pmFile = nullptr;
  QMenu* pmHelp = nullptr;
  QMenu* pmJob = nullptr;
  TNoticeBar* barSkipped = nullptr;
  TNoticeBar* barSummary = nullptr;
  TNoticeBar* barSnapshot = nullptr;
  TNoticeBar* barAdding = nullptr;
  // The Add whose files are being probed, and those waiting for it.
  struct TPendingAdd {
    std::vector<std::string> Files;
    std::vector<TSkippedFile> Skipped;
  };
  std::deque<TPendingAdd> pendingAdds_;
  TAddFilesWorker* addWorker_ = nullptr;
  std::vector<TSkippedFile> addSkipped_;
  int addDone_ = 0;
  bool addAdded_ = false;
  // The File menu's items that are enabled exactly when the toolbar's
  // buttons of the same name are.
  std::vector<std::pair<QAction*, QToolButton*>> fileActions_;
  // Context menu items that follow the enabling rule.
  std::vector<QAction*> jobActions_;
};

}  // namespace app
