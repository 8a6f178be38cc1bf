/*
 * Picks the lowest H.264 level whose limits a stream fits, and the reference-frame count a level
 * allows at a frame size, both from one table of per-level limits. Pixel sizes become macroblock
 * counts (16-pixel units, rounded up). These are compared with the table's frame, rate and buffer
 * columns, and levels are matched and returned as level_idc numbers.
 */
#include "app/h264_levels.h"

#include <algorithm>
#include <cmath>

namespace app {
namespace {

struct TLevelLimits {
  int Level;  // level_idc
  int64_t MacroblocksPerSecond;
  int64_t FrameMacroblocks;
  int64_t BufferMacroblocks;  // decoded picture buffer
  int64_t MaxRate;            // kbit/s for baseline and main
  int64_t MaxBuffer;          // kbit for baseline and main
};

constexpr TLevelLimits kLevels[] = {
    {10, 1485, 99, 396, 64, 175},
    {11, 3000, 396, 900, 192, 500},
    {12, 6000, 396, 2376, 384, 1000},
    {13, 11880, 396, 2376, 768, 2000},
    {20, 11880, 396, 2376, 2000, 2000},
    {21, 19800, 792, 4752, 4000, 4000},
    {22, 20250, 1620, 8100, 4000, 4000},
    {30, 40500, 1620, 8100, 10000, 10000},
    {31, 108000, 3600, 18000, 14000, 14000},
    {32, 216000, 5120, 20480, 20000, 20000},
    {40, 245760, 8192, 32768, 20000, 25000},
    {41, 245760, 8192, 32768, 50000, 62500},
    {42, 522240, 8704, 34816, 50000, 62500},
    {50, 589824, 22080, 110400, 135000, 135000},
    {51, 983040, 36864, 184320, 240000, 240000},
    {52, 2073600, 36864, 184320, 240000, 240000},
};

// Rounds up to whole macroblocks, and a negative size counts as 0: 1080 pixels give (1080 + 15) /
// 16 = 68.
int64_t Macroblocks(int pixels) {
  return (std::max(pixels, 0) + 15) / 16;
}

}  // namespace

// Tries the levels from lowest to highest and returns the first that passes every test. Example:
// 1920x1080 is 120 x 68 = 8160 macroblocks, and at 30 fps that is 244800 per second. Levels up to
// 3.2 fail on frame size, and 4.0 (8192 and 245760) is the first that can pass. A MaxRate or
// BufferSize of 0 passes at every level.
int H264LevelFor(const TH264Stream& stream) {
  const int64_t wide = Macroblocks(stream.Width);
  const int64_t high = Macroblocks(stream.Height);
  const int64_t frame = wide * high;
  // High profile's rate and buffer limits are 5/4 of the others'.
  const int64_t bitsPerUnit = stream.Profile == "high" ? 1250 : 1000;
  const int references = std::max(stream.References, 1);
  for (const TLevelLimits& limits : kLevels) {
    // No side longer than sqrt(8 x the frame limit) macroblocks.
    const double side = std::sqrt(8.0 * static_cast<double>(limits.FrameMacroblocks));
    if (frame > limits.FrameMacroblocks || wide > side || high > side) continue;
    // The tiny excess factor lets a rate exactly at the limit pass despite floating-point rounding
    // of frame times rate.
    if (static_cast<double>(frame) * stream.FrameRate >
        static_cast<double>(limits.MacroblocksPerSecond) * 1.0000001)
      continue;
    if (stream.MaxRate > limits.MaxRate * bitsPerUnit) continue;
    if (stream.BufferSize > limits.MaxBuffer * bitsPerUnit) continue;
    if (frame * references > limits.BufferMacroblocks) continue;
    return limits.Level;
  }
  return kLevels[std::size(kLevels) - 1].Level;
}

bool IsH264Level(int level) {
  return std::any_of(std::begin(kLevels), std::end(kLevels),
                     [level](const TLevelLimits& limits) { return limits.Level == level; });
}

int H264MaxReferences(int level, int width, int height) {
  const int64_t frame = std::max<int64_t>(Macroblocks(width) * Macroblocks(height), 1);
  for (const TLevelLimits& limits : kLevels) {
    if (limits.Level != level) continue;
    return static_cast<int>(std::clamp<int64_t>(limits.BufferMacroblocks / frame, 1, 16));
  }
  return 16;
}

}  // namespace app
