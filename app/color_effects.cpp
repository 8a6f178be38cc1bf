/*
 * Builds lookup tables on each call and then maps every byte through them. ApplyColorEffect folds
 * brightness and then contrast into one level table, and handles saturation by mixing each channel
 * with the pixel's grey from two more tables. ApplyExposure builds one curve and maps every byte
 * with it.
 */
#include "app/color_effects.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace dialogs {
namespace {

uint8_t ClampLevel(int64_t value) {
  return static_cast<uint8_t>(std::clamp<int64_t>(value, 0, 255));
}

// Applies one level map to all three bytes of every pixel.
void MapLevels(platform::Bitmap24& picture, const std::array<uint8_t, 256>& map) {
  const int bytes = picture.Width() * 3;
  for (int y = 0; y < picture.Height(); ++y) {
    uint8_t* row = picture.ScanLine(y);
    for (int i = 0; i < bytes; ++i) row[i] = map[row[i]];
  }
}

}  // namespace

void ApplyColorEffect(platform::Bitmap24& picture, int brightness, int contrast, int saturation) {
  // At 100 the cosine of pi/2 would be 0 and the factor infinite.
  if (contrast == 100) contrast = 99;
  // The negative side uses its own rounded constant rather than pi / 200.
  const double factor = contrast > 0 ? 1.0 / std::cos(contrast * std::numbers::pi / 200.0)
                                     : std::cos(contrast * 0.015708);

  std::array<uint8_t, 256> contrastTable{};
  for (int i = 0; i < 256; ++i)
    contrastTable[i] = ClampLevel(std::llrint((i - 170) * factor + 170));

  // Brightness first, then contrast, in one table.
  std::array<uint8_t, 256> levelTable{};
  for (int j = 0; j < 256; ++j) {
    // Brightness 255 turns level 100 into (25500 + 1) / 256 = 99.
    const int k = ClampLevel((brightness * j + 256 - brightness) / 256);
    levelTable[j] = contrastTable[k];
  }

  std::array<int, 256> saturated{};
  for (int x = 0; x < 256; ++x) saturated[x] = (saturation * (x + 1)) >> 8;
  // Indexed by the sum of a pixel's three channels.
  std::array<int, 768> grey{};
  // The grey part is the channel mean minus its saturated share; each channel then adds back its
  // own saturated value, so the result mixes the channel and the mean by saturation/256.
  for (int s = 0; s < 768; ++s) grey[s] = s / 3 - saturated[s / 3];

  for (int y = 0; y < picture.Height(); ++y) {
    uint8_t* pixel = picture.ScanLine(y);
    for (int x = 0; x < picture.Width(); ++x, pixel += 3) {
      const int sum = pixel[0] + pixel[1] + pixel[2];
      for (int c = 0; c < 3; ++c)
        pixel[c] = levelTable[ClampLevel(grey[sum] + saturated[pixel[c]])];
    }
  }
}

void ApplyExposure(platform::Bitmap24& picture, float exposure) {
  std::array<uint8_t, 256> table{};
  const double strength = static_cast<double>(exposure) / 128.0;
  for (int i = 0; i < 256; ++i) {
    const int64_t e = std::llrint((1.0 - std::exp((i / -128.0) * strength)) * 256.0);
    // e is the lift toward 255 in 256ths; exposure 0 gives e = 0 and leaves every level as it is.
    table[i] = ClampLevel(i + e * (255 - i) / 256);
  }
  MapLevels(picture, table);
}

}  // namespace dialogs
