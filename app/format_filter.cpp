/*
 * Builds the text a format entry is searched by, its catalogue name extended from the entry's
 * preset section, and tests a typed filter against it word by word.
 */
#include "app/format_filter.h"

#include <sstream>
#include <utility>

#include "app/ascii_text.h"
#include "app/format_catalogue.h"
#include "app/format_sections.h"
#include "app/output_setting_items.h"

namespace app {
namespace {

// Names people search a codec by beside the encoder's.
constexpr std::pair<const char*, const char*> kCodecNames[] = {
    {"libx264", "avc h.264"},   {"libx265", "hevc h.265"},     {"libsvtav1", "av1"},
    {"libvpx-vp9", "vp9 webm"}, {"libopus", "opus"},           {"libmp3lame", "mp3"},
    {"prores_ks", "prores"},    {"copy", "remux stream copy"},
};

}  // namespace

std::string EntrySearchText(const platform::IniFile& presets, int code) {
  std::string text = FormatEntryName(code);
  const TPresetSection preset = ReadPresetSection(presets, code);
  if (!preset.Present) return text;
  text += " " + preset.Format + " " + preset.FileExt;
  // Each list item adds its own text, then its engine name when the item maps to one.
  auto add = [&](const TPresetList& list, bool video) {
    for (const std::string& item : list.Items()) {
      text += " " + item;
      const auto engine = video ? VideoEncoderForItem(item) : AudioEncoderForItem(item);
      if (!engine) continue;
      text += " " + *engine;
      // An engine of libx265 also adds "hevc h.265", so typing hevc finds every entry encoding
      // with it.
      for (const auto& [encoder, names] : kCodecNames)
        if (*engine == encoder) text += std::string(" ") + names;
    }
  };
  add(preset.VideoEncoder, true);
  add(preset.AudioEncoder, false);
  return text;
}

bool MatchesFilter(const std::string& text, const std::string& filter) {
  const std::string haystack = Lower(text);
  std::istringstream words(Lower(filter));
  for (std::string word; words >> word;)
    if (haystack.find(word) == std::string::npos) return false;
  return true;
}

}  // namespace app
