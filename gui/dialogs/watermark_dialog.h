// The watermark dialog (`TfrmWaterMark`, "Water Mark"): text and picture
// watermarks of one job placed on a live preview of its file. The entries
// are listed in `lsbox` (drawing order: later ones on top) and shown as
// layers of a graphics scene whose coordinates are source pixels, over the
// current frame, a checkerboard and the job's crop outline. The view fits
// the frame into itself; whatever its zoom, a layer's place is kept and
// saved in source pixels.
//
// The dialog's own player draws into a memory surface that is never shown;
// its per-frame hook (on the player's decode thread) copies each picture
// under a lock and asks the window, through the event queue, to show it and
// the entries whose time window holds it. At the end of the file the copy
// stops, so the view keeps the last picture.
//
// The time window is a two-thumb range bar in whole seconds, with fields
// that take typed seconds (a second outside the file, a fraction or a start
// after the end is refused in place; OK stays open meanwhile) and the rule
// of the window said below them; the seek bar below the view (the dialog's
// TSeekTransport) jumps to the pressed second, shows the picture at it and
// plays on half a second later. A text entry is renamed in place with an
// edit laid over its list row.
//
// The members are defined by concern: the form and its keys in
// watermark_dialog.cpp, the entry list in watermark_entry_list.cpp, the
// preview player in watermark_preview.cpp and the text fields' choices in
// watermark_field_choices.cpp.
#pragma once

#include <QDialog>
#include <QImage>
#include <QSize>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "app/edit_record.h"
#include "app/watermark_items.h"

class QCheckBox;
class QComboBox;
class QFontComboBox;
class QGraphicsPixmapItem;
class QGraphicsRectItem;
class QGraphicsScene;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSlider;
class QToolButton;

namespace app {
class TSeekTransport;
}
namespace media {
class TMediaPlayer;
class TMemorySurface;
}  // namespace media

namespace dialogs {

inline constexpr int kWaterMarkClientWidth = 920;
inline constexpr int kWaterMarkClientHeight = 606;
// The tool tips of the window's time fields.
inline constexpr const char* kWindowTimeTip =
    "A whole second such as 0:00:05 or 5; Enter applies it";
inline constexpr const char* kRefusedWindowTimeTip =
    "Not a whole second inside the file, with the start not after the end: type one such as "
    "0:00:05";

class TSelectionFrame;
class TTrackBar2;
class TWaterMarkView;

class TfrmWaterMark : public QDialog {
  Q_OBJECT

 public:
  explicit TfrmWaterMark(QWidget* parent = nullptr);
  ~TfrmWaterMark() override;

  // Opens the job's file in the dialog's player and builds the entries of
  // `record.WaterMarks`. `mute`: the settings' mute key. False (with no
  // entries) when the file cannot be played; the dialog still works on the
  // entries it is given then.
  bool Prepare(const app::TlvFilesRecord& record, bool mute);

  // What OK writes: the entries in list order, positions in source pixels.
  std::vector<app::TWmRec> WaterMarks() const;

  // The entry commands (buttons of the same names).
  void AddText();
  void AddImage();
  void DeleteEntry();
  void MoveUp();
  void MoveDown();
  // Selects entry `index` and loads it into the controls (-1: none).
  void SelectEntry(int index);
  int SelectedEntry() const { return selected_; }
  // Moves the selected entry's layer to (left, top) in source pixels, as a
  // drag in the view does.
  void MoveSelected(int left, int top);
  // Opens the in-place editor over text entry `index` (a double click on it
  // does the same); it closes when it loses the focus or on Return.
  void EditEntryText(int index);

