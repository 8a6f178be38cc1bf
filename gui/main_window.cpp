/*
 * Builds and runs the main window and the commands behind its buttons, menus and shortcuts. Its
 * controls sit at fixed places for the first client size, and LayOut stretches them. The job list
 * lives in TJobListModel, and every change to it comes back through JobListChanged. That method
 * drops the undo record unless a Remove or Clear is under way, and schedules one save through the
 * keeper per event-loop pass. Adds run one request at a time: AddFiles queues, StartNextAdd starts
 * a TAddFilesWorker, AddProbed takes each probed file, and FinishAdd reports what was skipped and
 * starts the next request.
 */
#include "gui/main_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/batch_summary.h"
#include "app/destination_names.h"
#include "app/folder_rules.h"
#include "app/job_adder.h"
#include "app/job_list_file.h"
#include "app/job_list_keeper.h"
#include "app/job_list_rules.h"
#include "app/settings_file_check.h"
#include "app/settings_keys.h"
#include "app/skipped_files.h"
#include "gui/about_box.h"
#include "gui/add_files_worker.h"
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
#include "gui/notice_bar.h"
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

// The window's place and size at its last closing.
constexpr const char* kPlaceSection = "mainwindow";

// Adding more files than this shows a progress window.
constexpr size_t kAddProgressThreshold = 10;

// Toolbar buttons stand 74 pixels apart from x 12 at y 40, each 70 by 64: index 2 (Clear) starts
// at 12 + 2 × 74 = 160. The tool tip and accessible name drop any '&' so the mnemonic marker is
// neither shown nor read.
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

// Flat text buttons of the top row, all at y 8 and 24 high; LayOut later shifts them right by the
// window's extra width.
QPushButton* TextButton(QWidget* parent, const char* name, const char* caption, int x, int width) {
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(name);
  button->setFlat(true);
  button->setGeometry(x, 8, width, 24);
  return button;
}

// Captions are 98 pixels wide from x 12, so the fields beside them start at x 110.
QLabel* Caption(QWidget* parent, const char* text, int x, int y) {
  auto* label = new QLabel(text, parent);
  label->setGeometry(x, y, 98, 22);
  return label;
}

}  // namespace

// The steps follow a dependency order. The controls exist before the relay's show function and the
// menus use them (mmoLog, btnRemove and the others). The relay exists before the engine log is
// pointed at it. The least size is set before RestorePlace compares the saved size with it.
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
  CreateControls();
  logRelay_ = TLogRelay::Create(
      [this](const std::string& lines) { mmoLog->appendPlainText(QString::fromStdString(lines)); });
  CreateMenus();
  CreateShortcuts();
  // Every change to the list, whether from a command, a dialog or the batch, comes back here.
  Jobs().SetOnChanged([this] { JobListChanged(); });
  // The batch run reaches the window only through these callbacks: settings and format file names,
  // logging, stopping the preview player, and refreshing the commands.
  batch_ = std::make_unique<TBatchRun>(
      TBatchRun::TContext{this, &converter_, &Jobs(), [this] { return SettingsFile(); },
                          [this] { return globalObject_->FormatFileName(); },
                          [this](const std::string& line) { Log(line); },
                          [this] { player_.Stop(true); }, [this] { UpdateJobCommands(); }});
  connect(batch_.get(), &TBatchRun::Finished, this, &TfrmMain::ShowBatchSummary);
  // The engine's threads hand their lines over without waiting for this
  // window (the relay posts them here).
  media::EngineLog().SetTriggerEventInMainThread(false);
  // The handler holds its own shared pointer to the relay, so an engine thread posting during
  // teardown still reaches a live object; the destructor removes this handler and detaches the
  // relay.
  media::EngineLog().SetOnLog([relay = logRelay_](media::TMediaComponent*, uint32_t,
                                                  media::TLogLevel,
                                                  const std::string& line) { relay->Post(line); });
  if (!player_.LibrariesLoaded() && !player_.LoadLibraries(platform::MediaLibraryFolder()))
    Log(media::LibraryLoader().GetLastErrMsg());
  setMinimumSize(LeastSize());
  // Starting at the least size means a missing or too-small saved size still leaves a usable
  // window; LayOut then places the controls for whatever size results.
  resize(minimumSize());
  RestorePlace();
  LayOut();
  // The same text also goes into the log.
  if (!settingsReset.empty()) {
    Log(settingsReset);
    platform::ShowMessage("Warning", settingsReset, platform::MsgIcon::Warning,
                          platform::MsgButtons::Ok);
  }
}

TfrmMain::~TfrmMain() {
  // An Add still probing ends first (after the file being probed), while
  // everything it may use is still there.
  delete addWorker_;
  addWorker_ = nullptr;
  // The single-shot save that JobListChanged may have posted is tied to this window and cannot
  // fire once it is gone, so any pending save happens here.
  SaveJobList();
  // From here on, list changes no longer reach JobListChanged.
  Jobs().SetOnChanged(nullptr);
  // The dialogs' players stop while every control of this window is still
  // there: their waits serve queued calls, log lines for this window among
  // them.
  delete crop_;
  delete trim_;
  // The engine log is unhooked and returned to its main-thread mode before the relay detaches. A
  // wake-up already queued then finds the relay detached and shows nothing.
  media::EngineLog().SetOnLog(nullptr);
  media::EngineLog().SetTriggerEventInMainThread(true);
  logRelay_->Detach();
  converter_.OnCustomHook = nullptr;
  converter_.OnProgress = nullptr;
  converter_.OnTerminate = nullptr;
  converter_.OnPreviewBitmap = nullptr;
}

