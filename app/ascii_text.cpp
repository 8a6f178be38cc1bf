/*
 * Byte-wise ASCII helpers: Lower maps each byte through std::tolower, the case-blind comparison
 * lowers copies of both texts, and TrimBlanks walks inward from both ends.
 */
#include "app/ascii_text.h"

#include <algorithm>
#include <cctype>

namespace app {

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

bool SameTextIgnoringCase(const std::string& a, const std::string& b) {
  // Comparing sizes first skips making the two lowered copies when the lengths differ.
  return a.size() == b.size() && Lower(a) == Lower(b);
}

std::string TrimBlanks(const std::string& text) {
  size_t begin = 0, end = text.size();
  while (begin < end && static_cast<unsigned char>(text[begin]) <= ' ') ++begin;
  while (end > begin && static_cast<unsigned char>(text[end - 1]) <= ' ') --end;
  return text.substr(begin, end - begin);
}

}  // namespace app
