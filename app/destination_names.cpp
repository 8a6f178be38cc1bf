/*
 * Names each row's output file from the folder, the row's source name and the extension. A row may
 * not take a name already given to a checked row above it. The settings overload only reads the
 * folder and the format's extension and passes them to the folder-and-extension overload.
 */
#include "app/destination_names.h"

#include <set>

#include "app/format_sections.h"
#include "app/output_naming.h"
#include "app/settings_keys.h"

namespace app {

std::string ChosenFormatExtension(const platform::IniFile& settings,
                                  const platform::IniFile& presets) {
  const int code = settings::ReadInteger(settings, settings::Key::FormatCode);
  return "." + ReadPresetText(presets, code, PresetKey::FileExt, "mp4");
}

void UpdateDestinations(TJobList& jobs, const std::string& folder, const std::string& extension) {
  std::set<std::string> given;  // names of the checked rows so far
  // Only checked rows insert into the set, and rows are named top to bottom. So an unchecked row
  // and a later row can end up with the same name.
  const TNameReserved reserved = [&given](const std::string& name) {
    return given.count(name) != 0;
  };
  for (int row = 0; row < jobs.RowCount(); ++row) {
    const std::string name =
        MakeOutputFileNameIn(folder, jobs.Record(row).FileName, extension, reserved);
    if (jobs.Checked(row)) given.insert(name);
    // A row is written only when its name differs, so unchanged rows are left as they are.
    if (name != jobs.Record(row).OutputFile) jobs.SetOutputFile(row, name);
  }
}

void UpdateDestinations(TJobList& jobs, const platform::IniFile& settings,
                        const platform::IniFile& presets) {
  UpdateDestinations(jobs, settings::ReadText(settings, settings::Key::OutPutDir),
                     ChosenFormatExtension(settings, presets));
}

}  // namespace app
