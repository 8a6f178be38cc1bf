// The format drop-down's row model: building from the collapsed state,
// expanding and collapsing, finding and choosing rows, and the list heights.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/format_list.h"
#include "app/format_sections.h"
#include "app/settings_keys.h"
#include "platform/ini_file.h"
#include "tests/support/fixtures.h"

namespace {

using app::TFormatList;
using platform::IniFile;

// Today's categories (codes 28 .. 33) lead the list; the device catalogue
// follows in code order, so category code c is at row c + kToday.
constexpr int kToday = 6;
constexpr int kCategories = app::kFormatCategoryCount;

class FormatListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    settings_ = IniFile(testsupport::TempFolder("format_list") + "/veyvideoconverter.ini");
  }
  // The texts of the rows from `first` on, `count` of them.
  std::vector<std::string> Texts(const TFormatList& list, int first, int count) {
    std::vector<std::string> texts;
    for (int i = first; i < first + count && i < list.RowCount(); ++i) {
      texts.push_back(list.Rows()[i].Text);
    }
    return texts;
  }
  IniFile settings_{""};
};

TEST_F(FormatListTest, FreshSettingsShowEveryCategoryCollapsed) {
  TFormatList list;
  list.Build(settings_);
  ASSERT_EQ(list.RowCount(), kCategories);
  for (int i = 0; i < kCategories; ++i) {
    const auto& row = list.Rows()[i];
    EXPECT_TRUE(row.Info.IsCategory);
    EXPECT_FALSE(row.Info.IsEntry);
    EXPECT_TRUE(row.Info.Collapsed);
    EXPECT_EQ(row.Info.Code, i < kToday ? 28 + i : i - kToday);
    EXPECT_EQ(row.Text, row.Info.Caption);
  }
  EXPECT_EQ(list.Rows()[0].Text, "Everyday - Constant Quality");
  // The names are filled even for collapsed categories.
  EXPECT_EQ(list.Names()[4][3], "PSP H.264/AVC Video (*.mp4)");
  EXPECT_EQ(list.FindRowByText(app::settings::DefaultText(app::settings::Key::FormatName)), -1);
}

TEST_F(FormatListTest, ExpandingAndCollapsingInsertAndRemoveOnlyTheCategorysRows) {
  TFormatList list;
  list.Build(settings_);
  const int audio = list.FindCategoryRow(27);
  const int video = list.FindCategoryRow(26);
  ASSERT_EQ(audio, 27 + kToday);

  ASSERT_TRUE(list.Toggle(audio));
  EXPECT_EQ(list.RowCount(), kCategories + 18);
  EXPECT_FALSE(list.Rows()[audio].Info.Collapsed);
  for (int p = 0; p < 18; ++p) {
    const auto& row = list.Rows()[audio + 1 + p];
    EXPECT_TRUE(row.Info.IsEntry);
    EXPECT_EQ(row.Info.Code, 2700 + p);
    EXPECT_EQ(row.Text, app::FormatEntryName(2700 + p));
  }

  // Expanding the category above shifts the rows below it; collapsing it
  // again takes its 11 rows and nothing of the next category.
  ASSERT_TRUE(list.Toggle(video));
  EXPECT_EQ(list.RowCount(), kCategories + 18 + 11);
  EXPECT_EQ(list.FindCategoryRow(27), video + 12);
  ASSERT_TRUE(list.Toggle(video));
  EXPECT_EQ(list.RowCount(), kCategories + 18);
  EXPECT_TRUE(list.Rows()[video].Info.Collapsed);
  EXPECT_EQ(list.Rows()[video + 1].Text, "General Audio formates");
  EXPECT_EQ(list.Rows()[video + 2].Info.Code, 2700);

  // The last category collapses to the end of the list.
  ASSERT_TRUE(list.Toggle(list.FindCategoryRow(27)));
  EXPECT_EQ(list.RowCount(), kCategories);

  // Entry rows and bad indexes do not toggle.
  const int ipod = list.FindCategoryRow(0);
  ASSERT_TRUE(list.Toggle(ipod));
  EXPECT_FALSE(list.Toggle(ipod + 1));
  EXPECT_FALSE(list.Toggle(-1));
  EXPECT_FALSE(list.Toggle(list.RowCount()));
  EXPECT_EQ(list.RowCount(), kCategories + 9);
}

