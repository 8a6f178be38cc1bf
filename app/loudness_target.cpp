/*
 * Translates a loudness target between the settings word, the dialog caption and the engine option
 * line, using kLoudnessOff for off.
 */
#include "app/loudness_target.h"

#include "app/ascii_text.h"

namespace app {
namespace {

constexpr int kTargets[] = {kLoudnessOff, -16, -23};

}  // namespace

std::span<const int> LoudnessTargets() {
  return kTargets;
}

std::optional<int> LoudnessFromWord(const std::string& word) {
  const std::string text = Lower(TrimBlanks(word));
  if (text.empty() || text == "off") return kLoudnessOff;
  for (const int target : kTargets)
    if (target != kLoudnessOff && text == std::to_string(target)) return target;
  return std::nullopt;
}

std::string LoudnessWord(int target) {
  return target == kLoudnessOff ? "off" : std::to_string(target);
}

std::string LoudnessCaption(int target) {
  return target == kLoudnessOff ? "Off" : std::to_string(target) + " LUFS";
}

std::string LoudnessOptionLine(int target) {
  return target == kLoudnessOff ? "" : "loudnorm=" + std::to_string(target);
}

}  // namespace app
