// The saved job list: every field of every kind of row comes back as it was
// saved, the file on disk is replaced whole (with the previous copy kept),
// and a file that cannot be used (cut short at any byte, junk, another
// version, not a file at all) is moved aside and named, never taken for a
// list and never a crash. And the keeper: one owner of the file at a time,
// rows restored with the restart rules, a killed batch's temporary output
// gone.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/job_list.h"
#include "app/job_list_file.h"
#include "app/job_list_keeper.h"
#include "tests/support/fixtures.h"

namespace fs = std::filesystem;

namespace {

// Opens in binary mode with truncation, so the bytes land exactly as given, with no newline
// translation. NUL bytes, non-UTF-8 bytes and a zero-length prefix all reach the disk unchanged,
// and the cut-short and junk cases depend on that.
void WriteAll(const std::string& path, const std::string& text) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << text;
}

// Only the source and output are set; every other record field keeps its default. So rows built
// here differ only in those two names and in whatever the test changes afterwards.
app::TlvFilesRecord Rec(const std::string& source, const std::string& output = "") {
  app::TlvFilesRecord record;
  record.FileName = source;
  record.OutputFile = output;
  return record;
}

// A text watermark whose text holds a non-ASCII letter, double quotes and a trailing newline.
// Saving it must escape and restore each of them. The negative top and the background colour
// switched on check values that a default watermark never carries.
app::TWmRec TextMark() {
  app::TWmRec mark;
  mark.Kind = app::kWmKindText;
  mark.Text = "Göteborg \"2026\"\n";
  mark.Font = {"DejaVu Sans", 31, true, false, true, true, {12, 34, 56}};
  mark.TextLeft = 17;
  mark.TextTop = -3;
  mark.TextWidth = 210;
  mark.TextHeight = 44;
  mark.TextAlpha = 125;
  mark.BackColor = {0, 128, 0};
  mark.HasBackColor = true;
  mark.StartTime = 2;
  mark.EndTime = 9;
  return mark;
}

// EndTime is the largest 32-bit signed value and StartTime is zero, so both ends of the range must
// survive a save and load.
app::TWmRec ImageMark() {
  app::TWmRec mark;
  mark.Kind = app::kWmKindImage;
  mark.ImageFile = "/pictures/logo.png";
  mark.ImageLeft = 600;
  mark.ImageTop = 20;
  mark.ImageWidth = 64;
  mark.ImageHeight = 48;
  mark.ImageAlpha = 200;
  mark.StartTime = 0;
  mark.EndTime = 2147483647;
  return mark;
}

