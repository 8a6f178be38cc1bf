// The format box's drop-down list (`lst1`): the catalogue's category and
// entry rows, owner drawn, opening upwards above the read-only format box
// (`edt1`) and its arrow button (`imgbtn1`). Rows come from TFormatList;
// choosing an entry writes `FormatName` and `FormatCode` to the settings
// file. A filter field (`edtFilter`) above the open list narrows it to the
// entries whose name, container or codec holds the typed words; typing in
// the list goes there. A category opens or closes with a click on its row,
// Enter, or Right / Left; Enter on an entry chooses it, Escape closes. Any
// press outside the list, the filter, the box and the arrow, and the
// application losing the focus, close it.
#pragma once

#include <QListWidget>
#include <QPixmap>
#include <string>
#include <vector>

#include "app/format_list.h"

class QAbstractButton;
class QLineEdit;

namespace app {

class TFormatDropDown : public QListWidget {
  Q_OBJECT

 public:
  // A child of `window`, above every other child; hidden until opened.
  explicit TFormatDropDown(QWidget* window);
  ~TFormatDropDown() override;

  // The format box and its arrow button, and the settings file the list
  // reads and writes.
  void Attach(QLineEdit* box, QAbstractButton* arrow, std::string settingsFile);
  // The preset file the filter reads entries' containers and codecs from.
  void SetPresetFile(std::string presetFile) { presetFile_ = std::move(presetFile); }

  // Fills the catalogue and the rows from the settings file, sizes the
  // hidden list and shows `FormatName` in the box with its row selected.
  void Build();
  // Expands or collapses the category row; false for an entry row.
  bool Toggle(int row);
  // Chooses the entry row: writes the settings, shows the name, closes.
  bool Choose(int row);
  // Writes every category's collapsed state to section "lstformat".
  bool SaveCollapsed() const;

  // Opening as by a click on the box (`fromBox`) or on the arrow button.
  void Open(bool fromBox);
  void Close();
  bool IsOpen() const { return isVisible(); }

  const TFormatList& Rows() const { return list_; }
  QLineEdit* FilterField() const { return filter_; }
  // Narrows the rows to `text` ("" shows them all again) and selects the
  // first entry.
  void ApplyFilter(const QString& text);

 signals:
  // An entry was chosen (the settings hold its name and code).
  void FormatChosen();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Resync();
  void SelectBoxRow();
  bool IsOwnWidget(const QWidget* widget) const;
  bool FilterKey(QKeyEvent* event);

  TFormatList list_;
  QLineEdit* box_ = nullptr;
  QAbstractButton* arrow_ = nullptr;
  std::string settingsFile_;
  std::string presetFile_;
  QLineEdit* filter_ = nullptr;
};

}  // namespace app
