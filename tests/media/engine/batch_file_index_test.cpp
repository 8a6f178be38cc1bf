// The index of a batch's deferred files finds a file by the same rule as
// SameFile: another name of an existing file (hard or symbolic link, a
// relative path) by device and inode, a file not yet written by its
// path; the first recorded match of a task that still counts.
#include "media/engine/batch_file_index.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/fixtures.h"

namespace {
namespace fs = std::filesystem;

TEST(BatchFileIndex, FindsEveryNameOfAFileAndAFileNotYetWrittenByItsPath) {
  const std::string folder = testsupport::TempFolder("batch_file_index");
  const std::string input = folder + "/in.mp4";
  std::ofstream(input) << "source";
  fs::create_hard_link(input, folder + "/hard.mp4");
  fs::create_symlink(input, folder + "/soft.mp4");
  const std::string output = folder + "/out.avi";  // not written yet
  const int first = 0, second = 0;                 // two tasks, told apart by address
  media::TBatchFileIndex index;
  index.Add(&first, media::IdentifyFile(input), input, false);
  index.Add(&first, media::IdentifyFile(output), output, true);
  index.Add(&second, media::IdentifyFile(folder + "/hard.mp4"), folder + "/hard.mp4", false);
  const auto all = [](const void*) { return true; };

  const struct {
    const char* name;
    std::string asked;
    bool outputsOnly;
    std::string found;  // "" for no match
    bool output;
  } cases[] = {
      {"the input itself", input, false, input, false},
      {"a symbolic link to it", folder + "/soft.mp4", false, input, false},
      {"a relative path to it", fs::relative(input).string(), false, input, false},
      {"a hard link: the first recorded", folder + "/hard.mp4", false, input, false},
      {"inputs do not count for outputs only", input, true, "", false},
      {"the output not yet written", output, false, output, true},
      {"the output through another path", folder + "/./out.avi", true, output, true},
      {"another name", folder + "/other.avi", false, "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto match = index.Find(media::IdentifyFile(c.asked), c.outputsOnly, all);
    ASSERT_EQ(match.has_value(), !c.found.empty());
    if (!match) continue;
    EXPECT_EQ(match->Name, c.found);
    EXPECT_EQ(match->Output, c.output);
  }

  // A task that no longer counts (it has started) is passed over; one that
  // is removed is forgotten.
  const auto notFirst = [&first](const void* task) { return task != &first; };
  const auto match = index.Find(media::IdentifyFile(input), false, notFirst);
  ASSERT_TRUE(match.has_value());
  EXPECT_EQ(match->Name, folder + "/hard.mp4");
  index.Remove(&second);
  EXPECT_FALSE(index.Find(media::IdentifyFile(input), false, notFirst).has_value());
  index.Clear();
  EXPECT_TRUE(index.Empty());
  EXPECT_FALSE(index.Find(media::IdentifyFile(output), false, all).has_value());
}

}  // namespace
