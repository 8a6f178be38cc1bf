// Saving a snapshot: the full-size frame and the small picture as shown,
// as BMP and/or JPEG files in the snapshot folder of the settings file.
// Shared by the progress window and the main window's preview.
#pragma once

#include <string>
#include <vector>

#include "platform/bitmap24.h"
#include "platform/ini_file.h"

namespace app {

struct TSnapshotResult {
  std::vector<std::string> Written;  // full paths, in writing order
  std::vector<std::string> Failed;   // files that could not be written
};

// Reads `SnapOutPutDir`; a folder that cannot be created gives the
// "Cannot create output directory:" warning and the default folder, stored
// under the same key. Then writes, in this order: "Snapshot_full.bmp"
// (snapFullSize and snapBmp), "Snapshot_small.bmp" (snapSmallSize and
// snapBmp), "Snapshot_full.jpg" (snapFullSize and snapJpg),
// "Snapshot_small.jpg" (snapSmallSize and snapJpg); a flag is on only when
// it is exactly 1; JPEG quality is jpgCmp. An empty picture is not
// written. Nothing is ever replaced: when any name of the shot is taken,
// all of its files get the first free number ("Snapshot_full_2.jpg", ...).
TSnapshotResult SaveSnapshot(platform::IniFile& settings, const platform::Bitmap24& full,
                             const platform::Bitmap24& small);

// The status line of a shot: "Snapshot saved: Snapshot_full_2.jpg,
// Snapshot_small_2.jpg in /folder", then "; not written: ..." for files
// that failed; "No snapshot file is chosen in the settings." for none.
std::string SnapshotStatusText(const TSnapshotResult& result);

}  // namespace app
