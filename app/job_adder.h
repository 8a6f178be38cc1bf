// Adding a file to the job list without a widget: the media probe opens the
// file and supplies its duration; the result is the new row's edit record
// and its display texts, which the caller adds to the job list. The media
// libraries must be loaded.
#pragma once

#include <optional>
#include <string>

#include "app/edit_record.h"
#include "app/zoom_rules.h"
#include "media/probe/av_probe.h"
#include "platform/ini_file.h"

namespace app {

// What every file of one Add reads from the ini files: the format's file
// extension (preset file, default "mp4") and zoom (`parazoom` of the user
// section, default "lbox").
struct TAddSettings {
  std::string FileExt = "mp4";
  std::string Zoom = kZoomLetterbox;
};
TAddSettings ReadAddSettings(const platform::IniFile& settings, const platform::IniFile& formats);

// A row ready to be added.
struct TNewJob {
  TlvFilesRecord Record;
  std::string Destination;  // file name part of Record.OutputFile
};

// The state of a long Add while its files are probed: "Adding files: 120
// of 1,000" (counts with thousands separators).
std::string AddProgressText(int done, int count);

class TJobAdder {
 public:
  // Starts one Add: reads the settings every file of it shares.
  TJobAdder(platform::IniFile& settings, const platform::IniFile& formats);

  // The new row for a file, or none when it is missing, a folder, not a
  // regular file (a named pipe, a device or a socket: refused with stat()
  // before anything opens it, so a pipe never blocks the caller), cannot be
  // read or the probe cannot open it; SkipReason() then says why.
  // Duplicates are the caller's test (it owns the rows).
  std::optional<TNewJob> Probe(int selectionIndex, const std::string& file);
  // Why the last Probe gave no row (one of the kSkip... texts, or "it is a
  // named pipe, not a regular file"); "" after one that gave a row.
  const std::string& SkipReason() const { return skipReason_; }

 private:
  platform::IniFile& settings_;
  TAddSettings add_;
  media::TAVProbe probe_;
  std::string skipReason_;
};

}  // namespace app
