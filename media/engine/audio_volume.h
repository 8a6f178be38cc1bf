// The volume change of decoded audio (option vol): every sample is scaled
// by volume / 256 and clipped to its format's range, in whatever sample
// format the decoder gives (8-bit unsigned, 16/32/64-bit signed, float or
// double, packed or planar).
#pragma once

#include "media/binding/entry_table.h"

namespace media {

// Scales the samples of `frame` in place; 256 leaves them unchanged. The
// frame must be writable. Formats other than the ones above are left as
// they are.
void ApplyVolume(AVFrame* frame, int volume);

}  // namespace media
