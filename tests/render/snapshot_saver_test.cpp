// Snapshot files: which of the four files the flags ask for, their sizes
// and contents as the ffprobe tool reads them, and the fallback folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/message_box.h"
#include "render/snapshot_saver.h"
#include "tests/support/fixtures.h"

namespace {
namespace fs = std::filesystem;

class SnapshotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = testsupport::TempFolder("snapshot");
    // Two levels deep, so saving must create the missing parent folders.
    snaps_ = folder_ + "/snaps/deeper";
    // Each message is kept as "caption: text" and answered Ok, so no dialog shows; TearDown
    // removes the handler.
    platform::SetMessageBoxHandler([this](const platform::MessageRequest& r) {
      messages_.push_back(r.caption + ": " + r.text);
      return platform::MsgAnswer::Ok;
    });
    full_.SetSize(64, 36);
    // Fill takes blue, green, red in that order, as SetPixel's Bgr does.
    full_.Fill(0, 0, 255);  // red
    small_.SetSize(30, 17);
    small_.Fill(255, 0, 0);  // blue
  }
  void TearDown() override { platform::SetMessageBoxHandler(nullptr); }

  platform::IniFile Settings(const std::string& flags) {
    // Each call rewrites the file, so only this row's flags apply.
    std::ofstream(folder_ + "/settings.ini") << "[settings]\nSnapOutPutDir=" << snaps_ << "\n"
                                             << flags;
    return platform::IniFile(folder_ + "/settings.ini");
  }

  std::string folder_, snaps_;
  std::vector<std::string> messages_;
  platform::Bitmap24 full_, small_;
};