// Rows of every kind of edit and every status, each field away from its
// default.
std::vector<app::TJob> EveryKindOfRow() {
  // Each call appends a row and numbers it from the new size. The first row gets SelectionIndex 1
  // and DurationSeconds 61, with Trimmed "61". For "/videos/cropped.mkv" the output becomes
  // "/out/cropped_(new).mp4" and the destination "cropped_(new).mp4". The returned reference
  // points into the vector, so each caller finishes with its row before calling row again.
  std::vector<app::TJob> rows;
  auto row = [&rows](const std::string& source) -> app::TJob& {
    app::TJob& job = rows.emplace_back();
    job.Record.FileName = source;
    job.Record.SelectionIndex = static_cast<int32_t>(rows.size());
    job.Record.OutputFile = "/out/" + fs::path(source).stem().string() + "_(new).mp4";
    job.Destination = fs::path(job.Record.OutputFile).filename().string();
    job.Record.DurationSeconds = 60 + static_cast<int32_t>(rows.size());
    job.Trimmed = std::to_string(job.Record.DurationSeconds);
    return job;
  };
  app::TJob& cropped = row("/videos/cropped.mkv");
  cropped.Record.CropTop = 10;
  cropped.Record.CropLeft = 20;
  cropped.Record.CropBottom = 30;
  cropped.Record.CropRight = 40;
  cropped.Record.PreviewTop = 3;
  cropped.Record.PreviewLeft = 5;
  cropped.Record.PreviewBottom = 7;
  cropped.Record.PreviewRight = 9;
  cropped.Record.Zoom = "full";
  app::TJob& trimmed = row("/videos/trimmed clip.mp4");
  trimmed.Record.TrimStart = 1500000;
  // This is the largest 64-bit signed value, which a double cannot hold exactly. The file must
  // keep this number whole and not pass it through floating point.
  trimmed.Record.TrimLength = 9223372036854775807LL;
  trimmed.Trimmed = "2.5";
  trimmed.Checked = false;
  trimmed.Status = app::TJobStatus::Done;
  trimmed.Percent = 100;
  app::TJob& effects = row("/videos/effects.avi");
  effects.Record.Brightness = 300;
  effects.Record.Contrast = -40;
  effects.Record.Saturation = 0;
  effects.Record.Exposure = -255;
  effects.Status = app::TJobStatus::Failed;
  effects.FailReason = "/videos/effects.avi: Invalid data found when processing input";
  app::TJob& marked = row("/videos/marked.mov");
  marked.Record.WaterMarks = {TextMark(), ImageMark(), TextMark()};
  marked.Record.ProcessText = true;
  marked.Record.ProcessImage = true;
  marked.Status = app::TJobStatus::Stopped;
  marked.Percent = 37;
  app::TJob& incomplete = row("/videos/cut short.ts");
  incomplete.Status = app::TJobStatus::Incomplete;
  incomplete.Percent = 100;
  incomplete.FailReason = "the input ended at 13.4 s of 60 s";
  app::TJob& interrupted = row("/videos/interrupted.webm");
  interrupted.Status = app::TJobStatus::Interrupted;
  // A Linux file name may hold bytes that are not UTF-8.
  app::TJob& latin1 = row(std::string("/videos/caf\xe9 \xff\x01.mp4"));
  // The output path and the destination also carry a raw non-UTF-8 byte, so every name field is
  // tested with bytes that are not text.
  latin1.Record.OutputFile = std::string("/out/caf\xe9_(new).mp4");
  latin1.Destination = std::string("caf\xe9_(new).mp4");
  return rows;
}

// AddJob is called in vector order, so the saved list's row i can be compared with rows[i].
void Fill(app::TJobList& jobs, const std::vector<app::TJob>& rows) {
  for (const app::TJob& job : rows) jobs.AddJob(job);
}

