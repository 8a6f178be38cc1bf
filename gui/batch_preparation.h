// Start's preparation away from the window's thread: a worker probes the
// checked jobs' sources and sets up their tasks while the caller waits
// with the window's events still served (it paints, and reports posted to
// it arrive). For the first half second user input waits in the queue;
// after that a modal "Preparing the conversion" dialog shows how many
// files have been read, with Cancel, which ends the preparation before
// the next file. The frame-size question is asked in the window's thread,
// once for the batch: its answer holds for every job.
//
// Threads: the worker owns the converter until this returns; it touches no
// widget and no job list (it reads copies of the checked records). A test
// can hold it before each source with SetPreparationProbeHook.
#pragma once

#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "app/conversion_batch.h"

class QWidget;

namespace app {

// Called on the worker just before each source is read; empty: none.
void SetPreparationProbeHook(std::function<void(const std::string& file)> hook);

struct TPreparationResult {
  TBatchPlan Plan;
  std::exception_ptr Error;  // what the preparation raised, if anything
};

// Prepares `checked` (not empty) as PrepareTasks does, on a worker thread;
// returns when it has ended. `owner` is the window the dialog belongs to.
TPreparationResult PrepareOnWorker(QWidget* owner, media::TMediaConverter& converter,
                                   std::vector<TBatchJob> checked, TBatchOptions options);

}  // namespace app
