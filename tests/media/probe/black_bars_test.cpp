// Finding black bars: the scan of one picture, and sampling a generated
// letterboxed film whose dark scenes look like wider bars.
#include <gtest/gtest.h>

#include <string>

#include "media/probe/black_bars.h"
#include "tests/support/fixtures.h"
#include "tests/support/media_fixtures.h"
#include "tests/support/real_libraries.h"

namespace media {
void PrintTo(const TBlackBars& b, std::ostream* os) {
  *os << "(top " << b.Top << ", left " << b.Left << ", bottom " << b.Bottom << ", right " << b.Right
      << ")";
}
}  // namespace media

namespace {

using media::TBlackBars;

// A black 10 x 8 picture with a grey box of `level` from (left, top) to
// (right, bottom), exclusive.
platform::Bitmap24 BoxPicture(int left, int top, int right, int bottom, uint8_t level) {
  platform::Bitmap24 picture(10, 8);
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x) {
      uint8_t* p = picture.ScanLine(y) + x * 3;
      p[0] = p[1] = p[2] = level;
    }
  return picture;
}

TEST(BlackBars, ScanOfOnePicture) {
  struct Row {
    const char* what;
    int left, top, right, bottom, level;
    std::optional<TBlackBars> bars;
  };
  const Row rows[] = {
      {"picture everywhere", 0, 0, 10, 8, 200, TBlackBars{0, 0, 0, 0}},
      {"bars on all sides", 2, 3, 8, 6, 200, TBlackBars{3, 2, 2, 2}},
      {"one bright pixel makes its row and column picture", 9, 7, 10, 8, 255,
       TBlackBars{7, 9, 0, 0}},
      {"the threshold level itself is black", 2, 2, 8, 6, media::kBlackBarThreshold, std::nullopt},
      {"one level above it is picture", 2, 2, 8, 6, media::kBlackBarThreshold + 1,
       TBlackBars{2, 2, 2, 2}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(media::ScanBlackBars(BoxPicture(row.left, row.top, row.right, row.bottom, row.level)),
              row.bars);
  }
  EXPECT_EQ(media::SmallestBars({30, 8, 40, 2}, {60, 0, 36, 10}), (TBlackBars{30, 0, 36, 2}));
}

// 368 x 246: a 320 x 180 test picture padded with black, 24 left, 24 right,
// 30 above and 36 below. From 1 s to 2.5 s the top 60 rows of the picture
// are black (a dark scene that looks like a taller bar), from 2.5 s to 4 s
// the left 40 columns.
std::string LetterboxedFilm() {
  return testsupport::Fixture(
      "letterboxed_dark_scenes.mp4",
      {"-f", "lavfi", "-i", "testsrc=size=320x180:rate=10:duration=4", "-vf",
       "drawbox=x=0:y=0:w=320:h=60:color=black:t=fill:enable='between(t,1,2.5)',"
       "drawbox=x=0:y=0:w=40:h=180:color=black:t=fill:enable='between(t,2.5,4)',"
       "pad=368:246:24:30:black,format=yuv420p",
       "-c:v", "libx264", "-g", "5", "-an"});
}

TEST(BlackBars, LetterboxedFilmWithDarkScenes) {
  testsupport::LoadRealLibraries();
  TBlackBars bars;
  std::string error;
  ASSERT_TRUE(media::DetectBlackBars(LetterboxedFilm(), bars, error)) << error;
  // The coded edges of the picture may look a pixel darker or lighter, never
  // more: the bars are found within 2 pixels, and never reach into the
  // picture.
  EXPECT_LE(bars.Top, 30);
  EXPECT_GE(bars.Top, 28);
  EXPECT_LE(bars.Bottom, 36);
  EXPECT_GE(bars.Bottom, 34);
  EXPECT_LE(bars.Left, 24);
  EXPECT_GE(bars.Left, 22);
  EXPECT_LE(bars.Right, 24);
  EXPECT_GE(bars.Right, 22);
  for (int margin : {bars.Top, bars.Left, bars.Bottom, bars.Right}) EXPECT_EQ(margin % 2, 0);
}

// A phone clip's bars are found where they are shown: the bar along the
// stored picture's bottom is at the left, top or right once turned.
TEST(BlackBars, ARotatedClipsBarsAreThoseOfThePictureAsShown) {
  testsupport::LoadRealLibraries();
  const struct {
    int degrees;
    TBlackBars expected;
  } cases[] = {{90, {0, 16, 0, 0}}, {180, {16, 0, 0, 0}}, {270, {0, 0, 0, 16}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.degrees);
    TBlackBars bars;
    std::string error;
    ASSERT_TRUE(media::DetectBlackBars(testsupport::ClipRotated(c.degrees), bars, error)) << error;
    EXPECT_EQ(bars, c.expected) << bars.Top << " " << bars.Left << " " << bars.Bottom << " "
                                << bars.Right;
  }
}

TEST(BlackBars, FilesWithoutPictureAndAllDarkFilms) {
  testsupport::LoadRealLibraries();
  TBlackBars bars{1, 1, 1, 1};
  std::string error;
  EXPECT_FALSE(media::DetectBlackBars(testsupport::Wav(), bars, error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(media::DetectBlackBars(testsupport::TextFile(), bars, error));
  const std::string dark = testsupport::Fixture(
      "all_black.mp4",
      {"-f", "lavfi", "-i", "color=c=black:size=64x48:rate=5:duration=1", "-c:v", "mpeg4", "-an"});
  ASSERT_TRUE(media::DetectBlackBars(dark, bars, error)) << error;
  EXPECT_EQ(bars, TBlackBars{});
}

}  // namespace