  // The preview: frame size, the layer of each entry (in list order) and
  // the last picture shown.
  QSize FrameSize() const { return frameSize_; }
  QGraphicsPixmapItem* Layer(int index) const;
  QGraphicsScene* Scene() const { return scene_; }
  TWaterMarkView* View() const { return ImgView; }
  int64_t ShownPts() const { return shownPts_; }
  int FramesShown() const { return framesShown_; }
  bool AtEnd() const { return atEnd_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void done(int result) override;

 private:
  struct TEntry {
    app::TWmRec Mark;
    QGraphicsPixmapItem* Layer = nullptr;
  };

  // The form (watermark_dialog.cpp).
  void CreateControls();

  // The entry list (watermark_entry_list.cpp).
  void ConnectEntryList();
  void SetEditingEnabled(bool enabled);
  void AppendEntry(const app::TWmRec& mark);
  void RebuildLayer(int index);
  void RestackLayers();
  // Up or Down on the selected entry: list row, layer order and selection.
  void MoveSelectedEntry(int (*move)(std::vector<TEntry>&, int));
  void UpdateSelectionFrame();
  void ApplyToSelected(const std::function<void(app::TWmRec&)>& change, bool rerender);
  void RangeChanged();
  void StepRange(int lowerStep, int upperStep);
  void ShowRange(int start, int end);
  void ShowTimeEdits(int start, int end);
  // A window field's typed second: applied to the selected entry (true), or
  // refused and marked (false). True when the field shows its second.
  bool TypedWindow(QLineEdit* edit);
  void CloseInlineEditor();

  // The text fields' choices (watermark_field_choices.cpp).
  void ShowStartingChoices();
  void ConnectFieldChoices();
  void ShowTextChoices(const app::TWmRec& mark);
  app::TWmFont FontOfControls() const;

  // The preview player (watermark_preview.cpp).
  void CreateTransport();
  void OnFileOpen(int64_t duration, int width, int height);
  void OnHook(const uchar* bits, int width, int height, int stride, int64_t pts);
  void ShowLatestFrame();
  void OnEnd();
  void StopPlayer();

  std::unique_ptr<media::TMemorySurface> surface_;
  std::unique_ptr<media::TMediaPlayer> player_;
  app::TSeekTransport* transport_ = nullptr;  // Play, Pause, the seek bar and its labels
  app::TlvFilesRecord record_;
  std::vector<TEntry> entries_;
  int selected_ = -1;
  bool loading_ = false;  // controls are being filled from an entry
  int64_t duration_ = 0;  // microseconds
  QSize frameSize_{0, 0};

  // Shared with the player's hook thread: the latest picture and its time,
  // and whether pictures are still taken (cleared at the end of the file).
  std::mutex frameMutex_;
  QImage frameCopy_;
  int64_t framePts_ = 0;
  bool frameCopyOn_ = true;
  std::atomic<bool> framePosted_{false};
  int64_t shownPts_ = -1;
  int framesShown_ = 0;
  bool atEnd_ = false;
  int editing_ = -1;    // the entry under the in-place editor
  QPoint pressCorner_;  // the selected layer's corner when the press grabbed it

  QGraphicsScene* scene_ = nullptr;
  QGraphicsPixmapItem* picture_ = nullptr;
  QGraphicsRectItem* cropOutline_ = nullptr;
  TSelectionFrame* selectionFrame_ = nullptr;

  QLabel* lblTitle = nullptr;
  QPushButton* btnAddText = nullptr;
  QPushButton* btnAddImage = nullptr;
  QPushButton* btnDelete = nullptr;
  QPushButton* btnUp = nullptr;
  QPushButton* btnDown = nullptr;
  QListWidget* lsbox = nullptr;
  QLineEdit* edt1 = nullptr;
  QSlider* trcTextHoriz = nullptr;
  QLineEdit* edtTextHoriz = nullptr;
  QSlider* trcTextVert = nullptr;
  QLineEdit* edtTextVert = nullptr;
  QSlider* trcTextTran = nullptr;
  QLineEdit* edtTextTran = nullptr;
  TTrackBar2* trcRange = nullptr;
  QLineEdit* edtStart = nullptr;
  QLineEdit* edtEnd = nullptr;
  QToolButton* btnStartUp1 = nullptr;
  QToolButton* btnStartUpStartDown = nullptr;
  QToolButton* btnStartUpEndUp = nullptr;
  QToolButton* btnStartUpEndDown = nullptr;
  QLabel* lblWindowRule = nullptr;
  QRadioButton* rb1 = nullptr;
  QRadioButton* rb2 = nullptr;
  QComboBox* suiColorBoxbackground = nullptr;
  QComboBox* suiColorBoxcmb = nullptr;
  QFontComboBox* suiFontCmb = nullptr;
  QComboBox* suiFontSizeCmb = nullptr;
  QCheckBox* suiChkBold = nullptr;
  QCheckBox* suiChkItalic = nullptr;
  QCheckBox* suiChkUnderline = nullptr;
  QCheckBox* suiChkStrikeOut = nullptr;
  TWaterMarkView* ImgView = nullptr;
  QToolButton* imgbtnPlay = nullptr;
  QToolButton* imgbtnpause = nullptr;
  TTrackBar2* trcPreview = nullptr;
  QLabel* lblTime = nullptr;
  QLabel* lblPTS = nullptr;
  QPushButton* btnHelp = nullptr;
  QPushButton* btnOk = nullptr;
  QPushButton* btnCancel = nullptr;
  QToolButton* btnClose = nullptr;
};

}  // namespace dialogs
