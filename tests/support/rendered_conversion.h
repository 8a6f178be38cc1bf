// One job converted as the main window's batch converts it, for tests of
// what the frame renderer draws: an AVI with MPEG-4 video and MP2 sound in
// the given shape, effects and watermarks drawn by the hook on the task's
// worker thread. Settings and preset files go into `folder`, the output
// into `folder`/out.
#pragma once

#include <string>

#include "app/edit_record.h"

namespace testsupport {

struct TRenderedAvi {
  std::string Size;  // "WxH"
  int BitRateKbps = 800;
  int FrameRate = 25;
  std::string Zoom = "lbox";
};

struct TRenderedConversion {
  bool HookPlanned = false;  // the batch turned the frame hook on
  bool HookOnWorker = true;  // every hook call came on a worker thread
  std::string OutputFile;    // "" when the task did not finish
  std::string Error;         // the task's failure text
};

TRenderedConversion ConvertWithRenderer(const std::string& folder,
                                        const app::TlvFilesRecord& record,
                                        const TRenderedAvi& format);

}  // namespace testsupport
