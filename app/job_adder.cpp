/*
 * Turns a chosen file into a ready job row. ReadAddSettings reads, once per Add, the extension and
 * zoom that every file shares. TJobAdder::Probe refuses what cannot be a media file, opens the
 * rest with the media probe for its duration, and builds the edit record and the output name. A
 * refusal leaves its reason in the adder for SkipReason.
 */
#include "app/job_adder.h"

#include <exception>
#include <filesystem>
#include <fstream>

#include "app/format_sections.h"
#include "app/number_text.h"
#include "app/output_naming.h"
#include "app/settings_keys.h"
#include "app/skipped_files.h"
#include "media/probe/probe_records.h"
#include "platform/file_kind.h"

namespace app {

TAddSettings ReadAddSettings(const platform::IniFile& settings, const platform::IniFile& formats) {
  const int code = settings::ReadInteger(settings, settings::Key::FormatCode);
  TAddSettings add;
  add.FileExt = ReadPresetText(formats, code, PresetKey::FileExt, "mp4");
  // The zoom is looked up in the format's own section of the user settings, not in the preset
  // file.
  add.Zoom = settings.ReadString(FormatSectionName(code), "parazoom", kZoomLetterbox);
  return add;
}

std::string AddProgressText(int done, int count) {
  return "Adding files: " + ThousandsText(done) + " of " + ThousandsText(count);
}

TJobAdder::TJobAdder(platform::IniFile& settings, const platform::IniFile& formats)
    : settings_(settings), add_(ReadAddSettings(settings, formats)) {}

std::optional<TNewJob> TJobAdder::Probe(int selectionIndex, const std::string& file) {
  // Cleared first, so a Probe that returns a row leaves the reason empty.
  skipReason_.clear();
  auto skip = [this](const std::string& reason) {
    skipReason_ = reason;
    return std::nullopt;
  };
  std::error_code ec;
  const auto status = std::filesystem::status(file, ec);
  if (status.type() == std::filesystem::file_type::not_found) return skip(kSkipMissing);
  if (std::filesystem::is_directory(status)) return skip(kSkipNoMediaInFolder);
  // A named pipe, a device or a socket is refused with stat() before
  // anything opens it: opening a pipe would block the window.
  const std::string kind = platform::NonRegularKind(file);
  if (!kind.empty()) return skip("it is " + kind + ", not a regular file");
  // A file that cannot be opened for reading is reported before the probe tries it.
  if (!std::ifstream(file, std::ios::binary).is_open()) return skip(kSkipUnreadable);
  bool opened = false;
  try {
    opened = probe_.LoadFile(file);
  } catch (const std::exception&) {
    // A library the probe needs is missing: nothing can be added.
    return skip(kSkipNoLibraries);
  }
  if (!opened) return skip(kSkipNotMedia);
  media::TFileStreamInfo info;
  probe_.GetFileStreamInfo(info);
  // The probe is closed as soon as its stream facts are copied, before the output name is made.
  probe_.CloseFile();
  const std::string output = MakeOutputFileName(settings_, file, DisplayExtension(add_.FileExt));
  TNewJob job;
  job.Record = NewFilesRecord(selectionIndex, file, output, info.Duration, add_.Zoom);
  job.Destination = FileNamePart(output);
  return job;
}

}  // namespace app