// Round trip through the JSON text only, with no file on disk. This separates the field mapping
// from the file handling tested further down.
TEST(JobListFile, EveryFieldOfEveryKindOfRowComesBackAsSaved) {
  app::TJobList jobs;
  const std::vector<app::TJob> rows = EveryKindOfRow();
  Fill(jobs, rows);
  // The format code travels with the list. 27 must come back as 27 and not fall back to a default.
  const app::TSavedJobList saved = app::ParseJobListJson(app::JobListJson(jobs, 27));
  ASSERT_EQ(saved.FormatCode, 27);
  ASSERT_EQ(saved.Jobs.size(), rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    // Field for field, so that a failure names the field.
    const app::TJob& was = rows[i];
    const app::TJob& is = saved.Jobs[i];
    SCOPED_TRACE(was.Record.FileName);
    EXPECT_EQ(is.Record.FileName, was.Record.FileName);
    EXPECT_EQ(is.Record.OutputFile, was.Record.OutputFile);
    EXPECT_EQ(is.Record.SelectionIndex, was.Record.SelectionIndex);
    EXPECT_EQ(is.Record.DurationSeconds, was.Record.DurationSeconds);
    EXPECT_EQ(is.Record.TrimStart, was.Record.TrimStart);
    EXPECT_EQ(is.Record.TrimLength, was.Record.TrimLength);
    EXPECT_EQ(is.Record.Zoom, was.Record.Zoom);
    EXPECT_EQ(is.Record.CropTop, was.Record.CropTop);
    EXPECT_EQ(is.Record.CropLeft, was.Record.CropLeft);
    EXPECT_EQ(is.Record.CropBottom, was.Record.CropBottom);
    EXPECT_EQ(is.Record.CropRight, was.Record.CropRight);
    EXPECT_EQ(is.Record.PreviewTop, was.Record.PreviewTop);
    EXPECT_EQ(is.Record.PreviewLeft, was.Record.PreviewLeft);
    EXPECT_EQ(is.Record.PreviewBottom, was.Record.PreviewBottom);
    EXPECT_EQ(is.Record.PreviewRight, was.Record.PreviewRight);
    EXPECT_EQ(is.Record.Brightness, was.Record.Brightness);
    EXPECT_EQ(is.Record.Contrast, was.Record.Contrast);
    EXPECT_EQ(is.Record.Saturation, was.Record.Saturation);
    EXPECT_EQ(is.Record.Exposure, was.Record.Exposure);
    EXPECT_EQ(is.Record.ProcessText, was.Record.ProcessText);
    EXPECT_EQ(is.Record.ProcessImage, was.Record.ProcessImage);
    ASSERT_EQ(is.Record.WaterMarks.size(), was.Record.WaterMarks.size());
    for (size_t k = 0; k < was.Record.WaterMarks.size(); ++k)
      EXPECT_EQ(is.Record.WaterMarks[k], was.Record.WaterMarks[k]) << "watermark " << k;
    EXPECT_EQ(is.Destination, was.Destination);
    EXPECT_EQ(is.Trimmed, was.Trimmed);
    EXPECT_EQ(is.Checked, was.Checked);
    EXPECT_EQ(is.Status, was.Status);
    EXPECT_EQ(is.Percent, was.Percent);
    EXPECT_EQ(is.FailReason, was.FailReason);
    // And whatever the list learns to hold later.
    EXPECT_EQ(is, was);
  }
  // A list saved without a format code reads back with an empty code, not with zero or some other
  // value.
  EXPECT_FALSE(app::ParseJobListJson(app::JobListJson(jobs, std::nullopt)).FormatCode);
}

// The restart rules as the cases state them. A converting row comes back Interrupted and still
// checked. A done row comes back unchecked so that it is not converted again. Waiting and failed
// rows come back as they were. No restored row is ever queued.
TEST(JobListFile, ARowThatWasConvertingIsSavedInterruptedAndRestartRulesApply) {
  struct Case {
    app::TJobStatus saved;
    bool checked;
    app::TJobStatus restored;
    bool restoredChecked;
  };
  const Case cases[] = {
      {app::TJobStatus::Converting, true, app::TJobStatus::Interrupted, true},
      {app::TJobStatus::Done, true, app::TJobStatus::Done, false},
      {app::TJobStatus::Waiting, true, app::TJobStatus::Waiting, true},
      {app::TJobStatus::Waiting, false, app::TJobStatus::Waiting, false},
      {app::TJobStatus::Failed, true, app::TJobStatus::Failed, true},
  };
  for (const Case& c : cases) {
    app::TJobList jobs;
    jobs.AddRow(Rec("/a.mp4"), "a.mp4");
    jobs.SetChecked(0, c.checked);
    // SetProgress is how a row enters the Converting status here; the percentage itself does not
    // matter.
    if (c.saved == app::TJobStatus::Converting) jobs.SetProgress(0, 42);
    if (c.saved == app::TJobStatus::Done) jobs.SetDone(0);
    if (c.saved == app::TJobStatus::Failed) jobs.SetFailed(0, "no");
    if (c.saved == app::TJobStatus::Waiting) jobs.SetWaiting(0);
    // The text is parsed before RestoredJob is applied, so the case checks both what the file
    // holds and what the restart rules make of it.
    const app::TJob job =
        app::RestoredJob(app::ParseJobListJson(app::JobListJson(jobs, {})).Jobs.at(0));
    EXPECT_EQ(job.Status, c.restored) << static_cast<int>(c.saved);
    EXPECT_EQ(job.Checked, c.restoredChecked) << static_cast<int>(c.saved);
    EXPECT_FALSE(job.Queued);
  }
}

