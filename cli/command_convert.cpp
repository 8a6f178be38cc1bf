#include "cli/command_convert.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <optional>

#include "app/batch_progress.h"
#include "app/conversion_batch.h"
#include "app/format_catalogue.h"
#include "app/global_object.h"
#include "app/settings_keys.h"
#include "cli/media_libraries.h"
#include "cli/usage.h"
#include "media/engine/media_converter.h"
#include "platform/folders.h"
#include "platform/main_thread.h"

namespace cli {
namespace {

std::atomic<bool> interrupted{false};

void OnInterrupt(int) {
  interrupted = true;
}

struct TConvertArgs {
  std::optional<int> formatCode;
  std::optional<std::string> outputDir;
  int64_t trimStart = 0;       // microseconds
  int64_t trimLength = 0;      // microseconds, 0 = to the end
  int crop[4] = {0, 0, 0, 0};  // top, left, bottom, right
  int parallel = 1;
  std::string libraryDir;
  std::vector<std::string> files;
};

std::vector<std::string> SplitCommas(const std::string& text) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const size_t comma = text.find(',', start);
    parts.push_back(text.substr(start, comma == std::string::npos ? comma : comma - start));
    if (comma == std::string::npos) return parts;
    start = comma + 1;
  }
}

// Seconds (a decimal number, 0 or more) as microseconds.
bool ParseSeconds(const std::string& text, int64_t* microseconds) {
  double seconds = 0;
  if (!app::IsNumberText(text, &seconds) || seconds < 0 || seconds > 1e9) return false;
  *microseconds = static_cast<int64_t>(seconds * 1e6 + 0.5);
  return true;
}

// Returns an error text, or "" when the arguments are usable.
std::string ParseArgs(const std::vector<std::string>& args, TConvertArgs& parsed) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    const bool takesValue = arg == "--format" || arg == "--output-dir" || arg == "--trim" ||
                            arg == "--crop" || arg == "--parallel" || arg == "--library-dir";
    if (!takesValue) {
      if (arg.size() > 1 && arg[0] == '-') return "unknown option '" + arg + "'";
      parsed.files.push_back(arg);
      continue;
    }
    if (i + 1 >= args.size()) return arg + " needs a value";
    const std::string& value = args[++i];
    if (arg == "--format") {
      int32_t code = 0;
      if (!app::IsIntegerText(value, &code) || !app::FindFormatEntry(code))
        return "no format with the code '" + value + "' (see vvc-cli formats)";
      parsed.formatCode = code;
    } else if (arg == "--output-dir") {
      if (value.empty()) return "--output-dir needs a folder";
      parsed.outputDir = value;
    } else if (arg == "--trim") {
      const auto parts = SplitCommas(value);
      if (parts.size() > 2 || !ParseSeconds(parts[0], &parsed.trimStart) ||
          (parts.size() == 2 &&
           (!ParseSeconds(parts[1], &parsed.trimLength) || parsed.trimLength == 0)))
        return "--trim takes START[,LENGTH] in seconds, LENGTH above 0";
    } else if (arg == "--crop") {
      const auto parts = SplitCommas(value);
      bool usable = parts.size() == 4;
      for (size_t k = 0; usable && k < 4; ++k) {
        int32_t margin = 0;
        usable = app::IsIntegerText(parts[k], &margin) && margin >= 0 && margin % 2 == 0;
        parsed.crop[k] = margin;
      }
      if (!usable) return "--crop takes TOP,LEFT,BOTTOM,RIGHT in source pixels, even, 0 or more";
    } else if (arg == "--parallel") {
      int32_t count = 0;
      if (!app::IsIntegerText(value, &count) || count < 1 || count > 64)
        return "--parallel takes a number of tasks from 1 to 64";
      parsed.parallel = count;
    } else {
      parsed.libraryDir = value;
    }
  }
  if (parsed.files.empty()) return "no file given";
  return "";
}

// The progress line and the end of each task; reports come on the main
// thread, ends of tasks on threads of their own.
class TConvertDisplay {
 public:
  explicit TConvertDisplay(const app::TBatchPlan& plan) : plan_(plan) {}

