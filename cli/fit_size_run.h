// Runs a prepared batch that holds jobs fitting a file size: each job's
// two passes one after the other (one worker; the time left of a first
// pass counts its second), the one further second pass of an output that
// came out over its limit, the removal of an output still over it and of
// a stopped job's readable part (a fitted output is whole or not at all),
// and a summary with one line per job.
#pragma once

#include <iosfwd>

#include "app/conversion_batch.h"
#include "media/engine/media_converter.h"

namespace cli {

// Exit codes as RunBatch's.
int RunFitBatch(media::TMediaConverter& converter, const app::TBatchPlan& plan, std::ostream& out);

}  // namespace cli
