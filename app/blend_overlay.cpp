/*
 * Clips the overlay to the frame, then walks the shared rectangle row by row and channel by
 * channel. Bytes are blended either with one fixed alpha or with the mask's alpha scaled by it.
 * Both public functions clamp alpha and return at 0; the masked one also needs a mask of the
 * overlay's size, because it indexes the mask by overlay position.
 */
#include "app/blend_overlay.h"

#include <algorithm>
#include <cstdlib>

namespace dialogs {
namespace {

// How many overlay rows (or columns) reach the frame from offset `at`.
int Span(int overlaySize, int frameSize, int at) {
  // An overlay 100 wide at x 950 of a frame 1000 wide gives 50 columns; at x -30 it gives 70,
  // never more than the frame holds.
  if (at >= 0) return overlaySize + at < frameSize ? overlaySize : frameSize - at;
  const int visible = overlaySize - std::abs(at);
  return visible < frameSize ? visible : frameSize;
}

// Runs blend(frameByte, overlayByte, maskIndex) over the shared area.
template <typename Blend>
void ForEachSharedPixel(platform::Bitmap24& frame, const platform::Bitmap24& overlay, int x, int y,
                        Blend&& blend) {
  const int rows = Span(overlay.Height(), frame.Height(), y);
  const int columns = Span(overlay.Width(), frame.Width(), x);
  if (rows <= 0 || columns <= 0) return;
  // A negative offset skips that many overlay columns or rows; a positive one moves the start in
  // the frame instead.
  const int fromX = std::max(0, -x), fromY = std::max(0, -y);
  const int toX = std::max(0, x), toY = std::max(0, y);
  for (int r = 0; r < rows; ++r) {
    uint8_t* target = frame.ScanLine(r + toY) + toX * 3;
    const uint8_t* source = overlay.ScanLine(r + fromY) + fromX * 3;
    // This is the mask index of the first shared pixel in this overlay row; the lambda adds the
    // column.
    const size_t maskRow = static_cast<size_t>(r + fromY) * overlay.Width() + fromX;
    for (int c = 0; c < columns; ++c)
      for (int channel = 0; channel < 3; ++channel)
        blend(target[c * 3 + channel], source[c * 3 + channel], maskRow + c);
  }
}

uint8_t Mix(uint8_t frame, uint8_t overlay, int alpha) {
  // The two weights sum to 256, so the shift divides exactly: alpha 128 with frame 0 and overlay
  // 200 gives 100.
  return static_cast<uint8_t>(((256 - alpha) * frame + alpha * overlay) >> 8);
}

}  // namespace

void BlendOverlay(platform::Bitmap24& frame, const platform::Bitmap24& overlay, int x, int y,
                  int alpha) {
  alpha = std::clamp(alpha, 0, 255);
  if (alpha == 0) return;
  ForEachSharedPixel(frame, overlay, x, y, [alpha](uint8_t& target, uint8_t source, size_t) {
    target = Mix(target, source, alpha);
  });
}

void BlendOverlay(platform::Bitmap24& frame, const platform::Bitmap24& overlay,
                  const TAlphaMask& mask, int x, int y, int alpha) {
  alpha = std::clamp(alpha, 0, 255);
  if (alpha == 0 || mask.Width != overlay.Width() || mask.Height != overlay.Height()) return;
  ForEachSharedPixel(frame, overlay, x, y,
                     [alpha, &mask](uint8_t& target, uint8_t source, size_t at) {
                       // Rounded scaling: a mask value of 255 gives alpha itself, and a mask value
                       // of 128 with alpha 255 gives 128.
                       const int a = (mask.Values[at] * alpha + 127) / 255;
                       target = Mix(target, source, a);
                     });
}

}  // namespace dialogs
