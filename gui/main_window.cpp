#include "gui/main_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QToolButton>
#include <algorithm>

#include "app/folder_rules.h"
#include "app/job_adder.h"
#include "app/job_list_rules.h"
#include "app/settings_file_check.h"
#include "app/settings_keys.h"
#include "gui/about_box.h"
#include "gui/batch_run.h"
#include "gui/desktop_actions.h"
#include "gui/dialogs/crop_dialog.h"
#include "gui/dialogs/output_settings_dialog.h"
#include "gui/dialogs/trim_dialog.h"
#include "gui/dialogs/watermark_dialog.h"
#include "gui/file_choice.h"
#include "gui/file_info_dialog.h"
#include "gui/folder_picker.h"
#include "gui/format_drop_down.h"
#include "gui/gui_application.h"
#include "gui/job_list_model.h"
#include "gui/job_list_view.h"
#include "gui/preference_dialog.h"
#include "gui/preview_control.h"
#include "gui/preview_panel.h"
#include "gui/skin.h"
#include "gui/skin_metrics.h"
#include "media/binding/engine_log.h"
#include "media/binding/library_loader.h"
#include "platform/folders.h"
#include "platform/message_box.h"

namespace app {
namespace {

// Adding more files than this shows a progress window.
constexpr size_t kAddProgressThreshold = 10;

QToolButton* ToolbarButton(QWidget* parent, const char* name, const char* caption,
                           const char* picture, int index) {
  auto* button = new QToolButton(parent);
  button->setObjectName(name);
  button->setText(caption);
  button->setAccessibleName(QString(caption).remove('&'));
  button->setToolTip(QString(caption).remove('&'));
  button->setIcon(QIcon(skin::Picture(picture)));
  button->setIconSize(QSize(skin::kToolbarPictureSize, skin::kToolbarPictureSize));
  button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  button->setAutoRaise(true);
  button->setGeometry(12 + index * 74, 40, 70, 64);
  return button;
}

QPushButton* TextButton(QWidget* parent, const char* name, const char* caption, int x, int width) {
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(name);
  button->setFlat(true);
  button->setGeometry(x, 8, width, 24);
  return button;
}

QLabel* Caption(QWidget* parent, const char* text, int x, int y) {
  auto* label = new QLabel(text, parent);
  label->setGeometry(x, y, 98, 22);
  return label;
}

}  // namespace

TfrmMain::TfrmMain(QWidget* parent) : QWidget(parent) {
  setObjectName("frmMain");
  // Creation: the global object, the application title, the player's
  // libraries (a failure is logged and the program runs on). A settings
  // file that holds no settings is kept aside and replaced; the user is
  // told once the window exists.
  const std::string settingsReset =
      SetAsideDamagedSettingsFile(platform::ResourcesFolder(), platform::SettingsFolder());
  globalObject_ = TGlobalObject::CreateAtStart();
  setWindowTitle(QString::fromStdString(globalObject_->ProductTitle()));
  QApplication::setApplicationDisplayName(QString::fromStdString(globalObject_->ProductTitle()));
  if (auto* application = qobject_cast<TVeyApplication*>(qApp))
    application->SetTitle(globalObject_->ProductTitle());
  setFixedSize(kMainClientWidth, kMainClientHeight);
  CreateControls();
  CreateMenus();
  CreateShortcuts();
  batch_ = std::make_unique<TBatchRun>(
      TBatchRun::TContext{this, &converter_, &Jobs(), [this] { return SettingsFile(); },
                          [this] { return globalObject_->FormatFileName(); },
                          [this](const std::string& line) { Log(line); },
                          [this] { player_.Stop(true); }, [this] { UpdateJobCommands(); }});
  media::EngineLog().SetOnLog(
      [this](media::TMediaComponent*, uint32_t, media::TLogLevel, const std::string& line) {
        // Delivered on the main thread (the logger marshals its event).
        Log(line);
      });
  if (!player_.LibrariesLoaded() && !player_.LoadLibraries(platform::MediaLibraryFolder()))
    Log(media::LibraryLoader().GetLastErrMsg());
  if (!settingsReset.empty()) {
    Log(settingsReset);
    platform::ShowMessage("Warning", settingsReset, platform::MsgIcon::Warning,
                          platform::MsgButtons::Ok);
  }
}

TfrmMain::~TfrmMain() {
  // The dialogs' players stop while every control of this window is still
  // there: their waits serve queued calls, log lines for this window among
  // them.
  delete crop_;
  delete trim_;
  media::EngineLog().SetOnLog(nullptr);
  converter_.OnCustomHook = nullptr;
  converter_.OnProgress = nullptr;
  converter_.OnTerminate = nullptr;
  converter_.OnPreviewBitmap = nullptr;
}

std::string TfrmMain::SettingsFile() const {
  return globalObject_ ? globalObject_->SettingsFileName() : std::string();
}

void TfrmMain::CreateControls() {
  lblTitle = new QLabel(this);
  lblTitle->setObjectName("lblTitle");
  lblTitle->setGeometry(12, 8, 440, 24);

  btnMenuFile = TextButton(this, "btnMenuFile", "&File", 548, 60);
  btnMenuEdit = TextButton(this, "btnMenuEdit", "&Edit", 612, 60);
  btnMenuHelp = TextButton(this, "btnMenuHelp", "&Help", 676, 60);
  btnPreference = TextButton(this, "btnPreference", "Preference", 740, 90);
  btnWebsite = TextButton(this, "btnWebsite", "Website", 834, 74);
  connect(btnPreference, &QPushButton::clicked, this, &TfrmMain::PreferenceClick);
  connect(btnWebsite, &QPushButton::clicked, this, &TfrmMain::WebsiteClick);

  btnAdd = ToolbarButton(this, "btnAdd", "Add", skin::kToolbarPictures[0], 0);
  btnRemove = ToolbarButton(this, "btnRemove", "Remove", skin::kToolbarPictures[1], 1);
  btnClear = ToolbarButton(this, "btnClear", "Clear", skin::kToolbarPictures[2], 2);
  btnEdit = ToolbarButton(this, "btnEdit", "Edit", skin::kToolbarPictures[3], 3);
  btnSettings = ToolbarButton(this, "btnSettings", "Settings", skin::kToolbarPictures[4], 4);
  btnStart = ToolbarButton(this, "btnStart", "Start", skin::kToolbarPictures[5], 5);
  btnExit = ToolbarButton(this, "btnExit", "Exit", skin::kToolbarPictures[6], 6);
  for (QToolButton* b : {btnRemove, btnClear, btnStart}) b->setEnabled(false);
  connect(btnAdd, &QToolButton::clicked, this, &TfrmMain::AddClick);
  connect(btnRemove, &QToolButton::clicked, this, &TfrmMain::RemoveClick);
  connect(btnClear, &QToolButton::clicked, this, &TfrmMain::ClearClick);
  connect(btnSettings, &QToolButton::clicked, this, &TfrmMain::SettingsClick);
  connect(btnStart, &QToolButton::clicked, this, &TfrmMain::StartClick);
  connect(btnExit, &QToolButton::clicked, this, &QWidget::close);

  jobModel_ = new TJobListModel(this);
  lvFIles = new TJobListView(this);
  lvFIles->setGeometry(12, 112, 506, 372);
  lvFIles->SetJobModel(jobModel_);
  connect(lvFIles, &TJobListView::PathsDropped, this, [this](const QStringList& paths) {
    std::vector<std::string> list;
    for (const auto& p : paths) list.push_back(p.toStdString());
    AddPaths(list);
  });
  connect(lvFIles, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& pos) { pmJob->popup(lvFIles->viewport()->mapToGlobal(pos)); });

