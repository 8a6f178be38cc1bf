/*
 * Feeds an output stream's decoded sound through a loudness-normalising filter graph and hands
 * back what the graph releases. NormaliseLoudness builds the graph the first time it gets a real
 * block (BuildLoudnessGraph), using that block's rate, format and layout for the source, and keeps
 * it in ost.Audio with LoudnessIn and LoudnessOut as its two ends. Each call pushes one block, or
 * the end of the sound when the frame is null, then drains every ready block to the sink with its
 * time converted to microseconds. LoudnessFilters gives the part of the chain that the
 * sample-format negotiation also uses.
 */
#include "media/engine/audio_loudness.h"

#include <string>

#include "media/binding/filter_chain.h"
#include "media/engine/audio_sample_format.h"
#include "media/engine/engine_exception.h"
#include "media/engine/transcode_records.h"

namespace media {
namespace {

void BuildLoudnessGraph(TOutputStream& ost, int lufs, const AVFrame* frame) {
  const AVCodecContext* enc = ost.EncoderContext.get();
  TAudioState& audio = ost.Audio;
  audio.LoudnessGraph.reset(lib::avfilter_graph_alloc());
  if (!audio.LoudnessGraph) throw EngineException("Error opening the loudness filter");
  AVFilterGraph* graph = audio.LoudnessGraph.get();
  int result = CreateAudioEnds(graph, frame->sample_rate, frame->format, frame->ch_layout,
                               &audio.LoudnessIn, &audio.LoudnessOut);
  if (result >= 0) {
    // The list holds only the encoder's own format and ends with AV_SAMPLE_FMT_NONE, as
    // EncoderFormatFilter expects, so the graph's output is exactly what the encoder takes.
    const AVSampleFormat encoderFormat[] = {enc->sample_fmt, AV_SAMPLE_FMT_NONE};
    const std::string chain = LoudnessFilters(lufs, enc->ch_layout) + "," +
                              EncoderFormatFilter(encoderFormat, enc->sample_rate, enc->ch_layout);
    result = LinkFilterChain(graph, audio.LoudnessIn, audio.LoudnessOut, chain);
  }
  if (result < 0) {
    // Dropping the half-linked graph means a later call that has a frame tries the build again
    // instead of feeding a broken graph.
    audio.LoudnessGraph.reset();
    throw EngineException::Format("Error opening the loudness filter (%d LUFS)", lufs);
  }
}

}  // namespace

std::string LoudnessFilters(int lufs, const AVChannelLayout& encoderLayout) {
  char layoutText[128] = {};
  lib::av_channel_layout_describe(&encoderLayout, layoutText, sizeof layoutText);
  // The channels are brought to the encoder's before the measurement, so
  // that a down-mix does not change the loudness reached.
  return std::string("aformat=channel_layouts=") + layoutText +
         ",loudnorm=I=" + std::to_string(lufs) + ":TP=-1.5:LRA=11";
}

void NormaliseLoudness(TOutputStream& ost, int lufs, const AVFrame* frame, int64_t pts,
                       const TLoudnessSink& sink) {
  TAudioState& audio = ost.Audio;
  if (!audio.LoudnessGraph) {
    // An end of sound that comes before any block leaves nothing to drain, so no graph is built.
    if (frame == nullptr) return;
    BuildLoudnessGraph(ost, lufs, frame);
  }
  int result = 0;
  if (frame != nullptr) {
    // The clone lets pts be set without touching the caller's frame; with flags 0 the buffer
    // source takes over the clone's reference.
    FramePtr block(lib::av_frame_clone(frame));
    if (!block) throw EngineException("Out of memory");
    block->pts = pts;
    result = lib::av_buffersrc_add_frame_flags(audio.LoudnessIn, block.get(), 0);
  } else {
    // A null frame tells the graph the input has ended, so loudnorm releases the samples it still
    // holds back while measuring.
    result = lib::av_buffersrc_add_frame_flags(audio.LoudnessIn, nullptr, 0);
  }
  if (result < 0) throw EngineException("Error while filtering the sound's loudness");
  const AVRational timeBase = lib::av_buffersink_get_time_base(audio.LoudnessOut);
  FramePtr out = NewFrame();
  while (lib::av_buffersink_get_frame(audio.LoudnessOut, out.get()) >= 0) {
    // A block without a time takes the time of the block just sent. Otherwise, with a sink time
    // base of 1/48000, a pts of 96000 gives 2,000,000 µs.
    const int64_t outPts = out->pts == AV_NOPTS_VALUE
                               ? pts
                               : lib::av_rescale_q(out->pts, timeBase, AVRational{1, AV_TIME_BASE});
    sink(out.get(), outPts);
    // Unreferencing lets the same frame take the next block.
    lib::av_frame_unref(out.get());
  }
}

}  // namespace media
