// The converter component on real, short conversions: the order and the
// threads of its events, the scheduling of several tasks, pause, resume
// and stop, the guards, and the way output records and option lines reach
// the engine (outputs checked with ffprobe).
#include "media/engine/media_converter.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "media/binding/engine_log.h"
#include "media/engine/preview_window.h"
#include "media/engine/record_options.h"
#include "platform/bitmap24.h"
#include "platform/main_thread.h"
#include "tests/support/engine_fixtures.h"
#include "tests/support/fixtures.h"
#include "tests/support/media_fixtures.h"
#include "tests/support/real_libraries.h"

namespace {

using media::TMediaConverter;
using testsupport::FfprobeEntries;

struct TerminateRecord {
  int TaskIndex;
  bool Finished;
  bool Exception;
  std::string Message;
  std::thread::id Thread;
};

class ConverterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::LoadRealLibraries();
    media::EngineLog().SetTriggerEventInMainThread(false);
    platform::SetMainThread();
    folder = testsupport::TempFolder("converter");
    converter.OnTerminate = [this](media::TCustomMediaConverter*, const media::TTerminateInfo& i) {
      std::lock_guard<std::mutex> lock(mutex);
      terminates.push_back(
          {i.TaskIndex, i.Finished, i.Exception, i.ExceptionMsg, std::this_thread::get_id()});
    };
  }
  void TearDown() override { converter.Stop(true); }

  std::string Out(const std::string& name) const { return folder + "/" + name; }

  // A task of one input and one output; returns its index.
  int AddConversion(const std::string& input, const std::string& output,
                    const std::string& outputLines = "vcodec=mpeg4", bool hook = false) {
    const int index = converter.AddTask(input, nullptr);
    EXPECT_GE(index, 0) << converter.LastErrMsg();
    media::TOutputOptions options;
    options.ExtOptions = outputLines;
    options.CustomHook = hook;
    EXPECT_TRUE(converter.SetOutputFile(index, output, &options)) << converter.LastErrMsg();
    return index;
  }

  // Serves the main thread until the all-done report (or a generous limit,
  // for sanitizer builds).
  bool WaitForBatch() {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(300);
    while (std::chrono::steady_clock::now() < limit) {
      platform::WaitAndProcessMessages(std::chrono::milliseconds(10));
      std::lock_guard<std::mutex> lock(mutex);
      if (!terminates.empty() && terminates.back().TaskIndex == -1) return true;
    }
    return false;
  }

  std::vector<TerminateRecord> Terminates() {
    std::lock_guard<std::mutex> lock(mutex);
    return terminates;
  }

  std::string folder;
  std::mutex mutex;
  std::vector<TerminateRecord> terminates;
  // Last, so it goes first: its threads may still report into the above.
  TMediaConverter converter;
};

TEST_F(ConverterTest, SingleThreadModeRunsEveryTaskInTheCallingThreadInOrder) {
  const std::string clip = testsupport::Clip4sGrey25fps();
  for (int i = 0; i < 3; ++i) AddConversion(clip, Out("st" + std::to_string(i) + ".avi"));
  std::vector<std::pair<int, std::thread::id>> progress;
  converter.OnProgress = [&](media::TCustomMediaConverter*, media::PProgressInfo info) {
    progress.emplace_back(info->TaskIndex, std::this_thread::get_id());
  };
  converter.StartTask(0);  // returns when all three have run

  const auto ends = Terminates();
  ASSERT_EQ(ends.size(), 4u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(ends[i].TaskIndex, i);
    EXPECT_TRUE(ends[i].Finished);
    EXPECT_FALSE(ends[i].Exception) << ends[i].Message;
  }
  EXPECT_EQ(ends[3].TaskIndex, -1);
  EXPECT_TRUE(ends[3].Finished);
  for (const auto& end : ends) EXPECT_EQ(end.Thread, std::this_thread::get_id());
  ASSERT_FALSE(progress.empty());
  int last = 0;
  for (const auto& [task, thread] : progress) {
    EXPECT_GE(task, last);  // reports come in task order
    last = task;
    EXPECT_EQ(thread, std::this_thread::get_id());
  }
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(FfprobeEntries(Out("st" + std::to_string(i) + ".avi"), "stream=codec_name"),
              "codec_name=mpeg4\n");

  // A finished batch keeps the component working until it is cleared.
  EXPECT_THROW(
      {
        try {
          converter.AddTask(clip, nullptr);
        } catch (const std::runtime_error& e) {
          EXPECT_STREQ(e.what(), "Cannot AddTask while working.");
          throw;
        }
      },
      std::runtime_error);
  converter.ClearTasks();
  EXPECT_EQ(converter.TaskCount(), 0);
  EXPECT_GE(converter.AddTask(clip, nullptr), 0);
}