  preview_ = new TPreviewPanel(this);
  preview_->move(526, 112);
  previewControl_ = new TPreviewControl(*this, *preview_, player_);
  connect(this, &TfrmMain::FilesAdded, previewControl_, &TPreviewControl::FilesAdded);
  connect(this, &TfrmMain::JobListEmptied, previewControl_, &TPreviewControl::StopPreview);
  connect(lvFIles, &QAbstractItemView::clicked, previewControl_, &TPreviewControl::RowClicked);
  connect(lvFIles, &QAbstractItemView::doubleClicked, previewControl_, &TPreviewControl::PlayClick);

  Caption(this, "Output Format:", 12, 500);
  edt1 = new QLineEdit(this);
  edt1->setObjectName("edt1");
  edt1->setAccessibleName("Output format");
  edt1->setReadOnly(true);
  edt1->setGeometry(110, 500, 334, 22);
  // The text keeps clear of the frame by 4 pixels across and 2 down.
  edt1->setTextMargins(4, 2, 4 + skin::kDropArrowWidth, 2);
  edt1->setCursor(Qt::ArrowCursor);
  imgbtn1 = new QToolButton(this);
  imgbtn1->setObjectName("imgbtn1");
  imgbtn1->setAccessibleName("Choose output format");
  imgbtn1->setToolTip("Choose output format");
  imgbtn1->setIcon(QIcon(skin::Picture(skin::kDropArrowPicture)));
  imgbtn1->setGeometry(110 + 334 - skin::kDropArrowWidth - 1, 501, skin::kDropArrowWidth, 20);
  imgbtn1->setAutoRaise(true);
  btnOptions = new QPushButton("Settings", this);
  btnOptions->setObjectName("btnOptions");
  btnOptions->setGeometry(450, 498, 68, 26);
  connect(btnOptions, &QPushButton::clicked, this, &TfrmMain::OptionsClick);

