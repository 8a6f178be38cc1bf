// How a video stream is meant to be turned for display: the quarter turn a
// phone clip's display matrix asks for, the filter chain that applies it,
// and a turner that gives decoded pictures upright, so that everything
// after the decoder (the engine's hooks and filters, the player's pictures)
// sees the picture as it is shown. Needs avutil (and for the turner
// avfilter) loaded; the matrix is read through the entry table.
#pragma once

#include <string>

#include "media/binding/library_handles.h"

namespace media {

// The clockwise turn, in degrees (0, 90, 180 or 270), that shows the
// stream's pictures upright: its display matrix rounded to the nearest
// quarter turn; 0 without one.
int StreamRotation(const AVStream* stream);

// The filter chain that turns a picture `degrees` clockwise ("transpose=clock"
// for 90, "hflip,vflip" for 180, "transpose=cclock" for 270); "" for 0.
std::string RotationFilters(int degrees);

// True when a turn of `degrees` swaps the picture's width and height.
inline bool SwapsSides(int degrees) {
  return degrees == 90 || degrees == 270;
}

// Turns decoded pictures by a quarter turn through a small filter graph,
// rebuilt when the picture's size or format changes. One per stream and
// thread.
class TPictureRotator {
 public:
  // `frame` turned `degrees` clockwise, with its time stamps and other
  // properties; the side lengths swap for 90 and 270. Null for 0 degrees
  // or when the filters fail (the caller then keeps the picture as it is).
  FramePtr Turn(const AVFrame* frame, int degrees);

 private:
  bool Build(const AVFrame* frame, int degrees);

  FilterGraphPtr graph_;
  AVFilterContext* source_ = nullptr;
  AVFilterContext* sink_ = nullptr;
  int width_ = 0, height_ = 0, format_ = -1, degrees_ = 0;
};

}  // namespace media
