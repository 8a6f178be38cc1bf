// Small text helpers of the application core for the ASCII words of the
// settings and preset files, the catalogue and file names: lower case,
// comparing without regard to letter case, and trimming blanks.
#pragma once

#include <string>

namespace app {

// The text with its ASCII letters in lower case.
std::string Lower(std::string text);

// Equal when the letters' case is ignored.
bool SameTextIgnoringCase(const std::string& a, const std::string& b);

// The text without the blanks and control characters (bytes up to ' ') at
// either end.
std::string TrimBlanks(const std::string& text);

}  // namespace app