// Empty only before globalObject_ has been created.
std::string TfrmMain::SettingsFile() const {
  return globalObject_ ? globalObject_->SettingsFileName() : std::string();
}

// Places every control for the first client size; LayOut moves and stretches them later. Remove,
// Clear, Edit, Settings and Start start disabled until UpdateJobCommands finds rows.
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
  for (QToolButton* b : {btnRemove, btnClear, btnEdit, btnSettings, btnStart}) b->setEnabled(false);
  connect(btnAdd, &QToolButton::clicked, this, &TfrmMain::AddClick);
  connect(btnRemove, &QToolButton::clicked, this, &TfrmMain::RemoveClick);
  connect(btnClear, &QToolButton::clicked, this, &TfrmMain::ClearClick);
  connect(btnSettings, &QToolButton::clicked, this, &TfrmMain::SettingsClick);
  connect(btnStart, &QToolButton::clicked, this, &TfrmMain::StartClick);
  connect(btnExit, &QToolButton::clicked, this, &QWidget::close);

  // The model is created before the view, and Jobs() reaches the list through it.
  jobModel_ = new TJobListModel(this);
  lvFIles = new TJobListView(this);
  lvFIles->setGeometry(12, 112, 506, 372);
  lvFIles->SetJobModel(jobModel_);
  // Dropped paths take the same route as command-line files: AddPaths expands folders before
  // queueing the add.
  connect(lvFIles, &TJobListView::PathsDropped, this, [this](const QStringList& paths) {
    std::vector<std::string> list;
    for (const auto& p : paths) list.push_back(p.toStdString());
    AddPaths(list);
  });
  // Checking or unchecking a row refreshes the destinations through UpdateDestinations, as
  // choosing a format does.
  connect(jobModel_, &TJobListModel::CheckChanged, this, &TfrmMain::RefreshDestinations);
  barSkipped = new TNoticeBar(this, "barSkipped");
  barSummary = new TNoticeBar(this, "barSummary");
  barSnapshot = new TNoticeBar(this, "barSnapshot");
  barAdding = new TNoticeBar(this, "barAdding");
  // Whenever a bar shows or hides, all bars are restacked over the foot of the list.
  for (TNoticeBar* bar : {barSkipped, barSummary, barSnapshot, barAdding})
    connect(bar, &TNoticeBar::VisibilityChanged, this, &TfrmMain::PlaceNotices);
  // The job menu opens at the click point, mapped from viewport coordinates to the screen.
  connect(lvFIles, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& pos) { pmJob->popup(lvFIles->viewport()->mapToGlobal(pos)); });

  preview_ = new TPreviewPanel(this);
  preview_->move(526, 112);
  // The preview control drives the window's own player in the preview panel; the signals below
  // tell it of added files, an emptied list, and clicks and double-clicks on rows.
  previewControl_ = new TPreviewControl(*this, *preview_, player_);
  connect(this, &TfrmMain::FilesAdded, previewControl_, &TPreviewControl::FilesAdded);
  connect(this, &TfrmMain::JobListEmptied, previewControl_, &TPreviewControl::StopPreview);
  connect(lvFIles, &QAbstractItemView::clicked, previewControl_, &TPreviewControl::RowClicked);
  connect(lvFIles, &QAbstractItemView::doubleClicked, previewControl_, &TPreviewControl::PlayClick);
  connect(previewControl_, &TPreviewControl::SnapshotSaved, this,
          [this](const QString& status) { barSnapshot->Show(status); });

  lblFormatCaption = Caption(this, "Output Format:", 12, 500);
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
  // The arrow sits inside the right end of the box, which covers x 110 to 443. The button starts
  // at 443 minus the arrow width and ends at 442. The right text margin of 4 plus the arrow width
  // keeps the text from running under it.
  imgbtn1->setGeometry(110 + 334 - skin::kDropArrowWidth - 1, 501, skin::kDropArrowWidth, 20);
  imgbtn1->setAutoRaise(true);
  btnOptions = new QPushButton("Settings", this);
  btnOptions->setObjectName("btnOptions");
  btnOptions->setGeometry(450, 498, 68, 26);
  connect(btnOptions, &QPushButton::clicked, this, &TfrmMain::OptionsClick);

  lblFolderCaption = Caption(this, "Output Folder:", 12, 534);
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
  // At most 5000 blocks are kept; the oldest are dropped as new lines arrive.
  mmoLog->setMaximumBlockCount(5000);
  mmoLog->hide();

  // The drop-down takes over the read-only box and its arrow button. It gets the settings file and
  // preset file here and is filled by Build on the first showing.
  lst1 = new TFormatDropDown(this);
  lst1->Attach(edt1, imgbtn1, SettingsFile());
  lst1->SetPresetFile(globalObject_->FormatFileName());
  connect(lst1, &TFormatDropDown::FormatChosen, this, &TfrmMain::RefreshDestinations);
}