TEST_F(ConverterTest, TwoThreadsStartTwoTasksAndTheThirdWhenOneEnds) {
  const std::string clip = testsupport::Clip4sGrey25fps();
  for (int i = 0; i < 3; ++i)
    AddConversion(clip, Out("mt" + std::to_string(i) + ".avi"), "vcodec=mpeg4", true);
  // The hook runs on each task's own thread: record when each task first
  // decodes, and how many tasks had ended by then. A task's end is read
  // from its own flag: the terminate reports travel on threads of their own
  // and may still be on their way when the next task starts.
  std::mutex hookMutex;
  std::map<int, std::thread::id> firstThread;
  std::map<int, size_t> endsBeforeFirstFrame;
  converter.OnCustomHook = [&](media::TCustomMediaConverter* sender, media::PHookInfo info) {
    std::lock_guard<std::mutex> lock(hookMutex);
    if (firstThread.count(info->TaskIndex) == 0) {
      firstThread[info->TaskIndex] = std::this_thread::get_id();
      size_t ended = 0;
      for (int i = 0; i < sender->TaskCount(); ++i) ended += sender->Task(i)->Terminated();
      endsBeforeFirstFrame[info->TaskIndex] = ended;
    }
    // Slow the first two down so they overlap for certain.
    if (info->TaskIndex < 2 && info->FrameNumber < 5)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
  };
  std::vector<std::thread::id> progressThreads;
  converter.OnProgress = [&](media::TCustomMediaConverter*, media::PProgressInfo) {
    progressThreads.push_back(std::this_thread::get_id());
  };
  converter.StartTask(2);
  ASSERT_TRUE(WaitForBatch());

  const auto ends = Terminates();
  ASSERT_EQ(ends.size(), 4u);
  EXPECT_EQ(ends.back().TaskIndex, -1);
  for (size_t i = 0; i + 1 < ends.size(); ++i) {
    EXPECT_TRUE(ends[i].Finished) << ends[i].Message;
    EXPECT_NE(ends[i].Thread, std::this_thread::get_id());  // its own thread
  }
  // Tasks 0 and 1 began before any task ended; task 2 only after one had.
  EXPECT_EQ(endsBeforeFirstFrame[0], 0u);
  EXPECT_EQ(endsBeforeFirstFrame[1], 0u);
  EXPECT_GE(endsBeforeFirstFrame[2], 1u);
  EXPECT_NE(firstThread[0], firstThread[1]);
  EXPECT_NE(firstThread[0], std::this_thread::get_id());
  // Progress is marshalled to the main thread.
  ASSERT_FALSE(progressThreads.empty());
  for (const auto& id : progressThreads) EXPECT_EQ(id, std::this_thread::get_id());
}

// A command line's loop sees the batch's end from the end report's note,
// before that report's handler has woken it through the main thread, and
// clears the tasks at once: clearing serves the main thread's queue while
// it waits for the handler, instead of waiting for ever.
TEST_F(ConverterTest, ClearingServesAnEndReportThatWaitsForTheMainThread) {
  converter.SetTriggerEventInMainThread(false);
  AddConversion(testsupport::Clip4sGrey25fps(), Out("woken.avi"));
  std::atomic<bool> noted{false}, served{false};
  converter.OnTerminate = [&](media::TCustomMediaConverter*, const media::TTerminateInfo& info) {
    if (info.TaskIndex >= 0) return;
    noted = true;
    // Late enough that the clearing has already finished the tasks' own
    // threads and waits for this one alone.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    platform::CallInMainThread([&served] { served = true; });
  };
  converter.StartTask(1);
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(300);
  while (!noted && std::chrono::steady_clock::now() < limit)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_TRUE(noted);
  // Without serving the queue the clearing never returns: end the run
  // with a message instead of holding the suite until its time limit.
  std::atomic<bool> cleared{false};
  std::thread watchdog([&cleared] {
    for (int i = 0; i < 1200 && !cleared; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (!cleared) {
      std::fprintf(stderr, "ClearTasks waited for ever for the end report's handler\n");
      std::_Exit(1);
    }
  });
  converter.ClearTasks();
  cleared = true;
  watchdog.join();
  EXPECT_TRUE(served);
}

TEST_F(ConverterTest, StopWithWaitingEndsTheRunningTaskAndReportsTheWaitingOnes) {
  const std::string clip = testsupport::Clip30sAv();
  for (int i = 0; i < 3; ++i) AddConversion(clip, Out("stop" + std::to_string(i) + ".mkv"));
  converter.SetProgressInterval(100);
  bool stopAsked = false;
  converter.OnProgress = [&](media::TCustomMediaConverter*, media::PProgressInfo info) {
    if (info->TaskIndex == 0 && info->CurrentDuration > 1000000) stopAsked = true;
  };
  converter.StartTask(1);
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(300);
  while (!stopAsked && std::chrono::steady_clock::now() < limit)
    platform::WaitAndProcessMessages(std::chrono::milliseconds(10));
  ASSERT_TRUE(stopAsked);
  converter.Stop(true);
  ASSERT_TRUE(WaitForBatch());

  const auto ends = Terminates();
  ASSERT_EQ(ends.size(), 4u);
  std::set<int> stopped;
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_FALSE(ends[i].Finished);
    EXPECT_FALSE(ends[i].Exception) << ends[i].Message;
    stopped.insert(ends[i].TaskIndex);
  }
  EXPECT_EQ(stopped, (std::set<int>{0, 1, 2}));
  EXPECT_EQ(ends[3].TaskIndex, -1);
  // The stopped output is still a complete, playable file, kept under its
  // partial name; the others were never written and were removed.
  EXPECT_FALSE(std::filesystem::exists(Out("stop0.mkv")));
  EXPECT_GT(testsupport::ProbeDuration(Out("stop0.partial.mkv")), 1.0);
  EXPECT_FALSE(std::filesystem::exists(Out("stop1.mkv")));
  EXPECT_FALSE(std::filesystem::exists(Out("stop2.mkv")));
}