// What the keeping of the saved list hears of: every change that the file
// holds, and not a converting job's percentage.
TEST(JobListFile, TheListTellsOfEveryChangeTheFileHolds) {
  struct Case {
    const char* what;
    std::function<void(app::TJobList&)> change;
    int told;
  };
  const Case cases[] = {
      {"add", [](app::TJobList& j) { j.AddRow(Rec("/b.mp4"), "b.mp4"); }, 1},
      {"insert", [](app::TJobList& j) { j.InsertJob(0, j.Job(0)); }, 1},
      {"remove", [](app::TJobList& j) { j.RemoveRow(0); }, 1},
      {"clear", [](app::TJobList& j) { j.Clear(); }, 1},
      {"record", [](app::TJobList& j) { j.SetRecord(0, Rec("/a.mp4", "/o.mp4")); }, 1},
      {"uncheck", [](app::TJobList& j) { j.SetChecked(0, false); }, 1},
      {"output", [](app::TJobList& j) { j.SetOutputFile(0, "/x/a.mp4"); }, 1},
      {"trimmed", [](app::TJobList& j) { j.SetTrimmedSeconds(0, 3); }, 1},
      {"queued", [](app::TJobList& j) { j.SetWaiting(0); }, 1},
      {"started", [](app::TJobList& j) { j.SetProgress(0, 0); }, 1},
      {"percentages",
       [](app::TJobList& j) {
         // The first SetProgress moves the row into converting and tells the listener once. The 97
         // later percentages change nothing the file holds, so they must add no further calls.
         j.SetProgress(0, 1);
         for (int p = 2; p < 100; ++p) j.SetProgress(0, p);
       },
       1},
      {"done", [](app::TJobList& j) { j.SetDone(0); }, 1},
      {"failed", [](app::TJobList& j) { j.SetFailed(0, "no"); }, 1},
      {"stopped", [](app::TJobList& j) { j.SetStopped(0); }, 1},
      {"incomplete", [](app::TJobList& j) { j.SetIncomplete(0, "short"); }, 1},
  };
  for (const Case& c : cases) {
    app::TJobList jobs;
    jobs.AddRow(Rec("/a.mp4"), "a.mp4");
    int told = 0;
    // The listener is attached after the setup row is added, so only the change under test is
    // counted.
    jobs.SetOnChanged([&told] { ++told; });
    c.change(jobs);
    EXPECT_EQ(told, c.told) << c.what;
  }
}

// Each test gets its own fresh temporary folder, with the list file inside it as jobs.json.
class JobListFileOnDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = testsupport::TempFolder("job-list-file");
    path_ = folder_ + "/jobs.json";
  }
  // Serialises the every-kind-of-row list with format code 3. It serves as a known good file and
  // as the base for the damaged variants.
  std::string SavedText() {
    app::TJobList jobs;
    Fill(jobs, EveryKindOfRow());
    return app::JobListJson(jobs, 3);
  }
  std::string folder_, path_;
};

TEST_F(JobListFileOnDisk, ANewListReplacesTheOldWholeAndTheOldStaysAsBackup) {
  app::TJobList jobs;
  jobs.AddRow(Rec("/first.mp4"), "first.mp4");
  const std::string first = app::JobListJson(jobs, 1);
  // The first write has no earlier file to keep, so the folder must end up holding only jobs.json,
  // without a backup.
  ASSERT_EQ(app::WriteJobListFile(path_, first), "");
  EXPECT_EQ(testsupport::ReadFile(path_), first);
  EXPECT_EQ(testsupport::FileNames(folder_), std::vector<std::string>{"jobs.json"});

  const std::string second = SavedText();
  ASSERT_EQ(app::WriteJobListFile(path_, second), "");
  EXPECT_EQ(testsupport::ReadFile(path_), second);
  // The second write moves the first file's bytes to the ".bak" name and puts the new text in
  // place, so the old copy stays whole.
  EXPECT_EQ(testsupport::ReadFile(path_ + ".bak"), first);
  // No temporary file is left beside them.
  EXPECT_EQ(testsupport::FileNames(folder_),
            (std::vector<std::string>{"jobs.json", "jobs.json.bak"}));
  // The saved list must not be readable by other users.
  EXPECT_EQ(fs::status(path_).permissions() & fs::perms::others_read, fs::perms::none);

  // A folder that is not there: the reason, and nothing written.
  const std::string error = app::WriteJobListFile(folder_ + "/missing/jobs.json", first);
  EXPECT_NE(error.find(folder_ + "/missing"), std::string::npos) << error;
}