  Caption(this, "Output Folder:", 12, 534);
  edDirectory = new QLineEdit(this);
  edDirectory->setObjectName("edDirectory");
  edDirectory->setAccessibleName("Output folder");
  edDirectory->setReadOnly(true);
  edDirectory->setGeometry(110, 534, 262, 22);
  btnBrowse = new QPushButton("Browse", this);
  btnBrowse->setObjectName("btnBrowse");
  btnBrowse->setGeometry(378, 532, 68, 26);
  btnOpen = new QPushButton("Open", this);
  btnOpen->setObjectName("btnOpen");
  btnOpen->setGeometry(450, 532, 68, 26);
  connect(btnBrowse, &QPushButton::clicked, this, &TfrmMain::BrowseClick);
  connect(btnOpen, &QPushButton::clicked, this, &TfrmMain::OpenFolderClick);

  mmoLog = new QPlainTextEdit(this);
  mmoLog->setObjectName("mmoLog");
  mmoLog->setReadOnly(true);
  mmoLog->setMaximumBlockCount(5000);
  mmoLog->hide();

  lst1 = new TFormatDropDown(this);
  lst1->Attach(edt1, imgbtn1, SettingsFile());
}

void TfrmMain::CreateMenus() {
  pmFile = new QMenu(this);
  pmFile->setObjectName("pmFile");
  pmFile->addAction("&Add", this, &TfrmMain::AddClick);
  pmFile->addAction("&Remove", this, &TfrmMain::RemoveClick);
  pmFile->addAction("&Clear", this, &TfrmMain::ClearClick);
  pmFile->addAction("Se&ttings", this, &TfrmMain::SettingsClick);
  pmFile->addAction("&Start", this, &TfrmMain::StartClick);
  pmFile->addSeparator();
  pmFile->addAction("&Exit", this, &QWidget::close);

  pmHelp = new QMenu(this);
  pmHelp->setObjectName("pmHelp");
  pmHelp->addAction("&Help", this, &TfrmMain::HelpClick);
  pmHelp->addAction("&Support and Contact", this, &TfrmMain::SupportClick);
  pmHelp->addSeparator();
  pmHelp->addAction("&About", this, &TfrmMain::AboutClick);

  pmJob = new QMenu(this);
  pmJob->setObjectName("pmJob");
  pmJob->addAction("&Add", this, &TfrmMain::AddClick);
  jobActions_.push_back(pmJob->addAction("&Remove", this, &TfrmMain::RemoveClick));
  jobActions_.push_back(pmJob->addAction("&Clear", this, &TfrmMain::ClearClick));
  pmJob->addSeparator();
  jobActions_.push_back(pmJob->addAction("&Crop", this, &TfrmMain::CropClick));
  jobActions_.push_back(pmJob->addAction("&Trim", this, &TfrmMain::TrimClick));
  jobActions_.push_back(
      pmJob->addAction("&Video Effect && Water Mark", this, &TfrmMain::WaterMarkClick));
  jobActions_.push_back(pmJob->addAction("Video &Infomation", this, &TfrmMain::FileInfoClick));
  pmJob->addSeparator();
  jobActions_.push_back(pmJob->addAction("&Start", this, &TfrmMain::StartClick));
  connect(pmJob, &QMenu::aboutToShow, this, &TfrmMain::UpdateJobCommands);

  // The menu buttons drop their menus below themselves; a second click on
  // the same button while its menu is up only closes it.
  btnMenuFile->setMenu(pmFile);
  btnMenuEdit->setMenu(pmJob);
  btnMenuHelp->setMenu(pmHelp);
  btnEdit->setMenu(pmJob);
  btnEdit->setPopupMode(QToolButton::InstantPopup);
}

