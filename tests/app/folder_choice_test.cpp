// The rules for a folder chosen with "Browse" (main window and preferences)
// and the refusal of folders on CD-ROMs.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

#include "app/folder_rules.h"
#include "platform/folders.h"
#include "platform/message_box.h"
#include "tests/support/fixtures.h"

namespace {
namespace fs = std::filesystem;
using app::settings::Key;

// Each test gets its own temporary root holding a fake home and an "out" folder. Message boxes are
// captured instead of shown.
class FolderChoiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = testsupport::TempFolder("folder_choice");
    // HOME points into the temporary root, so the expected fallback folder,
    // root_/home/videoconverter, is created inside it.
    env_.Set("HOME", (root_ + "/home").c_str());
    env_.Set("XDG_CONFIG_HOME", nullptr);
    fs::create_directories(root_ + "/home");
    fs::create_directories(root_ + "/out");
    // Each message is recorded as "caption|text" and answered Ok, so no dialog waits for input and
    // the exact wording can be compared.
    platform::SetMessageBoxHandler([this](const platform::MessageRequest& r) {
      messages_.push_back(r.caption + "|" + r.text);
      return platform::MsgAnswer::Ok;
    });
  }
  // The handler captures this fixture, so it is reset before the fixture's vector is destroyed.
  void TearDown() override { platform::SetMessageBoxHandler(nullptr); }

  testsupport::ScopedEnvironment env_;
  std::string root_;
  std::vector<std::string> messages_;
};

// A result of nullopt means the folder box keeps its text. When the chosen folder cannot be
// written, the fallback is both returned and stored, with a warning naming the login.
TEST_F(FolderChoiceTest, ChosenFolderRules) {
  const std::string login = platform::LoginName();
  struct Case {
    const char* name;
    std::string shown, chosen;
    std::optional<std::string> result;  // the folder box's next text
    std::string stored;                 // "" when nothing is stored
    std::string message;
  };
  const std::string out = root_ + "/out";
  const std::string missing = root_ + "/no/such/folder";
  const std::string fallback = root_ + "/home/videoconverter";
  const Case cases[] = {
      {"cancel", out, "", std::nullopt, "", ""},
      {"the folder already shown", out, out, std::nullopt, "", ""},
      {"a writable folder", "/elsewhere", out, out, out, ""},
      {"a root path", out, "/", std::nullopt, "", "Warning|The path / is not a valid directory."},
      {"three characters", out, "/ab", std::nullopt, "",
       "Warning|The path /ab is not a valid directory."},
      {"a folder nothing can be written to", out, missing, fallback, fallback,
       "Warning|You login as " + login +
           " .You don't have permission to write to directory:" + missing},
  };
  // Both folder keys must follow the same rules. Each case and key pair writes a separate settings
  // file, so nothing stored by one case is read by another.
  for (const Key key : {Key::OutPutDir, Key::SnapOutPutDir}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      const std::string path = root_ + "/settings-" + c.name + std::to_string(int(key)) + ".ini";
      platform::IniFile ini(path);
      // Messages are cleared so each case sees only its own warnings.
      messages_.clear();
      EXPECT_EQ(app::ApplyChosenFolder(ini, key, c.shown, c.chosen), c.result);
      EXPECT_EQ(app::settings::ReadText(ini, key, ""), c.stored);
      EXPECT_EQ(messages_, c.message.empty() ? std::vector<std::string>{}
                                             : std::vector<std::string>{c.message});
    }
  }
}

TEST_F(FolderChoiceTest, AReadOnlyFolderGivesThePermissionMessage) {
  // The root user can write despite the mode, so the permission path would not be reached.
  if (geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
  const std::string folder = root_ + "/readonly";
  fs::create_directories(folder);
  ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
  platform::IniFile ini(root_ + "/settings.ini");
  const auto result = app::ApplyChosenFolder(ini, Key::OutPutDir, "", folder);
  // Write permission is restored before any assertion can end the test, so the temporary folder
  // can still be removed.
  chmod(folder.c_str(), 0755);
  EXPECT_EQ(result, root_ + "/home/videoconverter");
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_NE(messages_[0].find("permission to write to directory:" + folder), std::string::npos);
}

// An iso9660 or udf file system in any letter case, or a device like /dev/sr0, counts as a CD-ROM.
// An empty volume does not.
TEST(CdRomVolume, OpticalFileSystemsAndDevices) {
  struct Case {
    app::TFolderVolume volume;
    bool cdrom;
  };
  const Case cases[] = {
      {{"iso9660", "/dev/loop3"}, true},
      {{"udf", "/dev/sdb1"}, true},
      {{"UDF", "/dev/sdb1"}, true},
      {{"ext4", "/dev/sr0"}, true},
      {{"ext4", "/dev/sda1"}, false},
      {{"tmpfs", "tmpfs"}, false},
      {{"", ""}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(app::IsCdRomVolume(c.volume), c.cdrom)
        << c.volume.FileSystemType << " " << c.volume.Device;
  }
}

}  // namespace
