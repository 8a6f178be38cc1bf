// Preparing a batch: checked jobs become converter tasks in list order, jobs
// that cannot be prepared are left out with their error, trim and crop reach
// the outputs, and the progress display's arithmetic.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

#include "app/batch_progress.h"
#include "app/conversion_batch.h"
#include "app/format_catalogue.h"
#include "platform/message_box.h"
#include "tests/support/engine_fixtures.h"
#include "tests/support/fixtures.h"
#include "tests/support/media_fixtures.h"
#include "tests/support/real_libraries.h"

namespace {
namespace fs = std::filesystem;

void WriteFile(const std::string& path, const std::string& text) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// A 480 x 360 picture, blue on the left half and green on the right, inside
// a red frame of 80 (left, right) and 60 (top, bottom) pixels, 1 s.
std::string FramedClip() {
  return testsupport::Fixture("batch_framed_640x480.mp4",
                              {"-f", "lavfi", "-i",
                               "color=c=blue:s=240x360:rate=25:duration=1,pad=480:360:0:0:green,"
                               "pad=640:480:80:60:red",
                               "-c:v", "mpeg4", "-q:v", "2"});
}

// Format 7 of our own: MPEG-4 and MP2 in AVI at 320 x 240.
constexpr const char* kUserSection =
    "[formatInfo7]\nparaVideoSize=320x240\nparaVideoBitRate=800\nparaFrameRate=25\n"
    "paraZoom=lbox\nparaVideoEncoder=mpeg4\nparaAudioEncoder=mp2\nparaChannel=2\n"
    "paraSampleRate=44100\nparaAudioBitRate=128\nparaVolume=256\n";
constexpr const char* kPresetSection = "[formatInfo7]\nFormat=avi\nFileExt=avi\n";

class BatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::LoadRealLibraries();
    folder_ = testsupport::TempFolder("batch");
    out_ = folder_ + "/out";
    WriteFile(folder_ + "/settings.ini",
              "[settings]\nFormatCode=7\npriority=2\nOutPutDir=" + out_ + "\n" + kUserSection);
    WriteFile(folder_ + "/presets.ini", kPresetSection);
    platform::SetMessageBoxHandler([this](const platform::MessageRequest& r) {
      messages_.push_back(r.caption + ": " + r.text);
      return platform::MsgAnswer::Ok;
    });
    converter_.OnTerminate = [this](media::TCustomMediaConverter*,
                                    const media::TTerminateInfo& info) {
      terminated_.push_back(info);
    };
  }
  void TearDown() override {
    platform::SetMessageBoxHandler(nullptr);
    // Tasks prepared but never run end when the converter goes, after the
    // list below it is gone: as the main window does, nobody listens then.
    converter_.OnTerminate = nullptr;
  }

  app::TBatchOptions Options() const {
    return {platform::IniFile(folder_ + "/settings.ini"),
            platform::IniFile(folder_ + "/presets.ini"), nullptr, std::nullopt, std::nullopt};
  }

  // Appends a row for the file to the job list; `edit` changes its record
  // first.
  static void Add(app::TJobList& jobs, const std::string& file, bool checked = true,
                  const std::function<void(app::TlvFilesRecord&)>& edit = {}) {
    app::TlvFilesRecord record;
    record.FileName = file;
    if (edit) edit(record);
    const int row = jobs.AddRow(record, "");
    jobs.SetChecked(row, checked);
  }

  std::string folder_, out_;
  media::TMediaConverter converter_;
  std::vector<std::string> messages_;
  std::vector<media::TTerminateInfo> terminated_;
};

