#include "app/conversion_batch.h"

#include <exception>
#include <filesystem>
#include <memory>
#include <set>

#include "app/entry_availability.h"
#include "app/format_catalogue.h"
#include "app/format_sections.h"
#include "app/number_text.h"
#include "app/output_naming.h"
#include "app/output_setting_items.h"
#include "app/settings_keys.h"
#include "app/zoom_rules.h"
#include "media/engine/encoder_option_check.h"
#include "media/engine/work_file_lock.h"
#include "platform/file_kind.h"
#include "platform/message_box.h"

namespace app {
namespace {

// The entry's video option lines must all reach its encoder or muxer: one
// that neither takes would be dropped silently and the task still end
// "finished". Raises EConvertError naming the option and the entry.
void CheckVideoOptions(int code, const media::TOutputOptions& output) {
  if (output.VideoCodec.empty() || output.VideoCodec == kStreamCopyWord) return;
  const auto problems = media::CheckEncoderOptions(output.VideoCodec, output.FileFormat,
                                                   output.FileName, output.ExtOptions);
  if (problems.empty()) return;
  std::string text = "The format \"" + FormatEntryName(code) + "\" (" + FormatSectionName(code) +
                     ") cannot be used:";
  for (const media::TOptionProblem& problem : problems)
    text += "\noption \"" + problem.Option + "\": " + problem.Reason;
  throw EConvertError(text);
}

// Closes the converter's probe whichever way a job's preparation ends.
class TProbeCloser {
 public:
  explicit TProbeCloser(media::TAVProbe& probe) : probe_(probe) {}
  ~TProbeCloser() { probe_.CloseFile(); }
  TProbeCloser(const TProbeCloser&) = delete;
  TProbeCloser& operator=(const TProbeCloser&) = delete;

 private:
  media::TAVProbe& probe_;
};

// Takes the converter's tasks away when the preparation does not complete
// (cancelled, or an exception on its way out), so no task of it can run.
class TBatchTasksGuard {
 public:
  explicit TBatchTasksGuard(media::TMediaConverter& converter) : converter_(converter) {}
  ~TBatchTasksGuard() {
    if (!kept_) converter_.ClearTasks();
  }
  TBatchTasksGuard(const TBatchTasksGuard&) = delete;
  TBatchTasksGuard& operator=(const TBatchTasksGuard&) = delete;
  void Keep() { kept_ = true; }