TEST_F(ConverterTest, StopWithWaitingFromInsideAProgressHandlerReturns) {
  const std::string clip = testsupport::Clip30sAv();
  AddConversion(clip, Out("inside.mkv"));
  converter.SetProgressInterval(100);
  converter.OnProgress = [&](media::TCustomMediaConverter* sender, media::PProgressInfo) {
    sender->Stop(true);  // the worker waits for this very handler
  };
  converter.StartTask(1);
  ASSERT_TRUE(WaitForBatch());
  const auto ends = Terminates();
  ASSERT_EQ(ends.size(), 2u);
  EXPECT_FALSE(ends[0].Finished);
  EXPECT_LT(testsupport::ProbeDuration(Out("inside.mkv")), 29.0);
}

TEST_F(ConverterTest, TaskWithoutOutputFailsAndTheBatchGoesOn) {
  const std::string clip = testsupport::Clip4sGrey25fps();
  ASSERT_EQ(converter.AddTask(clip, nullptr), 0);  // no output file
  AddConversion(clip, Out("after.avi"));
  converter.StartTask(1);
  ASSERT_TRUE(WaitForBatch());
  const auto ends = Terminates();
  ASSERT_EQ(ends.size(), 3u);
  EXPECT_EQ(ends[0].TaskIndex, 0);
  EXPECT_TRUE(ends[0].Exception);
  EXPECT_FALSE(ends[0].Finished);
  EXPECT_EQ(ends[0].Message, "At least one output file must be specified");
  EXPECT_EQ(ends[1].TaskIndex, 1);
  EXPECT_TRUE(ends[1].Finished);
  EXPECT_EQ(ends[2].TaskIndex, -1);
}

TEST_F(ConverterTest, EmptyBatchEndsAtOnceAndCanBeCleared) {
  converter.StartTask(1);
  ASSERT_TRUE(WaitForBatch());
  EXPECT_NO_THROW(converter.ClearTasks());
}

TEST_F(ConverterTest, PauseAndResumeGiveTheSameOutputAsAnUninterruptedRun) {
  const std::string clip = testsupport::Clip30sAv();
  const std::string lines = "vcodec=mpeg4<CRLF>acodec=mp2";
  AddConversion(clip, Out("plain.avi"), lines);
  converter.StartTask(0);
  converter.ClearTasks();
  {
    std::lock_guard<std::mutex> lock(mutex);
    terminates.clear();
  }

  AddConversion(clip, Out("paused.avi"), lines);
  converter.SetProgressInterval(100);
  bool paused = false;
  converter.OnProgress = [&](media::TCustomMediaConverter* sender, media::PProgressInfo) {
    if (paused) return;
    // From the handler, so the task is surely mid-way: it waits at the
    // next packet once the handler returns.
    static_cast<TMediaConverter*>(sender)->Pause();
    paused = true;
  };
  converter.StartTask(1);
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(300);
  while (!paused && std::chrono::steady_clock::now() < limit)
    platform::WaitAndProcessMessages(std::chrono::milliseconds(5));
  ASSERT_TRUE(paused);
  ASSERT_TRUE(converter.Task(0)->Paused());
  // Nothing grows while paused.
  platform::WaitAndProcessMessages(std::chrono::milliseconds(100));
  // (The output has a temporary name until the task ends.)
  const auto before = testsupport::BytesInFolder(folder);
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  EXPECT_EQ(testsupport::BytesInFolder(folder), before);
  EXPECT_TRUE(Terminates().empty());
  converter.Resume();
  ASSERT_TRUE(WaitForBatch());
  EXPECT_TRUE(Terminates()[0].Finished);

  const std::string entries = "stream=codec_name,nb_frames:format=duration,size";
  EXPECT_EQ(FfprobeEntries(Out("paused.avi"), entries), FfprobeEntries(Out("plain.avi"), entries));
}

