/*
 * Declares the "convert" subcommand, checks its arguments, turns them into converter tasks and
 * runs those tasks. AddConvertCommand keeps one TConvertArgs in a shared pointer. The option
 * callbacks from AddOptions validate each value as the command line is parsed and store it there.
 * The Run lambda then checks how the options combine and calls RunConvertCommand. That function
 * loads the libraries and settings, fills a job list from the files or from a saved list, and has
 * PrepareBatch make the tasks. It prints what each task will produce, runs single-pass batches
 * through RunBatch and two-pass size fits through RunFitBatch, and folds skipped files into the
 * exit code.
 */
#include "cli/command_convert.h"

#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>

#include "app/ascii_text.h"
#include "app/batch_progress.h"
#include "app/conversion_batch.h"
#include "app/format_catalogue.h"
#include "app/global_object.h"
#include "app/job_list.h"
#include "app/loudness_target.h"
#include "app/number_text.h"
#include "app/quality_mode.h"
#include "app/settings_file_check.h"
#include "app/settings_keys.h"
#include "app/size_fit.h"
#include "cli/batch_runner.h"
#include "cli/fit_size_run.h"
#include "cli/interrupt.h"
#include "cli/job_queue.h"
#include "cli/media_libraries.h"
#include "media/engine/media_converter.h"
#include "platform/folders.h"
#include "platform/ini_file.h"