 private:
  media::TMediaConverter& converter_;
  bool kept_ = false;
};

std::string ProbeError(media::TAVProbe& probe, const std::string& fileName) {
  const std::string& text = probe.LastErrMsg();
  return text.empty() ? "Cannot open " + fileName : text;
}

// The temporary files that runs killed or crashed left in the batch's
// output folders (no process holds them) are removed before it starts.
void RemoveStaleWorkFilesOf(const TBatchPlan& plan) {
  std::set<std::string> folders;
  for (const TPreparedTask& task : plan.Tasks) {
    const std::string folder = std::filesystem::path(task.OutputFile).parent_path().string();
    folders.insert(folder.empty() ? "." : folder);
  }
  for (const std::string& folder : folders) media::RemoveStaleWorkFiles(folder);
}

// A finished task whose output name was taken while it ran (another batch,
// another program) is written under the next free name of the same rule;
// the names still planned for this batch's tasks count as taken.
void SetNextOutputNames(media::TMediaConverter& converter, const TBatchPlan& plan) {
  struct TNaming {
    std::vector<std::string> Sources, Planned;
  };
  auto naming = std::make_shared<TNaming>();
  for (const TPreparedTask& task : plan.Tasks) {
    naming->Sources.push_back(task.SourceFile);
    naming->Planned.push_back(task.OutputFile);
  }
  converter.NextOutputName = [naming](int taskIndex, const std::string& takenName) {
    if (taskIndex < 0 || taskIndex >= static_cast<int>(naming->Sources.size()))
      return std::string();
    const size_t index = static_cast<size_t>(taskIndex);
    const std::filesystem::path taken(naming->Planned[index]);
    const TNameReserved reserved = [&naming, &takenName, index](const std::string& name) {
      if (name == takenName) return true;
      for (size_t k = 0; k < naming->Planned.size(); ++k)
        if (k != index && naming->Planned[k] == name) return true;
      return false;
    };
    const std::string folder = taken.parent_path().string();
    return MakeOutputFileNameIn(folder.empty() ? "." : folder, naming->Sources[index],
                                taken.extension().string(), reserved);
  };
}

// Takes away the first pass of a job whose second pass could not be set
// up (the last task prepared).
void DropFirstPass(media::TMediaConverter& converter, TBatchPlan& plan,
                   std::vector<std::string>& zooms) {
  converter.RemoveTask(plan.Tasks.back().TaskIndex);
  plan.Tasks.pop_back();
  plan.TaskRows.pop_back();
  zooms.pop_back();
}

}  // namespace

void ApplyPrioritySetting(const platform::IniFile& settings, media::TMediaConverter& converter) {
  switch (settings::ReadInteger(settings, settings::Key::Priority)) {
    case 0:
      converter.SetThreadPriority(media::tpIdle);
      break;
    case 1:
      converter.SetThreadPriority(media::tpNormal);
      break;
    case 2:
      converter.SetThreadPriority(media::tpLower);
      break;
    case 3:
      converter.SetThreadPriority(media::tpLowest);
      break;
    default:
      break;
  }
}

std::string FormatUnavailableText(const platform::IniFile& presets, int code) {
  const TPresetDefaults preset = ReadEntryDefaults(presets, code);
  const std::string unavailable =
      "format " + std::to_string(code) + " \"" + FormatEntryName(code) + "\" is unavailable: ";
  // Without its preset section (a junk or empty preset file) the entry
  // would convert with absent values only.
  if (!preset.Present) return unavailable + "no section " + FormatSectionName(code);
  const TEntryAvailability availability = CheckEntryAvailability(preset.Defaults);
  if (availability.Available) return "";
  std::string missing;
  for (const auto& name : availability.Missing) missing += (missing.empty() ? "" : ", ") + name;
  return unavailable + "missing " + missing;
}

TBatchPlan PrepareBatch(media::TMediaConverter& converter, TJobList& jobs,
                        const TBatchOptions& options, const std::function<bool()>& cancelled) {
  TBatchPlan plan;
  ApplyPrioritySetting(options.Settings, converter);
  const std::vector<int> checked = jobs.CheckedRows();
  plan.CheckedCount = static_cast<int>(checked.size());
  if (plan.CheckedCount == 0) {
    platform::ShowMessage("Warning", kNoCheckedFileText, platform::MsgIcon::Warning,
                          platform::MsgButtons::Ok);
    return plan;
  }
  // The converter's tasks are this batch's from here on; a preparation that
  // is cancelled or fails takes them all away again.
  converter.ClearTasks();
  TBatchTasksGuard tasks(converter);

  platform::IniFile settings = options.Settings;
  const TBuildContext context{options.Settings, options.Presets, options.Ask, options.Rate,
                              options.Loudness};
  media::TAVProbe& probe = converter.Probe();
  // Rows change only when the preparation is complete, so a cancelled or
  // failed one leaves every row as it was.
  std::vector<std::string> zooms;  // of each prepared task, in task order
  bool optionsChecked = false;     // the entry's encoder options, once a batch
  for (const int row : checked) {
    if (cancelled && cancelled()) {
      plan.TaskRows.clear();
      plan.Tasks.clear();
      plan.Skipped.clear();
      plan.Cancelled = true;
      return plan;
    }
    TlvFilesRecord record = jobs.Record(row);
    TProbeCloser closer(probe);

    media::TInputOptions input;
    media::ResetInputOptions(input);
    input.FileName = record.FileName;
    // A named pipe, device or socket would block the open (or never end):
    // stat() tells without opening it.
    const std::string notRegular = platform::NotRegularFileText(record.FileName);
    if (!notRegular.empty()) {
      plan.Skipped.push_back({row, record.FileName, notRegular});
      continue;
    }
    bool opened = false;
    try {
      opened = probe.LoadFile(record.FileName);
    } catch (const std::exception& e) {
      plan.Skipped.push_back({row, record.FileName, e.what()});
      continue;
    }
    if (!opened) {
      // Nothing can be built for a source that does not open: the job is
      // left out and the others go on.
      plan.Skipped.push_back({row, record.FileName, ProbeError(probe, record.FileName)});
      continue;
    }
    input.FileFormat = probe.ForcedFormat();
    if (record.TrimStart >= 0) input.StartTime = record.TrimStart;

    const int code = options.FormatCode
                         ? *options.FormatCode
                         : settings::ReadInteger(settings, settings::Key::FormatCode);
    const std::string extension = "." + ReadPresetText(options.Presets, code, PresetKey::FileExt);
    // Outputs are only created when their tasks run: the names of the
    // earlier jobs count as taken.
    const TNameReserved reserved = [&plan](const std::string& name) {
      for (const TPreparedTask& task : plan.Tasks)
        if (task.OutputFile == name) return true;
      return false;
    };
    const std::string outputFile =
        options.OutputFolder
            ? MakeOutputFileNameIn(*options.OutputFolder, record.FileName, extension, reserved)
            : MakeOutputFileName(settings, record.FileName, extension, reserved);
    record.Zoom = ReadUserText(options.Settings, code, UserKey::paraZoom, kZoomLetterbox);

    media::TOutputOptions output;
    media::ResetOutputOptions(output);
    output.FileName = outputFile;
    if (HasCrop(record)) {
      output.CropTop = record.CropTop;
      output.CropBottom = record.CropBottom;
      output.CropLeft = record.CropLeft;
      output.CropRight = record.CropRight;
    }
    if (record.TrimLength > 0) output.RecordingTime = record.TrimLength;

    TBuildResult build;
    try {
      build =
          BuildConversionOptions(context, record, code, output, input, ReadSourceProperties(probe));
    } catch (const ESizeDoesNotFit& e) {
      plan.Skipped.push_back({row, record.FileName, e.what()});
      continue;
    }
    plan.FormatCode = code;
    if (!optionsChecked && build.VideoOutput) {
      CheckVideoOptions(code, output);
      optionsChecked = true;
    }
    if (build.SizeFit) {
      if (!options.TwoPass) {
        plan.Skipped.push_back({row, record.FileName, kTwoPassUnsupportedText});
        continue;
      }
      if (!plan.PassLogs) plan.PassLogs = std::make_shared<TPassLogFolder>();
      if (plan.PassLogs->Path().empty()) throw EConvertError(plan.PassLogs->Error());
      const std::string prefix = plan.PassLogs->Path() + "/job" + std::to_string(row);
      media::TOutputOptions first = output;
      first.FileName = prefix + ".pass1";
      first.FileFormat = "null";
      first.DisableAudio = true;
      first.DisableSubtitle = true;
      // The first pass sees the pictures the second encodes, effects included.
      first.CustomHook = !EffectsNeutral(record) || FirstWaterMarkHasContent(record);
      first.ExtOptions = WithPassOptions(output.ExtOptions, build.SizeFit->Encoder, 1, prefix);
      output.ExtOptions = WithPassOptions(output.ExtOptions, build.SizeFit->Encoder, 2, prefix);
      const std::string sound = FitSoundOptionLines(output.AudioCodec);
      if (!sound.empty()) output.ExtOptions += "\n" + sound;
      media::TInputOptions firstInput = input;
      const int firstIndex = converter.AddTask(input.FileName, &firstInput);
      if (firstIndex < 0) {
        plan.Skipped.push_back({row, record.FileName, converter.LastErrMsg()});
        continue;
      }
      if (!converter.SetOutputFile(firstIndex, first.FileName, &first)) {
        plan.Skipped.push_back({row, record.FileName, converter.LastErrMsg()});
        converter.RemoveTask(firstIndex);
        continue;
      }
      converter.DeferTaskFiles(firstIndex);
      zooms.push_back(record.Zoom);
      plan.TaskRows.push_back(row);
      plan.Tasks.push_back(
          {row, firstIndex, record.FileName, first.FileName, build, first, 1, input});
    }
    const media::TInputOptions taskInput = input;

    const int taskIndex = converter.AddTask(input.FileName, &input);
    if (taskIndex < 0) {
      plan.Skipped.push_back({row, record.FileName, converter.LastErrMsg()});
      if (build.SizeFit) DropFirstPass(converter, plan, zooms);
      continue;
    }
    output.CustomHook = !EffectsNeutral(record) || FirstWaterMarkHasContent(record);
    if (!converter.SetOutputFile(taskIndex, outputFile, &output)) {
      // A task without an output would only fail when it starts, naming
      // no reason; take it out now and keep the converter's text.
      plan.Skipped.push_back({row, record.FileName, converter.LastErrMsg()});
      converter.RemoveTask(taskIndex);
      if (build.SizeFit) DropFirstPass(converter, plan, zooms);
      continue;
    }
    // Checked now; the task opens its files again when it starts, so the
    // queue holds no open file.
    converter.DeferTaskFiles(taskIndex);
    zooms.push_back(record.Zoom);
    plan.TaskRows.push_back(row);
    plan.Tasks.push_back({row, taskIndex, record.FileName, outputFile, build, output,
                          build.SizeFit ? 2 : 0, taskInput});
  }
  tasks.Keep();
  RemoveStaleWorkFilesOf(plan);
  SetNextOutputNames(converter, plan);
  for (size_t k = 0; k < plan.Tasks.size(); ++k) {
    // The start replaces the record's zoom with the format's.
    TlvFilesRecord record = jobs.Record(plan.Tasks[k].Row);
    record.Zoom = zooms[k];
    jobs.SetRecord(plan.Tasks[k].Row, record);
    jobs.SetWaiting(plan.Tasks[k].Row);
  }
  for (const TSkippedJob& skipped : plan.Skipped) jobs.SetFailed(skipped.Row, skipped.Error);
  return plan;
}

}  // namespace app
