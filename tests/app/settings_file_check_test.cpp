// A settings file that holds no settings: the desktop program keeps it as
// NAME.bak, installs the shipped one and has a text to tell the user; any
// other file (good, empty, a folder) is left alone.
#include "app/settings_file_check.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "tests/support/fixtures.h"

namespace {
namespace fs = std::filesystem;

// Reads the file as raw bytes, so the binary junk and the shipped text compare byte for byte with
// what was written.
std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class SettingsFileCheck : public ::testing::Test {
 protected:
  // Each test gets its own temporary root: a resources folder holding the shipped settings text
  // and an empty user folder. file_ is the user's settings path, which no test has created yet.
  void SetUp() override {
    const std::string root = testsupport::TempFolder("settings_check");
    resources_ = root + "/res/";
    settings_ = root + "/user/";
    fs::create_directories(resources_);
    fs::create_directories(settings_);
    std::ofstream(resources_ + "veyvideoconverter.ini") << "[settings]\nmute=1\n";
    file_ = settings_ + "veyvideoconverter.ini";
  }
  std::string resources_, settings_, file_;
};

TEST_F(SettingsFileCheck, JunkIsKeptAsBakAndTheShippedSettingsComeBack) {
  // The literal is split after "\x7f" because E is a hex digit; written together, "\x7fE" would be
  // read as a single escape.
  const std::string junk =
      "\x7f"
      "ELF\x01\x02 binary junk\n";
  std::ofstream(file_, std::ios::binary) << junk;
  // The returned text is what the user is told; an empty string means the call did nothing.
  const std::string told = app::SetAsideDamagedSettingsFile(resources_, settings_);
  EXPECT_EQ(told, "The settings file " + file_ + " held no settings. It was kept as " + file_ +
                      ".bak and the settings were reset.");
  EXPECT_EQ(ReadText(file_ + ".bak"), junk);
  EXPECT_EQ(ReadText(file_), "[settings]\nmute=1\n");
  // Once reset, nothing more happens at the next start.
  EXPECT_EQ(app::SetAsideDamagedSettingsFile(resources_, settings_), "");
  // The second call must not overwrite the kept .bak with the restored file.
  EXPECT_EQ(ReadText(file_ + ".bak"), junk);
}

TEST_F(SettingsFileCheck, GoodEmptyMissingAndFolderAreLeftAlone) {
  const struct {
    const char* label;
    std::function<void()> make;
  } cases[] = {
      {"good", [this] { std::ofstream(file_) << "[settings]\nvolume=99\n"; }},
      {"empty", [this] { std::ofstream{file_}; }},
      {"missing", [] {}},
      {"folder", [this] { fs::create_directories(file_); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // The path is cleared before every case; remove_all is needed because the folder case leaves a
    // directory behind.
    fs::remove_all(file_);
    c.make();
    // The state is recorded first so the checks can show that nothing was created, removed or
    // rewritten. A folder has no text to compare, so it records an empty string.
    const bool existed = fs::exists(file_);
    const std::string before = fs::is_regular_file(file_) ? ReadText(file_) : "";
    EXPECT_EQ(app::SetAsideDamagedSettingsFile(resources_, settings_), "");
    EXPECT_FALSE(fs::exists(file_ + ".bak"));
    EXPECT_EQ(fs::exists(file_), existed);
    if (fs::is_regular_file(file_)) {
      EXPECT_EQ(ReadText(file_), before);
    }
  }
}

}  // namespace
