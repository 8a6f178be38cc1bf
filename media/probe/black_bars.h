// Finding the black bars around a film's picture (letterbox or pillarbox)
// so that a crop can remove them. Pictures are sampled across the file;
// in each, the rows and columns along the edges whose brightest pixel stays
// at or below a threshold count as bar. A picture that is dark all over
// tells nothing and is skipped. Of all samples the smallest bar on each
// side wins, so a dark scene that merely looks like a bar never makes the
// crop cut real picture. Margins are in source pixels and even (rounded
// down). Needs the converter libraries loaded; no Qt.
#pragma once

#include <optional>
#include <string>

#include "platform/bitmap24.h"

namespace media {

struct TBlackBars {
  int Top = 0;
  int Left = 0;
  int Bottom = 0;
  int Right = 0;
  bool operator==(const TBlackBars&) const = default;
};

// The brightness (0..255) up to which a pixel counts as black.
inline constexpr int kBlackBarThreshold = 32;

// The bars of one picture, exact to the pixel; nothing when no pixel is
// brighter than the threshold.
std::optional<TBlackBars> ScanBlackBars(const platform::Bitmap24& picture,
                                        int threshold = kBlackBarThreshold);

// The smaller bar on each side.
TBlackBars SmallestBars(const TBlackBars& a, const TBlackBars& b);

// Samples `samples` pictures spread evenly over the first video stream of
// the file and returns the smallest bars seen, each made even (rounded
// down); all zero when every sample was dark. False with the reason in
// `error` when the file has no decodable video.
bool DetectBlackBars(const std::string& fileName, TBlackBars& bars, std::string& error,
                     int samples = 12);

}  // namespace media