void TfrmMain::CreateShortcuts() {
  struct Shortcut {
    QKeySequence keys;
    void (TfrmMain::*command)();
  };
  const Shortcut shortcuts[] = {
      {QKeySequence(Qt::CTRL | Qt::Key_O), &TfrmMain::AddClick},
      {QKeySequence(Qt::Key_Delete), &TfrmMain::RemoveClick},
      {QKeySequence(Qt::CTRL | Qt::Key_Return), &TfrmMain::StartClick},
      {QKeySequence(Qt::CTRL | Qt::Key_Enter), &TfrmMain::StartClick},
      {QKeySequence(Qt::CTRL | Qt::Key_Q), nullptr},
      {QKeySequence(Qt::Key_F1), &TfrmMain::HelpClick},
  };
  for (const auto& s : shortcuts) {
    auto* action = new QAction(this);
    action->setShortcut(s.keys);
    action->setShortcutContext(Qt::WindowShortcut);
    if (s.command != nullptr)
      connect(action, &QAction::triggered, this, s.command);
    else
      connect(action, &QAction::triggered, this, &QWidget::close);
    addAction(action);
  }
}

void TfrmMain::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!shown_) {
    shown_ = true;
    FirstShow();
  }
}

void TfrmMain::FirstShow() {
  // The preview controls start stopped: the panel is created with Play
  // enabled and the other transport buttons and the seek bar disabled.
  platform::IniFile settings(SettingsFile());
  const std::string output = ApplyShowTimeFolderRule(settings, settings::Key::OutPutDir);
  ApplyShowTimeFolderRule(settings, settings::Key::SnapOutPutDir);
  edDirectory->setText(QString::fromStdString(output));
  // Volume bar and mute button from the settings; a mute value other than
  // 0 or 1 leaves the button as designed.
  previewControl_->LoadVolumeAndMute();
  lvFIles->viewport()->update();
  globalObject_->SetVersionText(GetVersionText());
  lblTitle->setText(
      QString::fromStdString(globalObject_->ProductTitle() + globalObject_->VersionText()));
  lst1->Build();
}

void TfrmMain::closeEvent(QCloseEvent* event) {
  if (platform::ShowMessage("Warning", "Do you really want to exit?", platform::MsgIcon::Question,
                            platform::MsgButtons::YesNo) != platform::MsgAnswer::Yes) {
    event->ignore();
    return;
  }
  lst1->SaveCollapsed();
  converter_.OnCustomHook = nullptr;
  converter_.OnProgress = nullptr;
  converter_.OnTerminate = nullptr;
  converter_.Stop(true);
  player_.Stop(false);
  event->accept();
}

