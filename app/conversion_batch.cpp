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

// Opens a job's source in `probe`; false with the reason in `error`.
bool OpenSource(media::TAVProbe& probe, const std::string& fileName, std::string& error) {
  try {
    if (probe.LoadFile(fileName)) return true;
    error = ProbeError(probe, fileName);
  } catch (const std::exception& e) {
    error = e.what();
  }
  return false;
}

// The option records of a job whose source `probe` holds, from the
// defaults: `input` gets the source's name, the probe's forced format and
// the trim start, `output` the output's name, the job's crop and trim
// length, then both the format's options.
TBuildResult BuildJobOptions(const TBuildContext& context, const TlvFilesRecord& record, int code,
                             media::TAVProbe& probe, const std::string& outputFile,
                             media::TInputOptions& input, media::TOutputOptions& output) {
  media::ResetInputOptions(input);
  input.FileName = record.FileName;
  media::ResetOutputOptions(output);
  output.FileName = outputFile;
  input.FileFormat = probe.ForcedFormat();
  if (record.TrimStart >= 0) input.StartTime = record.TrimStart;
  if (HasCrop(record)) {
    output.CropTop = record.CropTop;
    output.CropBottom = record.CropBottom;
    output.CropLeft = record.CropLeft;
    output.CropRight = record.CropRight;
  }
  if (record.TrimLength > 0) output.RecordingTime = record.TrimLength;
  return BuildConversionOptions(context, record, code, output, input, ReadSourceProperties(probe));
}

// A job's task that builds its records when it starts: the source is
// probed there, on the task's thread, with a probe of its own.
media::TConvertTask::TBuildRecords BuildAtStart(std::shared_ptr<const TBatchOptions> options,
                                                TlvFilesRecord record, int code, int taskIndex) {
  return [options = std::move(options), record = std::move(record), code, taskIndex](
             media::TInputOptions& input, media::TOutputOptions& output, std::string& error) {
    const TBuildContext context{options->Settings, options->Presets, options->Ask, options->Rate,
                                options->Loudness};
    media::TAVProbe probe;
    if (!OpenSource(probe, record.FileName, error)) return false;
    TBuildResult build;
    try {
      const std::string outputFile = output.FileName;  // the records start afresh
      build = BuildJobOptions(context, record, code, probe, outputFile, input, output);
      if (build.VideoOutput) CheckVideoOptions(code, output);
    } catch (const std::exception& e) {
      error = e.what();
      return false;
    }
    // A size is only ever fitted by the two passes a full preparation
    // plans; one pass at the planned rate could end over the limit.
    if (build.SizeFit) {
      error = kTwoPassUnsupportedText;
      return false;
    }
    probe.CloseFile();
    output.CustomHook = !EffectsNeutral(record) || FirstWaterMarkHasContent(record);
    if (options->Built) options->Built(taskIndex, build, output);
    return true;
  };
}

