// Adding files to the job list: a file that is not a regular file is
// refused with stat() before anything opens it (a named pipe would block
// the window), and every refusal comes with its reason.
#include "app/job_adder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "app/skipped_files.h"
#include "tests/support/fixtures.h"
#include "tests/support/media_fixtures.h"
#include "tests/support/real_libraries.h"

namespace {

TEST(JobAdder, RefusesWhatIsNotARegularFileAndSaysWhyForEveryRefusal) {
  testsupport::LoadRealLibraries();
  const std::string folder = testsupport::TempFolder("job_adder");
  const std::string pipe = folder + "/pipe.mp4";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  const std::string broken = folder + "/broken.avi";
  std::ofstream(broken) << "this is not a video";
  platform::IniFile settings(folder + "/settings.ini");
  const platform::IniFile formats(folder + "/formats.ini");
  app::TJobAdder adder(settings, formats);

  const struct {
    std::string file;
    std::string reason;  // "" for a file that becomes a row
  } cases[] = {
      {pipe, "it is a named pipe, not a regular file"},
      {"/dev/zero", "it is a character device, not a regular file"},
      {folder, app::kSkipNoMediaInFolder},
      {folder + "/missing.mp4", app::kSkipMissing},
      {testsupport::Wav(), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const auto job = adder.Probe(0, c.file);
    EXPECT_EQ(job.has_value(), c.reason.empty());
    EXPECT_EQ(adder.SkipReason(), c.reason);
  }
  // A file the probe cannot open is not media.
  EXPECT_FALSE(adder.Probe(0, broken).has_value());
  EXPECT_EQ(adder.SkipReason(), app::kSkipNotMedia);
}

TEST(JobAdder, ProgressTextGroupsTheCountsByThousands) {
  const struct {
    int done, count;
    const char* text;
  } cases[] = {
      {0, 13, "Adding files: 0 of 13"},
      {120, 1000, "Adding files: 120 of 1,000"},
      {999, 10000, "Adding files: 999 of 10,000"},
      {12345, 1234567, "Adding files: 12,345 of 1,234,567"},
  };
  for (const auto& c : cases) EXPECT_EQ(app::AddProgressText(c.done, c.count), c.text);
}

}  // namespace
