/*
 * Runs one job through the same batch preparation and converter the application uses. Settings and
 * presets are written to `folder` for format code 7, and the frame renderer is installed as the
 * frame hook. The main thread's messages are then pumped until the converter reports the whole run
 * over.
 */
#include "tests/support/rendered_conversion.h"

#include <atomic>
#include <chrono>
#include <fstream>
#include <memory>
#include <optional>
#include <vector>

#include "app/conversion_batch.h"
#include "app/job_list.h"
#include "platform/ini_file.h"
#include "platform/main_thread.h"
#include "render/frame_renderer.h"

namespace testsupport {

TRenderedConversion ConvertWithRenderer(const std::string& folder,
                                        const app::TlvFilesRecord& record,
                                        const TRenderedAvi& format) {
  // FormatCode and both files' section names use the same code 7, tying the written shape and the
  // avi preset to one format entry.
  std::ofstream(folder + "/settings.ini")
      << "[settings]\nFormatCode=7\nOutPutDir=" << folder << "/out\n"
      << "[formatInfo7]\nparaVideoSize=" << format.Size
      << "\nparaVideoBitRate=" << format.BitRateKbps << "\nparaFrameRate=" << format.FrameRate
      << "\nparaZoom=" << format.Zoom
      << "\nparaVideoEncoder=mpeg4\nparaAudioEncoder=mp2\nparaChannel=2\n"
         "paraSampleRate=44100\nparaAudioBitRate=128\nparaVolume=256\n";
  std::ofstream(folder + "/presets.ini") << "[formatInfo7]\nFormat=avi\nFileExt=avi\n";

  TRenderedConversion result;
  app::TJobList jobs;
  jobs.AddRow(record, "");
  media::TMediaConverter converter;
  const app::TBatchPlan plan = app::PrepareBatch(
      converter, jobs,
      {platform::IniFile(folder + "/settings.ini"), platform::IniFile(folder + "/presets.ini"),
       nullptr, std::nullopt, std::nullopt});
  // Anything other than exactly one task means the record was not turned into a conversion, so the
  // result carries only an error text.
  if (plan.Tasks.size() != 1) {
    result.Error = "no task was prepared";
    return result;
  }
  result.HookPlanned = plan.Tasks[0].Output.CustomHook;

  dialogs::TBatchFrameHook hook;
  hook.Add(0, std::make_shared<dialogs::TFrameRenderer>(jobs.Record(0), nullptr));
  std::atomic<bool> hookOnWorker{true};
  // The wrapper clears hookOnWorker on any call made on the main thread, so a single such call is
  // enough to report false.
  converter.OnCustomHook = [&hook, &hookOnWorker](media::TCustomMediaConverter* sender,
                                                  media::PHookInfo info) {
    if (platform::IsMainThread()) hookOnWorker = false;
    hook(sender, info);
  };
  std::atomic<bool> done{false};
  media::TTerminateInfo first;
  // An event for task 0 keeps that task's outcome; one with a negative index ends the wait below.
  converter.OnTerminate = [&](media::TCustomMediaConverter*, const media::TTerminateInfo& info) {
    if (info.TaskIndex == 0) first = info;
    if (info.TaskIndex < 0) done = true;
  };
  converter.StartTask(1);
  while (!done) platform::WaitAndProcessMessages(std::chrono::milliseconds(50));
  converter.ClearTasks();
  result.HookOnWorker = hookOnWorker;
  result.Error = first.ExceptionMsg;
  if (first.Finished) result.OutputFile = plan.Tasks[0].OutputFile;
  return result;
}

}  // namespace testsupport
