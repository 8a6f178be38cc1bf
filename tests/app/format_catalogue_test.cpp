// The format catalogue table: categories and entries in code order, names
// and captions by code, and the name table.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "app/ascii_text.h"
#include "app/format_catalogue.h"

namespace {

using app::Lower;

TEST(FormatCatalogue, CategoriesAreNumberedInOrderWithTheirEntryCounts) {
  constexpr int kCounts[app::kFormatCategoryCount] = {9, 5, 6, 1, 5, 4, 3, 3, 7, 7, 10, 3, 3, 2, 6,
                                                      1, 1, 8, 1, 2, 1, 9, 2, 2, 2, 1, 11, 18,
                                                      // Today's formats.
                                                      7, 4, 5, 4, 2, 4};
  auto categories = app::FormatCategories();
  ASSERT_EQ(categories.size(), 34u);
  for (int c = 0; c < app::kFormatCategoryCount; ++c) {
    SCOPED_TRACE(c);
    EXPECT_EQ(categories[c].Number, c);
    auto entries = app::CategoryEntries(c);
    ASSERT_EQ(static_cast<int>(entries.size()), kCounts[c]);
    for (int p = 0; p < kCounts[c]; ++p) {
      EXPECT_EQ(entries[p].Code, c * 100 + p);
      EXPECT_EQ(entries[p].Category, c);
      EXPECT_EQ(entries[p].Position, p);
    }
  }
  EXPECT_EQ(app::FormatEntries().size(), 159u);
}

// The drop-down lists today's categories first, then the device catalogue
// in code order; every category once.
TEST(FormatCatalogue, TheDropDownListsTodaysCategoriesFirst) {
  const auto order = app::CategoryListOrder();
  ASSERT_EQ(order.size(), 34u);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(order[i], 28 + i);
  for (int i = 6; i < 34; ++i) EXPECT_EQ(order[i], i - 6);
}

TEST(FormatCatalogue, LooksUpNamesAndCaptionsByCode) {
  struct Case {
    int code;
    const char* name;
  };
  const Case cases[] = {
      {0, "iPod Video MPEG-4 (*.mp4)"},
      {1, "iPod Video H.264 (*.mp4)"},
      {8, "iPod Touch MPEG-4 Wide Screen (*.mp4)"},
      {1009, "iRiver PMP-120/140/IMP-1000/1100 Video (*.avi)"},
      {1405, "Nokia N Series MPEG-4 Video(*.mp4)"},
      {1600, "Nokia N Series MPEG-4 Video (*.mp4)"},
      {2108, "HD MPEG2-TS Video (*.ts)"},
      {2200, "DVD - NTSC MPEG-2 Moive (*.mpg)"},
      {2701, "AAC Advenced Audio Codec (*.aac)"},
      {2717, "MMF - Yamaha SMAF audio (*.mmf)"},
      // No entry: past a category's end, past the last category, negative.
      {9, ""},
      {150, ""},
      {2718, ""},
      {2807, ""},
      {3400, ""},
      {-1, ""},
      // Today's formats.
      {2800, "H.264 MP4 Same Size, Constant Quality (*.mp4)"},
      {3002, "Animated GIF (*.gif)"},
      {3003, "Fit 10 MB H.264 (*.mp4)"},
      {3004, "Fit 25 MB H.264 (*.mp4)"},
      {3303, "MP3 320 kbit/s (*.mp3)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(app::FormatEntryName(c.code), c.name);
    EXPECT_EQ(app::FindFormatEntry(c.code).has_value(), c.name[0] != '\0');
  }
  EXPECT_EQ(app::FormatCategoryCaption(0), "Apple iPod");
  EXPECT_EQ(app::FormatCategoryCaption(13), "Nitendeo WII");
  EXPECT_EQ(app::FormatCategoryCaption(26), "General Video formates");
  EXPECT_EQ(app::FormatCategoryCaption(27), "General Audio formates");
  EXPECT_EQ(app::FormatCategoryCaption(28), "Everyday - Constant Quality");
  EXPECT_EQ(app::FormatCategoryCaption(33), "Audio Today");
  EXPECT_EQ(app::FormatCategoryCaption(34), "");
  // The default FormatName is not an entry name.
  for (const auto& entry : app::FormatEntries()) {
    EXPECT_NE(std::string(entry.Name), "Apple iPod Video MPEG-4 Movie (*.mp4)");
  }
}

// A row is found by its text without regard to case, so names and captions
// must differ in more than letter case.
TEST(FormatCatalogue, RowTextsAreUniqueIgnoringCase) {
  std::set<std::string> seen;
  for (const auto& category : app::FormatCategories()) {
    EXPECT_TRUE(seen.insert(Lower(category.Caption)).second) << category.Caption;
  }
  for (const auto& entry : app::FormatEntries()) {
    EXPECT_TRUE(seen.insert(Lower(entry.Name)).second) << entry.Name;
  }
}

TEST(FormatCatalogue, NameTableFillsAndClearsByCategory) {
  app::TFormatNames names{};
  app::FillCategoryNames(names, 27);
  EXPECT_EQ(names[27][0], "MP3 MPEG Layer-3 Audio (*.mp3)");
  EXPECT_EQ(names[27][17], "MMF - Yamaha SMAF audio (*.mmf)");
  EXPECT_EQ(names[27][18], "");
  EXPECT_EQ(names[26][0], "");
  app::FillCategoryNames(names, 99);  // ignored
  app::ClearFormatNames(names);
  EXPECT_EQ(names[27][0], "");
}

}  // namespace