TEST_F(FormatListTest, CollapsedStateRoundTripsThroughLstformat) {
  TFormatList list;
  list.Build(settings_);
  ASSERT_TRUE(list.Toggle(list.FindCategoryRow(4)));  // "Sony PSP"
  ASSERT_TRUE(list.SaveCollapsed(settings_));
  EXPECT_EQ(settings_.ReadString("lstformat", "4", ""), "0");
  EXPECT_EQ(settings_.ReadString("lstformat", "5", ""), "1");
  EXPECT_EQ(settings_.ReadString("lstformat", "27", ""), "1");

  TFormatList again;
  again.Build(settings_);
  ASSERT_EQ(again.RowCount(), kCategories + 5);
  EXPECT_EQ(again.Rows()[4 + kToday].Text, "Sony PSP");
  EXPECT_FALSE(again.Rows()[4 + kToday].Info.Collapsed);
  EXPECT_EQ(Texts(again, 5 + kToday, 1)[0], "PSP MPEG-4 Excellent Quality (*.mp4)");
  EXPECT_EQ(again.Rows()[9 + kToday].Info.Code, 404);
  EXPECT_EQ(again.Rows()[10 + kToday].Text, "Sony PS3");
}

// The state is kept by category code, not by row: a file written before
// today's categories led the list opens the same categories, and today's
// categories keep their own keys.
TEST_F(FormatListTest, CollapsedStateIsKeptByCategoryCode) {
  settings_.WriteString("lstformat", "0", "0");   // "Apple iPod", row 0 of old files
  settings_.WriteString("lstformat", "27", "0");  // "General Audio formates", the last row
  settings_.WriteString("lstformat", "29", "0");  // "Phones and TVs Today"
  TFormatList list;
  list.Build(settings_);
  for (const auto& row : list.Rows()) {
    if (!row.Info.IsCategory) continue;
    SCOPED_TRACE(row.Text);
    const bool open = row.Info.Code == 0 || row.Info.Code == 27 || row.Info.Code == 29;
    EXPECT_EQ(row.Info.Collapsed, !open);
  }
  EXPECT_EQ(list.Rows()[list.FindCategoryRow(0) + 1].Info.Code, 0);
  EXPECT_EQ(list.Rows()[list.FindCategoryRow(29) + 1].Info.Code, 2900);

  ASSERT_TRUE(list.Toggle(list.FindCategoryRow(28)));
  ASSERT_TRUE(list.Toggle(list.FindCategoryRow(0)));
  ASSERT_TRUE(list.SaveCollapsed(settings_));
  EXPECT_EQ(settings_.ReadString("lstformat", "28", ""), "0");
  EXPECT_EQ(settings_.ReadString("lstformat", "0", ""), "1");
  EXPECT_EQ(settings_.ReadString("lstformat", "29", ""), "0");
  EXPECT_EQ(settings_.ReadString("lstformat", "27", ""), "0");
}

TEST_F(FormatListTest, FindsRowsByTrimmedTextIgnoringCase) {
  settings_.WriteString("lstformat", "21", "0");
  TFormatList list;
  list.Build(settings_);
  const int ts = list.FindRowByText("  hd mpeg2-ts video (*.TS)\t");
  ASSERT_GE(ts, 0);
  EXPECT_EQ(list.Rows()[ts].Info.Code, 2108);
  EXPECT_EQ(list.FindRowByText("Sony PSP"), list.FindCategoryRow(4));
  // An entry of a collapsed category is not in the list.
  EXPECT_EQ(list.FindRowByText("PSP Video (480P) (*.mp4)"), -1);
  EXPECT_EQ(list.FindRowByText(""), -1);
}

