// The frame size of an output that keeps the source's shape: the picture
// (after the job's crop, shown with its pixels' shape) scaled down to fit a
// box, with even sides and square pixels, never scaled up and never padded.
// A portrait picture fits the box turned upright, so "1080p" bounds the
// short side by 1080 and the long side by 1920 whichever way the picture
// stands. A box of a width alone bounds the width whichever way the picture
// stands (an animated GIF "at most 480 px wide").
#pragma once

namespace app {

struct TFrameSize {
  int Width = 0;
  int Height = 0;
  bool operator==(const TFrameSize&) const = default;
};

// width x height: the stored picture after crop; pixelAspect: width /
// height of one stored pixel (<= 0: square); boxWidth x boxHeight: the
// largest frame (0 x 0: no limit, the picture keeps its size; W x 0: at most
// W wide, any height). A picture
// without area gives 0 x 0.
TFrameSize KeepShapeSize(int width, int height, double pixelAspect, int boxWidth, int boxHeight);

}  // namespace app