TEST_F(ConverterTest, QueuedPerStreamValuesGoToTheStreamsAddedInTheirOrder) {
  const std::string out = Out("streams.mkv");
  const int index = converter.AddTask(testsupport::Clip5sAv(), nullptr);
  ASSERT_EQ(index, 0);
  media::TOutputOptions options;
  options.DisableVideo = true;
  options.ExtOptions = "acodec=mp2<CRLF>newaudio<CRLF>acodec=ac3<CRLF>newaudio";
  ASSERT_TRUE(converter.SetOutputFile(index, out, &options)) << converter.LastErrMsg();
  EXPECT_EQ(options.FileName, out);  // an empty name takes the one given
  converter.StartTask(0);
  ASSERT_EQ(Terminates().size(), 2u);
  EXPECT_TRUE(Terminates()[0].Finished) << Terminates()[0].Message;
  EXPECT_EQ(FfprobeEntries(out, "stream=codec_name"),
            "codec_name=mp2\ncodec_name=mp2\ncodec_name=ac3\n");
}

TEST_F(ConverterTest, OutputRecordFieldsReachTheFile) {
  const std::string out = Out("record.mp4");
  media::TInputOptions input;
  input.StartTime = 2000000;  // from 2 s
  const int index = converter.AddTask(testsupport::Clip10sAv(), &input);
  ASSERT_EQ(index, 0) << converter.LastErrMsg();
  EXPECT_EQ(input.FileName, testsupport::Clip10sAv());
  media::TOutputOptions options;
  options.VideoCodec = "mpeg4";
  options.AudioCodec = "aac";
  options.FrameSize = "160x120";
  options.AudioSampleRate = 22050;
  options.AudioChannels = 1;
  options.RecordingTime = 3000000;  // 3 s
  options.Info.Title = "Record Title";
  options.Info.Year = 2026;
  ASSERT_TRUE(converter.SetOutputFile(index, out, &options)) << converter.LastErrMsg();
  EXPECT_EQ(converter.Task(0)->TotalDuration(), 3000000);
  converter.StartTask(0);
  ASSERT_TRUE(Terminates()[0].Finished) << Terminates()[0].Message;
  EXPECT_EQ(FfprobeEntries(out, "stream=codec_name,width,height", "v"),
            "codec_name=mpeg4\nwidth=160\nheight=120\n");
  EXPECT_EQ(FfprobeEntries(out, "stream=codec_name,sample_rate,channels", "a"),
            "codec_name=aac\nsample_rate=22050\nchannels=1\n");
  EXPECT_NEAR(testsupport::ProbeDuration(out), 3.0, 0.15);
  EXPECT_EQ(FfprobeEntries(out, "format_tags=title"), "TAG:title=Record Title\n");
}

TEST_F(ConverterTest, OptionLinesWinOverUntouchedSyncFields) {
  // The command line's way: a reset record whose option lines set async and
  // vsync. A record that fills AudioSync itself keeps its own value.
  struct Case {
    int32_t audioSync;
    const char* lines;
    int wantAsync, wantVsync;
  } cases[] = {
      {0, "async=1<CRLF>vsync=2", 1, 2}, {3, "async=1", 3, -1}, {0, "vcodec=mpeg4", 0, -1}};
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    converter.ClearTasks();
    const int index = converter.AddTask(testsupport::Clip5sAv(), nullptr);
    ASSERT_EQ(index, 0) << converter.LastErrMsg();
    media::TOutputOptions options;
    options.AudioSync = c.audioSync;
    options.ExtOptions = c.lines;
    ASSERT_TRUE(
        converter.SetOutputFile(index, Out("sync" + std::to_string(++n) + ".mkv"), &options))
        << converter.LastErrMsg();
    EXPECT_EQ(converter.Task(0)->State().AudioSyncMethod, c.wantAsync);
    EXPECT_EQ(converter.Task(0)->State().VideoSyncMethod, c.wantVsync);
  }
  converter.ClearTasks();
}