  void Progress(const media::TProgressInfo& info) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (info.TaskIndex < 0 || info.TaskIndex >= static_cast<int>(plan_.Tasks.size())) return;
    std::fprintf(stderr, "\r%s %s  %3d%%  %lld/%lld s  %lld kb   ",
                 app::TaskCounterText(info.TaskIndex, static_cast<int>(plan_.Tasks.size())).c_str(),
                 app::ShortSourceText(plan_.Tasks[info.TaskIndex].SourceFile).c_str(),
                 app::ProgressPercent(info.CurrentDuration, info.TotalDuration),
                 static_cast<long long>(info.CurrentDuration / 1000000),
                 static_cast<long long>(info.TotalDuration > 0 ? info.TotalDuration / 1000000 : 0),
                 static_cast<long long>(info.CurrentSize / 1000));
    std::fflush(stderr);
    lineOpen_ = true;
  }

  void Terminate(const media::TTerminateInfo& info) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (info.TaskIndex < 0) {
      done_ = true;
      return;
    }
    if (info.TaskIndex >= static_cast<int>(plan_.Tasks.size())) return;
    results_.resize(plan_.Tasks.size());
    results_[info.TaskIndex] = info;
    if (lineOpen_) std::fputc('\n', stderr);
    lineOpen_ = false;
    std::fprintf(stderr, "%s %s: %s\n",
                 app::TaskCounterText(info.TaskIndex, static_cast<int>(plan_.Tasks.size())).c_str(),
                 plan_.Tasks[info.TaskIndex].OutputFile.c_str(), Outcome(info).c_str());
    std::fflush(stderr);
  }

  bool Done() {
    std::lock_guard<std::mutex> lock(mutex_);
    return done_;
  }

  // The end report of task k, none when it never came.
  std::optional<media::TTerminateInfo> Result(int task) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (task >= static_cast<int>(results_.size()) || !results_[task]) return std::nullopt;
    return results_[task];
  }

  static std::string Outcome(const media::TTerminateInfo& info) {
    if (info.Exception) return "failed: " + info.ExceptionMsg;
    return info.Finished ? "finished" : "stopped";
  }

 private:
  const app::TBatchPlan& plan_;
  std::mutex mutex_;
  bool lineOpen_ = false;
  bool done_ = false;
  std::vector<std::optional<media::TTerminateInfo>> results_;
};

}  // namespace