TEST_F(BatchTest, CheckedJobsBecomeTasksInListOrderAndABadSourceIsLeftOut) {
  const std::string clip = testsupport::Mpeg4Aac640x480();
  const std::string broken = folder_ + "/broken.avi";
  WriteFile(broken, "this is not a video");
  app::TJobList jobs;
  Add(jobs, clip, true, [](app::TlvFilesRecord& r) { r.TrimLength = 1000000; });
  Add(jobs, clip, false);
  Add(jobs, broken);
  Add(jobs, folder_ + "/missing.mp4");
  Add(jobs, clip, true, [](app::TlvFilesRecord& r) {
    r.TrimLength = 1000000;
    r.Zoom = "center";  // the format's zoom replaces it
  });
  jobs.SetFailed(0, "an earlier batch's reason");  // a new batch starts it afresh

  const app::TBatchPlan plan = app::PrepareBatch(converter_, jobs, Options());

  EXPECT_EQ(plan.CheckedCount, 4);
  EXPECT_EQ(plan.TaskRows, (std::vector<int>{0, 4}));
  ASSERT_EQ(plan.Tasks.size(), 2u);
  EXPECT_EQ(converter_.TaskCount(), 2);
  EXPECT_EQ(plan.Tasks[0].OutputFile, out_ + "/mpeg4_aac_640x480_(new).avi");
  EXPECT_EQ(plan.Tasks[1].OutputFile, out_ + "/mpeg4_aac_640x480_(new_1).avi");
  EXPECT_EQ(jobs.Record(4).Zoom, "lbox");
  EXPECT_EQ(converter_.ThreadPriority(), media::tpLower);
  ASSERT_EQ(plan.Skipped.size(), 2u);
  EXPECT_EQ(plan.Skipped[0].Row, 2);
  EXPECT_EQ(plan.Skipped[1].Row, 3);
  EXPECT_FALSE(plan.Skipped[0].Error.empty());
  EXPECT_NE(plan.Skipped[1].Error.find("missing.mp4"), std::string::npos) << plan.Skipped[1].Error;
  EXPECT_TRUE(messages_.empty());
  // The rows say where each job stands: the prepared ones wait, the left
  // out ones failed with their reason, the unchecked one is untouched.
  for (int row : {0, 1, 4}) {
    SCOPED_TRACE(row);
    EXPECT_EQ(jobs.Job(row).Status, app::TJobStatus::Waiting);
    EXPECT_EQ(jobs.Text(row, app::jcProgress), row == 1 ? "" : "waiting");
    EXPECT_EQ(jobs.ProgressToolTip(row), "");
  }
  for (int row : {2, 3}) {
    SCOPED_TRACE(row);
    EXPECT_EQ(jobs.Text(row, app::jcProgress), app::kFailedProgressText);
    EXPECT_EQ(jobs.ProgressToolTip(row), plan.Skipped[static_cast<size_t>(row - 2)].Error);
  }

  converter_.StartTask(0);
  ASSERT_EQ(terminated_.size(), 3u);
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE(k);
    EXPECT_TRUE(terminated_[k].Finished) << terminated_[k].ExceptionMsg;
    EXPECT_FALSE(terminated_[k].Exception);
    const std::string output = plan.Tasks[k].OutputFile;
    EXPECT_EQ(testsupport::FfprobeEntries(output, "stream=codec_name,width,height", "v:0"),
              "codec_name=mpeg4\nwidth=320\nheight=240\n");
    EXPECT_EQ(testsupport::FfprobeEntries(output, "stream=codec_name,sample_rate,channels", "a:0"),
              "codec_name=mp2\nsample_rate=44100\nchannels=2\n");
    EXPECT_NEAR(testsupport::ProbeDuration(output), 1.0, 0.15);
  }
  EXPECT_EQ(terminated_[2].TaskIndex, -1);
}

