/*
 * Works out the clockwise quarter turn a stream's display matrix asks for and applies it to
 * decoded pictures. StreamRotation reads the angle from the stream's side data and RotationFilters
 * turns it into filter chain text. TPictureRotator builds a buffer-to-buffersink graph with that
 * chain and keeps it while the picture's width, height, format and turn stay the same.
 */
#include "media/binding/display_rotation.h"

#include <cmath>
#include <cstdint>

#include "media/binding/entry_table.h"
#include "media/binding/filter_chain.h"

namespace media {

int StreamRotation(const AVStream* stream) {
  if (stream == nullptr) return 0;
  for (int i = 0; i < stream->nb_side_data; ++i) {
    const AVPacketSideData& side = stream->side_data[i];
    // Side data shorter than the nine 32-bit entries of a 3x3 matrix is skipped; the first matrix
    // that passes decides the result.
    if (side.type != AV_PKT_DATA_DISPLAYMATRIX || side.size < 9 * sizeof(int32_t)) continue;
    // The matrix gives the counter-clockwise angle the picture was turned
    // by when recorded; showing it upright takes the same angle clockwise.
    const double angle = lib::av_display_rotation_get(reinterpret_cast<const int32_t*>(side.data));
    if (std::isnan(angle)) return 0;
    // Example: an angle of 90 gives -90 / 90 = -1 quarter, and ((-1 % 4) + 4) % 4 = 3, so 270;
    // rounding makes 88 count as 90.
    const long quarters = std::lround(-angle / 90.0);
    return static_cast<int>(((quarters % 4) + 4) % 4) * 90;
  }
  return 0;
}

std::string RotationFilters(int degrees) {
  switch (degrees) {
    case 90:
      return "transpose=clock";
    case 180:
      return "hflip,vflip";
    case 270:
      return "transpose=cclock";
    default:
      return "";
  }
}

bool TPictureRotator::Build(const AVFrame* frame, int degrees) {
  graph_.reset(lib::avfilter_graph_alloc());
  // The key is cleared before building so that a failed build leaves nothing that matches, and the
  // next Turn builds again.
  format_ = -1;
  if (!graph_ ||
      CreateVideoEnds(graph_.get(), frame->width, frame->height, frame->format,
                      frame->sample_aspect_ratio, &source_, &sink_) < 0 ||
      LinkFilterChain(graph_.get(), source_, sink_, RotationFilters(degrees)) < 0) {
    graph_.reset();
    return false;
  }
  width_ = frame->width;
  height_ = frame->height;
  format_ = frame->format;
  degrees_ = degrees;
  return true;
}

FramePtr TPictureRotator::Turn(const AVFrame* frame, int degrees) {
  if (RotationFilters(degrees).empty() || frame == nullptr) return nullptr;
  // The source was made for one size and format, so a change in either, or in the turn, needs a
  // new graph.
  if (!graph_ || frame->width != width_ || frame->height != height_ || frame->format != format_ ||
      degrees != degrees_) {
    if (!Build(frame, degrees)) return nullptr;
  }
  // The source is given a clone, so the caller's frame keeps its own references.
  FramePtr copy(lib::av_frame_clone(frame));
  if (!copy || lib::av_buffersrc_add_frame_flags(source_, copy.get(), 0) < 0) return nullptr;
  FramePtr turned(lib::av_frame_alloc());
  // One picture is fetched per call; any sink error, including nothing ready, gives null.
  if (!turned || lib::av_buffersink_get_frame(sink_, turned.get()) < 0) return nullptr;
  return turned;
}

}  // namespace media
