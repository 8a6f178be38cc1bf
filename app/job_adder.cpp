#include "app/job_adder.h"

#include <exception>

#include "app/format_sections.h"
#include "app/output_naming.h"
#include "app/settings_keys.h"
#include "media/probe/probe_records.h"
#include "platform/file_kind.h"

namespace app {

TAddSettings ReadAddSettings(const platform::IniFile& settings, const platform::IniFile& formats) {
  const int code = settings::ReadInteger(settings, settings::Key::FormatCode);
  TAddSettings add;
  add.FileExt = ReadPresetText(formats, code, PresetKey::FileExt, "mp4");
  add.Zoom = settings.ReadString(FormatSectionName(code), "parazoom", kZoomLetterbox);
  return add;
}

TJobAdder::TJobAdder(platform::IniFile& settings, const platform::IniFile& formats)
    : settings_(settings), add_(ReadAddSettings(settings, formats)) {}

std::optional<TNewJob> TJobAdder::Probe(int selectionIndex, const std::string& file) {
  skipReason_ = platform::NotRegularFileText(file);
  if (!skipReason_.empty()) return std::nullopt;
  bool opened = false;
  try {
    opened = probe_.LoadFile(file);
  } catch (const std::exception& e) {
    // A library the probe needs is missing: nothing can be added.
    skipReason_ = e.what();
    return std::nullopt;
  }
  if (!opened) {
    skipReason_ = probe_.LastErrMsg().empty() ? "Cannot open " + file : probe_.LastErrMsg();
    return std::nullopt;
  }
  media::TFileStreamInfo info;
  probe_.GetFileStreamInfo(info);
  probe_.CloseFile();
  const std::string output = MakeOutputFileName(settings_, file, DisplayExtension(add_.FileExt));
  TNewJob job;
  job.Record = NewFilesRecord(selectionIndex, file, output, info.Duration, add_.Zoom);
  job.Destination = FileNamePart(output);
  return job;
}

}  // namespace app
