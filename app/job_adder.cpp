#include "app/job_adder.h"

#include <filesystem>

#include "app/format_sections.h"
#include "app/output_naming.h"
#include "app/settings_keys.h"
#include "media/engine/converter_options.h"
#include "media/probe/probe_records.h"

namespace app {

TAddSettings ReadAddSettings(const platform::IniFile& settings, const platform::IniFile& formats) {
  const int code = settings::ReadInteger(settings, settings::Key::FormatCode);
  TAddSettings add;
  add.FileExt = ReadPresetText(formats, code, PresetKey::FileExt, "mp4");
  add.Zoom = settings.ReadString(FormatSectionName(code), "parazoom", kZoomLetterbox);
  return add;
}

bool TJobAdder::LoadLibraries(const std::string& libraryFolder) {
  return converter_.LoadLibraries(libraryFolder);
}

void TJobAdder::Begin(platform::IniFile& settings, const platform::IniFile& formats) {
  converter_.ClearTasks();
  settings_ = &settings;
  add_ = ReadAddSettings(settings, formats);
}

std::optional<TNewJob> TJobAdder::Probe(int selectionIndex, const std::string& file) {
  std::error_code ec;
  if (settings_ == nullptr || std::filesystem::is_directory(file, ec)) return std::nullopt;
  const std::string output = MakeOutputFileName(*settings_, file, DisplayExtension(add_.FileExt));
  media::TInputOptions input;
  media::ResetInputOptions(input);
  input.FileName = file;
  const int task = converter_.AddTask(file, &input);
  if (task < 0) return std::nullopt;
  int64_t duration = -1;
  if (media::TAVProbe* probe = converter_.AVProbe(task, 0)) {
    media::TFileStreamInfo info;
    probe->GetFileStreamInfo(info);
    duration = info.Duration;
  }
  converter_.RemoveTask(task);
  converter_.ClearTasks();
  TNewJob job;
  job.Record = NewFilesRecord(selectionIndex, file, output, duration, add_.Zoom);
  job.Destination = FileNamePart(output);
  return job;
}

}  // namespace app
