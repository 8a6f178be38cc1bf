// Loudness normalisation of an output's sound (option loudnorm=<LUFS>): the
// decoded blocks pass an audio filter graph abuffer -> aformat (the
// encoder's channel layout) -> loudnorm (EBU R128, one pass in the filter's
// dynamic mode, true peak -1.5 dBTP, range 11 LU) -> aformat (the encoder's
// sample format, rate and channel layout) -> abuffersink before the audio
// path queues them for the encoder.
#pragma once

#include <functional>
#include <string>

#include "media/binding/entry_table.h"

namespace media {

struct TOutputStream;

// A normalised block and its time in microseconds.
using TLoudnessSink = std::function<void(const AVFrame* frame, int64_t pts)>;

// The filters before the encoder's aformat: "aformat=channel_layouts=<the
// encoder's>,loudnorm=I=<lufs>:TP=-1.5:LRA=11".
std::string LoudnessFilters(int lufs, const AVChannelLayout& encoderLayout);

// Hands `frame` (time `pts` in microseconds; null: the end of the sound)
// to the stream's graph, built on the first block for target `lufs`, and
// every block the graph gives back to `sink`.
void NormaliseLoudness(TOutputStream& ost, int lufs, const AVFrame* frame, int64_t pts,
                       const TLoudnessSink& sink);

}  // namespace media
