// The preferences dialog's rules: what it shows from section "settings",
// the linked check boxes, Default, Ok, Open and Browse.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "app/preference_model.h"
#include "app/settings_keys.h"
#include "platform/message_box.h"
#include "tests/support/fixtures.h"

namespace {
namespace fs = std::filesystem;

// Each test gets a fresh temp folder whose home already holds Videos/videoconverter, plus a
// settings file path and a message box handler that records instead of showing.
class PreferenceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = testsupport::TempFolder("preferences");
    home_ = root_ + "/home";
    fs::create_directories(home_ + "/Videos/videoconverter");
    // HOME points into the temp folder, so the default folders the model derives, like home_ +
    // "/Videos/videoconverter", land there.
    env_.Set("HOME", home_.c_str());
    env_.Set("XDG_CONFIG_HOME", nullptr);
    settings_ = root_ + "/settings.ini";
    // Every box is answered Ok and kept as "caption|text", so a test can compare the exact
    // warning, e.g. "Warning|The path /d is not a valid directory."
    platform::SetMessageBoxHandler([this](const platform::MessageRequest& r) {
      messages_.push_back(r.caption + "|" + r.text);
      return platform::MsgAnswer::Ok;
    });
  }
  // The handler captures this, so it is removed before the fixture goes away.
  void TearDown() override { platform::SetMessageBoxHandler(nullptr); }

  // Replaces the whole file; an empty string leaves a file with no [settings] section at all.
  void Write(const std::string& text) { std::ofstream(settings_) << text; }
  std::string Read(const char* key) const {
    // "<absent>" tells a missing key apart from one stored empty.
    return platform::IniFile(settings_).ReadString("settings", key, "<absent>");
  }

  testsupport::ScopedEnvironment env_;
  std::string root_, home_, settings_;
  std::vector<std::string> messages_;
};

TEST_F(PreferenceTest, ShowingReadsTheSettings) {
  const std::string snaps = root_ + "/snaps";
  fs::create_directories(snaps);
  struct Case {
    std::string settings;
    app::TPreferenceState shown;
  };
  // The cases run in order on one model, so the third relies on the boxes the second left. Key
  // names match in any case (Priority, priority). Quality is held within 1..100 (500 shows 100, -4
  // shows 1) and priority within -1..3 (9 shows 3, -3 shows -1).
  const Case cases[] = {
      {"", {home_ + "/Videos/videoconverter", true, true, true, true, true, 30, 1}},
      {"[settings]\nSnapOutPutDir=" + snaps +
           "\nsnapFullSize=0\nsnapBmp=0\nsnapJpg=0\njpgCmp=55\nPriority=3\n",
       {snaps, false, true, false, false, false, 55, 3}},
      // 2 leaves the boxes as the previous showing left them.
      {"[settings]\nSnapOutPutDir=" + snaps +
           "\nsnapFullSize=2\nsnapBmp=2\nsnapJpg=2\njpgCmp=500\npriority=9\n",
       {snaps, false, true, false, false, false, 100, 3}},
      // A folder nothing can be written to is replaced and stored.
      {"[settings]\nSnapOutPutDir=" + root_ + "/missing\njpgCmp=-4\npriority=-3\n",
       {home_ + "/videoconverter", true, true, true, true, true, 1, -1}},
  };
  app::TPreferenceModel model(settings_);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.settings);
    Write(c.settings);
    model.Show();
    const app::TPreferenceState& s = model.State();
    EXPECT_EQ(s.Folder, c.shown.Folder);
    EXPECT_EQ(s.FullSize, c.shown.FullSize);
    EXPECT_EQ(s.SmallSize, c.shown.SmallSize);
    EXPECT_EQ(s.Bmp, c.shown.Bmp);
    EXPECT_EQ(s.Jpg, c.shown.Jpg);
    EXPECT_EQ(s.QualityEnabled, c.shown.QualityEnabled);
    EXPECT_EQ(s.Quality, c.shown.Quality);
    EXPECT_EQ(s.Priority, c.shown.Priority);
  }
  // Only the fourth case's replacement folder was written back, and replacing it raised no
  // message.
  EXPECT_EQ(Read("SnapOutPutDir"), home_ + "/videoconverter");
  EXPECT_TRUE(messages_.empty());
}

TEST_F(PreferenceTest, AtLeastOneSizeAndOneFormatStayChecked) {
  app::TPreferenceModel model(settings_);
  model.Show();
  model.SetSmallSize(false);
  // With SmallSize already off, FullSize is the last size, so unchecking it is undone.
  model.SetFullSize(false);  // the last one re-checks itself
  EXPECT_TRUE(model.State().FullSize);
  EXPECT_FALSE(model.State().SmallSize);
  model.SetSmallSize(true);
  model.SetFullSize(false);
  model.SetSmallSize(false);
  EXPECT_FALSE(model.State().FullSize);
  EXPECT_TRUE(model.State().SmallSize);

  // Unchecking Jpg disables the quality field, and Bmp is then the only format, so SetBmp(false)
  // is refused.
  model.SetJpg(false);
  EXPECT_FALSE(model.State().QualityEnabled);
  model.SetBmp(false);
  EXPECT_TRUE(model.State().Bmp);
  model.SetJpg(true);
  EXPECT_TRUE(model.State().QualityEnabled);
  // Here Bmp goes off first, leaving Jpg as the last format, so Jpg stays checked and quality
  // stays enabled.
  model.SetBmp(false);
  model.SetJpg(false);
  EXPECT_TRUE(model.State().Jpg);
  EXPECT_TRUE(model.State().QualityEnabled);
}

TEST_F(PreferenceTest, DefaultThenOkStoresBmpFullSizeQuality20PriorityNormal) {
  Write("[settings]\nsnapSmallSize=1\nsnapJpg=1\njpgCmp=80\npriority=3\n");
  app::TPreferenceModel model(settings_);
  model.Show();
  // Default changes only the shown state; the file still holds jpgCmp=80 until Ok writes every
  // key.
  model.Default();
  EXPECT_EQ(Read("jpgCmp"), "80");  // nothing written before Ok
  model.Ok();
  EXPECT_EQ(Read("snapBmp"), "1");
  EXPECT_EQ(Read("snapJpg"), "0");
  EXPECT_EQ(Read("snapFullSize"), "1");
  EXPECT_EQ(Read("snapSmallSize"), "0");
  EXPECT_EQ(Read("jpgCmp"), "20");
  EXPECT_EQ(Read("priority"), "1");
  EXPECT_EQ(Read("snapOutPutDir"), home_ + "/Videos/videoconverter");
}

TEST_F(PreferenceTest, OpenAndBrowse) {
  const std::string snaps = root_ + "/snaps";
  fs::create_directories(snaps);
  Write("[settings]\nSnapOutPutDir=" + snaps + "\n");
  app::TPreferenceModel model(settings_);
  model.Show();
  // Open uses the folder currently shown.
  EXPECT_EQ(model.FolderToOpen(), snaps);

  model.Browse("/d");  // a root: refused, nothing changes
  EXPECT_EQ(model.State().Folder, snaps);
  EXPECT_EQ(messages_, (std::vector<std::string>{"Warning|The path /d is not a valid directory."}));

  // A chosen folder is stored at once, even when the dialog is cancelled.
  const std::string other = root_ + "/other";
  fs::create_directories(other);
  model.Browse(other);
  EXPECT_EQ(model.State().Folder, other);
  EXPECT_EQ(Read("SnapOutPutDir"), other);
  // An empty choice leaves the folder as it was.
  model.Browse("");
  EXPECT_EQ(model.State().Folder, other);
}

}  // namespace
