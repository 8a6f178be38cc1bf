// H.264 level limits: which level a stream of a given frame size, frame
// rate, rate limit and buffer needs, and how many reference frames a level
// holds at a frame size. Levels are written as the encoder's level_idc
// (13 = level 1.3); the limits are those of the H.264 level table.
#pragma once

#include <cstdint>
#include <string>

namespace app {

struct TH264Stream {
  std::string Profile;  // "baseline", "main", "high" (the rate limits grow by 5/4 for high)
  int Width = 0;        // pixels
  int Height = 0;
  double FrameRate = 0;    // frames per second
  int64_t MaxRate = 0;     // bit/s; 0 = no limit asked
  int64_t BufferSize = 0;  // bits; 0 = none asked
  int References = 1;
};

// The lowest level whose limits admit the stream; the highest level of the
// table when none does.
int H264LevelFor(const TH264Stream& stream);

// Whether `level` (level_idc) is one of the table's levels.
bool IsH264Level(int level);

// The most reference frames the decoded picture buffer of `level` holds at
// that frame size (at least 1; 16 at most).
int H264MaxReferences(int level, int width, int height);

}  // namespace app
