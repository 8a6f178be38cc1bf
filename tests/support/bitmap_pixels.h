// Reading and writing single pixels of a 24-bit picture in tests, with a
// comparable, printable colour (blue, green, red as the picture stores them).
#pragma once

#include <cstdint>
#include <ostream>

#include "platform/bitmap24.h"

namespace testsupport {

struct Bgr {
  int b, g, r;
  bool operator==(const Bgr&) const = default;
};

inline void PrintTo(const Bgr& p, std::ostream* os) {
  *os << "(b " << p.b << ", g " << p.g << ", r " << p.r << ")";
}

inline Bgr PixelAt(const platform::Bitmap24& picture, int x, int y) {
  const uint8_t* p = picture.ScanLine(y) + x * 3;
  return {p[0], p[1], p[2]};
}

inline void SetPixel(platform::Bitmap24& picture, int x, int y, Bgr value) {
  uint8_t* p = picture.ScanLine(y) + x * 3;
  p[0] = static_cast<uint8_t>(value.b);
  p[1] = static_cast<uint8_t>(value.g);
  p[2] = static_cast<uint8_t>(value.r);
}

}  // namespace testsupport
