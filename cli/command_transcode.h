// vvc-cli transcode: one conversion task per input, run through the
// converter component.
#pragma once

#include "cli/command_line.h"

namespace cli {

// transcode -i IN [--input-options LINES] -o OUT [--output-options LINES]
//           [-i IN2 ... -o OUT2 ...] [--parallel N]
// LINES use the option-line syntax ("vcodec=mpeg4<CRLF>s=320x240"). Shows
// progress and a summary (cli/batch_runner.h). A task that cannot be set
// up prints its message and gives 1; 0 only when every task finished; 130
// after Ctrl-C or SIGTERM; bad arguments give 2.
Command AddTranscodeCommand(CLI::App& app);

}  // namespace cli
