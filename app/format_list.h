// The format drop-down's rows as a model: the catalogue list of one window
// built from the settings file (categories collapsed or expanded as section
// "lstformat" says), expanding and collapsing a category, finding a row by
// its text, narrowing the rows by a typed filter, choosing an entry, saving
// the collapsed state, and the list's heights.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/format_catalogue.h"
#include "platform/ini_file.h"

namespace app {

// The object behind every row of the drop-down list.
struct TItemInfo {
  bool IsEntry = false;
  bool IsCategory = false;
  std::string Caption;  // category rows only
  bool Collapsed = false;
  int Code = 0;  // category code or entry code
};

struct TFormatListRow {
  std::string Text;  // what the row shows: the caption or the entry name
  TItemInfo Info;
};

inline constexpr int kFormatRowHeight = 20;
// Highest list of the main window's drop-down when it is opened.
inline constexpr int kMainListMaxHeight = 422;
// Highest list of the output settings dialog's drop-down.
inline constexpr int kDialogListMaxHeight = 247;

// Height of the hidden list right after building: (rows + 1) × 20 while
// rows × 20 is below 380, else 379.
int BuiltListHeight(int rowCount);
// Height when the list is opened: maxHeight when rows × 20 exceeds it, else
// rows × 20 + 20.
int OpenedListHeight(int rowCount, int maxHeight);

// The catalogue list of one window (the main window and the output settings
// dialog each keep their own), with its own name table.
class TFormatList {
 public:
  // Clears the names and the rows, then for every category in the
  // drop-down's order (CategoryListOrder) adds its row (collapsed as section "lstformat" says,
  // default collapsed), fills its names and, when it is expanded, its entry rows.
  void Build(const platform::IniFile& settings);

  const std::vector<TFormatListRow>& Rows() const { return rows_; }
  int RowCount() const { return static_cast<int>(rows_.size()); }
  const TFormatNames& Names() const { return names_; }

  // Expands a collapsed category row (its entries follow it in position
  // order) or collapses an expanded one (the entry rows right after it go).
  // Returns false, changing nothing, for an entry row or a bad index.
  bool Toggle(int row);

  // Narrows the rows to the entries whose search text (`searchText` of the
  // code; empty: the name) holds every word of `filter`, each under its
  // category shown expanded, categories in the list's order. "" gives the
  // rows back as they were before filtering; the collapsed state saved is
  // always that one, never the filter's.
  void SetFilter(const std::string& filter,
                 const std::function<std::string(int code)>& searchText = {});
  const std::string& Filter() const { return filter_; }

  // The first row whose text equals the trimmed text without regard to
  // letter case; -1 when none does.
  int FindRowByText(const std::string& text) const;

  // The category row index of a category code; -1 when missing.
  int FindCategoryRow(int category) const;

  // Writes the collapsed state of every category row to "lstformat".
  bool SaveCollapsed(platform::IniFile& settings) const;

  // For an entry row: writes `FormatName` (the row's text) and `FormatCode`
  // (its code) to section "settings" and returns true. Other rows: false.
  bool Choose(int row, platform::IniFile& settings) const;

 private:
  std::vector<TFormatListRow> EntryRows(int category) const;

  TFormatNames names_{};
  std::vector<TFormatListRow> rows_;
  std::string filter_;
  std::vector<TFormatListRow> unfiltered_;  // the rows while a filter is set
};

}  // namespace app
