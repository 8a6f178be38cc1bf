// Fitting a picture into a frame-size box with its own shape: even sides,
// square pixels, never scaled up, a portrait picture in the box turned
// upright.
#include <gtest/gtest.h>

#include "app/keep_shape_size.h"

namespace {

TEST(KeepShapeSize, FitsTheBoxWithThePicturesShape) {
  struct Row {
    int width, height;
    double pixelAspect;
    int boxWidth, boxHeight;
    app::TFrameSize expected;
  };
  const Row rows[] = {
      {1280, 720, 1.0, 1920, 1080, {1280, 720}},       // smaller than the box: never scaled up
      {3840, 2160, 1.0, 1920, 1080, {1920, 1080}},     // scaled down
      {720, 576, 64.0 / 45, 1920, 1080, {1024, 576}},  // 16:9 pixels become square
      {720, 576, 64.0 / 45, 480, 480, {480, 270}},
      {720, 576, 16.0 / 15, 0, 0, {768, 576}},      // no box: the shown size
      {1080, 1920, 1.0, 1920, 1080, {1080, 1920}},  // portrait: the box stands upright
      {1080, 1920, 1.0, 1280, 720, {720, 1280}},
      {1920, 800, 1.0, 1280, 720, {1280, 534}},  // 533.3: the nearer even side
      {1281, 721, 1.0, 0, 0, {1280, 720}},       // odd sides: down to even
      {1280, 720, 0.0, 0, 0, {1280, 720}},       // unknown pixel shape: square
      {4, 2000, 1.0, 640, 640, {2, 640}},        // never below 2
      {0, 720, 1.0, 1920, 1080, {0, 0}},         // no picture
      // A width alone: the width is bounded, never turned; any height.
      {1280, 720, 1.0, 480, 0, {480, 270}},
      {1080, 1920, 1.0, 480, 0, {480, 854}},  // 853.3: the nearer even side
      {720, 576, 64.0 / 45, 480, 0, {480, 270}},
      {320, 240, 1.0, 480, 0, {320, 240}},  // never scaled up
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.width) + "x" + std::to_string(row.height) + " in " +
                 std::to_string(row.boxWidth) + "x" + std::to_string(row.boxHeight));
    const app::TFrameSize size =
        app::KeepShapeSize(row.width, row.height, row.pixelAspect, row.boxWidth, row.boxHeight);
    EXPECT_EQ(size.Width, row.expected.Width);
    EXPECT_EQ(size.Height, row.expected.Height);
  }
}

}  // namespace
