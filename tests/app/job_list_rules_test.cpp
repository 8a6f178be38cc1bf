// The job list's and the drop-down's widget-free rules: reselection after a
// remove, the enabling rule, the open dialog's patterns and dropped folders,
// the owner-drawn rows' colours and geometry, and the exception display's
// text and icon.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "app/exception_text.h"
#include "app/job_list_rules.h"
#include "app/list_row_style.h"
#include "media/engine/engine_exception.h"
#include "tests/support/fixtures.h"

namespace {

namespace fs = std::filesystem;
using app::TRgb;

TEST(JobListRules, RowSelectedAfterRemove) {
  struct Case {
    int removed, left, selected;
  } cases[] = {
      {4, 4, 3},   // the last of five: the new last row
      {1, 4, 1},   // the second of five: the new second row
      {0, 4, 0},   // the first: the new first row
      {0, 0, -1},  // the only row: nothing left to select
      {7, 3, 2},   // a position past the end clamps to the last row
  };
  for (const auto& c : cases)
    EXPECT_EQ(app::RowAfterRemove(c.removed, c.left), c.selected)
        << c.removed << " of " << c.left + 1;
}

TEST(JobListRules, JobCommandsNeedRowsAndSelection) {
  struct Case {
    int rows, selected;
    bool enabled;
  } cases[] = {{0, -1, false}, {0, 0, false}, {3, -1, false},
               {3, 0, true},   {3, 2, true},  {3, 3, false}};
  for (const auto& c : cases)
    EXPECT_EQ(app::JobCommandsEnabled(c.rows, c.selected), c.enabled)
        << c.rows << " rows, selected " << c.selected;
}

TEST(JobListRules, ColumnsAsTheListShowsThem) {
  const auto columns = app::JobColumns();
  ASSERT_EQ(columns.size(), 6u);
  const char* captions[] = {"Source",           "Length",   "Trimmed Length",
                            "Destination File", "Progress", "Edits"};
  const int widths[] = {140, 65, 90, 120, 60, 110};
  for (size_t i = 0; i < columns.size(); ++i) {
    EXPECT_STREQ(columns[i].Caption, captions[i]);
    EXPECT_EQ(columns[i].Width, widths[i]);
  }
}

TEST(OpenDialogFilters, ListAndPatterns) {
  const auto filters = app::OpenDialogFilters();
  ASSERT_EQ(filters.size(), 36u);
  EXPECT_STREQ(filters.front().Description, "All Supported Video Formats");
  EXPECT_STREQ(filters.back().Description, "All files (*.*)");
  // The audio list names OGG twice; the pattern list keeps it once.
  const auto audio = app::FilterPatterns(filters[1]);
  EXPECT_EQ(std::count(audio.begin(), audio.end(), "*.OGG"), 1);
  EXPECT_EQ(audio.front(), "*.MP3");
  EXPECT_EQ(audio.back(), "*.DTS");
  EXPECT_EQ(app::FilterPatterns(filters[4]), (std::vector<std::string>{"*.mpg", "*.mpeg"}));
}

TEST(OpenDialogFilters, SupportedNamesIgnoreCase) {
  struct Case {
    const char* name;
    bool supported;
  } cases[] = {{"a.mp4", true},        {"A.MKV", true},           {"dir/b.Flac", true},
               {"song.mp3", true},     {"c.rmvb", true},          {"notes.txt", false},
               {"picture.gif", false},  // only in its own filter entry
               {"mp4", false},         {"archive.mp4.gz", false}, {".mp4", false}};
  for (const auto& c : cases) EXPECT_EQ(app::IsSupportedMediaName(c.name), c.supported) << c.name;
}

TEST(OpenDialogFilters, DroppedFoldersGiveTheirMediaFilesSorted) {
  const fs::path root = testsupport::TempFolder("dropped");
  fs::create_directories(root / "b" / "deep");
  for (const char* name : {"z.mp4", "a.TXT", "b/deep/c.wav", "b/a.mkv", "m.AVI"})
    std::ofstream(root / name) << "x";
  fs::create_directories(root / "folder.mp4");  // a folder with a media name
  const std::vector<std::string> expected = {(root / "b/a.mkv").string(),
                                             (root / "b/deep/c.wav").string(),
                                             (root / "m.AVI").string(), (root / "z.mp4").string()};
  EXPECT_EQ(app::SupportedFilesInFolder(root.string()), expected);
  // Files pass as they are (whatever their names), folders are expanded in
  // place, and a path that does not exist is left for the add to skip.
  const std::string loose = (root / "a.TXT").string();
  auto expanded = app::ExpandDroppedPaths({loose, (root / "b").string(), "/no/such/file.mp4"});
  EXPECT_EQ(expanded,
            (std::vector<std::string>{loose, (root / "b/a.mkv").string(),
                                      (root / "b/deep/c.wav").string(), "/no/such/file.mp4"}));
}

TEST(JobRowStyle, ColoursBySelectionFocusAndParity) {
  const TRgb white{255, 255, 255}, odd{226, 230, 246};
  struct Case {
    int row;
    bool selected, focused;
    TRgb fill;
    std::optional<TRgb> frame;
  } cases[] = {
      {0, false, false, white, std::nullopt},
      {1, false, true, odd, std::nullopt},
      {2, false, false, white, std::nullopt},
      {3, true, true, TRgb{185, 204, 236}, TRgb{122, 160, 218}},
      {4, true, false, TRgb{229, 236, 248}, TRgb{152, 181, 226}},
  };
  for (const auto& c : cases) {
    const auto style = app::JobRowStyle({10, 40, 300, 58}, c.row, c.selected, c.focused);
    EXPECT_EQ(style.Fill, c.fill) << "row " << c.row;
    EXPECT_EQ(style.Frame, c.frame) << "row " << c.row;
    EXPECT_EQ(style.Bounds, (app::TRect{11, 40, 299, 58}));
  }
}

TEST(JobRowStyle, CheckBoxAndTick) {
  const auto mark = app::JobCheckMark({0, 20, 140, 38});
  EXPECT_EQ(mark.Box, (app::TRect{2, 22, 14, 36}));
  EXPECT_EQ(mark.Tick[0], (app::TPoint{4, 26}));
  EXPECT_EQ(mark.Tick[1], (app::TPoint{6, 31}));
  EXPECT_EQ(mark.Tick[2], (app::TPoint{11, 25}));
}

TEST(FormatRowStyle, PositionsOfCategoryAndEntryRows) {
  const app::TRect row{0, 40, 334, 60};
  const auto category = app::FormatRowLayout(row, true, false);
  EXPECT_EQ(category.Inner, (app::TRect{3, 40, 331, 60}));
  EXPECT_EQ(category.GlyphLeft, 4);
  EXPECT_EQ(category.IconLeft, 23);
  EXPECT_EQ(category.TextLeft, 48);
  EXPECT_EQ(category.TextTop, 42);
  EXPECT_FALSE(category.FocusFill);
  const auto entry = app::FormatRowLayout(row, false, true);
  EXPECT_EQ(entry.TextLeft, 28);
  EXPECT_EQ(entry.FocusFill, (app::TRect{2, 42, 332, 58}));
  EXPECT_EQ(entry.FocusFrame, (app::TRect{1, 41, 333, 59}));
  EXPECT_EQ(app::CentredTop(row, 20), 40);
  EXPECT_EQ(app::CentredTop(row, 16), 42);
  for (int x : {0, 19}) EXPECT_TRUE(app::PressTogglesCategory(x)) << x;
  for (int x : {-1, 20, 200}) EXPECT_FALSE(app::PressTogglesCategory(x)) << x;
}

TEST(ExceptionDisplay, PointAppendedAfterLettersOnly) {
  struct Case {
    const char* message;
    const char* shown;
  } cases[] = {{"Cannot open file", "Cannot open file."},
               {"Done.", "Done."},
               {"Failed!", "Failed!"},   // "!" sorts before "."
               {"Code 42", "Code 42."},  // digits sort after "."
               {"Path /", "Path /."},    // so does "/"
               {"", ""}};
  for (const auto& c : cases) EXPECT_EQ(app::ExceptionDisplayText(c.message), c.shown);
}

TEST(ExceptionDisplay, EngineExceptionsWarnOthersAreErrors) {
  EXPECT_EQ(app::DescribeException(media::EngineException("x")).Icon, platform::MsgIcon::Warning);
  EXPECT_EQ(app::DescribeException(std::runtime_error("x")).Icon, platform::MsgIcon::Error);
  EXPECT_EQ(app::DescribeException(std::runtime_error("Bad value")).Text, "Bad value.");
}

}  // namespace