TEST_F(ConverterTest, FailuresLeaveTheirTextAndNoTask) {
  EXPECT_EQ(converter.AddTask(Out("missing.mp4"), nullptr), -1);
  EXPECT_NE(converter.LastErrMsg().find("No such file or directory"), std::string::npos)
      << converter.LastErrMsg();
  EXPECT_EQ(converter.TaskCount(), 0);

  media::TInputOptions input;
  input.ExtOptions = "f=no-such-format";
  EXPECT_EQ(converter.AddTask(testsupport::Clip4sGrey25fps(), &input), -1);
  EXPECT_EQ(converter.LastErrMsg(), "Unknown input format: \"no-such-format\"");

  const int index = converter.AddTask(testsupport::Clip4sGrey25fps(), nullptr);
  ASSERT_EQ(index, 0);
  EXPECT_FALSE(converter.SetOutputFile(index, Out("no/such/folder/x.avi"), nullptr));
  EXPECT_NE(converter.LastErrMsg().find("No such file or directory"), std::string::npos)
      << converter.LastErrMsg();
  EXPECT_FALSE(converter.SetOutputFile(7, Out("x.avi"), nullptr));

  media::TOutputOptions options;
  options.VideoCodec = "no-such-encoder";
  EXPECT_FALSE(converter.SetOutputFile(index, Out("y.avi"), &options));
  EXPECT_EQ(converter.LastErrMsg(), "new_video_stream fail: Unknown encoder 'no-such-encoder'");
  EXPECT_EQ(converter.Task(0)->OutputOptions(0), nullptr);  // cleared again

  const int other = converter.AddTask(testsupport::Clip4sGrey25fps(), nullptr);
  ASSERT_EQ(other, 1);
  for (int i = 0; i < 20; ++i)
    ASSERT_TRUE(converter.SetOutputFile(other, Out("o" + std::to_string(i) + ".avi"), nullptr))
        << i << ": " << converter.LastErrMsg();
  EXPECT_FALSE(converter.SetOutputFile(other, Out("o20.avi"), nullptr));
  EXPECT_EQ(converter.LastErrMsg(), "max output files 20 reached");
}

// The descriptors this process has open.
size_t OpenDescriptors() {
  size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
    ++count;
  return count;
}

TEST_F(ConverterTest, DeferredFilesOpenWhenTheTaskStartsAndTheBatchStillKnowsThem) {
  const std::string gone = Out("gone.mp4");
  std::filesystem::copy_file(testsupport::Mp4H264Aac(), gone);
  auto add = [this](const std::string& input, const std::string& output) {
    media::TInputOptions in;
    media::ResetInputOptions(in);
    const int index = converter.AddTask(input, &in);
    EXPECT_GE(index, 0) << converter.LastErrMsg();
    media::TOutputOptions out;
    media::ResetOutputOptions(out);
    out.ExtOptions = "vcodec=mpeg4";
    EXPECT_TRUE(converter.SetOutputFile(index, output, &out)) << converter.LastErrMsg();
    return index;
  };
  const size_t before = OpenDescriptors();
  const int kept = add(testsupport::Mp4H264Aac(), Out("kept.mkv"));
  const int lost = add(gone, Out("lost.mkv"));
  EXPECT_EQ(OpenDescriptors(), before + 2) << "each set-up task holds its input";
  ASSERT_TRUE(converter.DeferTaskFiles(kept));
  ASSERT_TRUE(converter.DeferTaskFiles(lost));
  EXPECT_EQ(OpenDescriptors(), before) << "a deferred task holds no file";
  EXPECT_FALSE(converter.DeferTaskFiles(kept)) << "deferred once";
  const int plain = converter.AddTask(testsupport::Wav(), nullptr);
  ASSERT_GE(plain, 0);
  ASSERT_TRUE(converter.SetOutputFile(plain, Out("plain.mkv"), nullptr));
  EXPECT_FALSE(converter.DeferTaskFiles(plain)) << "no records to set it up from";

  // Its files still count as the batch's.
  EXPECT_EQ(converter.AddTask(Out("kept.mkv"), nullptr), -1);
  EXPECT_NE(converter.LastErrMsg().find("is the output " + Out("kept.mkv")), std::string::npos)
      << converter.LastErrMsg();
  const int other = converter.AddTask(testsupport::Wav(), nullptr);
  ASSERT_GE(other, 0);
  EXPECT_FALSE(converter.SetOutputFile(other, gone, nullptr));
  EXPECT_NE(converter.LastErrMsg().find("is the same file as the input " + gone), std::string::npos)
      << converter.LastErrMsg();
  converter.RemoveTask(other);
  converter.RemoveTask(plain);
  {
    // The removed tasks have reported their end; only the batch's count.
    std::lock_guard<std::mutex> lock(mutex);
    terminates.clear();
  }

  // An input gone before its task starts fails that task with the reason.
  std::filesystem::remove(gone);
  converter.StartTask(1);
  ASSERT_TRUE(WaitForBatch());
  ASSERT_EQ(terminates.size(), 3u);
  EXPECT_TRUE(terminates[0].Finished) << terminates[0].Message;
  EXPECT_FALSE(terminates[1].Finished);
  EXPECT_TRUE(terminates[1].Exception);
  EXPECT_NE(terminates[1].Message.find("No such file or directory"), std::string::npos)
      << terminates[1].Message;
  EXPECT_EQ(FfprobeEntries(Out("kept.mkv"), "stream=codec_name,width,height", "v:0"),
            "codec_name=mpeg4\nwidth=320\nheight=240\n");
  EXPECT_FALSE(std::filesystem::exists(Out("lost.mkv")));
}

