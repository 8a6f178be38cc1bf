/*
 * Formats microsecond and second counts as clock texts and parses typed trim times back into
 * microseconds. The mark and seconds texts round to milliseconds first and show a fraction only
 * when it is not zero, while FormatTimeMs truncates. ParseMarkClock splits off the fraction, then
 * the colon parts, and checks every unit below the largest against 60.
 */
#include "app/clock_text.h"

#include <cinttypes>
#include <cstdio>
#include <string_view>
#include <vector>

namespace app {

std::string FormatClock(int64_t seconds) {
  if (seconds < 0) seconds = 0;
  char text[48];
  // 3725 seconds gives "1:02:05".
  std::snprintf(text, sizeof text, "%" PRId64 ":%02d:%02d", seconds / 3600,
                static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
  return text;
}

std::string FormatTimeMs(int64_t microseconds) {
  const int64_t seconds = microseconds / 1000000;
  char text[64];
  // A precision of .2 on an integer pads it to two digits: 3,725,400,000 microseconds gives
  // "01:02:05.400".
  std::snprintf(text, sizeof text, "%.2" PRId64 ":%.2" PRId64 ":%.2" PRId64 ".%.3" PRId64,
                seconds / 60 / 60, seconds / 60 % 60, seconds % 60,
                microseconds % 1000000 * 1000 / 1000000);
  return text;
}

namespace {

constexpr int64_t kMicrosecondsPerSecond = 1000000;

int64_t RoundedMilliseconds(int64_t microseconds) {
  // Rounds half up: 4,899,500 microseconds becomes 4900 milliseconds.
  return microseconds < 0 ? 0 : (microseconds + 500) / 1000;
}

// Digits only, at least one; nothing for anything else or an overflow.
std::optional<int64_t> Digits(std::string_view text) {
  // At most twelve digits keep value * 10 far below the int64 limit.
  if (text.empty() || text.size() > 12) return std::nullopt;
  int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

}  // namespace

std::string FormatMarkClock(int64_t microseconds) {
  const int64_t milliseconds = RoundedMilliseconds(microseconds);
  std::string text = FormatClock(milliseconds / 1000);
  if (milliseconds % 1000 != 0) {
    char fraction[8];
    std::snprintf(fraction, sizeof fraction, ".%03d", static_cast<int>(milliseconds % 1000));
    text += fraction;
  }
  return text;
}

std::optional<int64_t> ParseMarkClock(const std::string& text) {
  std::string_view rest = text;
  while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
  while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t')) rest.remove_suffix(1);
  int64_t fraction = 0;
  if (const size_t dot = rest.find('.'); dot != std::string_view::npos) {
    std::string_view digits = rest.substr(dot + 1);
    if (digits.empty() || digits.size() > 6 || !Digits(digits)) return std::nullopt;
    fraction = *Digits(digits);
    // Scales the fraction to microseconds: "25" becomes 250000.
    for (size_t i = digits.size(); i < 6; ++i) fraction *= 10;
    rest = rest.substr(0, dot);
  }
  std::vector<int64_t> parts;
  for (;;) {
    const size_t colon = rest.find(':');
    // An empty part, as in "1::05" or a trailing colon, fails Digits.
    const std::optional<int64_t> part = Digits(rest.substr(0, colon));
    if (!part) return std::nullopt;
    parts.push_back(*part);
    if (colon == std::string_view::npos) break;
    rest.remove_prefix(colon + 1);
  }
  if (parts.size() > 3) return std::nullopt;
  int64_t seconds = 0;
  for (size_t i = 0; i < parts.size(); ++i) {
    // Only the first part may be 60 or more: "90" is 90 s, while "1:90" fails.
    if (i > 0 && parts[i] >= 60) return std::nullopt;
    seconds = seconds * 60 + parts[i];
  }
  return seconds * kMicrosecondsPerSecond + fraction;
}

std::string SecondsText(int64_t microseconds) {
  const int64_t milliseconds = RoundedMilliseconds(microseconds);
  std::string text = std::to_string(milliseconds / 1000);
  if (milliseconds % 1000 != 0) {
    char fraction[8];
    std::snprintf(fraction, sizeof fraction, ".%03d", static_cast<int>(milliseconds % 1000));
    std::string digits = fraction;
    while (digits.back() == '0') digits.pop_back();
    text += digits;
  }
  return text;
}

}  // namespace app