namespace cli {
namespace {

// The parsed values of one convert command; an optional left empty means the settings file's or
// the format's own default applies. Crop is kept in the order --crop takes it: top, left, bottom,
// right.
struct TConvertArgs {
  std::optional<int> formatCode;
  std::optional<std::string> outputDir;
  int64_t trimStart = 0;       // microseconds
  int64_t trimLength = 0;      // microseconds, 0 = to the end
  int crop[4] = {0, 0, 0, 0};  // top, left, bottom, right
  int parallel = 1;
  app::TRateChoice rate;
  std::optional<int> loudness;
  std::string libraryDir;
  std::vector<std::string> files;
  std::optional<std::string> queue;  // a saved job list instead of files
  bool editsGiven = false;           // --trim or --crop
};

// Splits at every comma and keeps empty parts, so the result always has at least one element:
// "5,2" gives {"5","2"}, "5," gives {"5",""} and "" gives {""}. For the last part, comma is npos,
// and substr reads npos as "to the end".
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
  // The 1e9-second cap keeps seconds x 1e6 (at most 1e15) well inside int64. Adding 0.5 before the
  // cast rounds to the nearest microsecond: 0.0000015 s gives 1.5 + 0.5 = 2 microseconds.
  if (!app::IsNumberText(text, &seconds) || seconds < 0 || seconds > 1e9) return false;
  *microseconds = static_cast<int64_t>(seconds * 1e6 + 0.5);
  return true;
}

// Declares the options on `command`; each value is checked where it
// stands and stored in `parsed`.
void AddOptions(CLI::App& command, TConvertArgs& parsed) {
  // The code must be a whole number that names an entry of the format catalogue; whether the
  // loaded libraries can produce it is checked later in RunConvertCommand.
  AddValueOption(command, "--format", "CODE",
                 "format code (see vvc-cli formats); default: the settings file's",
                 [&parsed](const std::string& value) {
                   int32_t code = 0;
                   if (!app::IsIntegerText(value, &code) || !app::FindFormatEntry(code))
                     throw CLI::ValidationError("no format with the code '" + value +
                                                "' (see vvc-cli formats)");
                   parsed.formatCode = code;
                 });
  AddValueOption(command, "--output-dir", "DIR",
                 "output folder, made when missing; default: the settings file's",
                 [&parsed](const std::string& value) {
                   if (value.empty()) throw CLI::ValidationError("--output-dir needs a folder");
                   parsed.outputDir = value;
                 });
  AddValueOption(
      command, "--trim", "START[,LENGTH]",
      "convert from START seconds, LENGTH seconds long (default: to the end)",
      [&parsed](const std::string& value) {
        // SplitCommas never returns an empty vector, so parts[0] exists even for an empty value. A
        // LENGTH of 0 is refused because a trimLength of 0 already means "to the end".
        const auto parts = SplitCommas(value);
        if (parts.size() > 2 || !ParseSeconds(parts[0], &parsed.trimStart) ||
            (parts.size() == 2 &&
             (!ParseSeconds(parts[1], &parsed.trimLength) || parsed.trimLength == 0)))
          throw CLI::ValidationError("--trim takes START[,LENGTH] in seconds, LENGTH above 0");
        parsed.editsGiven = true;
      });
  AddValueOption(
      command, "--crop", "TOP,LEFT,BOTTOM,RIGHT",
      "margins to cut off, in source pixels (even numbers)", [&parsed](const std::string& value) {
        const auto parts = SplitCommas(value);
        // Exactly four parts are needed, each a whole number, even and not negative. The loop
        // stops at the first bad part because usable turns false: "0,8,0,8" passes, while
        // "0,7,0,8" fails at the second part.
        bool usable = parts.size() == 4;
        for (size_t k = 0; usable && k < 4; ++k) {
          int32_t margin = 0;
          usable = app::IsIntegerText(parts[k], &margin) && margin >= 0 && margin % 2 == 0;
          parsed.crop[k] = margin;
        }
        if (!usable)
          throw CLI::ValidationError(
              "--crop takes TOP,LEFT,BOTTOM,RIGHT in source pixels, even, 0 or more");
        parsed.editsGiven = true;
      });
  AddValueOption(command, "--parallel", "N", "files converted at once, 1 to 64 (default 1)",
                 [&parsed](const std::string& value) {
                   int32_t count = 0;
                   // Also bounds the worker threads later passed to BatchRun::Parallel.
                   if (!app::IsIntegerText(value, &count) || count < 1 || count > 64)
                     throw CLI::ValidationError("--parallel takes a number of tasks from 1 to 64");
                   parsed.parallel = count;
                 });
  AddValueOption(command, "--quality-mode", "MODE",
                 "rate control of formats that offer one: quality (constant quality) or "
                 "bitrate (average bit rate); default: the format's (--size fits a size)",
                 [&parsed](const std::string& value) {
                   parsed.rate.Mode = app::QualityModeFromWord(value);
                   // FitSize is refused as a word here because it is chosen only through --size,
                   // which also carries the size it fits.
                   if (!parsed.rate.Mode || *parsed.rate.Mode == app::TQualityMode::FitSize)
                     throw CLI::ValidationError("--quality-mode takes quality or bitrate");
                 });
  AddValueOption(command, "--quality", "VALUE",
                 "constant quality: the encoder's quality value (CRF; lower is better, the "
                 "range is the encoder's)",
                 [&parsed](const std::string& value) {
                   int32_t crf = 0;
                   if (!app::IsIntegerText(value, &crf))
                     throw CLI::ValidationError("--quality takes a whole number");
                   parsed.rate.Quality = crf;
                 });
  AddValueOption(command, "--speed", "PRESET",
                 "the encoder's speed preset (x264/x265: ultrafast .. placebo; SVT-AV1: 0 .. 13; "
                 "VP9: 0 .. 5)",
                 [&parsed](const std::string& value) { parsed.rate.Speed = value; });
  AddValueOption(command, "--video-bitrate", "KBIT",
                 "average bit rate of the video in kbit/s (sets --quality-mode bitrate)",
                 [&parsed](const std::string& value) {
                   int32_t kbit = 0;
                   if (!app::IsIntegerText(value, &kbit) || kbit <= 0)
                     throw CLI::ValidationError("--video-bitrate takes kbit/s above 0");
                   parsed.rate.VideoKbit = kbit;
                 });
  AddValueOption(command, "--size", "SIZE",
                 "fit the output into SIZE megabytes (MB = 10^6 bytes: 25MB is 25 000 000 "
                 "bytes) with two passes of the format's encoder (x264, x265 or VP9); the bit "
                 "rate and frame size follow from the size and the duration",
                 [&parsed](const std::string& value) {
                   // SizeFromText gives an empty value for text it cannot read or for sizes
                   // outside 0.1 to 100000 MB, which is what the error text names.
                   parsed.rate.SizeBytes = app::SizeFromText(value);
                   if (!parsed.rate.SizeBytes)
                     throw CLI::ValidationError(
                         "--size takes megabytes (10^6 bytes) such as 25MB, 0.1 to 100000");
                 });
  AddValueOption(command, "--loudness", "LUFS",
                 "EBU R128 loudness normalisation of the sound: -16 or -23 (LUFS) or off; "
                 "default: the format's setting",
                 [&parsed](const std::string& value) {
                   parsed.loudness = app::LoudnessFromWord(value);
                   // A blank value is refused even when LoudnessFromWord would return something
                   // for it, so "off" has to be written out.
                   if (!parsed.loudness || app::TrimBlanks(value).empty())
                     throw CLI::ValidationError("--loudness takes -16, -23 or off");
                 });
  AddValueOption(command, "--queue", "LIST",
                 "a saved job list (the desktop program's, or one it exported) instead of "
                 "files: its rows with their edits; statuses are written back as they change",
                 [&parsed](const std::string& value) {
                   if (value.empty()) throw CLI::ValidationError("--queue needs a job list file");
                   parsed.queue = value;
                 });
  AddLibraryFolderOption(command, parsed.libraryDir);
  // The positional FILE takes every remaining argument; an empty type name keeps the type out of
  // the usage text.
  command.add_option("FILE", parsed.files, "files to convert")->type_name("");
}

}  // namespace

