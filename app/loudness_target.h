// The loudness normalisation a user can choose for an output with sound:
// off, or an EBU R128 integrated loudness target of -16 LUFS (streaming,
// podcasts) or -23 LUFS (broadcast). Its words in the settings file
// (paraLoudness) and on the command line ("off", "-16", "-23"), the output
// settings dialog's captions, and the engine's option line.
#pragma once

#include <optional>
#include <span>
#include <string>

namespace app {

// The choices, off first; a target is in LUFS, 0 means off.
inline constexpr int kLoudnessOff = 0;
std::span<const int> LoudnessTargets();

// "off" (and "", a setting never made) -> 0, "-16" -> -16, "-23" -> -23;
// none for any other word.
std::optional<int> LoudnessFromWord(const std::string& word);
std::string LoudnessWord(int target);
// "Off" / "-16 LUFS" / "-23 LUFS".
std::string LoudnessCaption(int target);

// The engine's option line for a target ("" when off).
std::string LoudnessOptionLine(int target);

}  // namespace app
