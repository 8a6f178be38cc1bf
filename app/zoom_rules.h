// Zoom: the four ways a job's picture is fitted into the output frame
// ("full", "lbox", "pan", "center") and the rules that turn one of them,
// the source and target sizes, the job's crop and the pixels' shapes into
// the frame size, aspect ratio, crop fields and filter text of the output.
#pragma once

#include <string>

namespace media {
struct TOutputOptions;
}

namespace app {

// Zoom modes of a job (the option builder acts on these four).
inline constexpr const char* kZoomFull = "full";
inline constexpr const char* kZoomLetterbox = "lbox";
inline constexpr const char* kZoomPanScan = "pan";
inline constexpr const char* kZoomCenter = "center";

// The geometry the zoom rules work on: source size (sw, sh), target size
// (W, H), the job's crop margins, the shape of the source's stored pixels
// and the shape of the output's pixels (square unless the output format
// fixes its display aspect, as a DVD does).
struct TZoomGeometry {
  int SourceWidth = 0;
  int SourceHeight = 0;
  int Width = 0;
  int Height = 0;
  int CropTop = 0;
  int CropLeft = 0;
  int CropBottom = 0;
  int CropRight = 0;
  double SourcePixelAspect = 1.0;  // width / height of a source pixel; <= 0: square
  int PixelAspectNum = 1;          // the output's pixel aspect
  int PixelAspectDen = 1;
  // The output frame's display aspect text when the format fixes it
  // ("4:3", "16:9"); empty: W x pixel aspect : H.
  std::string FixedAspect{};
};

// An aspect ratio as the output's aspect option writes it: "4:3".
std::string RatioText(int width, int height);

// The display aspect of the source's picture after the job's crop.
double SourceDisplayAspect(const TZoomGeometry& geometry);

// Applies the zoom rule to the frame size, aspect ratio and crop fields of
// `output` and returns the filter text it needs ("" for none). Every rule
// works on display aspects (stored size x pixel aspect), gives an output of
// the target size W x H, and keeps the proportions of the picture it shows:
// "full" stretches the picture over the frame; "lbox" fits the whole
// picture in and pads the rest with black; "pan" fills the frame and cuts
// what sticks out on both sides; "center" pads the picture to the frame's
// proportions and then scales it to the frame. Anything else does nothing.
std::string ApplyZoom(const std::string& zoom, const TZoomGeometry& geometry,
                      media::TOutputOptions& output);

}  // namespace app
