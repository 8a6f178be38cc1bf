// The output format catalogue: the 34 categories and their entries in code
// order, the order the drop-down lists the categories in (today's formats
// first), an entry's code (category x 100 + position), name and category
// caption by code, and the 51 x 51 name table a drop-down list fills from
// it.
//
// No user interface: the main window and the output settings dialog draw the
// rows; the command line lists the catalogue.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace app {

inline constexpr int kFormatCategoryCount = 34;
// Entries of one category at most (positions 0 .. kMaxCategoryEntries - 1).
inline constexpr int kMaxCategoryEntries = 31;
// `FormatNames` is indexed by category code and position, both 0 .. 50.
inline constexpr int kFormatNameTableSize = 51;

struct TFormatCategory {
  int Number;           // category code, 0 .. 33
  const char* Caption;  // "Apple iPod"
  // Entry names by position; the first null ends the category.
  std::array<const char*, kMaxCategoryEntries> Entries;
};

struct TFormatEntry {
  int Code;  // category × 100 + position
  int Category;
  int Position;
  const char* Name;
};

// A category code of the catalogue, 0 .. 33.
bool IsFormatCategory(int category);
// The 34 categories in code order.
std::span<const TFormatCategory> FormatCategories();
// Every category code once, in the order the drop-down lists them.
std::span<const int> CategoryListOrder();
// Every entry, category by category in position order.
std::vector<TFormatEntry> FormatEntries();
std::vector<TFormatEntry> CategoryEntries(int category);

constexpr int FormatCode(int category, int position) {
  return category * 100 + position;
}
// The entry with that code, or none.
std::optional<TFormatEntry> FindFormatEntry(int code);
// The entry's name, "" when the code names no entry.
std::string FormatEntryName(int code);
// The category's caption, "" outside 0 .. 33.
std::string FormatCategoryCaption(int category);

// `FormatNames`: 51 × 51 texts by category code and position; "" = no entry.
using TFormatNames =
    std::array<std::array<std::string, kFormatNameTableSize>, kFormatNameTableSize>;
void ClearFormatNames(TFormatNames& names);
// Fills the names of one category (the rest of its row stays as it is).
void FillCategoryNames(TFormatNames& names, int category);

}  // namespace app