// Built at start, a batch reads only its first source while it is prepared
// (to check the format's options once): a missing or non-regular file is
// still left out there, with the same text as a full preparation gives; a
// file that does not open becomes a task that fails with the reason the
// full preparation left it out with; the others are built as a full
// preparation builds them, as their tasks start.
TEST_F(BatchTest, BuiltAtStartFailsTheTaskWithTheReasonAFullPreparationGives) {
  const std::string clip = testsupport::Mpeg4Aac640x480();
  const std::string broken = folder_ + "/broken.avi";
  WriteFile(broken, "this is not a video");
  const std::string pipe = folder_ + "/pipe.mp4";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  auto fill = [&](app::TJobList& jobs) {
    Add(jobs, clip, true, [](app::TlvFilesRecord& r) { r.TrimLength = 1000000; });
    Add(jobs, broken);
    Add(jobs, folder_ + "/missing.mp4");
    Add(jobs, pipe);
    Add(jobs, FramedClip(), true, [](app::TlvFilesRecord& r) {
      r.CropTop = 60;
      r.CropBottom = 60;
      r.CropLeft = 80;
      r.CropRight = 80;
    });
  };
  app::TJobList fullJobs;
  fill(fullJobs);
  const app::TBatchPlan full = app::PrepareBatch(converter_, fullJobs, Options());
  ASSERT_EQ(full.TaskRows, (std::vector<int>{0, 4}));
  ASSERT_EQ(full.Skipped.size(), 3u);
  converter_.ClearTasks();
  terminated_.clear();  // the cleared tasks' ends

  app::TJobList jobs;
  fill(jobs);
  app::TBatchOptions options = Options();
  options.BuildAtStart = true;
  struct TBuilt {
    int Task;
    app::TBuildResult Build;
    media::TOutputOptions Output;
  };
  std::vector<TBuilt> built;
  options.Built = [&built](int task, const app::TBuildResult& build,
                           const media::TOutputOptions& output) {
    built.push_back({task, build, output});
  };
  const app::TBatchPlan plan = app::PrepareBatch(converter_, jobs, options);
  EXPECT_EQ(plan.TaskRows, (std::vector<int>{0, 1, 4})) << "the broken file was not read";
  ASSERT_EQ(plan.Skipped.size(), 2u);
  for (size_t k = 0; k < 2; ++k) {
    SCOPED_TRACE(plan.Skipped[k].SourceFile);
    EXPECT_EQ(plan.Skipped[k].Row, full.Skipped[k + 1].Row);
    EXPECT_EQ(plan.Skipped[k].Error, full.Skipped[k + 1].Error);
    EXPECT_EQ(jobs.ProgressToolTip(plan.Skipped[k].Row), full.Skipped[k + 1].Error);
  }
  for (int row : {0, 1, 4}) EXPECT_EQ(jobs.Job(row).Status, app::TJobStatus::Waiting) << row;
  EXPECT_TRUE(built.empty());
  EXPECT_EQ(plan.Tasks[1].OutputFile, out_ + "/broken_(new).avi");

  converter_.StartTask(0);
  ASSERT_EQ(terminated_.size(), 4u);
  EXPECT_TRUE(terminated_[1].Exception);
  EXPECT_EQ(terminated_[1].ExceptionMsg, full.Skipped[0].Error);
  EXPECT_FALSE(fs::exists(plan.Tasks[1].OutputFile));
  ASSERT_EQ(built.size(), 2u);
  for (size_t k = 0; k < 2; ++k) {
    SCOPED_TRACE(k);
    const size_t task = k == 0 ? 0 : 2;
    EXPECT_TRUE(terminated_[task].Finished) << terminated_[task].ExceptionMsg;
    EXPECT_EQ(built[k].Task, static_cast<int>(task));
    EXPECT_EQ(built[k].Build.TargetWidth, full.Tasks[k].Build.TargetWidth);
    EXPECT_EQ(built[k].Build.TargetHeight, full.Tasks[k].Build.TargetHeight);
    EXPECT_EQ(built[k].Output.RecordingTime, full.Tasks[k].Output.RecordingTime);
    EXPECT_EQ(built[k].Output.CropLeft, full.Tasks[k].Output.CropLeft);
    EXPECT_EQ(built[k].Output.VideoFilters, full.Tasks[k].Output.VideoFilters);
    EXPECT_EQ(built[k].Output.ExtOptions, full.Tasks[k].Output.ExtOptions);
    EXPECT_EQ(testsupport::FfprobeEntries(plan.Tasks[task].OutputFile,
                                          "stream=codec_name,width,height", "v:0"),
              "codec_name=mpeg4\nwidth=320\nheight=240\n");
  }
  EXPECT_NEAR(testsupport::ProbeDuration(plan.Tasks[0].OutputFile), 1.0, 0.15);
}

TEST_F(BatchTest, NoCheckedJobShowsTheWarningAndAddsNoTask) {
  app::TJobList jobs;
  Add(jobs, testsupport::Mpeg4Aac640x480(), false);
  const app::TBatchPlan plan = app::PrepareBatch(converter_, jobs, Options());
  EXPECT_EQ(plan.CheckedCount, 0);
  EXPECT_TRUE(plan.Tasks.empty());
  EXPECT_EQ(converter_.TaskCount(), 0);
  EXPECT_EQ(messages_,
            (std::vector<std::string>{"Warning: " + std::string(app::kNoCheckedFileText)}));
}

TEST_F(BatchTest, TrimStartAndLengthCutTheOutput) {
  app::TJobList jobs;
  Add(jobs, testsupport::Mpeg4Aac640x480(), true, [](app::TlvFilesRecord& r) {
    r.TrimStart = 1000000;
    r.TrimLength = 1500000;
  });
  const app::TBatchPlan plan = app::PrepareBatch(converter_, jobs, Options());
  ASSERT_EQ(plan.Tasks.size(), 1u);
  EXPECT_EQ(plan.Tasks[0].Output.RecordingTime, 1500000);
  converter_.StartTask(0);
  ASSERT_FALSE(terminated_.empty());
  EXPECT_TRUE(terminated_[0].Finished) << terminated_[0].ExceptionMsg;
  EXPECT_NEAR(testsupport::ProbeDuration(plan.Tasks[0].OutputFile), 1.5, 0.15);
}