// Returns 1 for a set-up failure, 0 when a saved list has nothing left to convert, 130 when set-up
// was interrupted, and otherwise the result of the batch runner, raised to 1 when files were
// skipped.
int RunConvertCommand(const TConvertArgs& parsed) {
  // The arguments were checked as the command line was parsed (AddOptions).

  if (parsed.rate.Quality && parsed.rate.VideoKbit) {
    // Option clashes are refused before any library is loaded or any file is read.
    std::cerr << "vvc-cli: convert: --quality and --video-bitrate exclude each other\n";
    return 1;
  }
  // A size fit picks its own rate, so any explicit rate choice conflicts with it.
  if (parsed.rate.SizeBytes && (parsed.rate.Quality || parsed.rate.VideoKbit || parsed.rate.Mode)) {
    std::cerr
        << "vvc-cli: convert: --size excludes --quality, --video-bitrate and --quality-mode\n";
    return 1;
  }
  // The libraries must be loaded before the global object, the format check and the converter, all
  // of which rely on them.
  if (!LoadMediaLibraries(media::ConverterLibraries, parsed.libraryDir)) return 1;
  auto global = app::TGlobalObject::CreateAtStart();
  const std::string unreadable = app::UnreadableSettingsText(global->SettingsFileName());
  if (!unreadable.empty()) {
    std::cerr << "vvc-cli: convert: " << unreadable << "\n";
    return 1;
  }
  // A saved list: owned and read before anything else, its format used
  // unless --format names another.
  app::TJobList jobs;
  // The queue stays open for the whole run, so the list's file can still be written as statuses
  // change.
  TJobQueue queue;
  std::optional<int> formatCode = parsed.formatCode;
  if (parsed.queue) {
    std::string error;
    if (!queue.Open(*parsed.queue, jobs, &error)) {
      std::cerr << "vvc-cli: convert: " << error << "\n";
      return 1;
    }
    // The list's format applies only when --format was not given.
    if (!formatCode) formatCode = queue.FormatCode();
  }
  // The confirm callback answers yes to every question and echoes it with " yes" on stderr, since
  // there is no one to ask. BuildAtStart defers each task's build until it starts, and TwoPass
  // lets size fits run as two passes.
  app::TBatchOptions options{platform::IniFile(global->SettingsFileName()),
                             platform::IniFile(global->FormatFileName()),
                             [](const std::string& caption, const std::string& text) {
                               std::cerr << caption << ": " << text << " yes\n";
                               return true;
                             },
                             formatCode,
                             std::nullopt,
                             parsed.rate,
                             parsed.loudness,
                             /*BuildAtStart=*/true,
                             {},
                             /*TwoPass=*/true};

  // The format must be one the loaded libraries can produce.
  const int code =
      formatCode ? *formatCode
                 : app::settings::ReadInteger(options.Settings, app::settings::Key::FormatCode);
  // The code comes from --format, then from the list, then from the settings file. Refusing an
  // unavailable format here stops the run before any folder or task is created.
  const std::string unavailable = app::FormatUnavailableText(options.Presets, code);
  if (!unavailable.empty()) {
    std::cerr << "vvc-cli: convert: " << unavailable << "\n";
    return 1;
  }
  if (parsed.outputDir) {
    // Parent folders are created as well; the folder is used for this run only and is not written
    // back to the settings.
    if (!platform::CreateFolderWithParents(*parsed.outputDir)) {
      std::cerr << "vvc-cli: convert: cannot create output directory " << *parsed.outputDir << "\n";
      return 1;
    }
    options.OutputFolder = *parsed.outputDir;
  }

  // The same job list the desktop program fills by Add: one checked row per
  // file, its edits from the arguments.
  for (size_t i = 0; i < parsed.files.size(); ++i) {
    // Every file gets the same trim and crop. SelectionIndex records its position on the command
    // line, as the desktop's Add does.
    app::TlvFilesRecord record;
    record.SelectionIndex = static_cast<int32_t>(i);
    record.FileName = parsed.files[i];
    record.TrimStart = parsed.trimStart;
    record.TrimLength = parsed.trimLength;
    record.CropTop = parsed.crop[0];
    record.CropLeft = parsed.crop[1];
    record.CropBottom = parsed.crop[2];
    record.CropRight = parsed.crop[3];
    jobs.AddRow(std::move(record), "");
  }

  // Only a saved list can reach this with no checked rows, because Run refuses a plain convert
  // without files. A fully done list is a success and exits 0.
  if (parsed.queue && jobs.CheckedRows().empty()) {
    std::cout << "nothing to convert: every row of " << *parsed.queue << " is done or unchecked\n";
    return 0;
  }

  // No source is read before its task starts, so a batch of thousands
  // starts at once; each task's line, with the picture it makes, comes as
  // it starts (the first that can start do so while the list is printed).
  media::TMediaConverter converter;
  app::TBatchPlan plan;
  TaskLines taskLines;
  // Runs on a task's thread as the task builds at start. It posts to taskLines, which the batch
  // loop prints above the bars. It reads plan by reference and ignores indices outside plan.Tasks.
  options.Built = [&plan, &taskLines](int taskIndex, const app::TBuildResult& build,
                                      const media::TOutputOptions&) {
    if (taskIndex < 0 || taskIndex >= static_cast<int>(plan.Tasks.size())) return;
    const app::TPreparedTask& task = plan.Tasks[static_cast<size_t>(taskIndex)];
    const std::string picture = build.VideoOutput ? std::to_string(build.TargetWidth) + "x" +
                                                        std::to_string(build.TargetHeight)
                                                  : "audio only";
    taskLines.Post(app::TaskCounterText(taskIndex, static_cast<int>(plan.Tasks.size())) + " " +
                   task.SourceFile + " -> " + task.OutputFile + " (" + picture + ")");
    if (!build.Notice.empty()) taskLines.Post("  note: " + build.Notice);
  };
  try {
    // Interrupted lets PrepareBatch notice Ctrl-C while the tasks are set up; an exception from
    // preparing ends the command with exit 1.
    plan = app::PrepareBatch(converter, jobs, options, Interrupted);
  } catch (const std::exception& e) {
    std::cerr << "vvc-cli: convert: " << e.what() << "\n";
    return 1;
  }
  // A stop during set-up uses the same exit code, 130, as a stop while the batch runs.
  if (plan.Cancelled) {
    std::cerr << "vvc-cli: convert: stopped during set-up; nothing was written\n";
    return 130;
  }
  // A failed save is only reported; the run carries on.
  auto saveQueue = [&](const std::string& error) {
    if (!error.empty())
      std::cerr << "vvc-cli: convert: the job list was not saved: " << error << "\n";
  };
  if (parsed.queue) {
    // The saved list's statuses follow one task per row; the two passes of
    // a job that fits a file size are not written back, so such a list is
    // refused before anything runs or its file changes.
    for (const app::TPreparedTask& task : plan.Tasks) {
      // Pass 0 is a single-pass task. Any other pass means a size fit, whose two tasks per row the
      // list cannot follow, so the whole list is refused before Save touches its file.
      if (task.Pass == 0) continue;
      std::cerr << "vvc-cli: convert: --queue runs no job that fits a file size; convert "
                   "those files with --size instead\n";
      return 1;
    }
    // The list is written once after preparing, with the format code in use, before any status
    // updates come from the batch.
    saveQueue(queue.Save(jobs, code));
  }
  // The number shown is the plan's when it has one, while the name is always taken from code.
  std::printf("format %d: %s\n", plan.FormatCode > 0 ? plan.FormatCode : code,
              app::FormatEntryName(code).c_str());
  for (const app::TSkippedJob& skipped : plan.Skipped) {
    // Most texts name the file already.
    const bool named = skipped.Error.find(skipped.SourceFile) != std::string::npos;
    std::fprintf(stderr, "vvc-cli: convert: skipped %s%s\n",
                 named ? "" : (skipped.SourceFile + ": ").c_str(), skipped.Error.c_str());
  }
  bool twoPass = false;
  for (const app::TPreparedTask& task : plan.Tasks) {
    // A single two-pass task sends the whole batch to RunFitBatch below.
    twoPass = twoPass || task.Pass > 0;
    // A first pass is said with its second; a task built at start says
    // what it makes as it starts (options.Built).
    if (task.Pass == 1 || task.BuiltAtStart) continue;
    const std::string picture =
        task.Build.VideoOutput
            ? std::to_string(task.Build.TargetWidth) + "x" + std::to_string(task.Build.TargetHeight)
            : "audio only";
    std::printf("%s %s -> %s (%s)\n",
                app::TaskCounterText(task.TaskIndex, static_cast<int>(plan.Tasks.size())).c_str(),
                task.SourceFile.c_str(), task.OutputFile.c_str(), picture.c_str());
    if (!task.Build.Notice.empty()) std::printf("  note: %s\n", task.Build.Notice.c_str());
    // For a size fit this states the target size and the video rate the plan chose, and says when
    // that rate is the source's own.
    if (task.Build.SizeFit)
      std::printf("  fit %s: two passes at %d kbit/s video%s\n",
                  app::SizeText(task.Build.SizeFit->LimitBytes).c_str(),
                  task.Build.SizeFit->Plan.VideoKbit,
                  task.Build.SizeFit->Plan.CappedBySource ? " (the source's own rate)" : "");
  }
  std::fflush(stdout);

  // Progress, pause and resume, stopping and the summary of the tasks as
  // vvc-cli transcode shows them.
  int result = 1;
  if (twoPass) {
    // RunFitBatch runs passes one after the other, so --parallel does not apply to it, and the
    // user is told so.
    if (parsed.parallel > 1)
      std::cout << "note: the two passes of a size run one after the other (--parallel 1)\n";
    result = RunFitBatch(converter, plan, std::cout);
  } else if (!plan.Tasks.empty()) {
    // OutputNames lets the summary name the file a task really wrote when that differs from the
    // planned name.
    BatchRun run;
    for (const app::TPreparedTask& task : plan.Tasks) {
      run.TaskNames.push_back(task.SourceFile + " -> " + task.OutputFile);
      run.OutputNames.push_back(task.OutputFile);
    }
    run.Parallel = parsed.parallel;
    if (parsed.queue)
      run.OnState = [&](const app::TBatchState& state) {
        // Each state report writes the list's statuses back, so another program, or a later run,
        // sees progress as it happens.
        saveQueue(queue.Note(jobs, plan, state));
      };
    run.Lines = &taskLines;
    result = RunBatch(converter, run, std::cout);
  }
  // Files that never became a task count against the exit code as well.
  if (!plan.Skipped.empty()) {
    // Skipped files turn exit 0 or 2 into 1; an exit of 1 or 130 from the batch is kept as it is.
    std::cout << plan.Skipped.size() << " of " << plan.CheckedCount
              << " files skipped (could not be prepared)\n";
    if (result == 0 || result == 2) result = 1;
  }
  std::cout.flush();
  return result;
}