TEST_F(ConverterTest, TasksBuiltAtStartReadNothingBeforeAndFailWithTheBuildersReason) {
  const std::string junk = Out("junk.mp4");
  std::ofstream(junk) << "not a video";
  std::mutex builtMutex;
  std::vector<std::string> built;  // the inputs whose records were built
  std::set<std::thread::id> builtOn;
  auto builder = [&](const std::string& reason) {
    return [&, reason](media::TInputOptions& in, media::TOutputOptions& out, std::string& error) {
      std::lock_guard<std::mutex> lock(builtMutex);
      built.push_back(in.FileName);
      builtOn.insert(std::this_thread::get_id());
      EXPECT_EQ(in.StartTime, media::kNoTimestamp) << "records start from the defaults";
      out.ExtOptions = "vcodec=mpeg4";
      error = reason;
      return reason.empty();
    };
  };
  const size_t before = OpenDescriptors();
  ASSERT_EQ(converter.AddTaskBuiltAtStart(testsupport::Mp4H264Aac(), Out("a.mkv"), builder("")), 0)
      << converter.LastErrMsg();
  ASSERT_EQ(converter.AddTaskBuiltAtStart(junk, Out("b.mkv"), builder("the builder's reason")), 1)
      << converter.LastErrMsg();
  EXPECT_EQ(OpenDescriptors(), before) << "nothing is opened before the start";
  ASSERT_NE(converter.Task(0)->DeferredFiles(), nullptr);

  // The names are checked against the batch's files when they are added.
  const struct {
    const char* name;
    std::string input, output, refusal;
  } refused[] = {
      {"input is an output", Out("a.mkv"), Out("c.mkv"), "is the output " + Out("a.mkv")},
      {"output is an input", testsupport::Wav(), junk, "is the same file as the input " + junk},
      {"output is an output", testsupport::Wav(), Out("b.mkv"), "is already the output"},
      {"output is its own input", testsupport::Wav(), testsupport::Wav(), "is the same file"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(converter.AddTaskBuiltAtStart(c.input, c.output, builder("")), -1);
    EXPECT_NE(converter.LastErrMsg().find(c.refusal), std::string::npos) << converter.LastErrMsg();
  }
  EXPECT_EQ(converter.TaskCount(), 2);
  EXPECT_TRUE(built.empty()) << "records are built when the task starts";

  converter.StartTask(1);
  ASSERT_TRUE(WaitForBatch());
  ASSERT_EQ(terminates.size(), 3u);  // the two tasks, then the batch's end
  EXPECT_TRUE(terminates[0].Finished) << terminates[0].Message;
  EXPECT_TRUE(terminates[1].Exception);
  EXPECT_EQ(terminates[1].Message, "the builder's reason");
  EXPECT_EQ(built, (std::vector<std::string>{testsupport::Mp4H264Aac(), junk}));
  EXPECT_EQ(builtOn.count(std::this_thread::get_id()), 0u) << "built on the tasks' threads";
  EXPECT_EQ(FfprobeEntries(Out("a.mkv"), "stream=codec_name", "v:0"), "codec_name=mpeg4\n");
  EXPECT_FALSE(std::filesystem::exists(Out("b.mkv")));
}

TEST_F(ConverterTest, PropertiesAndProbes) {
  converter.SetProgressInterval(50);
  EXPECT_EQ(converter.ProgressInterval(), 100);
  converter.SetProgressInterval(101);
  EXPECT_EQ(converter.ProgressInterval(), 101);
  EXPECT_EQ(media::TCustomMediaConverter::Version(), "1.0");

  const int index = converter.AddTask(testsupport::Mp4H264Aac(), nullptr);
  ASSERT_EQ(index, 0);
  media::TAVProbe* probe = converter.AVProbe(0, 0);
  ASSERT_NE(probe, nullptr);
  EXPECT_EQ(probe->VideoStreamCount(), 1);
  EXPECT_EQ(probe->AudioStreamCount(), 1);
  EXPECT_EQ(converter.AVProbe(0, 1), nullptr);
  EXPECT_EQ(converter.AVProbe(1, 0), nullptr);

  converter.SetPreviewBitmap(true);
  EXPECT_TRUE(converter.Task(0)->PreviewBitmap);
  converter.SetPreviewBitmap(false);
  EXPECT_FALSE(converter.Task(0)->PreviewBitmap);
  converter.RemoveTask(0);
  EXPECT_EQ(converter.TaskCount(), 0);
}

TEST_F(ConverterTest, HookThatStopsIsCalledNoMoreAndPreviewsArriveInTheMainThread) {
  AddConversion(testsupport::Clip4sGrey25fps(), Out("hook.avi"), "vcodec=mpeg4", true);
  int hookCalls = 0;
  converter.OnCustomHook = [&](media::TCustomMediaConverter*, media::PHookInfo info) {
    ++hookCalls;
    EXPECT_EQ(info->FrameNumber, 1);
    EXPECT_EQ(info->Bitmap->Width(), 160);
    info->StopHook = true;
  };
  std::vector<int64_t> previewTimes;
  std::thread::id previewThread;
  converter.SetPreviewBitmap(true);
  converter.OnPreviewBitmap = [&](media::TCustomMediaConverter*, const media::TPreviewInfo& info) {
    previewTimes.push_back(info.PTS);
    previewThread = std::this_thread::get_id();
    EXPECT_EQ(info.Bitmap->Width(), 160);
  };
  converter.StartTask(1);
  ASSERT_TRUE(WaitForBatch());
  EXPECT_EQ(hookCalls, 1);
  ASSERT_FALSE(previewTimes.empty());
  EXPECT_EQ(previewThread, std::this_thread::get_id());
}

TEST_F(ConverterTest, WorkerThreadsRunAtTheChosenPriority) {
  AddConversion(testsupport::Clip4sGrey25fps(), Out("nice.avi"), "vcodec=mpeg4", true);
  converter.SetThreadPriority(media::tpLowest);
  // The caller may itself run at a lower priority (`nice make test`).
  const int callerNice = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
  int niceValue = -100;
  converter.OnCustomHook = [&](media::TCustomMediaConverter*, media::PHookInfo info) {
    niceValue = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
    info->StopHook = true;
  };
  converter.StartTask(1);
  ASSERT_TRUE(WaitForBatch());
  EXPECT_EQ(niceValue, 10);
  EXPECT_EQ(getpriority(PRIO_PROCESS, static_cast<id_t>(gettid())), callerNice);  // kept
}

// A preview window that records what it shows and can be "closed by the
// user" after a number of pictures.
struct FakeWindowLog {
  std::mutex mutex;
  int windows = 0;
  std::vector<std::string> captions;
  std::vector<std::thread::id> threads;
  int closeAfter = 1000;
};

class FakePreviewWindow : public media::TPreviewWindow {
 public:
  explicit FakePreviewWindow(FakeWindowLog& log) : log_(log) {}
  bool Show(const platform::Bitmap24& picture, const std::string& caption) override {
    std::lock_guard<std::mutex> lock(log_.mutex);
    EXPECT_EQ(picture.Width(), 160);
    log_.captions.push_back(caption);
    log_.threads.push_back(std::this_thread::get_id());
    return ++shown_ < log_.closeAfter;
  }

 private:
  FakeWindowLog& log_;
  int shown_ = 0;
};

TEST_F(ConverterTest, PreviewWindowShowsInTheMainThreadUntilTheUserClosesIt) {
  FakeWindowLog log;
  log.closeAfter = 3;  // the third show finds the window closed
  media::SetPreviewWindowFactory([&log] {
    std::lock_guard<std::mutex> lock(log.mutex);
    ++log.windows;
    return std::make_unique<FakePreviewWindow>(log);
  });
  // Read at the clip's own speed so that several 100 ms steps pass.
  media::TInputOptions input;
  input.ExtOptions = "re=1";
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(converter.AddTask(testsupport::Clip4sGrey25fps(), &input), i);
    media::TOutputOptions options;
    options.ExtOptions = "vcodec=mpeg4<CRLF>t=1";
    ASSERT_TRUE(converter.SetOutputFile(i, Out("w" + std::to_string(i) + ".avi"), &options));
  }
  converter.SetPreview(true);
  converter.StartTask(1);
  ASSERT_TRUE(WaitForBatch());
  media::SetPreviewWindowFactory({});

  EXPECT_TRUE(Terminates()[0].Finished);
  // Each task opened its own window and showed three pictures: the third
  // found it closed, and the task showed no more.
  EXPECT_EQ(log.windows, 2);
  ASSERT_EQ(log.captions.size(), 6u);
  EXPECT_EQ(log.captions[0], "00:00:00.000");
  for (const auto& id : log.threads) EXPECT_EQ(id, std::this_thread::get_id());

  // A stream copy cannot be previewed.
  converter.ClearTasks();
  ASSERT_EQ(converter.AddTask(testsupport::Clip4sGrey25fps(), nullptr), 0);
  media::TOutputOptions copy;
  copy.VideoCodec = "copy";
  ASSERT_TRUE(converter.SetOutputFile(0, Out("copy.avi"), &copy));
  converter.StartTask(0);
  EXPECT_EQ(Terminates().back().TaskIndex, -1);
  EXPECT_EQ(Terminates()[Terminates().size() - 2].Message,
            "-vcodec copy and PostHooks are incompatible (frames are not decoded)");
}

