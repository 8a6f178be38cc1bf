#include "media/engine/audio_sample_format.h"

#include <algorithm>

#include "media/binding/engine_log.h"
#include "media/binding/filter_chain.h"
#include "media/binding/library_handles.h"
#include "media/engine/audio_loudness.h"
#include "media/engine/transcode_records.h"
#include "media/engine/transcoder.h"

namespace media {
namespace {

// The format libavfilter's negotiation picks from the encoder's list for
// sound of `dec`'s rate, format and layout passing `chain` (which ends in
// the encoder's aformat); AV_SAMPLE_FMT_NONE when the graph cannot be built.
AVSampleFormat NegotiatedFormat(const AVCodecContext* dec, const std::string& chain) {
  FilterGraphPtr graph(lib::avfilter_graph_alloc());
  if (!graph) return AV_SAMPLE_FMT_NONE;
  AVFilterContext* source = nullptr;
  AVFilterContext* sink = nullptr;
  if (CreateAudioEnds(graph.get(), dec->sample_rate, dec->sample_fmt, dec->ch_layout, &source,
                      &sink) < 0 ||
      LinkFilterChain(graph.get(), source, sink, chain) < 0)
    return AV_SAMPLE_FMT_NONE;
  return static_cast<AVSampleFormat>(lib::av_buffersink_get_format(sink));
}

}  // namespace

std::string EncoderFormatFilter(const AVSampleFormat* formats, int rate,
                                const AVChannelLayout& layout) {
  std::string names;
  for (const AVSampleFormat* f = formats; *f != AV_SAMPLE_FMT_NONE; ++f) {
    const char* name = lib::av_get_sample_fmt_name(*f);
    if (name == nullptr) continue;
    if (!names.empty()) names += '|';
    names += name;
  }
  char layoutText[128] = {};
  lib::av_channel_layout_describe(&layout, layoutText, sizeof layoutText);
  return "aformat=sample_fmts=" + names + ":sample_rates=" + std::to_string(rate) +
         ":channel_layouts=" + layoutText;
}

void ChooseSampleFormat(TCustomTranscoder& task, TOutputStream& ost, const TInputStream& ist) {
  AVCodecContext* enc = ost.EncoderContext.get();
  const AVCodecContext* dec = ist.Decoder.get();
  if (ost.Audio.SampleFormatGiven || ost.Encoder->sample_fmts == nullptr || dec == nullptr ||
      dec->sample_fmt == AV_SAMPLE_FMT_NONE || dec->sample_rate <= 0 ||
      dec->ch_layout.nb_channels <= 0)
    return;
  // The sound reaches the encoder through the loudness filter when it is
  // normalised: the negotiation starts from what that filter gives.
  const int lufs = task.State().LoudnessTarget;
  const std::string chain =
      (lufs != 0 ? LoudnessFilters(lufs, enc->ch_layout) + "," : std::string()) +
      EncoderFormatFilter(ost.Encoder->sample_fmts, enc->sample_rate, enc->ch_layout);
  const AVSampleFormat chosen = NegotiatedFormat(dec, chain);
  if (chosen == AV_SAMPLE_FMT_NONE) {
    EngineLog().LogFormat(&task, llVerbose, "Keeping sample format %s for %s (no negotiation)",
                          lib::av_get_sample_fmt_name(enc->sample_fmt), ost.Encoder->name);
    return;
  }
  enc->sample_fmt = chosen;
  // How many bits of a sample carry sound: the decoder's depth, at most
  // the chosen format's width (FLAC and ALAC given s32 write 24 bits when
  // neither says). After the loudness filter the decoded depth no longer
  // describes the samples.
  if (lufs == 0 && enc->bits_per_raw_sample == 0)
    enc->bits_per_raw_sample =
        std::min(dec->bits_per_raw_sample, 8 * lib::av_get_bytes_per_sample(chosen));
}

}  // namespace media
