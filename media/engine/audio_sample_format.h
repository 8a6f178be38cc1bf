// The sample format an audio encoder is opened with. A sample_fmt option
// line names it; otherwise the encoder's whole list of formats is offered
// to libavfilter's format negotiation for the sound as it reaches the
// encoder (the decoded sound, or the loudness filter's output), and the
// format the negotiation picks is taken: float sound stays float for
// libopus, 24-bit or float sound becomes s32 for FLAC (s32p for ALAC),
// 16-bit sound stays 16-bit. Without loudness normalisation the encoder is
// also told the decoded sound's bit depth (bits_per_raw_sample), at most
// the chosen format's width.
#pragma once

#include <string>

#include "media/binding/entry_table.h"

namespace media {

class TCustomTranscoder;
struct TInputStream;
struct TOutputStream;

// The filter that brings sound to an encoder: "aformat=sample_fmts=a|b:
// sample_rates=<rate>:channel_layouts=<layout>" with the formats of the
// AV_SAMPLE_FMT_NONE-terminated list `formats`.
std::string EncoderFormatFilter(const AVSampleFormat* formats, int rate,
                                const AVChannelLayout& layout);

// Sets the sample format and bit depth of `ost`'s encoder (not yet open)
// for the sound decoded from `ist`, as described above. A format given by
// option, an encoder without a list or a decoder that has not said its
// format leave the format chosen when the stream was added.
void ChooseSampleFormat(TCustomTranscoder& task, TOutputStream& ost, const TInputStream& ist);

}  // namespace media