// Must run after CreateControls, since the menus are bound to its buttons. fileActions_ pairs each
// File-menu command with the toolbar button for the same command, so UpdateJobCommands can copy
// each button's state to the action. jobActions_ gathers the job menu commands, which are enabled
// together.
void TfrmMain::CreateMenus() {
  pmFile = new QMenu(this);
  pmFile->setObjectName("pmFile");
  pmFile->addAction("&Add", this, &TfrmMain::AddClick);
  fileActions_ = {{pmFile->addAction("&Remove", this, &TfrmMain::RemoveClick), btnRemove},
                  {pmFile->addAction("&Clear", this, &TfrmMain::ClearClick), btnClear},
                  {pmFile->addAction("Se&ttings", this, &TfrmMain::SettingsClick), btnSettings},
                  {pmFile->addAction("&Start", this, &TfrmMain::StartClick), btnStart}};
  pmFile->addSeparator();
  pmFile->addAction("&Import List...", this, &TfrmMain::ImportListClick);
  exportAction_ = pmFile->addAction("E&xport List...", this, &TfrmMain::ExportListClick);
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
  // "C" belongs to Crop: Clear is reached by "L", never by the letter of an
  // editing command.
  jobActions_.push_back(pmJob->addAction("C&lear", this, &TfrmMain::ClearClick));
  undoAction_ = pmJob->addAction("&Undo", this, &TfrmMain::UndoClick);
  undoAction_->setObjectName("actUndo");
  undoAction_->setShortcut(QKeySequence::Undo);
  undoAction_->setShortcutContext(Qt::WindowShortcut);
  addAction(undoAction_);  // Ctrl+Z works while the menu is closed
  pmJob->addSeparator();
  jobActions_.push_back(pmJob->addAction("&Crop", this, &TfrmMain::CropClick));
  jobActions_.push_back(pmJob->addAction("&Trim", this, &TfrmMain::TrimClick));
  jobActions_.push_back(
      pmJob->addAction("&Video Effect && Water Mark", this, &TfrmMain::WaterMarkClick));
  jobActions_.push_back(pmJob->addAction("Video &Information", this, &TfrmMain::FileInfoClick));
  pmJob->addSeparator();
  jobActions_.push_back(pmJob->addAction("&Start", this, &TfrmMain::StartClick));
  // The job menu re-evaluates its commands each time it opens, because the selection can change
  // without any list change.
  connect(pmJob, &QMenu::aboutToShow, this, &TfrmMain::UpdateJobCommands);

  // The menu buttons drop their menus below themselves; a second click on
  // the same button while its menu is up only closes it.
  btnMenuFile->setMenu(pmFile);
  btnMenuEdit->setMenu(pmJob);
  btnMenuHelp->setMenu(pmHelp);
  // The toolbar's Edit button opens the same job menu as the Edit text button, and opens it on the
  // press itself.
  btnEdit->setMenu(pmJob);
  btnEdit->setPopupMode(QToolButton::InstantPopup);
  UpdateJobCommands();
}

// Ctrl+Return and Ctrl+Enter both start, covering the main and keypad keys. A null command means
// close, so Ctrl+Q goes through closeEvent and its confirmation, like Exit.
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
    // With WindowShortcut the keys work anywhere in this window, not only in the focused control.
    action->setShortcutContext(Qt::WindowShortcut);
    if (s.command != nullptr)
      connect(action, &QAction::triggered, this, s.command);
    else
      connect(action, &QAction::triggered, this, &QWidget::close);
    addAction(action);
  }
}

// Example: at a ratio of 2 on a screen whose free area is 900 by 600, the room is 884 by 552, so
// the least size becomes 884 by 552 instead of the first size.
QSize TfrmMain::LeastSize() const {
  QSize least(kMainClientWidth, kMainClientHeight);
  // At a scale factor above 1 the window is drawn larger: on a screen too
  // small for it then, the least size is the screen's free room.
  if (const QScreen* shown = screen(); shown != nullptr && shown->devicePixelRatio() > 1) {
    // Room for the window manager's frame and title bar.
    const QRect room = shown->availableGeometry().adjusted(0, 0, -16, -48);
    least = least.boundedTo(room.size());
  }
  return least;
}

// A missing Width or Height reads as -1, which is below any minimum, and a stored size below the
// minimum is ignored the same way; either leaves the window at its least size. The window moves
// only if some screen's available area contains the saved corner, so a corner on a screen no
// longer attached is ignored.
void TfrmMain::RestorePlace() {
  const platform::IniFile settings(SettingsFile());
  const int width = settings.ReadInteger(kPlaceSection, "Width", -1);
  const int height = settings.ReadInteger(kPlaceSection, "Height", -1);
  if (width >= minimumWidth() && height >= minimumHeight()) resize(width, height);
  const QPoint place(settings.ReadInteger(kPlaceSection, "Left", -100000),
                     settings.ReadInteger(kPlaceSection, "Top", -100000));
  // Only a place where the window's top left corner is on a screen.
  for (const QScreen* s : QGuiApplication::screens())
    if (s->availableGeometry().contains(place)) {
      move(place);
      break;
    }
}

