// vvc-cli convert --queue: a saved job list run headless, killed with
// SIGKILL in the middle of its batch and run again. The list, the edits and
// the statuses survive; the job that was converting converts again to the
// right output; no partial file is left; and while one program runs the
// list, another is refused and the file stays a valid list throughout.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

#include "app/job_list.h"
#include "app/job_list_file.h"
#include "tests/support/engine_fixtures.h"
#include "tests/support/fixtures.h"
#include "tests/support/media_fixtures.h"

extern char** environ;

namespace {
namespace fs = std::filesystem;

// A longer clip, so that the kill finds its conversion under way.
std::string LongClip() {
  return testsupport::Fixture(
      "mpeg4_aac_640x480_40s.mp4",
      {"-f", "lavfi", "-i", "testsrc=size=640x480:rate=25:duration=40", "-f", "lavfi", "-i",
       "sine=frequency=440:sample_rate=48000:duration=40", "-ac", "2", "-c:v", "mpeg4", "-q:v", "4",
       "-c:a", "aac", "-b:a", "128k", "-shortest"});
}

class JobQueue : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = testsupport::TempFolder("job_queue");
    out_ = root_ + "/out";
    list_ = root_ + "/jobs.json";
    fs::create_directories(root_ + "/config");
    setenv("VVC_CONFIG_DIR", (root_ + "/config").c_str(), 1);
  }
  void TearDown() override {
    if (child_ > 0) {
      kill(child_, SIGKILL);
      waitpid(child_, nullptr, 0);
    }
  }

  std::vector<std::string> Args() const {
    return {VVC_CLI_PATH, "convert", "--queue", list_, "--output-dir", out_};
  }

  // Starts vvc-cli with its output to a file; the test waits for it.
  void Spawn() {
    std::vector<std::string> args = Args();
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string log = root_ + "/first.log";
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    ASSERT_EQ(posix_spawn(&child_, argv[0], &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
  }

  // The list as it is on disk now; every read must be a whole list.
  app::TSavedJobList OnDisk() {
    const std::string text = testsupport::ReadFile(list_);
    try {
      return app::ParseJobListJson(text);
    } catch (const std::exception& e) {
      ADD_FAILURE() << "not a whole list while the batch runs: " << e.what() << "\n" << text;
      return {};
    }
  }

  std::string root_, out_, list_;
  pid_t child_ = -1;
};

TEST_F(JobQueue, AListKilledInTheMiddleOfItsBatchGoesOnWhereItEndedAtTheNextRun) {
  const std::string shortClip = testsupport::Mpeg4Aac640x480();
  const std::string longClip = LongClip();
  // Row 0: trimmed; row 1: cropped (it is converting when the kill comes);
  // row 2: unchecked, not converted.
  app::TJobList jobs;
  app::TlvFilesRecord first;
  first.FileName = shortClip;
  first.DurationSeconds = 3;
  first.TrimStart = 500000;
  first.TrimLength = 1500000;
  jobs.AddRow(first, "");
  app::TlvFilesRecord second;
  second.FileName = longClip;
  second.DurationSeconds = 40;
  second.CropLeft = 80;
  second.CropRight = 80;
  jobs.AddRow(second, "");
  jobs.AddRow(first, "");
  jobs.SetChecked(2, false);
  ASSERT_EQ(app::WriteJobListFile(list_, app::JobListJson(jobs, 2604)), "");
  const std::vector<app::TJob> saved = app::ParseJobListJson(testsupport::ReadFile(list_)).Jobs;

  Spawn();
  // Wait (no time limit of our own: ctest's applies) until the first job is
  // done and the second one is writing its temporary output; a second
  // program meanwhile is refused and writes nothing.
  bool refusedSecond = false;
  for (;;) {
    int status = 0;
    ASSERT_EQ(waitpid(child_, &status, WNOHANG), 0) << "ended before the kill:\n"
                                                    << testsupport::ReadFile(root_ + "/first.log");
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (!fs::exists(list_)) continue;
    const app::TSavedJobList now = OnDisk();
    ASSERT_FALSE(HasFailure());
    // The first program owns the list once it has said its format (the
    // lock is taken before); a second one started earlier could win it.
    const bool owned =
        testsupport::ReadFile(root_ + "/first.log").find("format ") != std::string::npos;
    if (!refusedSecond && owned && now.Jobs.size() == 3) {
      std::string out, err;
      const std::string before = testsupport::ReadFile(list_);
      EXPECT_EQ(testsupport::RunProgram(Args(), &out, &err), 1) << out << err;
      EXPECT_NE(err.find("owned by another program"), std::string::npos) << err;
      refusedSecond = true;
    }
    bool writing = false;
    for (const std::string& name : testsupport::FileNames(out_))
      writing |= name.rfind(".mpeg4_aac_640x480_40s", 0) == 0 && name.size() > 5 &&
                 name.compare(name.size() - 5, 5, ".part") == 0;
    if (now.Jobs.size() == 3 && now.Jobs[0].Status == app::TJobStatus::Done &&
        now.Jobs[1].Status == app::TJobStatus::Interrupted && writing)
      break;
  }
  EXPECT_TRUE(refusedSecond) << "no second program was tried while the first ran";
  ASSERT_EQ(kill(child_, SIGKILL), 0);
  ASSERT_EQ(waitpid(child_, nullptr, 0), child_);
  child_ = -1;

  // Kept: rows, edits and statuses as the killed run left them.
  const app::TSavedJobList afterKill = OnDisk();
  ASSERT_EQ(afterKill.Jobs.size(), 3u);
  for (size_t row = 0; row < 3; ++row) {
    SCOPED_TRACE(row);
    app::TlvFilesRecord record = afterKill.Jobs[row].Record;
    record.OutputFile = saved[row].Record.OutputFile;  // the batch named the outputs
    record.Zoom = saved[row].Record.Zoom;              // and gave them the format's zoom
    EXPECT_EQ(record, saved[row].Record);
  }
  EXPECT_EQ(afterKill.Jobs[0].Status, app::TJobStatus::Done);
  EXPECT_EQ(afterKill.Jobs[1].Status, app::TJobStatus::Interrupted);
  EXPECT_EQ(afterKill.Jobs[2].Status, app::TJobStatus::Waiting);
  EXPECT_FALSE(afterKill.Jobs[2].Checked);
  const std::string firstOutput = out_ + "/mpeg4_aac_640x480_(new).avi";
  const std::string secondOutput = out_ + "/mpeg4_aac_640x480_40s_(new).avi";
  EXPECT_EQ(afterKill.Jobs[0].Record.OutputFile, firstOutput);
  const auto firstWritten = fs::last_write_time(firstOutput);

  // The next run: the interrupted job converts from its start to its own
  // name, the done one is left alone, and nothing partial stays.
  std::string out, err;
  ASSERT_EQ(testsupport::RunProgram(Args(), &out, &err), 0) << out << err;
  const app::TSavedJobList done = OnDisk();
  ASSERT_EQ(done.Jobs.size(), 3u);
  EXPECT_EQ(done.Jobs[0].Status, app::TJobStatus::Done);
  EXPECT_EQ(done.Jobs[1].Status, app::TJobStatus::Done);
  EXPECT_EQ(done.Jobs[1].Record.OutputFile, secondOutput);
  EXPECT_EQ(done.Jobs[2].Status, app::TJobStatus::Waiting);
  EXPECT_EQ(
      testsupport::FileNames(out_),
      (std::vector<std::string>{"mpeg4_aac_640x480_(new).avi", "mpeg4_aac_640x480_40s_(new).avi"}));
  EXPECT_EQ(fs::last_write_time(firstOutput), firstWritten);
  EXPECT_NEAR(testsupport::ProbeDuration(firstOutput), 1.5, 0.15);
  EXPECT_NEAR(testsupport::ProbeDuration(secondOutput), 40.0, 0.2);
  EXPECT_EQ(testsupport::FfprobeEntries(secondOutput, "format=format_name"), "format_name=avi\n");
  EXPECT_EQ(testsupport::FfprobeEntries(secondOutput, "stream=codec_name", "v:0"),
            "codec_name=mpeg4\n");

  // A list with nothing left to convert says so.
  ASSERT_EQ(testsupport::RunProgram(Args(), &out, &err), 0) << out << err;
  EXPECT_NE(out.find("nothing to convert"), std::string::npos) << out;
}

TEST_F(JobQueue, AListThatCannotBeUsedIsMovedAsideAndNamed) {
  struct Case {
    const char* what;
    std::optional<std::string> bytes;  // nothing: no file
    const char* error;
  };
  const Case cases[] = {
      {"missing", std::nullopt, "no job list "},
      {"cut short", std::string("{\"kind\": \"veyvideoconverter job list\", \"ver"),
       "could not be used"},
      {"junk",
       std::string("\x7f"
                   "ELF\x02\x01\x01",
                   7),
       "could not be used"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(list_);
    if (c.bytes) testsupport::WriteFile(list_, *c.bytes);
    std::string out, err;
    EXPECT_EQ(testsupport::RunProgram(Args(), &out, &err), 1) << out << err;
    EXPECT_NE(err.find(c.error), std::string::npos) << err;
    EXPECT_NE(err.find(list_), std::string::npos) << err;
    if (c.bytes) {
      EXPECT_FALSE(fs::exists(list_));
      EXPECT_NE(err.find(list_ + ".damaged-"), std::string::npos) << err;
    }
  }
  // Files and a list do not go together.
  std::string out, err;
  std::vector<std::string> args = Args();
  args.push_back("/some/file.mp4");
  EXPECT_EQ(testsupport::RunProgram(args, &out, &err), 2) << err;
  EXPECT_NE(err.find("--queue takes no FILE"), std::string::npos) << err;
}

}  // namespace
