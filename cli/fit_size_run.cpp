#include "cli/fit_size_run.h"

#include <cstdio>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "app/two_pass_fit.h"
#include "cli/batch_runner.h"
#include "cli/interrupt.h"

namespace cli {
namespace {

std::string JobName(const app::TPreparedTask& task) {
  return task.SourceFile + " -> " + task.OutputFile;
}

int64_t FileBytes(const std::string& name) {
  std::error_code error;
  const auto size = std::filesystem::file_size(name, error);
  return error ? -1 : static_cast<int64_t>(size);
}

void RemoveFile(const std::string& name) {
  std::error_code ignored;
  if (!name.empty()) std::filesystem::remove(name, ignored);
}

// A job's state after its passes so far.
struct TJob {
  size_t Task = 0;  // its last task in the plan
  app::TTaskState State;
};

// Sets a job's end from the verdict on its finished second pass; returns
// the bit rate of a further pass (0: none).
int Judge(TJob& job, const app::TPreparedTask& task, bool retried) {
  if (job.State.Outcome != app::TTaskOutcome::Finished || !task.Build.SizeFit) return 0;
  const int64_t bytes = FileBytes(job.State.OutputFile);
  const app::TFitVerdict verdict = app::JudgeFitOutput(*task.Build.SizeFit, bytes, retried);
  if (verdict.Outcome == app::TFitOutcome::Retry) return verdict.RetryKbit;
  if (verdict.Outcome == app::TFitOutcome::Over) {
    RemoveFile(job.State.OutputFile);
    job.State.Outcome = app::TTaskOutcome::Failed;
    job.State.Message = verdict.Text;
    job.State.OutputFile.clear();
  }
  return 0;
}

}  // namespace

int RunFitBatch(media::TMediaConverter& converter, const app::TBatchPlan& plan, std::ostream& out) {
  BatchRun run;
  for (const app::TPreparedTask& task : plan.Tasks) {
    run.TaskNames.push_back((task.Pass > 0 ? app::PassCaption(task.Pass) + ": " : std::string()) +
                            JobName(task));
    run.OutputNames.push_back(task.OutputFile);
    run.FirstPasses.push_back(task.Pass == 1);
  }
  run.Parallel = 1;  // a second pass reads what its first wrote
  const std::vector<app::TTaskState> states = RunTasks(converter, run, out);

  std::vector<TJob> jobs;
  const app::TTaskState* firstPass = nullptr;
  for (size_t k = 0; k < plan.Tasks.size() && k < states.size(); ++k) {
    if (plan.Tasks[k].Pass == 1) {
      firstPass = &states[k];
      continue;
    }
    TJob job{k, states[k]};
    job.State.Name = JobName(plan.Tasks[k]);
    // A first pass that did not finish is why its job ended.
    if (plan.Tasks[k].Pass == 2 && firstPass != nullptr &&
        firstPass->Outcome != app::TTaskOutcome::Finished) {
      RemoveFile(job.State.OutputFile);
      job.State.Outcome = firstPass->Outcome;
      job.State.Message = firstPass->Message;
      job.State.OutputFile.clear();
    }
    firstPass = nullptr;
    jobs.push_back(job);
  }

  // Outputs over their limit: moved aside (the statistics folder goes at
  // the end) and made once more at the corrected rate.
  std::vector<size_t> retried;  // indexes into jobs
  BatchRun again;
  again.Parallel = 1;
  for (size_t j = 0; j < jobs.size() && !Interrupted(); ++j) {
    const app::TPreparedTask& task = plan.Tasks[jobs[j].Task];
    const int kbit = Judge(jobs[j], task, false);
    if (kbit == 0) continue;
    const int64_t bytes = FileBytes(jobs[j].State.OutputFile);
    RemoveFile(jobs[j].State.OutputFile);
    media::TInputOptions input = task.Input;
    media::TOutputOptions output = task.Output;
    output.VideoBitrate = kbit * 1000;
    const int index = converter.AddTask(input.FileName, &input);
    if (index < 0 || !converter.SetOutputFile(index, task.OutputFile, &output)) {
      if (index >= 0) converter.RemoveTask(index);
      jobs[j].State.Outcome = app::TTaskOutcome::Failed;
      jobs[j].State.Message = converter.LastErrMsg();
      jobs[j].State.OutputFile.clear();
      continue;
    }
    converter.DeferTaskFiles(index);
    out << JobName(task) << ": " << bytes << " bytes is over "
        << app::SizeText(task.Build.SizeFit->LimitBytes) << "; pass 2/2 again at " << kbit
        << " kbit/s\n"
        << std::flush;
    again.TaskNames.push_back(app::PassCaption(2) + " again: " + JobName(task));
    again.OutputNames.push_back(task.OutputFile);
    retried.push_back(j);
  }
  if (!retried.empty()) {
    const std::vector<app::TTaskState> more = RunTasks(converter, again, out);
    for (size_t r = 0; r < retried.size() && r < more.size(); ++r) {
      TJob& job = jobs[retried[r]];
      const std::string name = job.State.Name;
      job.State = more[r];
      job.State.Name = name;
      Judge(job, plan.Tasks[job.Task], true);
    }
  }

  // A stopped job keeps nothing, not even a readable part.
  for (TJob& job : jobs) {
    if (job.State.Outcome != app::TTaskOutcome::Stopped) continue;
    RemoveFile(job.State.OutputFile);
    job.State.OutputFile.clear();
  }
  std::vector<app::TTaskState> summary;
  std::vector<std::string> outputs;
  for (const TJob& job : jobs) {
    summary.push_back(job.State);
    outputs.push_back(job.State.OutputFile.empty() ? std::string()
                                                   : plan.Tasks[job.Task].OutputFile);
  }
  return ReportTasks(summary, outputs, out);
}

}  // namespace cli
