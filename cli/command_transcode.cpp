#include "cli/command_transcode.h"

#include <iostream>

#include "app/number_text.h"
#include "cli/batch_runner.h"
#include "cli/interrupt.h"
#include "cli/media_libraries.h"
#include "cli/usage.h"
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

}  // namespace

int RunTranscodeCommand(const std::vector<std::string>& args) {
  std::vector<TranscodeJob> jobs;
  int parallel = 1;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (i + 1 >= args.size()) return UsageError("transcode: " + arg + " needs a value");
    const std::string& value = args[++i];
    if (arg == "-i") {
      jobs.push_back({value, "", "", ""});
    } else if (arg == "-o") {
      if (jobs.empty() || !jobs.back().Output.empty())
        return UsageError("transcode: -o " + value + " needs its -i first");
      jobs.back().Output = value;
    } else if (arg == "--input-options") {
      if (jobs.empty()) return UsageError("transcode: --input-options needs its -i first");
      jobs.back().InputOptions = value;
    } else if (arg == "--output-options") {
      if (jobs.empty() || jobs.back().Output.empty())
        return UsageError("transcode: --output-options needs its -o first");
      jobs.back().OutputOptions = value;
    } else if (arg == "--parallel") {
      if (!app::IsIntegerText(value, &parallel) || parallel < 1)
        return UsageError("transcode: --parallel needs a whole number of 1 or more");
    } else {
      return UsageError("transcode: unknown argument '" + arg + "'");
    }
  }
  if (jobs.empty()) return UsageError("transcode: -i IN and -o OUT are needed");
  for (const auto& job : jobs)
    if (job.Output.empty()) return UsageError("transcode: -i " + job.Input + " has no -o OUT");

  if (!LoadMediaLibraries(media::ConverterLibraries, DefaultLibraryFolder())) return 1;
  media::EngineLog().SetTriggerEventInMainThread(false);

  media::TMediaConverter converter;
  BatchRun run;
  run.Parallel = parallel;
  for (const auto& job : jobs) {
    if (Interrupted()) {
      // Nothing is created before the tasks run.
      std::cerr << "vvc-cli: transcode: stopped during set-up; nothing was written\n";
      return 130;
    }
    media::TInputOptions input;
    input.ExtOptions = job.InputOptions;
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
    run.TaskNames.push_back(job.Input + " -> " + job.Output);
  }
  return RunBatch(converter, run, std::cout);
}

}  // namespace cli
