// Temporary output files: which names are ours, and which of them a batch
// may remove (nobody holds them) and which not (a task is writing them).
#include "media/engine/work_file_lock.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/support/fixtures.h"

namespace {
namespace fs = std::filesystem;

TEST(WorkFileLock, OnlyTheTemporaryFilePatternIsOurs) {
  const struct {
    const char* name;
    bool ours;
  } cases[] = {
      {".clip_(new).mp4.a1b2c3.part", true},
      {".x.000000.part", true},
      {"clip_(new).mp4.a1b2c3.part", false},   // not hidden
      {".clip_(new).mp4.A1B2C3.part", false},  // capitals
      {".clip_(new).mp4.a1b2c.part", false},   // five letters
      {".clip_(new).mp4a1b2c3.part", false},   // no dot before them
      {".clip.mp4.a1b2c3.partial", false},
      {".a1b2c3.part", false},  // no name
      {".part", false},
  };
  for (const auto& c : cases) EXPECT_EQ(media::IsWorkFileName(c.name), c.ours) << c.name;
}

TEST(WorkFileLock, ABatchRemovesTheFilesNobodyHolds) {
  const std::string folder = testsupport::TempFolder("work_file_lock");
  const std::string stale = folder + "/.a.mp4.aaaaaa.part", held = folder + "/.b.mp4.bbbbbb.part";
  for (const std::string& file : {stale, held, folder + "/c.mp4.cccccc.part"})
    std::ofstream(file) << "data";
  media::TWorkFileLock lock;
  ASSERT_TRUE(lock.Acquire(held));
  EXPECT_EQ(media::RemoveStaleWorkFiles(folder), 1);
  EXPECT_FALSE(fs::exists(stale));
  EXPECT_TRUE(fs::exists(held));
  EXPECT_TRUE(fs::exists(folder + "/c.mp4.cccccc.part"));  // not of the pattern
  // A second lock on a held file is refused; once released it goes.
  media::TWorkFileLock other;
  EXPECT_FALSE(other.Acquire(held));
  lock.Release();
  EXPECT_EQ(media::RemoveStaleWorkFiles(folder), 1);
  EXPECT_FALSE(fs::exists(held));
  // A file removed before it was locked cannot be locked: its writer makes
  // another.
  EXPECT_FALSE(lock.Acquire(held));
}

}  // namespace
