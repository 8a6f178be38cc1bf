// Watermarks on a real conversion: a batch prepared as the main window does,
// the hook on the task's worker thread, and the output's frames as the
// ffmpeg tool decodes them.
#include <gtest/gtest.h>

#include <QImage>
#include <atomic>
#include <filesystem>
#include <fstream>

#include "app/conversion_batch.h"
#include "dialogs/frame_renderer.h"
#include "platform/main_thread.h"
#include "tests/support/engine_fixtures.h"
#include "tests/support/fixtures.h"
#include "tests/support/real_libraries.h"

namespace {
namespace fs = std::filesystem;

// 160 x 120 flat grey, 25 fps, 15 s, no sound.
std::string GreyClip15s() {
  // 15 s at 25 fps gives the 375 frames that the decoded output must hold below.
  return testsupport::Fixture("wm_grey_160x120_15s.avi",
                              {"-f", "lavfi", "-i", "color=c=gray:size=160x120:rate=25", "-t", "15",
                               "-c:v", "mpeg4", "-q:v", "2"});
}

// The watermark's whole path is run: settings and a picture are written, a one-job batch is
// prepared, the converter runs it on its worker with the frame hook attached, and the output is
// decoded frame by frame.
TEST(WatermarkConversion, APictureWithWindow10To12AppearsOnlyFrom10To12_999) {
  testsupport::LoadRealLibraries();
  const std::string folder = testsupport::TempFolder("wm_conversion");
  // Format 7 keeps the source's 160x120 size and 25 fps, so frame numbers map to seconds and the
  // crop offsets below land where the picture was placed.
  std::ofstream(folder + "/settings.ini")
      << "[settings]\nFormatCode=7\nOutPutDir=" << folder << "/out\n"
      << "[formatInfo7]\nparaVideoSize=160x120\nparaVideoBitRate=800\nparaFrameRate=25\n"
         "paraZoom=lbox\nparaVideoEncoder=mpeg4\nparaAudioEncoder=mp2\nparaChannel=2\n"
         "paraSampleRate=44100\nparaAudioBitRate=128\nparaVolume=256\n";
  std::ofstream(folder + "/presets.ini") << "[formatInfo7]\nFormat=avi\nFileExt=avi\n";
  // Placed at (20, 20), the 40 x 40 white square covers pixels 20 to 59 on both axes, which holds
  // the 8 x 8 crop at (36, 36).
  QImage white(40, 40, QImage::Format_RGB32);
  white.fill(qRgb(255, 255, 255));
  const std::string picture = folder + "/white.png";
  ASSERT_TRUE(white.save(QString::fromStdString(picture)));

  std::vector<app::TBatchJob> jobs(1);
  jobs[0].Record.FileName = GreyClip15s();
  app::TWmRec mark;
  mark.Kind = app::kWmKindImage;
  mark.ImageFile = picture;
  mark.ImageLeft = 20;
  mark.ImageTop = 20;
  mark.ImageAlpha = 255;
  // With a window of 10 to 12 the picture is expected from frame 250 (10.00 s) through frame 324
  // (12.96 s), as checked below.
  mark.StartTime = 10;
  mark.EndTime = 12;
  jobs[0].Record.WaterMarks.push_back(mark);

  media::TMediaConverter converter;
  const app::TBatchPlan plan = app::PrepareBatch(
      converter, jobs,
      {platform::IniFile(folder + "/settings.ini"), platform::IniFile(folder + "/presets.ini"),
       nullptr, std::nullopt, std::nullopt});
  ASSERT_EQ(plan.Tasks.size(), 1u);
  // Without a custom hook the frame renderer would never be called and no watermark would be
  // drawn.
  ASSERT_TRUE(plan.Tasks[0].Output.CustomHook);

  dialogs::TBatchFrameHook hook;
  hook.Add(0, std::make_shared<dialogs::TFrameRenderer>(jobs[0].Record, nullptr));
  std::atomic<bool> hookOnWorker{true};
  // hookOnWorker starts true and turns false if any hook call runs on the main thread.
  converter.OnCustomHook = [&hook, &hookOnWorker](media::TCustomMediaConverter* sender,
                                                  media::PHookInfo info) {
    if (platform::IsMainThread()) hookOnWorker = false;
    hook(sender, info);
  };
  std::atomic<bool> done{false};
  media::TTerminateInfo first;
  converter.OnTerminate = [&](media::TCustomMediaConverter*, const media::TTerminateInfo& info) {
    // Task 0's report is kept for the checks; a report with a negative TaskIndex ends the wait
    // loop below.
    if (info.TaskIndex == 0) first = info;
    if (info.TaskIndex < 0) done = true;
  };
  converter.StartTask(1);
  while (!done) platform::WaitAndProcessMessages(std::chrono::milliseconds(50));
  converter.ClearTasks();
  ASSERT_TRUE(first.Finished) << first.ExceptionMsg;
  EXPECT_TRUE(hookOnWorker);

  // The centre 8 x 8 of the picture's place, frame by frame.
  std::string grey;
  ASSERT_EQ(testsupport::RunProgram({"ffmpeg", "-v", "error", "-i", plan.Tasks[0].OutputFile, "-vf",
                                     "crop=8:8:36:36", "-f", "rawvideo", "-pix_fmt", "gray", "-"},
                                    &grey),
            0);
  // 375 frames of 8 x 8 one-byte grey pixels, 64 bytes each.
  ASSERT_EQ(grey.size(), 375u * 64u);
  for (size_t frame = 0; frame < 375; ++frame) {
    // Byte 27 is row 3, column 3 of the crop, pixel (39, 39), inside the square.
    const int level = static_cast<unsigned char>(grey[frame * 64 + 27]);
    const bool shown = frame >= 250 && frame < 325;  // 10.00 .. 12.96 s
    // Above 200 is taken as the white picture; the grey clip stays below.
    EXPECT_EQ(level > 200, shown) << "frame " << frame << " level " << level;
  }
}

}  // namespace