// The shared pointer keeps the parsed values alive for both the option callbacks and the Run
// lambda after this function returns. The library folder default is set before AddOptions so the
// option can override it.
Command AddConvertCommand(CLI::App& app) {
  CLI::App* command = AddCommand(
      app, "convert",
      "[--format CODE] [--output-dir DIR] [--trim START[,LENGTH]] [--crop TOP,LEFT,BOTTOM,RIGHT] "
      "[--quality-mode MODE] [--quality VALUE] [--speed PRESET] [--video-bitrate KBIT] [--size "
      "SIZE] "
      "[--loudness LUFS] "
      "[--parallel N] [--] FILE... | --queue LIST",
      "convert files to a catalogue format",
      "As the main window's Start does: the format and the output folder come from the settings "
      "file unless given (and are not stored), outputs are named NAME_(new).EXT. A file that "
      "is missing or cannot be read is skipped; each file is opened when its task starts, and "
      "one that does not open fails its task; exit 0 only when every file was converted. A name "
      "taken while a file converts gets the next free NAME_(new_N).EXT. Ctrl-C, SIGTERM or a "
      "closed terminal stops every task; a stopped task's readable part is kept as "
      "NAME_(new).partial.EXT (exit 130). Exit 2 when every file was converted but an input "
      "ended early (\"incomplete: the input ended at 13.4 s of 60 s\"; its output is kept), 1 "
      "when a file failed or was skipped. With --size (or a \"Fit\" format) each file is "
      "converted in two passes and the output is never over the size: one over it is made "
      "once more at a lower rate, and removed if still over (the file fails); a stopped file "
      "keeps nothing. "
      "--queue LIST runs a saved job list instead (one program at a time: LIST.lock): its "
      "checked rows with their own edits; rows done before are left alone, a row that was "
      "converting when its program ended is converted again from the start, and each status "
      "is written back to LIST as it changes.");
  auto parsed = std::make_shared<TConvertArgs>();
  parsed->libraryDir = DefaultLibraryFolder();
  AddOptions(*command, *parsed);
  return {.Options = command, .Files = &parsed->files, .RunsTasks = true, .Run = [command, parsed] {
            // These checks need every option parsed, so they run here rather than in the option
            // callbacks.
            if (parsed->queue && !parsed->files.empty())
              return UsageError(*command, "--queue takes no FILE; the list names the files");
            if (parsed->queue && parsed->editsGiven)
              return UsageError(*command,
                                "--trim and --crop do not go with --queue; the list's "
                                "rows carry their own edits");
            if (!parsed->queue && parsed->files.empty())
              return UsageError(*command, "no file given");
            // By now either a list without edits or at least one file is present.
            return RunConvertCommand(*parsed);
          }};
}

}  // namespace cli
