// The Destination column's names: the files a batch started now would
// write. Each checked row gets the first free "<stem>_(new)<extension>"
// name in the output folder, the names of the checked rows above it
// counting as taken, exactly as the batch preparation names its tasks; an
// unchecked row shows the name it would get if it were checked. Called
// after rows come, go or change their check, and when the format or the
// output folder changes.
#pragma once

#include <string>

#include "app/job_list.h"
#include "platform/ini_file.h"

namespace app {

// "." + the file extension of the chosen format (`FormatCode` of the
// settings file looked up in the preset file; "mp4" when it names none).
std::string ChosenFormatExtension(const platform::IniFile& settings,
                                  const platform::IniFile& presets);

// Gives every row its output file in `folder` with `extension`.
void UpdateDestinations(TJobList& jobs, const std::string& folder, const std::string& extension);

// The same with the folder (`OutPutDir`) and format of the settings file.
// The folder is only read: it is neither created nor stored here.
void UpdateDestinations(TJobList& jobs, const platform::IniFile& settings,
                        const platform::IniFile& presets);

}  // namespace app
