/*
 * Builds the two ends of a filter graph and joins them with a chain given as text. Callers first
 * create the source and sink in one graph with CreateVideoEnds or CreateAudioEnds. They then pass
 * both to LinkFilterChain, which parses the chain between them and configures the graph. Each step
 * returns 0 or the first negative error code.
 */
#include "media/binding/filter_chain.h"

#include <string>

namespace media {

int CreateVideoEnds(AVFilterGraph* graph, int width, int height, int format, AVRational sar,
                    AVFilterContext** source, AVFilterContext** sink) {
  // A sample aspect ratio part that is not above zero is given as 1. Example: 1920x1080, pixel
  // format 0, ratio 0/1 gives video_size=1920x1080:pix_fmt=0:time_base=1/1000000:pixel_aspect=1/1.
  const std::string args = "video_size=" + std::to_string(width) + "x" + std::to_string(height) +
                           ":pix_fmt=" + std::to_string(format) + ":time_base=1/" +
                           std::to_string(AV_TIME_BASE) +
                           ":pixel_aspect=" + std::to_string(sar.num > 0 ? sar.num : 1) + "/" +
                           std::to_string(sar.den > 0 ? sar.den : 1);
  const int result = lib::avfilter_graph_create_filter(source, lib::avfilter_get_by_name("buffer"),
                                                       "src", args.c_str(), nullptr, graph);
  // When the source fails, no sink is made and the error code is passed on unchanged.
  if (result < 0) return result;
  return lib::avfilter_graph_create_filter(sink, lib::avfilter_get_by_name("buffersink"), "out",
                                           nullptr, nullptr, graph);
}

int CreateAudioEnds(AVFilterGraph* graph, int sampleRate, int format, const AVChannelLayout& layout,
                    AVFilterContext** source, AVFilterContext** sink) {
  // A layout without a channel order is taken in the usual order for its
  // channel count.
  AVChannelLayout known{};
  if (layout.order == AV_CHANNEL_ORDER_UNSPEC)
    lib::av_channel_layout_default(&known, layout.nb_channels);
  else
    lib::av_channel_layout_copy(&known, &layout);
  char layoutText[128] = {};
  const int described = lib::av_channel_layout_describe(&known, layoutText, sizeof layoutText);
  // The copy or default layout is released as soon as its text exists, whether or not describing
  // worked.
  lib::av_channel_layout_uninit(&known);
  // A layout that cannot be described, or a sample format without a name, would leave the options
  // unusable, so both give EINVAL.
  if (described < 0) return AVERROR(EINVAL);
  const char* formatName = lib::av_get_sample_fmt_name(static_cast<AVSampleFormat>(format));
  if (formatName == nullptr) return AVERROR(EINVAL);
  const std::string args = "time_base=1/" + std::to_string(AV_TIME_BASE) +
                           ":sample_rate=" + std::to_string(sampleRate) +
                           ":sample_fmt=" + formatName + ":channel_layout=" + layoutText;
  const int result = lib::avfilter_graph_create_filter(source, lib::avfilter_get_by_name("abuffer"),
                                                       "src", args.c_str(), nullptr, graph);
  if (result < 0) return result;
  return lib::avfilter_graph_create_filter(sink, lib::avfilter_get_by_name("abuffersink"), "out",
                                           nullptr, nullptr, graph);
}

int LinkFilterChain(AVFilterGraph* graph, AVFilterContext* source, AVFilterContext* sink,
                    const std::string& chain) {
  AVFilterInOut* outputs = lib::avfilter_inout_alloc();
  AVFilterInOut* inputs = lib::avfilter_inout_alloc();
  // ENOMEM stays the result when either list cannot be allocated.
  int result = AVERROR(ENOMEM);
  if (outputs != nullptr && inputs != nullptr) {
    // The chain's open input is labelled "in" and joined to the source; its open output is
    // labelled "out" and joined to the sink.
    outputs->name = lib::av_strdup("in");
    outputs->filter_ctx = source;
    inputs->name = lib::av_strdup("out");
    inputs->filter_ctx = sink;
    result = lib::avfilter_graph_parse_ptr(graph, chain.c_str(), &inputs, &outputs, nullptr);
  }
  // Parsing may change both list pointers, so the lists are freed afterwards through the updated
  // pointers.
  lib::avfilter_inout_free(&outputs);
  lib::avfilter_inout_free(&inputs);
  if (result < 0) return result;
  // Configuring checks formats and links along the whole chain, and it runs only after a
  // successful parse.
  return lib::avfilter_graph_config(graph, nullptr);
}

}  // namespace media
