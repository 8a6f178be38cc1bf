// The Destination column's names: the extension of the chosen format, the
// output folder, names taken by files there and by the checked rows above,
// and a change of format or folder renaming every row.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/destination_names.h"
#include "tests/support/fixtures.h"

namespace {

// A new row's record for a source file.
app::TlvFilesRecord Source(const std::string& path) {
  return app::NewFilesRecord(0, path, "", 0, "lbox");
}

TEST(DestinationNames, RowsGetTheNamesABatchWouldWrite) {
  const std::string out = testsupport::TempFolder("destination_names");
  testsupport::WriteFile(out + "/taken_(new).mp3", "x");
  app::TJobList jobs;
  for (const char* source : {"/a/clip.avi", "/b/clip.mkv", "/c/clip.mov", "/d/taken.avi"})
    jobs.AddRow(Source(source), "");
  jobs.SetChecked(1, false);  // an unchecked row keeps no name from the rows below

  app::UpdateDestinations(jobs, out, ".mp3");
  const char* expected[] = {"clip_(new).mp3", "clip_(new_1).mp3", "clip_(new_1).mp3",
                            "taken_(new_1).mp3"};
  for (int row = 0; row < jobs.RowCount(); ++row) {
    EXPECT_EQ(jobs.Text(row, app::jcDestination), expected[row]) << row;
    EXPECT_EQ(jobs.Record(row).OutputFile, out + "/" + expected[row]) << row;
    EXPECT_EQ(jobs.ToolTip(row, app::jcDestination), out + "/" + expected[row]) << row;
  }
}

TEST(DestinationNames, FormatAndFolderComeFromTheSettings) {
  const std::string root = testsupport::TempFolder("destination_settings");
  platform::IniFile settings(root + "/settings.ini");
  platform::IniFile presets(root + "/presets.ini");
  presets.WriteString("formatInfo7", "FileExt", "mp3");
  settings.WriteString("settings", "OutPutDir", root + "/music");
  app::TJobList jobs;
  jobs.AddRow(Source("/v/song.wav"), "song_(new)_ipod.mp4");

  settings.WriteString("settings", "FormatCode", "7");
  EXPECT_EQ(app::ChosenFormatExtension(settings, presets), ".mp3");
  app::UpdateDestinations(jobs, settings, presets);
  EXPECT_EQ(jobs.Text(0, app::jcDestination), "song_(new).mp3");
  EXPECT_EQ(jobs.Record(0).OutputFile, root + "/music/song_(new).mp3");

  // A format the preset file does not know: the default container.
  settings.WriteString("settings", "FormatCode", "99");
  settings.WriteString("settings", "OutPutDir", root + "/video/");
  app::UpdateDestinations(jobs, settings, presets);
  EXPECT_EQ(jobs.Record(0).OutputFile, root + "/video/song_(new).mp4");
}

}  // namespace
