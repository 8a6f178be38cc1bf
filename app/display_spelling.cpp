/*
 * Applies the correction table entry after entry, so each entry works on the text the earlier
 * entries produced.
 */
#include "app/display_spelling.h"

#include <string_view>

namespace app {
namespace {

struct TCorrection {
  std::string_view Written;
  std::string_view Read;
};

constexpr TCorrection kCorrections[] = {
    {"Moive", "Movie"},
    {"formates", "formats"},
    {"Advenced", "Advanced"},
    {"Maceomeida", "Macromedia"},
    {"Meida", "Media"},
    {"Nitendeo", "Nintendo"},
    {"iTuns", "iTunes"},
    {"Infomation", "Information"},
    {"infomation", "information"},
    {"Resloution", "Resolution"},
};

}  // namespace

std::string DisplaySpelling(std::string text) {
  for (const TCorrection& c : kCorrections)
    for (size_t at = text.find(c.Written); at != std::string::npos;
         at = text.find(c.Written, at + c.Read.size()))
      text.replace(at, c.Written.size(), c.Read);
  return text;
}

}  // namespace app
