/*
 * Keeps the drop-down's row list: category headers in drop-down order, each followed by its entry
 * rows when expanded. Entry rows are always regenerated from the name table names_, which Build
 * fills for every category, so Toggle and SetFilter need Build to have run first. While a filter
 * is set, the full row list waits in unfiltered_ and rows_ holds only matches.
 */
#include "app/format_list.h"

#include "app/display_spelling.h"

#include <cstddef>

#include "app/ascii_text.h"
#include "app/format_filter.h"
#include "app/settings_keys.h"

namespace app {

int BuiltListHeight(int rowCount) {
  // Below 380 pixels of rows the list gets one spare row of height, otherwise it is capped at 379;
  // if a row were 20 pixels high, 10 rows would give 220 and 19 rows (380) would give 379.
  return rowCount * kFormatRowHeight < 380 ? (rowCount + 1) * kFormatRowHeight : 379;
}

int OpenedListHeight(int rowCount, int maxHeight) {
  return rowCount * kFormatRowHeight > maxHeight ? maxHeight
                                                 : rowCount * kFormatRowHeight + kFormatRowHeight;
}

std::vector<TFormatListRow> TFormatList::EntryRows(int category) const {
  std::vector<TFormatListRow> rows;
  if (!IsFormatCategory(category)) return rows;
  // Expanding looks at every position a category may use in the name table.
  for (int p = 0; p < kFormatNameTableSize - 1; ++p) {
    const std::string& name = names_[category][p];
    // Empty names are skipped, so gaps in the table leave no rows.
    if (name.empty()) continue;
    TFormatListRow row;
    row.Text = name;
    row.Info.IsEntry = true;
    row.Info.Code = FormatCode(category, p);
    rows.push_back(std::move(row));
  }
  return rows;
}

void TFormatList::Build(const platform::IniFile& settings) {
  platform::IniFile::ReadScope scope(settings);  // one parse for all keys
  ClearFormatNames(names_);
  rows_.clear();
  filter_.clear();
  unfiltered_.clear();
  for (int code : CategoryListOrder()) {
    const TFormatCategory& category = FormatCategories()[code];
    TFormatListRow row;
    row.Text = category.Caption;
    row.Info.IsCategory = true;
    row.Info.Caption = category.Caption;
    row.Info.Collapsed = settings::ReadCategoryCollapsed(settings, category.Number);
    row.Info.Code = category.Number;
    const bool collapsed = row.Info.Collapsed;
    rows_.push_back(std::move(row));
    // Filled for collapsed categories too, so a later expand or a filter finds their names.
    FillCategoryNames(names_, category.Number);
    if (!collapsed) {
      auto entries = EntryRows(category.Number);
      rows_.insert(rows_.end(), entries.begin(), entries.end());
    }
  }
}

bool TFormatList::Toggle(int row) {
  if (row < 0 || row >= RowCount() || !rows_[row].Info.IsCategory) return false;
  TItemInfo& info = rows_[row].Info;
  if (info.Collapsed) {
    auto entries = EntryRows(info.Code);
    rows_.insert(rows_.begin() + row + 1, entries.begin(), entries.end());
    rows_[row].Info.Collapsed = false;
  } else {
    // A category's entry rows end at the next header or at the end of the list.
    size_t end = static_cast<size_t>(row) + 1;
    while (end < rows_.size() && rows_[end].Info.IsEntry) ++end;
    rows_.erase(rows_.begin() + row + 1, rows_.begin() + static_cast<std::ptrdiff_t>(end));
    rows_[row].Info.Collapsed = true;
  }
  return true;
}

void TFormatList::SetFilter(const std::string& filter,
                            const std::function<std::string(int code)>& searchText) {
  const std::string words = TrimBlanks(filter);
  // Only the first non-empty filter snapshots the rows; later filters rebuild from that snapshot,
  // so widening a filter brings rows back. Clearing it restores the snapshot, which drops toggles
  // made while filtered.
  if (filter_.empty() && !words.empty()) unfiltered_ = rows_;
  if (words.empty()) {
    if (!filter_.empty()) rows_ = std::move(unfiltered_);
    unfiltered_.clear();
    filter_.clear();
    return;
  }
  filter_ = words;
  rows_.clear();
  for (const TFormatListRow& category : unfiltered_) {
    if (!category.Info.IsCategory) continue;
    std::vector<TFormatListRow> matches;
    // Entries come from names_, not from the snapshot, so collapsed categories are searched too,
    // and a category with matches is shown expanded.
    for (TFormatListRow& entry : EntryRows(category.Info.Code)) {
      const std::string text = searchText ? searchText(entry.Info.Code) : entry.Text;
      if (MatchesFilter(text, words)) matches.push_back(std::move(entry));
    }
    if (matches.empty()) continue;
    TFormatListRow row = category;
    row.Info.Collapsed = false;
    rows_.push_back(std::move(row));
    rows_.insert(rows_.end(), matches.begin(), matches.end());
  }
}

int TFormatList::FindRowByText(const std::string& text) const {
  const std::string wanted = TrimBlanks(text);
  for (int i = 0; i < RowCount(); ++i) {
    // The name as stored, or as the windows show it.
    if (SameTextIgnoringCase(rows_[i].Text, wanted) ||
        SameTextIgnoringCase(DisplaySpelling(rows_[i].Text), wanted))
      return i;
  }
  return -1;
}

int TFormatList::FindCategoryRow(int category) const {
  for (int i = 0; i < RowCount(); ++i) {
    if (rows_[i].Info.IsCategory && rows_[i].Info.Code == category) return i;
  }
  return -1;
}

bool TFormatList::SaveCollapsed(platform::IniFile& settings) const {
  bool ok = true;
  // While filtered, the snapshot's flags are saved, because the filtered rows show every matching
  // category expanded.
  for (const TFormatListRow& row : filter_.empty() ? rows_ : unfiltered_) {
    if (!row.Info.IsCategory) continue;
    // Writing before testing ok keeps every category written after a failure.
    ok = settings::WriteCategoryCollapsed(settings, row.Info.Code, row.Info.Collapsed) && ok;
  }
  return ok;
}

bool TFormatList::Choose(int row, platform::IniFile& settings) const {
  if (row < 0 || row >= RowCount() || !rows_[row].Info.IsEntry) return false;
  const TFormatListRow& chosen = rows_[row];
  bool ok = settings::WriteText(settings, settings::Key::FormatName, chosen.Text);
  ok = settings::WriteText(settings, settings::Key::FormatCode, std::to_string(chosen.Info.Code)) &&
       ok;
  return ok;
}

}  // namespace app