TEST_F(JobListFileOnDisk, AMissingFileIsAnEmptyListWithoutAMessage) {
  // A missing file is not damage: the list is empty, there is no message, and nothing is moved.
  const app::TLoadedJobList loaded = app::ReadJobListFile(path_);
  EXPECT_TRUE(loaded.List.Jobs.empty());
  EXPECT_EQ(loaded.Message, "");
  EXPECT_EQ(loaded.MovedAside, "");
}

// Each unusable file: moved aside under a new name that the message names,
// its bytes kept there, the list empty.
void ExpectMovedAside(const std::string& path, const std::string& bytes, const std::string& what) {
  SCOPED_TRACE(what);
  const app::TLoadedJobList loaded = app::ReadJobListFile(path);
  EXPECT_TRUE(loaded.List.Jobs.empty());
  ASSERT_NE(loaded.MovedAside, "");
  // rfind with start 0 is a prefix test: the moved name must begin with the list's path followed
  // by ".damaged-".
  EXPECT_EQ(loaded.MovedAside.rfind(path + ".damaged-", 0), 0u) << loaded.MovedAside;
  // symlink_status reports a dangling link as present, so this also proves the original name is
  // free.
  EXPECT_FALSE(fs::exists(fs::symlink_status(path)));
  EXPECT_EQ(testsupport::ReadFile(loaded.MovedAside), bytes);
  EXPECT_NE(loaded.Message.find(path), std::string::npos) << loaded.Message;
  EXPECT_NE(loaded.Message.find(loaded.MovedAside), std::string::npos) << loaded.Message;
  // The moved copy is removed so the folder does not collect copies from earlier loop iterations.
  fs::remove(loaded.MovedAside);
}

TEST_F(JobListFileOnDisk, AFileCutShortAtAnyByteIsMovedAside) {
  // The file is produced by the real writer, so every prefix is a cut of what the program actually
  // saves. The file is then removed before the loop.
  ASSERT_EQ(app::WriteJobListFile(path_, SavedText()), "");
  const std::string whole = testsupport::ReadFile(path_);
  fs::remove(path_);
  // More than 1000 bytes guarantees cuts inside strings, numbers, keys and nesting, not just
  // between rows. Length zero is included, and an empty file counts as damaged, unlike a missing
  // one.
  ASSERT_GT(whole.size(), 1000u);
  for (size_t length = 0; length < whole.size(); ++length) {
    const std::string cut = whole.substr(0, length);
    WriteAll(path_, cut);
    ExpectMovedAside(path_, cut, "cut at " + std::to_string(length));
    // The loop stops at the first failing offset, so one failure does not produce a message for
    // every later length.
    if (HasFailure()) break;  // one offset tells the story
  }
  // The whole file is a list.
  WriteAll(path_, whole);
  // The uncut bytes must load all seven rows. This shows the prefixes were refused because they
  // were cut short, not because the text itself was unreadable.
  EXPECT_EQ(app::ReadJobListFile(path_).List.Jobs.size(), EveryKindOfRow().size());
}

