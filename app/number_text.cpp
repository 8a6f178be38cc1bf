/*
 * Tests and converts whole texts as decimal numbers: IsIntegerText and IsNumberText accept the
 * entire text or nothing, and optionally store the value. IntegerValue and NumberValue trim blanks
 * first and throw EConvertError on failure. ThousandsText inserts comma separators.
 */
#include "app/number_text.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <system_error>

#include "app/ascii_text.h"

namespace app {

bool IsIntegerText(const std::string& text, int32_t* value) {
  const char* first = text.data();
  const char* last = first + text.size();
  // from_chars refuses a leading '+', so it is skipped here. A '+' alone, or "+-5", is refused,
  // because from_chars would otherwise take the "-5".
  if (first != last && *first == '+') {
    ++first;
    if (first == last || *first == '-') return false;
  }
  int32_t parsed = 0;
  const auto [end, error] = std::from_chars(first, last, parsed);
  // Out-of-range text such as "2147483648" gives an error, and trailing text such as "12a" leaves
  // end short of last.
  if (error != std::errc() || end != last) return false;
  if (value != nullptr) *value = parsed;
  return true;
}

bool IsNumberText(const std::string& text, double* value) {
  // [sign] digits [. digits] [e [sign] digits], at least one digit before
  // the exponent; from_chars would also take "inf", "nan" and hex.
  size_t i = 0;
  const size_t n = text.size();
  if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
  size_t digits = 0;
  while (i < n && std::isdigit(static_cast<unsigned char>(text[i]))) ++i, ++digits;
  if (i < n && text[i] == '.') {
    ++i;
    while (i < n && std::isdigit(static_cast<unsigned char>(text[i]))) ++i, ++digits;
  }
  // "." or "-" alone has no digits and fails, while ".5" and "5." pass.
  if (digits == 0) return false;
  if (i < n && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
    size_t exponentDigits = 0;
    while (i < n && std::isdigit(static_cast<unsigned char>(text[i]))) ++i, ++exponentDigits;
    if (exponentDigits == 0) return false;
  }
  if (i != n) return false;
  const char* first = text.data();
  // The grammar check above guarantees at least one digit, so the text is not empty here.
  if (*first == '+') ++first;
  double parsed = 0;
  const auto [end, error] = std::from_chars(first, text.data() + n, parsed);
  if (error != std::errc() || end != text.data() + n || !std::isfinite(parsed)) return false;
  if (value != nullptr) *value = parsed;
  return true;
}

int32_t IntegerValue(const std::string& text) {
  int32_t value = 0;
  if (!IsIntegerText(TrimBlanks(text), &value))
    throw EConvertError("'" + text + "' is not a valid integer value");
  return value;
}

double NumberValue(const std::string& text) {
  double value = 0;
  if (!IsNumberText(TrimBlanks(text), &value))
    throw EConvertError("'" + text + "' is not a valid floating point value");
  return value;
}

std::string ThousandsText(int value) {
  std::string digits = std::to_string(value);
  // Walks from the right so earlier positions stay valid after each insert. For -1234567 it
  // inserts at 5, then at 2, giving "-1,234,567". For -123 the loop stops at the sign.
  for (int at = static_cast<int>(digits.size()) - 3; at > 0 && digits[at - 1] != '-'; at -= 3)
    digits.insert(static_cast<size_t>(at), ",");
  return digits;
}

}  // namespace app
