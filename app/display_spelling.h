// The spelling a user reads. The format catalogue's names, the preset
// file's descriptions and the names stored in the settings keep the words
// they were written with (so every stored name still matches); what the
// windows show goes through DisplaySpelling, which puts the misspelled
// words right ("Moive" -> "Movie", "formates" -> "formats", ...).
#pragma once

#include <string>

namespace app {

std::string DisplaySpelling(std::string text);

}  // namespace app
