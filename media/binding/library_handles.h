// Owning handles for the media libraries' objects: one owner per frame,
// packet, codec context, resampler, scaler, filter graph, subtitle and
// input container, freed through the entry table when the owner goes.
// Shared by the engine and the player.
#pragma once

#include <memory>

#include "media/binding/entry_table.h"

namespace media {

struct FrameDeleter {
  void operator()(AVFrame* frame) const { lib::av_frame_free(&frame); }
};
struct PacketDeleter {
  void operator()(AVPacket* packet) const { lib::av_packet_free(&packet); }
};
// Closing a codec holds the process-wide codec lock.
struct CodecContextDeleter {
  void operator()(AVCodecContext* context) const;
};
struct SwrDeleter {
  void operator()(SwrContext* context) const { lib::swr_free(&context); }
};
struct SwsDeleter {
  void operator()(SwsContext* context) const { lib::sws_freeContext(context); }
};
struct FilterGraphDeleter {
  void operator()(AVFilterGraph* graph) const { lib::avfilter_graph_free(&graph); }
};
// A decoded subtitle: its rectangles, then the record itself.
struct SubtitleDeleter {
  void operator()(AVSubtitle* subtitle) const;
};
// An input container opened with OpenLibraryInput.
struct InputContextDeleter {
  void operator()(AVFormatContext* context) const;
};

using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;
using PacketPtr = std::unique_ptr<AVPacket, PacketDeleter>;
using CodecContextPtr = std::unique_ptr<AVCodecContext, CodecContextDeleter>;
using SwrPtr = std::unique_ptr<SwrContext, SwrDeleter>;
using SwsPtr = std::unique_ptr<SwsContext, SwsDeleter>;
using FilterGraphPtr = std::unique_ptr<AVFilterGraph, FilterGraphDeleter>;
using SubtitlePtr = std::unique_ptr<AVSubtitle, SubtitleDeleter>;
using InputContextPtr = std::unique_ptr<AVFormatContext, InputContextDeleter>;

}  // namespace media
