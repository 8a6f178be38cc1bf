// Adding a file to the job list without a widget: a short-lived converter
// task opens the file, its probe supplies the duration, and the task is
// removed again; the result is the new row's edit record and its display
// texts. The job list model adds the row.
#pragma once

#include <optional>
#include <string>

#include "app/edit_record.h"
#include "app/zoom_rules.h"
#include "media/engine/media_converter.h"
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

class TJobAdder {
 public:
  explicit TJobAdder(media::TMediaConverter& converter) : converter_(converter) {}

  // Loads the converter's libraries from the folder; false when they cannot
  // be loaded (Add then does nothing at all).
  bool LoadLibraries(const std::string& libraryFolder);

  // Starts one Add: clears the converter's tasks and reads the settings.
  void Begin(platform::IniFile& settings, const platform::IniFile& formats);

  // The new row for a file, or none when it is a folder or the converter
  // cannot open it (skipped without a message). Duplicates are the
  // caller's test (it owns the rows).
  std::optional<TNewJob> Probe(int selectionIndex, const std::string& file);

 private:
  media::TMediaConverter& converter_;
  platform::IniFile* settings_ = nullptr;
  TAddSettings add_;
};

}  // namespace app