// Stores the frame's corner but the client size, matching RestorePlace: move() places the frame
// and resize() sizes the client area.
void TfrmMain::SavePlace() {
  platform::IniFile settings(SettingsFile());
  const QRect frame = frameGeometry();
  settings.WriteInteger(kPlaceSection, "Left", frame.left());
  settings.WriteInteger(kPlaceSection, "Top", frame.top());
  settings.WriteInteger(kPlaceSection, "Width", width());
  settings.WriteInteger(kPlaceSection, "Height", height());
}

void TfrmMain::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  LayOut();
}

// Skipped until CreateControls has made the list, since resize events can arrive earlier.
void TfrmMain::LayOut() {
  if (lvFIles == nullptr) return;
  // What the window has beyond (or, on a small screen, below) 920 x 570.
  const int extraWidth = width() - kMainClientWidth;
  const int extraHeight = height() - kMainClientHeight;
  // The preview takes up to two fifths of the added width, as far as the
  // height lets its video panel keep the first size's proportion (the
  // player fits the picture into it with the picture's own aspect); the
  // list takes the rest. Below the first size only the list gives way.
  const int listHeight = std::max(120, 372 + extraHeight);
  const int previewHeightRoom = std::max(250, 370 + extraHeight);
  const int widthForHeight = (previewHeightRoom - 92) * 385 / 278;
  // Example at 1220 by 770 (extra 300 by 200): list height 572, preview height room 570, width for
  // height (570 − 92) × 385 / 278 = 661. The preview width is min(385 + 120, 661) = 505 and its
  // height min(570, 505 × 278 / 385 + 92) = 456. At 920 by 570 every value falls back to the first
  // layout: 385 by 370 and a list 506 wide.
  const int previewWidth =
      std::max(385, std::min(385 + std::max(0, extraWidth * 2 / 5), widthForHeight));
  const int previewHeight = std::min(previewHeightRoom, previewWidth * 278 / 385 + 92);
  // What is left goes to the list, after 12 on the left, the 8-pixel gap before the preview and 9
  // on the right: 1220 − 12 − 8 − 505 − 9 = 686, so listGrowth is 180.
  const int listWidth = width() - 12 - 8 - previewWidth - 9;
  // The rows below keep at least their first width.
  const int listGrowth = std::max(0, listWidth - 506);
  lvFIles->setGeometry(12, 112, listWidth, listHeight);
  preview_->setGeometry(12 + listWidth + 8, 112, previewWidth, previewHeight);

  const int formatTop = 500 + extraHeight, folderTop = 534 + extraHeight;
  lblFormatCaption->move(12, formatTop);
  // Fields and their buttons grow or shift by listGrowth so the rows below stay as wide as the
  // list; the format box becomes 334 + 180 = 514.
  edt1->setGeometry(110, formatTop, 334 + listGrowth, 22);
  imgbtn1->setGeometry(edt1->geometry().right() - skin::kDropArrowWidth, formatTop + 1,
                       skin::kDropArrowWidth, 20);
  btnOptions->move(450 + listGrowth, formatTop - 2);
  lblFolderCaption->move(12, folderTop);
  edDirectory->setGeometry(110, folderTop, 262 + listGrowth, 22);
  btnBrowse->move(378 + listGrowth, folderTop - 2);
  btnOpen->move(450 + listGrowth, folderTop - 2);

  // The top-right buttons keep their distance from the right edge: at width 1220, File moves from
  // 548 to 848, and the title then ends 20 pixels before it, 828 wide.
  const int right = width() - kMainClientWidth;
  const std::pair<QPushButton*, int> topRight[] = {{btnMenuFile, 548},
                                                   {btnMenuEdit, 612},
                                                   {btnMenuHelp, 676},
                                                   {btnPreference, 740},
                                                   {btnWebsite, 834}};
  for (const auto& [button, x] : topRight) button->move(x + right, 8);
  lblTitle->setGeometry(12, 8, btnMenuFile->x() - 20, 24);
  // An open format list is closed rather than moved when the window changes size.
  if (lst1 != nullptr && lst1->IsOpen()) lst1->Close();
  PlaceNotices();
}

// FirstShow runs on the first show only; later shows, such as after minimizing, reload nothing.
void TfrmMain::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!shown_) {
    shown_ = true;
    FirstShow();
  }
}

// The folder rules are applied to both the output and the snapshot folder, but only the output
// folder goes into the box. The title label stays empty until the version text is known here, and
// the format list is built only now.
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

// Nothing is saved or stopped unless the user answers Yes; an ignored event keeps the window open.
// The list is saved here and again by the destructor.
void TfrmMain::closeEvent(QCloseEvent* event) {
  if (platform::ShowMessage("Warning", "Do you really want to exit?", platform::MsgIcon::Question,
                            platform::MsgButtons::YesNo) != platform::MsgAnswer::Yes) {
    event->ignore();
    return;
  }
  lst1->SaveCollapsed();
  SavePlace();
  converter_.OnCustomHook = nullptr;
  converter_.OnProgress = nullptr;
  converter_.OnTerminate = nullptr;
  converter_.Stop(true);
  player_.Stop(false);
  SaveJobList();
  event->accept();
}

