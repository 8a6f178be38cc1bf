// Output file names: numbering until a name is free, the fallback folder
// when the output folder cannot be made, and the destination's display
// texts.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/output_naming.h"
#include "app/settings_keys.h"
#include "platform/message_box.h"
#include "tests/support/fixtures.h"

namespace {
namespace fs = std::filesystem;

using testsupport::WriteFile;

// Each test gets its own temporary root with HOME pointed at root/home, which is created so that
// the fallback folder Videos/videoconverter can be made inside it. TearDown drops the message box
// handler, since a handler that captures test locals must not outlive the test.
class OutputNameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = testsupport::TempFolder("output_name");
    environment_.Set("HOME", (root_ + "/home").c_str());
    fs::create_directories(root_ + "/home");
  }
  void TearDown() override { platform::SetMessageBoxHandler(nullptr); }
  std::string root_;
  testsupport::ScopedEnvironment environment_;
};

TEST_F(OutputNameTest, NumbersTheNameUntilItIsFree) {
  const std::string out = root_ + "/out";  // no trailing "/"
  fs::create_directories(out);
  platform::IniFile settings(root_ + "/settings.ini");
  settings.WriteString("settings", "OutPutDir", out);

  // In an empty folder the first name is clip_(new).mp4. Once clip_(new) and clip_(new_1) exist,
  // counting goes on with _(new_2), so numbering starts at 1 after the bare "(new)".
  EXPECT_EQ(app::MakeOutputFileName(settings, "/e/a/clip.avi", ".mp4"), out + "/clip_(new).mp4");
  WriteFile(out + "/clip_(new).mp4", "x");
  WriteFile(out + "/clip_(new_1).mp4", "x");
  EXPECT_EQ(app::MakeOutputFileName(settings, "/e/a/clip.avi", ".mp4"), out + "/clip_(new_2).mp4");
  // A folder of that name takes the name as well; only the last extension goes.
  fs::create_directories(out + "/clip_(new_2).mp4");
  // The trailing "/" of the folder gives the same single separator as the folder without it.
  EXPECT_EQ(app::MakeOutputFileNameIn(out + "/", "/e/a/clip.avi", ".mp4"),
            out + "/clip_(new_3).mp4");
  // Only the last extension is cut, so "my.holiday" stays whole, and the given suffix "_ipod.mp4"
  // follows "(new)" as it stands.
  EXPECT_EQ(app::MakeOutputFileNameIn(out, "/e/my.holiday.mkv", "_ipod.mp4"),
            out + "/my.holiday_(new)_ipod.mp4");
}

TEST_F(OutputNameTest, AFolderThatCannotBeMadeFallsBackAndTheNameIsFormedThere) {
  // A plain file in the path makes its child folder impossible to create.
  WriteFile(root_ + "/plainfile", "not a folder");
  const std::string bad = root_ + "/plainfile/out";
  platform::IniFile settings(root_ + "/settings.ini");
  settings.WriteString("settings", "OutPutDir", bad);
  std::vector<platform::MessageRequest> shown;
  // Every request is recorded and answered with Ok, so no real box appears and the test can check
  // the exact wording.
  platform::SetMessageBoxHandler([&](const platform::MessageRequest& r) {
    shown.push_back(r);
    return platform::MsgAnswer::Ok;
  });

  const std::string name = app::MakeOutputFileName(settings, "/src/clip.avi", ".mp4");

  const std::string fallback = root_ + "/home/Videos/videoconverter";
  EXPECT_EQ(name, fallback + "/clip_(new).mp4");
  EXPECT_TRUE(fs::is_directory(fallback));
  // The fallback folder is written back to the settings, so later calls go straight there.
  EXPECT_EQ(app::settings::ReadText(settings, app::settings::Key::OutPutDir), fallback);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].caption, "Warning");
  EXPECT_EQ(shown[0].text, "Cannot create output directory:" + bad +
                               ".It will create default directory " + fallback + "!");
}

TEST(OutputNames, DisplayNames) {
  EXPECT_EQ(app::DisplayExtension("mp4"), ".mp4");
  EXPECT_EQ(app::DisplayExtension("ts"), ".ts");
  EXPECT_EQ(app::FileNamePart("/home/u/Videos/clip_(new)_ipod.mp4"), "clip_(new)_ipod.mp4");
  EXPECT_EQ(app::FileNamePart("clip.mp4"), "clip.mp4");
  // A path that ends in "/" has an empty name part.
  EXPECT_EQ(app::FileNamePart("/a/b/"), "");
}

}  // namespace
