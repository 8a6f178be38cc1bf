// Whether the settings file can serve, and what happens to one that cannot:
// the command line refuses to run on it (UnreadableSettingsText), the
// desktop program keeps it aside as NAME.bak, starts from the shipped
// settings again and says so (SetAsideDamagedSettingsFile).
#pragma once

#include <string>

namespace app {

// Why the settings file cannot serve ("cannot read the settings file NAME:
// it is a folder", ": <the system's reason>", ": it holds no settings" for
// text without any section); "" when it can or when it does not exist.
std::string UnreadableSettingsText(const std::string& fileName);

// When the settings file in `settingsFolder` holds no settings (junk, or a
// damaged write), renames it to NAME.bak (replacing an older one) and
// installs the shipped settings file from `resourcesFolder` in its place.
// Returns the text that tells the user, "" when the file was left alone.
// Both folders end with "/".
std::string SetAsideDamagedSettingsFile(const std::string& resourcesFolder,
                                        const std::string& settingsFolder);

}  // namespace app