TJobList& TfrmMain::Jobs() {
  return jobModel_->Jobs();
}

void TfrmMain::Log(const std::string& line) {
  mmoLog->appendPlainText(QString::fromStdString(line));
}

int TfrmMain::SelectedRow() const {
  return lvFIles->SelectedRow();
}

void TfrmMain::UpdateJobCommands() {
  const bool enabled = JobCommandsEnabled(Jobs().RowCount(), lvFIles->SelectedRow());
  for (QAction* action : jobActions_) action->setEnabled(enabled);
  const bool hasRows = !Jobs().Empty();
  btnRemove->setEnabled(hasRows);
  btnClear->setEnabled(hasRows);
  btnStart->setEnabled(hasRows);
}

void TfrmMain::AddClick() {
  if (!converter_.LoadLibraries(platform::MediaLibraryFolder())) return;
  TOpenFilesRequest request;
  request.Caption = "Add";
  request.Filters = OpenDialogFilterText();
  request.SelectedFilter = FirstOpenDialogFilter();
  const std::vector<std::string> files = ChooseOpenFiles(this, request);
  if (files.empty()) return;
  AddFiles(files);
}

void TfrmMain::AddPaths(const std::vector<std::string>& paths) {
  if (!converter_.LoadLibraries(platform::MediaLibraryFolder())) return;
  const std::vector<std::string> files = ExpandDroppedPaths(paths);
  if (!files.empty()) AddFiles(files);
}

void TfrmMain::AddFiles(const std::vector<std::string>& files) {
  platform::IniFile settings(SettingsFile());
  const platform::IniFile formats(globalObject_->FormatFileName());
  TJobAdder adder(settings, formats);
  // Many files: a progress window, and the window keeps answering between
  // files.
  std::unique_ptr<QProgressDialog> progress;
  if (files.size() > kAddProgressThreshold) {
    progress = std::make_unique<QProgressDialog>("Adding files...", "Cancel", 0,
                                                 static_cast<int>(files.size()), this);
    progress->setObjectName("dlgAddProgress");
    progress->setWindowModality(Qt::WindowModal);
    progress->setMinimumDuration(300);
  }
  bool added = false;
  for (size_t i = 0; i < files.size(); ++i) {
    if (progress) {
      progress->setValue(static_cast<int>(i));
      QApplication::processEvents();
      if (progress->wasCanceled()) break;
    }
    const std::string& file = files[i];
    if (Jobs().HasSource(file)) continue;
    auto job = adder.Probe(static_cast<int>(i), file);
    if (!job) continue;
    Jobs().AddRow(std::move(job->Record), job->Destination);
    added = true;
    lvFIles->SelectRow(0);
  }
  if (progress) progress->setValue(static_cast<int>(files.size()));
  UpdateJobCommands();
  lvFIles->viewport()->update();
  if (added) emit FilesAdded();
}

void TfrmMain::RemoveClick() {
  const int row = lvFIles->SelectedRow();
  if (row < 0) return;
  Jobs().RemoveRow(row);
  lvFIles->SelectRow(RowAfterRemove(row, Jobs().RowCount()));
  if (Jobs().Empty()) emit JobListEmptied();
  UpdateJobCommands();
  lvFIles->viewport()->update();
}

void TfrmMain::ClearClick() {
  if (Jobs().Empty()) return;
  Jobs().Clear();
  emit JobListEmptied();
  UpdateJobCommands();
  lvFIles->viewport()->update();
}

void TfrmMain::StartClick() {
  batch_->Start();
}

void TfrmMain::SettingsClick() {
  auto* dialog = findChild<TfrmSettings*>();
  if (dialog == nullptr)
    dialog = new TfrmSettings(this, SettingsFile(), globalObject_->FormatFileName(),
                              [this] { lst1->Build(); });
  dialog->exec();
}