TEST_F(JobListFileOnDisk, JunkOtherVersionsAndWrongFieldsAreMovedAside) {
  std::string junk;
  // The junk is deterministic, so a failure repeats from run to run. Because 7919 is odd, each run
  // of 256 consecutive i gives every byte value once, and 4096 bytes cover them all 16 times.
  for (int i = 0; i < 4096; ++i) junk += static_cast<char>((i * 7919 + 13) % 256);
  const std::string valid = SavedText();
  // Replaces the first occurrence of a snippet in the valid text. If the writer stops producing
  // that snippet, the expectation fails here instead of quietly testing the valid file unchanged.
  auto replaced = [&valid](const std::string& from, const std::string& to) {
    std::string text = valid;
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return text.replace(at, from.size(), to);
  };
  struct Case {
    const char* what;
    std::string bytes;
  };
  // These snippets depend on the writer's exact spelling, such as a space after each colon. A
  // change to the saved formatting shows up as a failure inside replaced, not as a missed case.
  const Case cases[] = {
      {"binary junk", junk},
      {"junk after a list", valid + junk},
      {"nothing but zero bytes", std::string(300, '\0')},
      {"a newer version", replaced("\"version\": 1", "\"version\": 2")},
      {"a version in words", replaced("\"version\": 1", "\"version\": \"1\"")},
      {"another kind of document", replaced("veyvideoconverter job list", "settings")},
      {"a JSON array", "[1, 2, 3]"},
      {"a status nobody knows", replaced("\"status\": \"done\"", "\"status\": \"half\"")},
      {"a number out of range", replaced("\"contrast\": -40", "\"contrast\": 99999999999")},
      {"a crop of three margins", replaced("\"crop\": [", "\"crop\": [1,")},
      {"a checked state in words", replaced("\"checked\": false", "\"checked\": \"no\"")},
      {"a colour above 255", replaced("\"color\": [", "\"color\": [256,")},
      {"a job that is not an object", replaced("\"jobs\": [", "\"jobs\": [7,")},
      {"a source that is not hex", replaced("\"bytes\": \"", "\"bytes\": \"zz")},
      {"deep nesting", std::string(100000, '[')},
  };
  // Each read moves the file away, and ExpectMovedAside deletes the copy. The next write therefore
  // starts with no file at the list path.
  for (const Case& c : cases) {
    WriteAll(path_, c.bytes);
    ExpectMovedAside(path_, c.bytes, c.what);
  }
  // Not a file at all: a folder by the list's name.
  fs::create_directory(path_);
  // A folder at the list path is moved aside whole. The message names where it went, and loading
  // still gives an empty list.
  const app::TLoadedJobList loaded = app::ReadJobListFile(path_);
  EXPECT_TRUE(loaded.List.Jobs.empty());
  EXPECT_TRUE(fs::is_directory(loaded.MovedAside)) << loaded.Message;
  EXPECT_NE(loaded.Message.find(loaded.MovedAside), std::string::npos);
}

TEST_F(JobListFileOnDisk, TwoDamagedFilesInOneSecondGetNamesOfTheirOwn) {
  // The two reads run back to back, and each moved copy must keep its own bytes. The second move
  // must not overwrite the first.
  WriteAll(path_, "first");
  const std::string first = app::ReadJobListFile(path_).MovedAside;
  WriteAll(path_, "second");
  const std::string second = app::ReadJobListFile(path_).MovedAside;
  ASSERT_NE(first, "");
  ASSERT_NE(second, "");
  EXPECT_NE(first, second);
  EXPECT_EQ(testsupport::ReadFile(first), "first");
  EXPECT_EQ(testsupport::ReadFile(second), "second");
}

