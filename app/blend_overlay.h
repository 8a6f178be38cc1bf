// Drawing a 24-bit overlay into a frame with an opacity, in integers: each
// channel becomes ((256 - A) x frame + A x overlay) >> 8. A = 255 still
// keeps 1/256 of the frame (255 over 0 gives 254); A = 0 changes nothing.
// The overlay may lie partly or wholly outside the frame (negative
// positions included); only the shared area is drawn. No Qt.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/bitmap24.h"

namespace dialogs {

// The opacity of each overlay pixel (0..255), row by row, without padding:
// a picture's own alpha channel.
struct TAlphaMask {
  int Width = 0;
  int Height = 0;
  std::vector<uint8_t> Values;  // Width x Height
};

// Draws `overlay` with its top-left corner at (x, y) of `frame`, with the
// constant opacity `alpha` (held to 0..255).
void BlendOverlay(platform::Bitmap24& frame, const platform::Bitmap24& overlay, int x, int y,
                  int alpha);

// The same with a per-pixel opacity: pixel alpha x `alpha` / 255 (rounded),
// so a fully opaque mask pixel blends exactly as BlendOverlay does. A mask
// of another size than the overlay draws nothing.
void BlendOverlay(platform::Bitmap24& frame, const platform::Bitmap24& overlay,
                  const TAlphaMask& mask, int x, int y, int alpha);

}  // namespace dialogs
