// Filter graphs for single video pictures: a "buffer" source and a
// "buffersink" sink joined by a chain of filters given as text. Shared by
// the engine's video path and the picture turner. The same for sound: an
// "abuffer" source and an "abuffersink" sink (the engine's loudness
// normalisation).
#pragma once

#include <string>

#include "media/binding/entry_table.h"

namespace media {

// Creates the source (for pictures of the given size, pixel format and
// sample aspect ratio, times in microseconds) and the sink in `graph`; 0 or
// a negative error code.
int CreateVideoEnds(AVFilterGraph* graph, int width, int height, int format, AVRational sar,
                    AVFilterContext** source, AVFilterContext** sink);

// Creates the source (for sample blocks of the given rate, sample format
// and channel layout, times in microseconds; a layout without a channel
// order is taken in the usual order for its count) and the sink in
// `graph`; 0 or a negative error code.
int CreateAudioEnds(AVFilterGraph* graph, int sampleRate, int format, const AVChannelLayout& layout,
                    AVFilterContext** source, AVFilterContext** sink);

// Parses `chain` between `source` and `sink` and configures the graph; 0 or
// a negative error code.
int LinkFilterChain(AVFilterGraph* graph, AVFilterContext* source, AVFilterContext* sink,
                    const std::string& chain);

}  // namespace media