void TfrmMain::OptionsClick() {
  lst1->SaveCollapsed();
  SettingsClick();
}

int TfrmMain::EditedRow() {
  if (Jobs().Empty()) return -1;
  if (lvFIles->SelectedRow() < 0) lvFIles->SelectRow(0);
  return lvFIles->SelectedRow();
}

void TfrmMain::CropClick() {
  const int row = EditedRow();
  if (row < 0) return;
  previewControl_->StopPreview();  // before the dialog plays the file
  // A fresh dialog for every showing.
  delete crop_;
  crop_ = new dialogs::TfrmCrop(Jobs(), row, SettingsFile(), this);
  crop_->exec();
  // The dialog may have changed the volume and the mute setting.
  previewControl_->LoadVolumeAndMute();
}

void TfrmMain::TrimClick() {
  const int row = EditedRow();
  if (row < 0) return;
  previewControl_->StopPreview();
  if (trim_ == nullptr) trim_ = new dialogs::TfrmTrim(Jobs(), SettingsFile(), this);
  trim_->SetRow(row);
  trim_->exec();
}

void TfrmMain::WaterMarkClick() {
  if (Jobs().Empty()) return;
  const int row = std::max(0, SelectedRow());
  // The dialog plays the file with a player of its own; only one player
  // may have a file open at a time.
  player_.Stop(true);
  delete findChild<dialogs::TfrmWaterMark*>();
  auto* dialog = new dialogs::TfrmWaterMark(this);
  const platform::IniFile settings(SettingsFile());
  dialog->Prepare(Jobs().Record(row), settings::ReadInteger(settings, settings::Key::Mute) == 1);
  if (dialog->exec() != QDialog::Accepted) return;
  TlvFilesRecord record = Jobs().Record(row);
  record.WaterMarks = dialog->WaterMarks();
  Jobs().SetRecord(row, record);
}

void TfrmMain::FileInfoClick() {
  auto* dialog = findChild<TfrmFileInfo*>();
  if (dialog == nullptr) dialog = new TfrmFileInfo(this);
  const int row = SelectedRow();
  dialog->Prepare(Jobs().Empty() || row < 0 ? std::string() : Jobs().Record(row).FileName);
  dialog->exec();
}

void TfrmMain::PreferenceClick() {
  auto* dialog = findChild<TfrmPreference*>();
  if (dialog == nullptr) dialog = new TfrmPreference(this, SettingsFile());
  dialog->exec();
}

void TfrmMain::BrowseClick() {
  const std::string chosen = ChooseFolder(this);
  platform::IniFile settings(SettingsFile());
  if (auto folder = ApplyChosenFolder(settings, settings::Key::OutPutDir,
                                      edDirectory->text().toStdString(), chosen))
    edDirectory->setText(QString::fromStdString(*folder));
}

void TfrmMain::OpenFolderClick() {
  // The output folder, shown in the file manager as at the end of a batch;
  // a box of two characters or fewer holds no folder to open.
  if (edDirectory->text().size() <= 2) return;
  platform::IniFile settings(SettingsFile());
  const std::string folder = settings::ReadText(settings, settings::Key::OutPutDir);
  if (!ShowItemInFolder(folder))
    platform::ShowMessage("Warning", "No file manager could open the folder " + folder + ".",
                          platform::MsgIcon::Warning);
}

void TfrmMain::HelpClick() {
  OpenUrl(globalObject_->HelpPage());
}

void TfrmMain::SupportClick() {
  OpenUrl(kSupportPageAddress);
}

void TfrmMain::WebsiteClick() {
  OpenUrl(globalObject_->WebSite());
}

void TfrmMain::AboutClick() {
  if (about_ == nullptr) about_ = new TfrmAbout(this);
  about_->Prepare(globalObject_->ProductTitle(), globalObject_->VersionText(),
                  globalObject_->WebSite());
  about_->exec();
}

}  // namespace app
