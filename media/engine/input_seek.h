// Seeking an opened input to the start time of a trim, so that decoding
// from where the read resumes yields the picture at the target.
#pragma once

#include <cstdint>

#include "media/binding/entry_table.h"

namespace media {

// Seeks backwards over all streams to `target` (microseconds, the
// container's own time). In MPEG program and transport streams a seek lands
// on whatever packet lies near the target, often after the key frame the
// target picture needs; there the seek steps further back until the first
// video key frame read is at or before the target. False when the seek
// itself failed.
bool SeekInput(AVFormatContext* context, int64_t target);

}  // namespace media