TEST_F(JobListFileOnDisk, OneKeeperOwnsTheListAndSavesOnlyChanges) {
  // Both keepers point at the same path. The second one stands in for another instance of the
  // program.
  auto owner = std::make_unique<app::TJobListKeeper>(path_);
  app::TJobListKeeper second(path_);
  ASSERT_TRUE(owner->Own());
  EXPECT_FALSE(second.Own());

  app::TJobList jobs;
  jobs.AddRow(Rec("/a.mp4"), "a.mp4");
  // A keeper that does not own the list returns a reason and writes nothing. The file must still
  // be absent afterwards.
  EXPECT_NE(second.Save(jobs, 1), "");
  EXPECT_FALSE(fs::exists(path_));
  ASSERT_EQ(owner->Save(jobs, 1), "");
  EXPECT_TRUE(fs::exists(path_));

  // The start of a conversion is written; its progress reports are not
  // (the file is removed to see whether anything writes it again).
  jobs.SetProgress(0, 10);
  ASSERT_EQ(owner->Save(jobs, 1), "");
  // The converting row is written as "interrupted", as the restart rules expect to read it after a
  // crash.
  EXPECT_NE(testsupport::ReadFile(path_).find("\"interrupted\""), std::string::npos);
  // The file is deleted as a probe: any later write would bring it back.
  fs::remove(path_);
  jobs.SetProgress(0, 50);
  ASSERT_EQ(owner->Save(jobs, 1), "");
  // Still absent, so the change from 10 to 50 percent was not written.
  EXPECT_FALSE(fs::exists(path_));
  jobs.SetDone(0);
  ASSERT_EQ(owner->Save(jobs, 1), "");
  // Finishing the row changes the saved status, so the file is written again with "done".
  EXPECT_NE(testsupport::ReadFile(path_).find("\"done\""), std::string::npos);

  // The lock goes with its owner (and with its process, however it ends).
  owner.reset();
  // With the first keeper destroyed, the second can now take ownership.
  EXPECT_TRUE(second.Own());
}

TEST_F(JobListFileOnDisk, RestoredRowsFollowTheRestartRulesAndStaleWorkFilesGo) {
  const std::string out = folder_ + "/out";
  fs::create_directory(out);
  app::TJobList before;
  before.AddRow(Rec("/a.mp4", out + "/a_(new).mp4"), "a_(new).mp4");
  before.AddRow(Rec("/b.mp4", out + "/b_(new).mp4"), "b_(new).mp4");
  before.AddRow(Rec("/c.mp4", out + "/c_(new).mp4"), "c_(new).mp4");
  before.SetDone(0);
  // Row 1 is converting when the list is saved, so it is restored as interrupted.
  before.SetProgress(1, 40);
  {
    // The inner block destroys this keeper and releases the list before the second keeper tries to
    // own it.
    app::TJobListKeeper keeper(path_);
    ASSERT_TRUE(keeper.Own());
    ASSERT_EQ(keeper.Save(before, 7), "");
  }
  // What the killed batch left: its temporary output (nobody holds it),
  // and files that are not its own.
  WriteAll(out + "/.b_(new).mp4.abc123.part", "half");
  WriteAll(out + "/a_(new).mp4", "finished");
  WriteAll(out + "/notes.part", "mine");

  app::TJobListKeeper keeper(path_);
  ASSERT_TRUE(keeper.Own());
  app::TJobList after;
  // Restore fills the given list, applies the restart rules and returns what was loaded, including
  // the saved format code 7.
  const app::TLoadedJobList loaded = keeper.Restore(after);
  EXPECT_EQ(loaded.Message, "");
  EXPECT_EQ(loaded.List.FormatCode, 7);
  ASSERT_EQ(after.RowCount(), 3);
  EXPECT_EQ(after.Job(0).Status, app::TJobStatus::Done);
  EXPECT_FALSE(after.Checked(0));
  EXPECT_EQ(after.Job(1).Status, app::TJobStatus::Interrupted);
  EXPECT_TRUE(after.Checked(1));
  // The progress column shows the restored status as words, not as a percentage.
  EXPECT_EQ(after.Text(1, app::jcProgress), "interrupted");
  EXPECT_EQ(after.Job(2).Status, app::TJobStatus::Waiting);
  // Only the file named after row 1's output, with a leading dot and a ".part" ending, is removed.
  // notes.part also ends in ".part" but stays, as does the finished output of the done row, so the
  // ending alone does not decide what is removed.
  EXPECT_EQ(testsupport::FileNames(out), (std::vector<std::string>{"a_(new).mp4", "notes.part"}));
}

}  // namespace
