// Putting a file in place never replaces what is already there.
#include "platform/rename_no_replace.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/support/fixtures.h"

namespace {
namespace fs = std::filesystem;

// Reads the whole file as bytes; a file that cannot be opened gives "".
std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(RenameNoReplace, MovesToAFreeNameAndRefusesEveryTakenOne) {
  const std::string folder = testsupport::TempFolder("rename_no_replace");
  const std::string from = folder + "/.work.part";
  std::ofstream(from) << "new output";
  std::ofstream(folder + "/file") << "the user's";
  fs::create_directory(folder + "/folder");
  fs::create_symlink("missing-target", folder + "/dangling");
  // A file, a folder and a dangling link each count as taken and give EEXIST; the dangling link
  // counts even though its target is missing.
  for (const char* taken : {"file", "folder", "dangling"}) {
    SCOPED_TRACE(taken);
    EXPECT_EQ(platform::RenameNoReplace(from, folder + "/" + taken), EEXIST);
    // A refused move leaves the source file whole, so a later move can still use it.
    EXPECT_EQ(ReadText(from), "new output");
  }
  EXPECT_EQ(ReadText(folder + "/file"), "the user's");
  EXPECT_TRUE(fs::is_directory(folder + "/folder"));
  EXPECT_TRUE(fs::is_symlink(folder + "/dangling"));

  // Success returns 0; failures return an errno value, as ENOENT for a missing source shows.
  EXPECT_EQ(platform::RenameNoReplace(from, folder + "/free"), 0);
  EXPECT_FALSE(fs::exists(from));
  EXPECT_EQ(ReadText(folder + "/free"), "new output");
  EXPECT_EQ(platform::RenameNoReplace(folder + "/gone", folder + "/other"), ENOENT);
}

}  // namespace