// The crop margins are cut once, and exactly: no red of the frame is left
// and both halves of the picture fill their halves of the output.
TEST_F(BatchTest, ACroppedLetterboxShowsOnlyThePictureInsideTheMargins) {
  app::TJobList jobs;
  Add(jobs, FramedClip(), true, [](app::TlvFilesRecord& r) {
    r.CropTop = 60;
    r.CropBottom = 60;
    r.CropLeft = 80;
    r.CropRight = 80;
  });
  const app::TBatchPlan plan = app::PrepareBatch(converter_, jobs, Options());
  ASSERT_EQ(plan.Tasks.size(), 1u);
  EXPECT_EQ(plan.Tasks[0].Output.CropLeft, 80);
  EXPECT_EQ(plan.Tasks[0].Output.VideoFilters, "scale=320:240,pad=320:240:0:0,setsar=1/1");
  converter_.StartTask(0);
  ASSERT_FALSE(terminated_.empty());
  ASSERT_TRUE(terminated_[0].Finished) << terminated_[0].ExceptionMsg;
  const std::string output = plan.Tasks[0].OutputFile;
  EXPECT_EQ(testsupport::FfprobeEntries(output, "stream=width,height", "v:0"),
            "width=320\nheight=240\n");

  std::string rgb;
  ASSERT_EQ(testsupport::RunProgram({"ffmpeg", "-v", "error", "-i", output, "-frames:v", "1", "-f",
                                     "rawvideo", "-pix_fmt", "rgb24", "-"},
                                    &rgb),
            0);
  ASSERT_EQ(rgb.size(), 320u * 240u * 3u);
  int reddish = 0;
  for (size_t i = 0; i < rgb.size(); i += 3) {
    const int r = static_cast<unsigned char>(rgb[i]);
    if (r > static_cast<unsigned char>(rgb[i + 1]) && r > static_cast<unsigned char>(rgb[i + 2]))
      ++reddish;
  }
  EXPECT_EQ(reddish, 0);
  auto pixel = [&](int x, int y, int channel) {
    return static_cast<unsigned char>(rgb[(static_cast<size_t>(y) * 320 + x) * 3 + channel]);
  };
  for (int y : {10, 120, 230}) {
    SCOPED_TRACE(y);
    EXPECT_GT(pixel(40, y, 2), 200);  // blue on the left
    EXPECT_LT(pixel(40, y, 1), 50);
    EXPECT_GT(pixel(280, y, 1), 100);  // green on the right
    EXPECT_LT(pixel(280, y, 2), 50);
  }
}

TEST_F(BatchTest, APresetWithoutANumberWhereOneIsNeededLeavesNoTask) {
  WriteFile(folder_ + "/presets.ini", std::string(kPresetSection) + "paraSampleRate=high\n");
  platform::IniFile(folder_ + "/settings.ini")
      .WriteString("formatInfo7", "paraSampleRate", "as source");
  app::TJobList jobs;
  Add(jobs, testsupport::Mpeg4Aac640x480());
  Add(jobs, testsupport::Mpeg4Aac640x480());
  EXPECT_THROW(app::PrepareBatch(converter_, jobs, Options()), app::EConvertError);
  EXPECT_EQ(converter_.TaskCount(), 0);
}

// A user who stops during the set-up: no task is left to run and no row
// was changed, also after some jobs had become tasks.
TEST_F(BatchTest, APreparationCancelledHalfwayLeavesNoTaskAndChangesNoRow) {
  app::TJobList jobs;
  for (int i = 0; i < 3; ++i)
    Add(jobs, testsupport::Mpeg4Aac640x480(), true,
        [](app::TlvFilesRecord& r) { r.Zoom = "center"; });
  jobs.SetDone(2);
  int asked = 0;
  const app::TBatchPlan plan =
      app::PrepareBatch(converter_, jobs, Options(), [&asked] { return ++asked == 3; });
  EXPECT_TRUE(plan.Cancelled);
  EXPECT_TRUE(plan.Tasks.empty());
  EXPECT_TRUE(plan.Skipped.empty());
  EXPECT_EQ(converter_.TaskCount(), 0);
  EXPECT_EQ(jobs.Text(2, app::jcProgress), "100%");
  EXPECT_EQ(jobs.Record(0).Zoom, "center");
  EXPECT_EQ(jobs.Job(0).Status, app::TJobStatus::Waiting);
}

