// Texts as numbers, as the settings and preset files and the command line
// write them: whole decimal integers and decimal numbers, tested or
// converted, with EConvertError for a text that must be a number and is
// not.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace app {

// A text that had to be a number was not one. Raised by the option builder,
// the text names the section and key it came from first:
// "formatInfo2102 / paraVideoBitRate: 'abc' is not a valid integer value".
class EConvertError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The whole text is a decimal 32-bit signed integer (optional sign).
bool IsIntegerText(const std::string& text, int32_t* value = nullptr);
// The whole text is an integer or a finite decimal number with "." as the
// decimal separator (optional sign and exponent).
bool IsNumberText(const std::string& text, double* value = nullptr);
// The same after trimming blanks, raising EConvertError for a text that is
// not one.
int32_t IntegerValue(const std::string& text);
double NumberValue(const std::string& text);

// A count as the user reads it, with thousands separated: "10,000".
std::string ThousandsText(int value);

}  // namespace app