TEST_F(SnapshotTest, FlagsChooseTheFilesAndOnlyOneIsOn) {
  struct Row {
    const char* flags;
    std::vector<std::string> files;
  };
  // By default all four files are written. snapJpg=0 drops the JPEGs, and snapBmp=0 with
  // snapSmallSize=2 leaves only the full JPEG. Both sizes at 0 write nothing, yet give no message.
  const Row rows[] = {
      {"", {"Snapshot_full.bmp", "Snapshot_small.bmp", "Snapshot_full.jpg", "Snapshot_small.jpg"}},
      {"snapJpg=0\n", {"Snapshot_full.bmp", "Snapshot_small.bmp"}},
      {"snapSmallSize=2\nsnapBmp=0\n", {"Snapshot_full.jpg"}},
      {"snapFullSize=0\nsnapSmallSize=0\n", {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.flags);
    // Clearing the folder lets every row start from the unnumbered names.
    fs::remove_all(folder_ + "/snaps");
    platform::IniFile settings = Settings(row.flags);
    const app::TSnapshotResult result = app::SaveSnapshot(settings, full_, small_);
    std::vector<std::string> expected;
    for (const auto& name : row.files) expected.push_back(snaps_ + "/" + name);
    EXPECT_EQ(result.Written, expected);
    EXPECT_TRUE(result.Failed.empty());
  }
  EXPECT_TRUE(messages_.empty());
}

TEST_F(SnapshotTest, PicturesAsFfprobeReadsThemAndTheNextSnapshotTakesTheNextNumber) {
  platform::IniFile settings = Settings("jpgCmp=90\n");
  // The first shot takes the unnumbered names, so the next one gets number 2.
  app::SaveSnapshot(settings, small_, small_);  // kept beside the next shots
  const app::TSnapshotResult result = app::SaveSnapshot(settings, full_, small_);
  EXPECT_EQ(result.Written,
            (std::vector<std::string>{
                snaps_ + "/Snapshot_full_2.bmp", snaps_ + "/Snapshot_small_2.bmp",
                snaps_ + "/Snapshot_full_2.jpg", snaps_ + "/Snapshot_small_2.jpg"}));
  EXPECT_EQ(testsupport::FfprobeEntries(snaps_ + "/Snapshot_full_2.bmp",
                                        "stream=codec_name,width,height"),
            "codec_name=bmp\nwidth=64\nheight=36\n");
  EXPECT_EQ(testsupport::FfprobeEntries(snaps_ + "/Snapshot_small_2.jpg",
                                        "stream=codec_name,width,height"),
            "codec_name=mjpeg\nwidth=30\nheight=17\n");
  // The first shot is still there as it was.
  EXPECT_EQ(
      testsupport::FfprobeEntries(snaps_ + "/Snapshot_full.bmp", "stream=codec_name,width,height"),
      "codec_name=bmp\nwidth=30\nheight=17\n");
  // Any name of a shot taken moves the whole shot on: only the small
  // JPEG of number 3 exists, so the next shot is number 4.
  testsupport::WriteFile(snaps_ + "/Snapshot_small_3.jpg", "x");
  const app::TSnapshotResult fourth = app::SaveSnapshot(settings, full_, small_);
  EXPECT_EQ(fourth.Written.front(), snaps_ + "/Snapshot_full_4.bmp");
  EXPECT_EQ(app::SnapshotStatusText(fourth),
            "Snapshot saved: Snapshot_full_4.bmp, Snapshot_small_4.bmp, Snapshot_full_4.jpg, "
            "Snapshot_small_4.jpg in " +
                snaps_);
  // An empty result gives the "no file chosen" text rather than an empty list.
  EXPECT_EQ(app::SnapshotStatusText({}), "No snapshot file is chosen in the settings.");
  // The folder is named once, from the written file, and failed files follow "not written:".
  EXPECT_EQ(app::SnapshotStatusText({{"/s/a.jpg"}, {"/s/b.bmp"}}),
            "Snapshot saved: a.jpg in /s; not written: b.bmp");
  // The full picture is red: the first pixel decoded by the ffmpeg tool.
  std::string rgb;
  // ffmpeg decodes the first frame to raw rgb24 bytes, so the first three bytes are red, green and
  // blue; JPEG is lossy, so only bounds are checked.
  ASSERT_EQ(testsupport::RunProgram({"ffmpeg", "-v", "error", "-i", snaps_ + "/Snapshot_full_2.jpg",
                                     "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "rgb24", "-"},
                                    &rgb),
            0);
  ASSERT_GE(rgb.size(), 3u);
  EXPECT_GT(static_cast<unsigned char>(rgb[0]), 230);
  EXPECT_LT(static_cast<unsigned char>(rgb[2]), 30);
}

TEST_F(SnapshotTest, AFolderThatCannotBeCreatedFallsBackWithTheWarning) {
  const std::string blocker = folder_ + "/file";
  std::ofstream(blocker) << "x";
  snaps_ = blocker + "/snaps";  // below a file: cannot be created
  const std::string home = folder_ + "/home";
  fs::create_directories(home);
  // HOME and XDG_CONFIG_HOME point into the temporary folder, so the fallback folder is made
  // there.
  setenv("HOME", home.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
  platform::IniFile settings = Settings("snapJpg=0\nsnapSmallSize=0\n");
  const app::TSnapshotResult result = app::SaveSnapshot(settings, full_, small_);
  ASSERT_EQ(messages_.size(), 1u);
  // rfind at position 0 checks that the message starts with this text.
  EXPECT_EQ(messages_[0].rfind("Warning: Cannot create output directory:" + snaps_, 0), 0u)
      << messages_[0];
  ASSERT_EQ(result.Written.size(), 1u);
  EXPECT_TRUE(fs::exists(result.Written[0]));
  // The file lands under the temporary home, where the fallback folder is.
  EXPECT_EQ(result.Written[0].rfind(home, 0), 0u) << result.Written[0];
  // SaveSnapshot also changes SnapOutPutDir in the settings away from the folder that could not be
  // created.
  EXPECT_NE(settings.ReadString("settings", "SnapOutPutDir", ""), snaps_);
}

}  // namespace
