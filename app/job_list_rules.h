// The job list's rules that need no widget: which row is selected after a
// remove, when the job commands are enabled, and the open dialog's filter
// list with the patterns that decide which files of a dropped folder are
// added.
#pragma once

#include <span>
#include <string>
#include <vector>

namespace app {

// Columns of the job list while it has rows; Edits names what the job's
// editing dialogs changed.
enum TJobColumn {
  jcSource,
  jcLength,
  jcTrimmedLength,
  jcDestination,
  jcProgress,
  jcEdits,
  jcCount
};

struct TJobColumnInfo {
  const char* Caption;
  int Width;
  enum Alignment { Left, Right, Centre } Align;
};
std::span<const TJobColumnInfo> JobColumns();

// The row to select after removing row `removed`, when `rowsLeft` rows are
// left: the row now at the removed position, or the last row when the
// removed one was the last; -1 when the list is empty.
int RowAfterRemove(int removed, int rowsLeft);

// Crop, Trim, effects and watermark, file information, Remove, Clear and
// Start of the context menu: enabled only when the list has rows and one is
// selected.
bool JobCommandsEnabled(int rowCount, int selectedRow);

// ---------------------------------------------------------------------------
// Open dialog filters.

struct TOpenFilter {
  const char* Description;
  const char* Patterns;  // "*.avi;*.mp4;" as the dialog lists them
};
// The dialog's filter list, the first entry selected.
std::span<const TOpenFilter> OpenDialogFilters();

// The patterns of one filter as a list ("*.AVI", "*.MP4", ...): split on ";",
// empty items and repeats dropped.
std::vector<std::string> FilterPatterns(const TOpenFilter& filter);

// True when the file's name matches a pattern of "All Supported Video
// Formats" or "All Supported Audio Formats", without regard to case.
bool IsSupportedMediaName(const std::string& fileName);

// The supported media files under `folder`, recursively, sorted by path.
// Unreadable sub-folders are skipped.
std::vector<std::string> SupportedFilesInFolder(const std::string& folder);

// The paths to add for a list of dropped or given paths, in order: a file
// as it is, a folder replaced by SupportedFilesInFolder. A folder that holds
// none is added to `emptyFolders` when given.
std::vector<std::string> ExpandDroppedPaths(const std::vector<std::string>& paths,
                                            std::vector<std::string>* emptyFolders = nullptr);

}  // namespace app