// Called from main only when this program holds the list's lock. Otherwise keeper_ stays null, and
// JobListChanged and SaveJobList never save.
void TfrmMain::KeepJobList(std::unique_ptr<TJobListKeeper> keeper) {
  keeper_ = std::move(keeper);
  const TLoadedJobList loaded = keeper_->Restore(Jobs());
  if (!loaded.Message.empty()) {
    Log(loaded.Message);
    platform::ShowMessage("Warning", loaded.Message, platform::MsgIcon::Warning,
                          platform::MsgButtons::Ok);
  }
  // Selecting the first restored row gives the job commands and the preview a row to act on.
  if (!Jobs().Empty()) lvFIles->SelectRow(0);
  UpdateJobCommands();
}

// Any change other than the Remove or Clear itself (keepUndo_ is set around those) makes the undo
// record stale, so it is dropped and Undo turns disabled.
void TfrmMain::JobListChanged() {
  if (!keepUndo_ && !undoRows_.empty()) {
    undoRows_.clear();
    UpdateJobCommands();
  }
  // Many changes in one pass of the event loop (an Add of many files, a
  // batch's ending) are written once, when the pass ends.
  if (savePending_ || keeper_ == nullptr) return;
  savePending_ = true;
  QTimer::singleShot(0, this, &TfrmMain::SaveJobList);
}

// Clearing savePending_ first lets a change made after this point schedule the next save. The
// format code from the settings is saved along with the list.
void TfrmMain::SaveJobList() {
  savePending_ = false;
  if (keeper_ == nullptr) return;
  const platform::IniFile settings(SettingsFile());
  const std::string error =
      keeper_->Save(Jobs(), settings::ReadInteger(settings, settings::Key::FormatCode));
  if (error.empty()) {
    saveErrorShown_ = false;
    return;
  }
  Log("The job list could not be saved: " + error);
  // Said once until a save succeeds again, not after every change.
  if (!saveErrorShown_) {
    saveErrorShown_ = true;
    platform::ShowMessage("Warning", "The job list could not be saved: " + error,
                          platform::MsgIcon::Warning, platform::MsgButtons::Ok);
  }
}

TJobList& TfrmMain::Jobs() {
  return jobModel_->Jobs();
}

// Even on the window's thread the line goes through the relay, so it follows any lines from worker
// threads still waiting.
void TfrmMain::Log(const std::string& line) {
  logRelay_->Post(line);
}

int TfrmMain::SelectedRow() const {
  return lvFIles->SelectedRow();
}

// Job menu commands follow JobCommandsEnabled on the row count and selection; the toolbar buttons
// need only rows. The File-menu actions copy their buttons, so the buttons must be set first. Undo
// names what it would restore: "Undo Clear" after a Clear, "Undo Remove" after a Remove.
void TfrmMain::UpdateJobCommands() {
  const bool enabled = JobCommandsEnabled(Jobs().RowCount(), lvFIles->SelectedRow());
  for (QAction* action : jobActions_) action->setEnabled(enabled);
  // Remove, Clear, Edit, Settings and Start act on rows: without any they
  // look disabled, in the toolbar and in the File menu alike.
  const bool hasRows = !Jobs().Empty();
  for (QToolButton* button : {btnRemove, btnClear, btnEdit, btnSettings, btnStart})
    button->setEnabled(hasRows);
  for (const auto& [action, button] : fileActions_) action->setEnabled(button->isEnabled());
  if (exportAction_ != nullptr) exportAction_->setEnabled(hasRows);
  if (undoAction_ != nullptr) {
    undoAction_->setEnabled(CanUndo());
    undoAction_->setText(!CanUndo() ? "&Undo" : undoClear_ ? "&Undo Clear" : "&Undo Remove");
  }
}

// Nothing is offered while the converter's libraries cannot be loaded. Chosen files go to AddFiles
// with no skipped entries, while dropped paths also report their empty folders.
void TfrmMain::AddClick() {
  if (!converter_.LoadLibraries(platform::MediaLibraryFolder())) return;
  TOpenFilesRequest request;
  request.Caption = "Add";
  request.Filters = OpenDialogFilterText();
  request.SelectedFilter = FirstOpenDialogFilter();
  const std::vector<std::string> files = ChooseOpenFiles(this, request);
  if (files.empty()) return;
  AddFiles(files, {});
}

// Folders are expanded into their files; a folder that yields none is reported as skipped, with
// kSkipNoMediaInFolder, in the same Add's report.
void TfrmMain::AddPaths(const std::vector<std::string>& paths) {
  if (!converter_.LoadLibraries(platform::MediaLibraryFolder())) return;
  std::vector<std::string> emptyFolders;
  const std::vector<std::string> files = ExpandDroppedPaths(paths, &emptyFolders);
  std::vector<TSkippedFile> skipped;
  for (const std::string& folder : emptyFolders) skipped.push_back({folder, kSkipNoMediaInFolder});
  AddFiles(files, std::move(skipped));
}