TEST_F(FormatListTest, ChoosingAnEntryStoresItsNameAndCode) {
  settings_.WriteString("lstformat", "21", "0");
  TFormatList list;
  list.Build(settings_);
  const int row = list.FindRowByText("HD MPEG2-TS Video (*.ts)");
  ASSERT_TRUE(list.Choose(row, settings_));
  EXPECT_EQ(settings_.ReadString("settings", "FormatCode", ""), "2108");
  EXPECT_EQ(settings_.ReadString("settings", "FormatName", ""), "HD MPEG2-TS Video (*.ts)");
  EXPECT_EQ(
      app::FormatSectionName(app::settings::ReadInteger(settings_, app::settings::Key::FormatCode)),
      "formatInfo2108");

  // A category row is no choice.
  EXPECT_FALSE(list.Choose(list.FindCategoryRow(21), settings_));
  EXPECT_FALSE(list.Choose(-1, settings_));
  EXPECT_EQ(settings_.ReadString("settings", "FormatCode", ""), "2108");
}

TEST(FormatListGeometry, ListHeights) {
  struct Case {
    int rows, built, openedMain, openedDialog;
  };
  const Case cases[] = {
      {0, 20, 20, 20},     {5, 120, 120, 120},  {12, 260, 260, 260},
      {13, 280, 280, 247}, {18, 380, 380, 247}, {19, 379, 400, 247},
      {21, 379, 440, 247}, {22, 379, 422, 247}, {30, 379, 422, 247},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rows);
    EXPECT_EQ(app::BuiltListHeight(c.rows), c.built);
    EXPECT_EQ(app::OpenedListHeight(c.rows, app::kMainListMaxHeight), c.openedMain);
    EXPECT_EQ(app::OpenedListHeight(c.rows, app::kDialogListMaxHeight), c.openedDialog);
  }
}

}  // namespace

// Typed words narrow the list to the matching entries under their
// categories (by name, or by the search text given: container and codec);
// clearing the filter gives the rows back, and the filter's expanded
// categories are never saved.
TEST_F(FormatListTest, AFilterNarrowsTheRowsToMatchingEntriesAndGivesThemBack) {
  settings_.WriteString("lstformat", "4", "0");  // "Sony PSP" open
  TFormatList list;
  list.Build(settings_);
  const int before = list.RowCount();

  list.SetFilter("  h.265 mp4 ");
  std::vector<int> codes;
  for (const auto& row : list.Rows())
    codes.push_back(row.Info.IsCategory ? -1 - row.Info.Code : row.Info.Code);
  EXPECT_EQ(codes, (std::vector<int>{-29, 2803, 2804, -30, 2900, 2903}));
  EXPECT_EQ(list.Filter(), "h.265 mp4");
  EXPECT_FALSE(list.Rows()[0].Info.Collapsed);

  // A search text of the caller's: here every entry of category 27 is "flac".
  list.SetFilter("FLAC", [](int code) {
    return app::FormatEntryName(code) + (code / 100 == 27 ? " flac" : "");
  });
  EXPECT_EQ(list.Rows()[0].Info.Code, 31);  // "Lossless FFV1 + FLAC (*.mkv)" by its name
  EXPECT_EQ(list.Rows()[list.FindCategoryRow(27) + 1].Info.Code, 2700);
  EXPECT_EQ(list.RowCount(), 1 + 1 + 1 + 1 + 1 + 18);  // 3101, 3301, all of 27

  list.SetFilter("no such format");
  EXPECT_EQ(list.RowCount(), 0);

  ASSERT_TRUE(list.SaveCollapsed(settings_));
  EXPECT_EQ(settings_.ReadString("lstformat", "29", ""), "1");
  EXPECT_EQ(settings_.ReadString("lstformat", "4", ""), "0");

  list.SetFilter("");
  EXPECT_EQ(list.RowCount(), before);
  EXPECT_EQ(list.Filter(), "");
  EXPECT_FALSE(list.Rows()[list.FindCategoryRow(4)].Info.Collapsed);
  EXPECT_TRUE(list.Rows()[list.FindCategoryRow(29)].Info.Collapsed);
}