// --- The records as engine options ------------------------------------------------

TEST(RecordOptionsTest, OnlyFieldsAwayFromTheirResetValueAreHandedOn) {
  media::TOutputOptions reset;
  // Languages, async and vsync are always copied.
  const media::TOptionPairs always = {
      {"alang", ""}, {"async", "0"}, {"vsync", "-1"}, {"vlang", ""}, {"slang", ""}};
  EXPECT_EQ(media::OutputRecordOptions(reset), always);

  media::TOutputOptions o;
  o.FileFormat = "avi";
  o.MuxDelay = 0.7f;
  o.DisableAudio = true;
  o.AudioVolume = 0;
  o.CropTop = 0;  // 0 is not a crop
  o.CropLeft = 8;
  o.VideoBitrate = 512000;
  o.StartTime = 0;
  o.RecordingTime = 10500000;
  o.Info.Track = 3;
  o.Info.Title = "T";
  o.Info.Genre = "G";
  const media::TOptionPairs expected = {
      {"f", "avi"},           {"muxdelay", "0.7"},     {"an", "1"},
      {"vol", "0"},           {"alang", ""},           {"async", "0"},
      {"cropleft", "8"},      {"vb", "512000"},        {"vsync", "-1"},
      {"vlang", ""},          {"slang", ""},           {"ss", "0.000000"},
      {"t", "10.500000"},     {"metadata", "track=3"}, {"metadata", "title=T"},
      {"metadata", "genre=G"}};
  EXPECT_EQ(media::OutputRecordOptions(o), expected);

  // Option lines that set an always-copied option keep it from an untouched
  // field; a filled field is still handed on (and applied after the lines).
  const std::vector<media::TOptionLine> lines =
      media::ParseOptionLines("async=1<CRLF>vsync=0<CRLF>alang=fra<CRLF>vlang=deu<CRLF>slang=eng");
  EXPECT_TRUE(media::OutputRecordOptions(reset, lines).empty());
  media::TOutputOptions filled;
  filled.AudioSync = 2;
  filled.VideoSync = 1;
  filled.AudioLanguage = "ita";
  EXPECT_EQ(media::OutputRecordOptions(filled, lines),
            (media::TOptionPairs{{"alang", "ita"}, {"async", "2"}, {"vsync", "1"}}));

  media::TInputOptions input;
  EXPECT_TRUE(media::InputRecordOptions(input).empty());
  input.FileFormat = "mpegts";
  input.StartTime = 5000000;
  input.ProgramID = 0;
  EXPECT_EQ(media::InputRecordOptions(input),
            (media::TOptionPairs{{"f", "mpegts"}, {"ss", "5.000000"}, {"programid", "0"}}));
}

TEST(RecordOptionsTest, CreationTimeBecomesUtc) {
  const char* old = getenv("TZ");
  const std::string saved = old ? old : "";
  setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
  tzset();
  // 2026-12-12 12:30 local (winter, UTC+1) and 2026-07-01 12:00 (summer, UTC+2).
  EXPECT_EQ(media::TimestampOptionText(46368.0 + 12.5 / 24), "2026-12-12T11:30:00.000000Z");
  EXPECT_EQ(media::TimestampOptionText(46204.5), "2026-07-01T10:00:00.000000Z");
  EXPECT_EQ(media::TimestampOptionText(0.0), "now");
  EXPECT_EQ(media::TimestampOptionText(-1.0), "");
  if (old)
    setenv("TZ", saved.c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
  EXPECT_EQ(media::MicrosecondsText(-1500000), "-1.500000");
}

}  // namespace
