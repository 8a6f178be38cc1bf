// The saved job list: every row (source, checked state, the whole edit
// record, destination, Trimmed Length and status) and the chosen format as
// one versioned JSON document (nlohmann-json), written so that the file on
// disk is always either the old list or the new one, and read back so that
// a file that cannot be used is moved aside, named in a message, and never
// stops the program.
//
// Writing: the text goes to a temporary file in the same folder, is
// flushed to the disk (fsync), the previous file is kept as "<name>.bak"
// and the temporary file is renamed over the list; the folder is flushed
// too, so the rename itself survives a power loss.
//
// A job that was converting is saved as interrupted: whoever reads the list
// back finds it unfinished, to be converted again from its start.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/job_list.h"

namespace app {

// The version this program writes and the only one it reads.
inline constexpr int kJobListFileVersion = 1;
// The name of the list file in the state folder, and of its lock file.
inline constexpr const char* kJobListFileName = "jobs.json";
inline constexpr const char* kJobListLockSuffix = ".lock";
inline constexpr const char* kJobListBackupSuffix = ".bak";

// A list as it is saved: the rows and the chosen format (nothing when the
// saver had none).
struct TSavedJobList {
  std::optional<int> FormatCode;
  std::vector<TJob> Jobs;
};

// A document that is not a job list of this version; what() says why.
class EJobListFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The JSON text of a list (rows in list order).
std::string JobListJson(const TJobList& jobs, std::optional<int> formatCode);
// The list a JSON text holds; throws EJobListFileError for anything that is
// not a complete job list of kJobListFileVersion.
TSavedJobList ParseJobListJson(const std::string& text);

// A saved row as the list takes it back at a start: a converting row
// becomes interrupted (nothing of it was finished), a done row is kept but
// unchecked (it is not converted again unless the user checks it).
TJob RestoredJob(TJob job);

// Writes `text` to `path` as described above. Returns "" or the reason it
// could not be written (the old file is then untouched).
std::string WriteJobListFile(const std::string& path, const std::string& text);

// What reading a list file found.
struct TLoadedJobList {
  TSavedJobList List;      // empty unless the file was read
  std::string MovedAside;  // where an unusable file went ("" when none was moved)
  std::string Message;     // for the user when the file was unusable, else ""
};
// Reads `path`: a missing file is an empty list; a damaged, truncated,
// unknown-version, binary or unreadable one is renamed to
// "<path>.damaged-<UTC time>" (a free name) and the list is empty.
TLoadedJobList ReadJobListFile(const std::string& path);

// $XDG_STATE_HOME/veyvideoconverter/jobs.json (see platform::StateFolder).
std::string DefaultJobListFile();

}  // namespace app