// Takes away the first pass of a job whose second pass could not be set
// up (the last task prepared).
void DropFirstPass(media::TMediaConverter& converter, TBatchPlan& plan) {
  converter.RemoveTask(plan.Tasks.back().TaskIndex);
  plan.Tasks.pop_back();
  plan.TaskRows.pop_back();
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

std::string PreparationProgressText(int done, int count) {
  return "Preparing the conversion: " + ThousandsText(done) + " of " + ThousandsText(count) +
         (count == 1 ? " file" : " files");
}

void RefuseEmptyBatch(const platform::IniFile& settings, media::TMediaConverter& converter) {
  ApplyPrioritySetting(settings, converter);
  platform::ShowMessage("Warning", kNoCheckedFileText, platform::MsgIcon::Warning,
                        platform::MsgButtons::Ok);
}

std::vector<TBatchJob> CheckedJobs(const TJobList& jobs) {
  std::vector<TBatchJob> checked;
  for (const int row : jobs.CheckedRows()) checked.push_back({row, jobs.Record(row)});
  return checked;
}

TBatchPlan PrepareBatch(media::TMediaConverter& converter, TJobList& jobs,
                        const TBatchOptions& options, const std::function<bool()>& cancelled) {
  const std::vector<TBatchJob> checked = CheckedJobs(jobs);
  if (checked.empty()) {
    RefuseEmptyBatch(options.Settings, converter);
    return {};
  }
  TBatchPlan plan = PrepareTasks(converter, checked, options, cancelled);
  if (!plan.Cancelled) ApplyPlanToRows(jobs, plan);
  return plan;
}

void ApplyPlanToRows(TJobList& jobs, const TBatchPlan& plan) {
  for (const TPreparedTask& task : plan.Tasks) {
    // The start replaces the record's zoom with the format's.
    TlvFilesRecord record = jobs.Record(task.Row);
    record.Zoom = task.Zoom;
    jobs.SetRecord(task.Row, record);
    jobs.SetWaiting(task.Row);
  }
  for (const TSkippedJob& skipped : plan.Skipped) jobs.SetFailed(skipped.Row, skipped.Error);
}

TBatchPlan PrepareTasks(media::TMediaConverter& converter, const std::vector<TBatchJob>& checked,
                        const TBatchOptions& options, const std::function<bool()>& cancelled) {
  TBatchPlan plan;
  ApplyPrioritySetting(options.Settings, converter);
  plan.CheckedCount = static_cast<int>(checked.size());
  // The converter's tasks are this batch's from here on; a preparation that
  // is cancelled or fails takes them all away again.
  converter.ClearTasks();
  TBatchTasksGuard tasks(converter);

  // Every job reads the same keys: the settings and preset files are parsed
  // once for the whole preparation. The copies made meanwhile (the local
  // settings, the build context, the tasks that build at start) keep that
  // one reading, so a queue of thousands does not parse them thousands of
  // times, and every task of the batch is built from the same settings.
  const platform::IniFile::ReadScope settingsScope(options.Settings);
  const platform::IniFile::ReadScope presetsScope(options.Presets);
  platform::IniFile settings = options.Settings;
  const TBuildContext context{options.Settings, options.Presets, options.Ask, options.Rate,
                              options.Loudness};
  media::TAVProbe& probe = converter.Probe();
  bool optionsChecked = false;  // the entry's encoder options, once a batch
  // Built at start: the sources tried for that check (a batch of broken
  // files is not read through at set-up).
  constexpr int kCheckAttempts = 3;
  int checkAttempts = 0;
  std::set<std::string> plannedOutputs;
  // What the tasks that build their options at start read then.
  const auto shared = options.BuildAtStart ? std::make_shared<const TBatchOptions>(options)
                                           : std::shared_ptr<const TBatchOptions>();
  // Cleared when the batch turns out to fit file sizes (prepared in full).
  bool buildAtStart = options.BuildAtStart;
  for (const TBatchJob& job : checked) {
    if (cancelled && cancelled()) {
      plan.TaskRows.clear();
      plan.Tasks.clear();
      plan.Skipped.clear();
      plan.Cancelled = true;
      return plan;
    }
    const int row = job.Row;
    TlvFilesRecord record = job.Record;
    // A named pipe, device or socket would block the open (or never end):
    // stat() tells without opening it.
    std::string refused = platform::NotRegularFileText(record.FileName);
    if (refused.empty() && options.BuildAtStart)
      refused = platform::UnreadableFileText(record.FileName);
    if (!refused.empty()) {
      plan.Skipped.push_back({row, record.FileName, refused});
      continue;
    }

    const int code = options.FormatCode
                         ? *options.FormatCode
                         : settings::ReadInteger(settings, settings::Key::FormatCode);
    const std::string extension = "." + ReadPresetText(options.Presets, code, PresetKey::FileExt);
    // Outputs are only created when their tasks run: the names of the
    // earlier jobs count as taken.
    const TNameReserved reserved = [&plannedOutputs](const std::string& name) {
      return plannedOutputs.count(name) > 0;
    };
    const std::string outputFile =
        options.OutputFolder
            ? MakeOutputFileNameIn(*options.OutputFolder, record.FileName, extension, reserved)
            : MakeOutputFileName(settings, record.FileName, extension, reserved);
    record.Zoom = ReadUserText(options.Settings, code, UserKey::paraZoom, kZoomLetterbox);
    plan.FormatCode = code;

    if (buildAtStart) {
      // What is wrong with the format or the run's own options (not with a
      // source) still ends the preparation before any work: the options are
      // built once here, from the first sources that open.
      if (!optionsChecked && checkAttempts < kCheckAttempts) {
        ++checkAttempts;
        TProbeCloser closer(probe);
        std::string error;
        if (OpenSource(probe, record.FileName, error)) {
          const TBuildContext quiet{options.Settings, options.Presets,
                                    [](const std::string&, const std::string&) { return true; },
                                    options.Rate, options.Loudness};
          media::TInputOptions input;
          media::TOutputOptions output;
          try {
            const TBuildResult build =
                BuildJobOptions(quiet, record, code, probe, outputFile, input, output);
            if (build.VideoOutput) CheckVideoOptions(code, output);
            optionsChecked = true;
            // Jobs that fit a file size are prepared in full: their two
            // passes are planned from each source's duration and sound.
            if (build.SizeFit) buildAtStart = false;
          } catch (const ESizeDoesNotFit&) {
            buildAtStart = false;
          }
        }
      }
    }
    if (buildAtStart) {
      const int taskIndex = converter.AddTaskBuiltAtStart(
          record.FileName, outputFile, BuildAtStart(shared, record, code, converter.TaskCount()));
      if (taskIndex < 0) {
        plan.Skipped.push_back({row, record.FileName, converter.LastErrMsg()});
        continue;
      }
      media::TOutputOptions output;
      media::ResetOutputOptions(output);
      output.FileName = outputFile;
      output.CustomHook = !EffectsNeutral(record) || FirstWaterMarkHasContent(record);
      plannedOutputs.insert(outputFile);
      plan.TaskRows.push_back(row);
      plan.Tasks.push_back(
          {row, taskIndex, record.FileName, outputFile, {}, output, 0, {}, true, record.Zoom});
      continue;
    }

    TProbeCloser closer(probe);
    std::string error;
    if (!OpenSource(probe, record.FileName, error)) {
      // Nothing can be built for a source that does not open: the job is
      // left out and the others go on.
      plan.Skipped.push_back({row, record.FileName, error});
      continue;
    }
    media::TInputOptions input;
    media::TOutputOptions output;
    TBuildResult build;
    try {
      build = BuildJobOptions(context, record, code, probe, outputFile, input, output);
    } catch (const ESizeDoesNotFit& e) {
      plan.Skipped.push_back({row, record.FileName, e.what()});
      continue;
    }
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
      plan.TaskRows.push_back(row);
      plan.Tasks.push_back({row, firstIndex, record.FileName, first.FileName, build, first, 1,
                            input, false, record.Zoom});
    }
    const media::TInputOptions taskInput = input;

    const int taskIndex = converter.AddTask(input.FileName, &input);
    if (taskIndex < 0) {
      plan.Skipped.push_back({row, record.FileName, converter.LastErrMsg()});
      if (build.SizeFit) DropFirstPass(converter, plan);
      continue;
    }
    output.CustomHook = !EffectsNeutral(record) || FirstWaterMarkHasContent(record);
    if (!converter.SetOutputFile(taskIndex, outputFile, &output)) {
      // A task without an output would only fail when it starts, naming
      // no reason; take it out now and keep the converter's text.
      plan.Skipped.push_back({row, record.FileName, converter.LastErrMsg()});
      converter.RemoveTask(taskIndex);
      if (build.SizeFit) DropFirstPass(converter, plan);
      continue;
    }
    // Checked now; the task opens its files again when it starts, so the
    // queue holds no open file.
    converter.DeferTaskFiles(taskIndex);
    plannedOutputs.insert(outputFile);
    plan.TaskRows.push_back(row);
    plan.Tasks.push_back({row, taskIndex, record.FileName, outputFile, build, output,
                          build.SizeFit ? 2 : 0, taskInput, false, record.Zoom});
  }
  tasks.Keep();
  RemoveStaleWorkFilesOf(plan);
  SetNextOutputNames(converter, plan);
  return plan;
}

}  // namespace app
