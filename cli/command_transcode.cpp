/*
 * Builds the transcode command: the options are parsed into a list of input/output tasks, the
 * tasks are checked, and then each one is added to one converter before the batch runs. AddOptions
 * fills a TranscodeArgs that is shared with the Run closure, so the order of -i, -o and option
 * lines on the command line decides which task each value joins. RunTranscode loads the converter
 * libraries, adds every task with its option lines, and passes the converter with the task and
 * output names to RunBatch, whose result becomes the exit code.
 */
#include "cli/command_transcode.h"

#include <iostream>
#include <memory>

#include "app/number_text.h"
#include "cli/batch_runner.h"
#include "cli/interrupt.h"
#include "cli/media_libraries.h"
#include "media/binding/engine_log.h"
#include "media/engine/converter_options.h"
#include "media/engine/media_converter.h"

namespace cli {
namespace {

// One task of the command line: an input and its output, each with its
// option lines.
struct TranscodeJob {
  std::string Input, InputOptions, Output, OutputOptions;
};

// The tasks in the order of their -i, and how many run at once.
struct TranscodeArgs {
  std::vector<TranscodeJob> jobs;
  int parallel = 1;
};

// Declares the options. A task's -o and option lines belong to the -i
// before them; CLI11 keeps each option's values apart, so every value is
// stored where it stands among the arguments (AddValueOption) and joins the
// task open at that point.
void AddOptions(CLI::App& command, TranscodeArgs& args) {
  std::vector<TranscodeJob>& jobs = args.jobs;
  AddValueOption(command, "-i", "IN", "input file; starts a task",
                 [&jobs](const std::string& value) {
                   // A new task starts with an empty output and empty option lines; the later
                   // options test these empty values to know whether this task's -o has come yet.
                   jobs.push_back({value, "", "", ""});
                 });
  AddValueOption(command, "--input-options", "LINES", "option lines for the input of the task",
                 [&jobs](const std::string& value) {
                   if (jobs.empty())
                     throw CLI::ValidationError("--input-options needs its -i first");
                   jobs.back().InputOptions = value;
                 });
  AddValueOption(command, "-o", "OUT", "output file of the task",
                 [&jobs](const std::string& value) {
                   // A second -o before another -i is refused, because the task's Output is
                   // already set.
                   if (jobs.empty() || !jobs.back().Output.empty())
                     throw CLI::ValidationError("-o " + value + " needs its -i first");
                   jobs.back().Output = value;
                 });
  AddValueOption(command, "--output-options", "LINES", "option lines for the output of the task",
                 [&jobs](const std::string& value) {
                   // Accepted only after the task's -o, so option lines never attach to a task
                   // whose output has not been given.
                   if (jobs.empty() || jobs.back().Output.empty())
                     throw CLI::ValidationError("--output-options needs its -o first");
                   jobs.back().OutputOptions = value;
                 });
  AddValueOption(command, "--parallel", "N", "tasks run at once (default 1)",
                 [&args](const std::string& value) {
                   // A value that parses but is below 1, such as 0 or -2, fails the second test
                   // and is refused.
                   if (!app::IsIntegerText(value, &args.parallel) || args.parallel < 1)
                     throw CLI::ValidationError("--parallel needs a whole number of 1 or more");
                 });
}

int RunTranscode(const TranscodeArgs& args) {
  const std::vector<TranscodeJob>& jobs = args.jobs;
  // transcode declares no --library-dir, so the libraries always come from the default folder.
  if (!LoadMediaLibraries(media::ConverterLibraries, DefaultLibraryFolder())) return 1;
  media::EngineLog().SetTriggerEventInMainThread(false);

  media::TMediaConverter converter;
  BatchRun run;
  run.Parallel = args.parallel;
  for (const auto& job : jobs) {
    // Tested before each task is added, so a signal during set-up ends with 130 before RunBatch
    // starts anything.
    if (Interrupted()) {
      // Nothing is created before the tasks run.
      std::cerr << "vvc-cli: transcode: stopped during set-up; nothing was written\n";
      return 130;
    }
    media::TInputOptions input;
    input.ExtOptions = job.InputOptions;
    // AddTask returns a negative index on failure, with the reason in LastErrMsg. One failing task
    // ends the whole command with 1, even when earlier tasks were already added.
    const int index = converter.AddTask(job.Input, &input);
    if (index < 0) {
      std::cerr << converter.LastErrMsg() << "\n";
      return 1;
    }
    media::TOutputOptions output;
    output.ExtOptions = job.OutputOptions;
    if (!converter.SetOutputFile(index, job.Output, &output)) {
      std::cerr << converter.LastErrMsg() << "\n";
      return 1;
    }
    // Both lists grow by one entry per added task, in the order of the -i options.
    run.TaskNames.push_back(job.Input + " -> " + job.Output);
    run.OutputNames.push_back(job.Output);
  }
  return RunBatch(converter, run, std::cout);
}

}  // namespace

Command AddTranscodeCommand(CLI::App& app) {
  CLI::App* command = AddCommand(
      app, "transcode",
      "-i IN [--input-options LINES] -o OUT [--output-options LINES] [-i IN2 ... -o OUT2 ...] "
      "[--parallel N]",
      "convert files, one task per -i/-o pair",
      "N tasks run at once; LINES are option lines such as \"vcodec=mpeg4<CRLF>s=320x240\". On "
      "a terminal: a progress bar per task, p pauses, r resumes; Ctrl-C, SIGTERM or a closed "
      "terminal stops every task (exit 130): a stopped task's readable part is kept as "
      "OUT-stem.partial.EXT beside OUT, which is never replaced by it. An OUT that appears while "
      "its task runs is left as it is and the task fails, naming where its output was kept. "
      "Exit 0 when every task finished, 2 when they all ran to the end but an input ended "
      "early (\"incomplete: the input ended at 13.4 s of 60 s\"; the output is kept), 1 "
      "otherwise.");
  // The args are shared so that the parsing callbacks and the Run closure see the same
  // TranscodeArgs after this function returns; the references captured in AddOptions point into
  // it.
  auto args = std::make_shared<TranscodeArgs>();
  AddOptions(*command, *args);
  return {.Options = command, .Unknown = "argument", .RunsTasks = true, .Run = [command, args] {
            if (args->jobs.empty()) return UsageError(*command, "-i IN and -o OUT are needed");
            // The tasks are checked only after parsing has ended. For example, '-i a.mp4 -i b.mp4
            // -o b.avi' gives b.avi to b.mp4, and the check then fails on a.mp4 with a usage
            // error.
            for (const auto& job : args->jobs)
              if (job.Output.empty())
                return UsageError(*command, "-i " + job.Input + " has no -o OUT");
            return RunTranscode(*args);
          }};
}

}  // namespace cli