TEST_F(BatchTest, OverridesOfFormatAndFolderAndTheHookSwitch) {
  platform::IniFile settings(folder_ + "/settings.ini");
  settings.WriteString("settings", "FormatCode", "99");  // no such sections
  const std::string other = folder_ + "/other";
  fs::create_directories(other);
  app::TBatchOptions options = Options();
  options.FormatCode = 7;
  options.OutputFolder = other;
  app::TJobList jobs;
  Add(jobs, testsupport::Mpeg4Aac640x480());
  Add(jobs, testsupport::Mpeg4Aac640x480(), true,
      [](app::TlvFilesRecord& r) { r.Brightness = 300; });
  Add(jobs, testsupport::Mpeg4Aac640x480(), true, [](app::TlvFilesRecord& r) {
    r.WaterMarks.resize(2);
    r.WaterMarks[0].ImageFile = "logo.bmp";
    r.WaterMarks[0].Kind = app::kWmKindText;  // the kind does not matter
  });
  const app::TBatchPlan plan = app::PrepareBatch(converter_, jobs, options);
  ASSERT_EQ(plan.Tasks.size(), 3u);
  EXPECT_EQ(plan.FormatCode, 7);
  EXPECT_EQ(plan.Tasks[0].OutputFile, other + "/mpeg4_aac_640x480_(new).avi");
  EXPECT_FALSE(plan.Tasks[0].Output.CustomHook);
  EXPECT_TRUE(plan.Tasks[1].Output.CustomHook);
  EXPECT_TRUE(plan.Tasks[2].Output.CustomHook);
  EXPECT_EQ(settings.ReadString("settings", "FormatCode", ""), "99");
  EXPECT_FALSE(fs::exists(out_));
}

// ---------------------------------------------------------------------------

TEST(BatchProgress, PercentAndCounter) {
  struct Row {
    int64_t current, total;
    int percent;
  };
  const Row rows[] = {{0, 10000000, 0},
                      {2500000, 10000000, 25},
                      {9999999, 10000000, 99},
                      {10000000, 10000000, 100},
                      {5000000, 0, 0},
                      {5000000, -1, 0},
                      {10000000000000000, 3000000, 100},
                      {-1, 3000000, 0}};
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.current) + "/" + std::to_string(row.total));
    EXPECT_EQ(app::ProgressPercent(row.current, row.total), row.percent);
  }
  EXPECT_EQ(app::TaskCounterText(0, 3), "[1/3]");
  EXPECT_EQ(app::TaskCounterText(2, 3), "[3/3]");
}

}  // namespace

// An option line the entry's encoder and muxer do not know ends the
// preparation before anything runs, naming the option and the entry; the
// same entry without it prepares.
TEST_F(BatchTest, AnOptionTheEncoderDoesNotKnowEndsThePreparationNamingItAndTheEntry) {
  WriteFile(folder_ + "/settings.ini",
            "[settings]\nFormatCode=7\nOutPutDir=" + out_ +
                "\n[formatInfo7]\nparaVideoEncoder=libx264\nparaAudioEncoder=aac\n"
                "paraVideoSize=320x240\n");
  const std::string preset =
      "[formatInfo7]\nFormat=matroska\nFileExt=mkv\nparaFitWithin=true\nparaQualityMode=quality\n"
      "paraQuality=30\nparaSpeed=ultrafast\nparaVideoOptions=";
  app::TJobList jobs;
  Add(jobs, testsupport::Mpeg4Aac640x480());
  // row-mt is libvpx's, not x264's; movflags the MP4 muxer's, not Matroska's.
  for (const char* option : {"row-mt=1", "movflags=+faststart"}) {
    SCOPED_TRACE(option);
    WriteFile(folder_ + "/presets.ini", preset + option + "\n");
    try {
      app::PrepareBatch(converter_, jobs, Options());
      ADD_FAILURE() << "prepared";
    } catch (const app::EConvertError& e) {
      const std::string text = e.what();
      const std::string name = std::string(option).substr(0, std::string(option).find('='));
      EXPECT_NE(text.find("\"" + name + "\""), std::string::npos) << text;
      EXPECT_NE(text.find(app::FormatEntryName(7)), std::string::npos) << text;
    }
    EXPECT_EQ(converter_.TaskCount(), 0);
  }
  WriteFile(folder_ + "/presets.ini", preset + "x264-params=keyint=60\n");
  const app::TBatchPlan plan = app::PrepareBatch(converter_, jobs, Options());
  EXPECT_EQ(plan.Tasks.size(), 1u);
}