// While a worker runs, a new request waits in pendingAdds_ until FinishAdd calls StartNextAdd. So
// adds never overlap, and each one gets its own skipped-file report.
void TfrmMain::AddFiles(const std::vector<std::string>& files, std::vector<TSkippedFile> skipped) {
  pendingAdds_.push_back({files, std::move(skipped)});
  if (addWorker_ == nullptr) StartNextAdd();
}

// Resets the per-Add counters before the worker starts. Example: 11 files exceed the threshold of
// 10 and bring up the bar with Cancel, while 10 files are added without it.
void TfrmMain::StartNextAdd() {
  if (pendingAdds_.empty()) return;
  TPendingAdd add = std::move(pendingAdds_.front());
  pendingAdds_.pop_front();
  addSkipped_ = std::move(add.Skipped);
  addDone_ = 0;
  addAdded_ = false;
  addWorker_ = new TAddFilesWorker(std::move(add.Files), SettingsFile(),
                                   globalObject_->FormatFileName(), this);
  addWorker_->OnProbed = [this](TAddFilesWorker::TProbed probed) {
    AddProbed(probed.File, std::move(probed.Job), probed.SkipReason);
  };
  addWorker_->OnFinished = [this] { FinishAdd(); };
  // Many files: their count in a bar with Cancel; the window keeps
  // answering meanwhile.
  if (static_cast<size_t>(addWorker_->Count()) > kAddProgressThreshold)
    barAdding->Show(QString::fromStdString(AddProgressText(0, addWorker_->Count())), "Cancel",
                    [this] {
                      if (addWorker_ != nullptr) addWorker_->Cancel();
                    });
  addWorker_->Start();
}

// The duplicate check runs here, against the list as it stands. So a file listed since the worker
// started, or named twice in one Add, is skipped as a duplicate once its first copy is in. The
// bar's count stops changing once Cancel has been pressed.
void TfrmMain::AddProbed(const std::string& file, std::optional<TNewJob> job,
                         const std::string& skipReason) {
  ++addDone_;
  if (barAdding->isVisible() && !addWorker_->Cancelled())
    barAdding->Show(QString::fromStdString(AddProgressText(addDone_, addWorker_->Count())),
                    "Cancel", [this] {
                      if (addWorker_ != nullptr) addWorker_->Cancel();
                    });
  if (Jobs().HasSource(file)) {
    addSkipped_.push_back({file, kSkipDuplicate});
    return;
  }
  if (!job) {
    addSkipped_.push_back({file, skipReason});
    return;
  }
  Jobs().AddRow(std::move(job->Record), job->Destination);
  addAdded_ = true;
  // Row 0 is selected after each added file.
  lvFIles->SelectRow(0);
  UpdateJobCommands();
  lvFIles->viewport()->update();
}

// addWorker_ is cleared before StartNextAdd so the next worker can take its place, and a later
// Cancel press finds none. addAdded_ is read first because StartNextAdd resets it, and FilesAdded
// goes out only after the next request has started.
void TfrmMain::FinishAdd() {
  barAdding->hide();
  // One report per Add, in the window: the files it skipped and why.
  if (addSkipped_.empty())
    barSkipped->hide();
  else
    barSkipped->Show(QString::fromStdString(SkippedFilesText(addSkipped_)));
  PlaceNotices();
  RefreshDestinations();
  UpdateJobCommands();
  lvFIles->viewport()->update();
  // The worker's thread has ended its work; it goes once this call, which
  // it posted, has returned.
  addWorker_->deleteLater();
  addWorker_ = nullptr;
  const bool added = addAdded_;
  StartNextAdd();
  if (added) emit FilesAdded();
}

// The one removed row is kept with its index. keepUndo_ stays set through RefreshDestinations
// because renaming the other rows also reports changes, which would otherwise clear the record
// just made.
void TfrmMain::RemoveClick() {
  const int row = lvFIles->SelectedRow();
  if (row < 0) return;
  undoRows_ = {{row, Jobs().Job(row)}};
  undoClear_ = false;
  // The renaming of the other rows' destinations is part of the removal.
  keepUndo_ = true;
  Jobs().RemoveRow(row);
  RefreshDestinations();
  keepUndo_ = false;
  lvFIles->SelectRow(RowAfterRemove(row, Jobs().RowCount()));
  if (Jobs().Empty()) emit JobListEmptied();
  UpdateJobCommands();
  lvFIles->viewport()->update();
}

// Every row is kept with its index in ascending order, so UndoClick can reinsert rows 0, 1, 2 as
// 0, 1, 2 and restore the list as it was.
void TfrmMain::ClearClick() {
  if (Jobs().Empty()) return;
  undoRows_.clear();
  for (int row = 0; row < Jobs().RowCount(); ++row) undoRows_.emplace_back(row, Jobs().Job(row));
  undoClear_ = true;
  keepUndo_ = true;
  Jobs().Clear();
  keepUndo_ = false;
  emit JobListEmptied();
  UpdateJobCommands();
  lvFIles->viewport()->update();
}

