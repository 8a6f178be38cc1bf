// The drop-down's filter: the text an entry is found by (its name, its
// container and file extension, its encoders' list texts and engine names,
// and the usual names of those codecs: "hevc", "avc") and the test of a
// typed filter against it (every word, any letter case).
#pragma once

#include <string>

#include "platform/ini_file.h"

namespace app {

// The words entry `code` is found by; its name alone when the preset file
// has no section for it.
std::string EntrySearchText(const platform::IniFile& presets, int code);

// Whether every blank-separated word of `filter` occurs in `text`, without
// regard to letter case; an empty filter matches everything.
bool MatchesFilter(const std::string& text, const std::string& filter);

}  // namespace app