int RunConvertCommand(const std::vector<std::string>& args) {
  TConvertArgs parsed;
  parsed.libraryDir = DefaultLibraryFolder();
  const std::string problem = ParseArgs(args, parsed);
  if (!problem.empty()) return UsageError("convert: " + problem);

  if (!LoadMediaLibraries(media::ConverterLibraries, parsed.libraryDir)) return 1;
  auto global = app::TGlobalObject::CreateAtStart();
  app::TBatchOptions options{platform::IniFile(global->SettingsFileName()),
                             platform::IniFile(global->FormatFileName()),
                             [](const std::string& caption, const std::string& text) {
                               std::cerr << caption << ": " << text << " yes\n";
                               return true;
                             },
                             parsed.formatCode, std::nullopt};

  // The format must be one the loaded libraries can produce.
  const int code = parsed.formatCode ? *parsed.formatCode
                                     : app::settings::ReadInteger(options.Settings,
                                                                  app::settings::Key::FormatCode);
  const app::TPresetDefaults preset = app::ReadEntryDefaults(options.Presets, code);
  if (preset.Present) {
    const app::TEntryAvailability availability = app::CheckEntryAvailability(preset.Defaults);
    if (!availability.Available) {
      std::string missing;
      for (const auto& name : availability.Missing) missing += (missing.empty() ? "" : ", ") + name;
      std::cerr << "vvc-cli: convert: format " << code << " \"" << app::FormatEntryName(code)
                << "\" is unavailable: missing " << missing << "\n";
      return 1;
    }
  }
  if (parsed.outputDir) {
    if (!platform::CreateFolderWithParents(*parsed.outputDir)) {
      std::cerr << "vvc-cli: convert: cannot create output directory " << *parsed.outputDir << "\n";
      return 1;
    }
    options.OutputFolder = *parsed.outputDir;
  }

  std::vector<app::TBatchJob> jobs;
  for (size_t i = 0; i < parsed.files.size(); ++i) {
    app::TBatchJob job;
    job.Record.SelectionIndex = static_cast<int32_t>(i);
    job.Record.FileName = parsed.files[i];
    job.Record.TrimStart = parsed.trimStart;
    job.Record.TrimLength = parsed.trimLength;
    job.Record.CropTop = parsed.crop[0];
    job.Record.CropLeft = parsed.crop[1];
    job.Record.CropBottom = parsed.crop[2];
    job.Record.CropRight = parsed.crop[3];
    jobs.push_back(job);
  }

  media::TMediaConverter converter;
  app::TBatchPlan plan;
  try {
    plan = app::PrepareBatch(converter, jobs, options);
  } catch (const std::exception& e) {
    std::cerr << "vvc-cli: convert: " << e.what() << "\n";
    return 1;
  }
  std::printf("format %d: %s\n", plan.FormatCode > 0 ? plan.FormatCode : code,
              app::FormatEntryName(code).c_str());
  for (const app::TSkippedJob& skipped : plan.Skipped) {
    // Most texts name the file already.
    const bool named = skipped.Error.find(skipped.SourceFile) != std::string::npos;
    std::fprintf(stderr, "vvc-cli: convert: skipped %s%s\n",
                 named ? "" : (skipped.SourceFile + ": ").c_str(), skipped.Error.c_str());
  }
  for (const app::TPreparedTask& task : plan.Tasks) {
    const std::string picture =
        task.Build.VideoOutput
            ? std::to_string(task.Build.TargetWidth) + "x" + std::to_string(task.Build.TargetHeight)
            : "audio only";
    std::printf("%s %s -> %s (%s)\n",
                app::TaskCounterText(task.TaskIndex, static_cast<int>(plan.Tasks.size())).c_str(),
                task.SourceFile.c_str(), task.OutputFile.c_str(), picture.c_str());
  }
  std::fflush(stdout);

  TConvertDisplay display(plan);
  converter.OnProgress = [&](media::TCustomMediaConverter*, media::PProgressInfo info) {
    display.Progress(*info);
  };
  converter.OnTerminate = [&](media::TCustomMediaConverter*, const media::TTerminateInfo& info) {
    display.Terminate(info);
  };
  if (!plan.Tasks.empty()) {
    interrupted = false;
    auto previous = std::signal(SIGINT, OnInterrupt);
    converter.StartTask(parsed.parallel);
    bool stopping = false;
    while (!display.Done()) {
      platform::WaitAndProcessMessages(std::chrono::milliseconds(100));
      if (interrupted && !stopping) {
        stopping = true;
        std::cerr << "\nvvc-cli: convert: stopping\n";
        converter.Stop(true);
      }
    }
    std::signal(SIGINT, previous);
  }

  // Summary, job by job in the order given.
  int finished = 0;
  std::printf("\n");
  for (int row = 0; row < static_cast<int>(jobs.size()); ++row) {
    std::string outcome = "not converted";
    for (const app::TSkippedJob& skipped : plan.Skipped)
      if (skipped.Row == row) outcome = "skipped (" + skipped.Error + ")";
    for (const app::TPreparedTask& task : plan.Tasks) {
      if (task.Row != row) continue;
      const auto result = display.Result(task.TaskIndex);
      outcome = result ? TConvertDisplay::Outcome(*result) : "stopped";
      if (result && result->Finished && !result->Exception) {
        ++finished;
        outcome += ": " + task.OutputFile;
      }
    }
    std::printf("  %s: %s\n", jobs[row].Record.FileName.c_str(), outcome.c_str());
  }
  std::printf("%d of %zu files converted\n", finished, jobs.size());
  std::fflush(stdout);
  converter.OnProgress = nullptr;
  converter.OnTerminate = nullptr;
  converter.ClearTasks();
  return finished == static_cast<int>(jobs.size()) ? 0 : 1;
}

}  // namespace cli