// The rows are moved out before reinsertion because each InsertJob reports a change, and
// JobListChanged clears undoRows_ (keepUndo_ is not set here). Afterwards the first restored row
// is selected.
void TfrmMain::UndoClick() {
  if (undoRows_.empty()) return;
  const std::vector<std::pair<int, TJob>> rows = std::move(undoRows_);
  undoRows_.clear();
  for (const auto& [row, job] : rows) Jobs().InsertJob(row, job);
  RefreshDestinations();
  lvFIles->SelectRow(rows.front().first);
  UpdateJobCommands();
  lvFIles->viewport()->update();
  emit FilesAdded();
}

namespace {
constexpr const char* kJobListFilter = "Job lists (*.json)";
}  // namespace

// The dialog proposes jobs.json. A name without an extension gets .json, so "list" becomes
// "list.json", while "list.txt" stays as it is.
void TfrmMain::ExportListClick() {
  if (Jobs().Empty()) return;
  TOpenFilesRequest request;
  request.Caption = "Export List";
  request.Filters = kJobListFilter;
  request.SelectedFilter = kJobListFilter;
  request.Folder = "jobs.json";
  std::string file = ChooseSaveFile(this, request);
  if (file.empty()) return;
  if (std::filesystem::path(file).extension().empty()) file += ".json";
  const platform::IniFile settings(SettingsFile());
  const std::string error = WriteJobListFile(
      file, JobListJson(Jobs(), settings::ReadInteger(settings, settings::Key::FormatCode)));
  if (!error.empty())
    platform::ShowMessage("Warning", "The list could not be exported: " + error,
                          platform::MsgIcon::Warning, platform::MsgButtons::Ok);
}

// An unreadable or unparsable file is reported on its own and the remaining files still load. Rows
// whose source is already listed, including from earlier files in the same import, are skipped as
// duplicates and reported together in one bar.
void TfrmMain::ImportListClick() {
  TOpenFilesRequest request;
  request.Caption = "Import List";
  request.Filters = kJobListFilter;
  request.SelectedFilter = kJobListFilter;
  const std::vector<std::string> files = ChooseOpenFiles(this, request);
  if (files.empty()) return;
  std::vector<TSkippedFile> skipped;
  bool added = false;
  for (const std::string& file : files) {
    std::ifstream stream(file, std::ios::binary);
    std::ostringstream text;
    text << stream.rdbuf();
    TSavedJobList list;
    try {
      // The stream is checked after the read, so a file that could not be opened is reported as
      // unreadable rather than parsed as empty text.
      if (!stream) throw EJobListFileError("it cannot be read");
      list = ParseJobListJson(text.str());
    } catch (const EJobListFileError& e) {
      // The user's own file stays where it is.
      platform::ShowMessage("Warning",
                            "The list " + file + " could not be imported: " + e.what() + ".",
                            platform::MsgIcon::Warning, platform::MsgButtons::Ok);
      continue;
    }
    for (TJob& job : list.Jobs) {
      if (Jobs().HasSource(job.Record.FileName)) {
        skipped.push_back({job.Record.FileName, kSkipDuplicate});
        continue;
      }
      Jobs().AddJob(RestoredJob(std::move(job)));
      added = true;
    }
  }
  if (skipped.empty())
    barSkipped->hide();
  else
    barSkipped->Show(QString::fromStdString(SkippedFilesText(skipped)));
  PlaceNotices();
  // Row 0 is selected only when nothing is; an existing selection is kept.
  if (added && lvFIles->SelectedRow() < 0) lvFIles->SelectRow(0);
  UpdateJobCommands();
  lvFIles->viewport()->update();
  if (added) emit FilesAdded();
}

void TfrmMain::StartClick() {
  batch_->Start();
}

// The dialog is made once and found again as a child afterwards, and its callback rebuilds the
// format list. The destinations are refreshed after it closes, whatever the answer.
void TfrmMain::SettingsClick() {
  auto* dialog = findChild<TfrmSettings*>();
  if (dialog == nullptr)
    dialog = new TfrmSettings(this, SettingsFile(), globalObject_->FormatFileName(),
                              [this] { lst1->Build(); });
  dialog->exec();
  RefreshDestinations();
}

// The format list's collapsed groups are saved before the settings dialog can rebuild that list.
void TfrmMain::OptionsClick() {
  lst1->SaveCollapsed();
  SettingsClick();
}

// With rows but no selection, row 0 is selected and used; -1 only when the list is empty.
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

// Unlike crop, the trim dialog is kept and pointed at the chosen row each time.
void TfrmMain::TrimClick() {
  const int row = EditedRow();
  if (row < 0) return;
  previewControl_->StopPreview();
  if (trim_ == nullptr) trim_ = new dialogs::TfrmTrim(Jobs(), SettingsFile(), this);
  trim_->SetRow(row);
  trim_->exec();
}

// With no selection, row 0 is used. The mute setting counts as on only when it is exactly 1.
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
  // The record is read again after the dialog closes and only its watermarks are replaced, so its
  // other fields stay as stored; a dialog not accepted changes nothing.
  TlvFilesRecord record = Jobs().Record(row);
  record.WaterMarks = dialog->WaterMarks();
  Jobs().SetRecord(row, record);
}

