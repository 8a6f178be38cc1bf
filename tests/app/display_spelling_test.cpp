// The spelling a user reads: the misspelled words of the catalogue and the
// windows put right for display, and a format list that still finds an
// entry by its name as stored (old spelling) or as shown.
#include <gtest/gtest.h>

#include "app/display_spelling.h"
#include "app/format_list.h"
#include "tests/support/fixtures.h"

namespace {

TEST(DisplaySpelling, PutsTheMisspelledWordsRight) {
  const struct {
    const char* written;
    const char* read;
  } cases[] = {
      {"DVD - NTSC MPEG-2 Moive (*.mpg)", "DVD - NTSC MPEG-2 Movie (*.mpg)"},
      {"General Video formates", "General Video formats"},
      {"AAC Advenced Audio Codec (*.aac)", "AAC Advanced Audio Codec (*.aac)"},
      {"WMA - Windows Meida Audio (*.wma)", "WMA - Windows Media Audio (*.wma)"},
      {"Nitendeo Wii AVI Video (*.avi)", "Nintendo Wii AVI Video (*.avi)"},
      {"AAC for iPod/iPhone/iPad/iTuns (*.m4a)", "AAC for iPod/iPhone/iPad/iTunes (*.m4a)"},
      {"Maceomeida Flash files (*.swf)", "Macromedia Flash files (*.swf)"},
      {"Video Infomation", "Video Information"},
      {"Moive Moive", "Movie Movie"},
      {"Apple iPod Video MPEG-4 Movie (*.mp4)", "Apple iPod Video MPEG-4 Movie (*.mp4)"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(app::DisplaySpelling(c.written), c.read) << c.written;
}

TEST(DisplaySpelling, AnEntryIsFoundByItsStoredAndItsShownName) {
  platform::IniFile settings(testsupport::TempFolder("display_spelling") + "/settings.ini");
  app::TFormatList list;
  list.Build(settings);
  ASSERT_TRUE(list.Toggle(list.FindCategoryRow(22)));
  const int stored = list.FindRowByText("DVD - NTSC MPEG-2 Moive (*.mpg)");
  ASSERT_GE(stored, 0);
  EXPECT_EQ(list.FindRowByText("DVD - NTSC MPEG-2 Movie (*.mpg)"), stored);
  EXPECT_EQ(list.Rows()[stored].Text, "DVD - NTSC MPEG-2 Moive (*.mpg)");  // as stored
}

}  // namespace