void TfrmMain::FileInfoClick() {
  auto* dialog = findChild<TfrmFileInfo*>();
  if (dialog == nullptr) dialog = new TfrmFileInfo(this);
  const int row = SelectedRow();
  // With no row selected, the dialog is prepared with an empty file name.
  dialog->Prepare(Jobs().Empty() || row < 0 ? std::string() : Jobs().Record(row).FileName);
  dialog->exec();
}

void TfrmMain::PreferenceClick() {
  auto* dialog = findChild<TfrmPreference*>();
  if (dialog == nullptr) dialog = new TfrmPreference(this, SettingsFile());
  dialog->exec();
}

// Only when ApplyChosenFolder returns a folder do the box change and the destinations get
// refreshed.
void TfrmMain::BrowseClick() {
  const std::string chosen = ChooseFolder(this);
  platform::IniFile settings(SettingsFile());
  if (auto folder = ApplyChosenFolder(settings, settings::Key::OutPutDir,
                                      edDirectory->text().toStdString(), chosen)) {
    edDirectory->setText(QString::fromStdString(*folder));
    RefreshDestinations();
  }
}

void TfrmMain::OpenFolderClick() {
  // The output folder, shown in the file manager as at the end of a batch;
  // a box of two characters or fewer holds no folder to open.
  if (edDirectory->text().size() <= 2) return;
  platform::IniFile settings(SettingsFile());
  ShowInFileManager(settings::ReadText(settings, settings::Key::OutPutDir));
}

void TfrmMain::ShowInFileManager(const std::string& path) {
  if (!ShowItemInFolder(path))
    platform::ShowMessage("Warning", "No file manager could open the folder of " + path + ".",
                          platform::MsgIcon::Warning);
}

void TfrmMain::OpenInBrowser(const std::string& url) {
  if (!OpenUrl(url))
    platform::ShowMessage("Warning", "No web browser could open " + url + ".",
                          platform::MsgIcon::Warning);
}

void TfrmMain::HelpClick() {
  OpenInBrowser(globalObject_->HelpPage());
}

void TfrmMain::SupportClick() {
  OpenInBrowser(kSupportPageAddress);
}

void TfrmMain::WebsiteClick() {
  OpenInBrowser(globalObject_->WebSite());
}

// Nothing to do for an empty list. The settings and format file are read on every call, so changes
// from a dialog just closed take effect.
void TfrmMain::RefreshDestinations() {
  if (Jobs().Empty()) return;
  const platform::IniFile settings(SettingsFile());
  const platform::IniFile formats(globalObject_->FormatFileName());
  UpdateDestinations(Jobs(), settings, formats);
}

// The bars stack upward from one pixel above the list's bottom edge, inset one pixel each side.
// Example: a list at y 112, 372 high, ends at 483. A 30-high summary then spans 453 to 482, and a
// 40-high skipped bar spans 413 to 452. heightForWidth gives -1 when a bar has no width-dependent
// height, and the size hint is used instead.
void TfrmMain::PlaceNotices() {
  // Over the foot of the job list, full width, the summary lowest.
  const QRect list = lvFIles->geometry();
  int bottom = list.bottom() - 1;
  for (TNoticeBar* bar : {barSummary, barSkipped, barSnapshot, barAdding}) {
    if (!bar->isVisible()) continue;
    const int height = bar->heightForWidth(list.width() - 2) > 0
                           ? bar->heightForWidth(list.width() - 2)
                           : bar->sizeHint().height();
    bar->setGeometry(list.left() + 1, bottom - height + 1, list.width() - 2, height);
    bar->raise();
    bottom -= height;
  }
}

// Planned rows and skipped rows are summarised together in row order. Open folder shows the output
// of the last task that is done, or of the last task when none is.
void TfrmMain::ShowBatchSummary() {
  const TBatchPlan& plan = batch_->Plan();
  std::vector<int> rows = plan.TaskRows;
  for (const TSkippedJob& skipped : plan.Skipped) rows.push_back(skipped.Row);
  std::sort(rows.begin(), rows.end());
  const TBatchSummary summary = SummarizeBatch(Jobs(), rows);
  const std::string text = BatchSummaryText(summary);
  if (plan.Tasks.empty()) {
    barSummary->Show(QString::fromStdString(text));
    return;
  }
  // The last written file, shown selected in its folder.
  std::string shown = plan.Tasks.back().OutputFile;
  for (const TPreparedTask& task : plan.Tasks)
    if (Jobs().Job(task.Row).Status == TJobStatus::Done) shown = task.OutputFile;
  barSummary->Show(QString::fromStdString(text), "Open folder",
                   [this, shown] { ShowInFileManager(shown); });
}

// The about box is kept and refilled with the current title, version and web site each time.
void TfrmMain::AboutClick() {
  if (about_ == nullptr) about_ = new TfrmAbout(this);
  about_->Prepare(globalObject_->ProductTitle(), globalObject_->VersionText(),
                  globalObject_->WebSite());
  about_->exec();
}

}  // namespace app
