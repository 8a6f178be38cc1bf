// The name a stopped task's readable part is kept under, and the numbered
// names an output is kept under when its own was taken meanwhile.
#include "media/engine/partial_output.h"

#include <gtest/gtest.h>

namespace {

TEST(PartialOutputTest, PartialGoesBeforeTheExtension) {
  const struct {
    const char* finalName;
    const char* expected;
  } cases[] = {
      {"/out/clip_(new).mp4", "/out/clip_(new).partial.mp4"},
      {"movie.mp4", "movie.partial.mp4"},
      {"/out/archive.tar.mkv", "/out/archive.tar.partial.mkv"},
      {"/out/noextension", "/out/noextension.partial"},
      {"/out/.hidden", "/out/.hidden.partial"},
      {"/a.b/plain", "/a.b/plain.partial"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(media::PartialOutputName(c.finalName), c.expected) << c.finalName;
}

TEST(PartialOutputTest, NumbersGoBeforeTheExtension) {
  const struct {
    const char* name;
    int n;
    const char* expected;
  } cases[] = {
      {"/out/movie.mp4", 1, "/out/movie.1.mp4"},
      {"/out/movie.partial.mp4", 2, "/out/movie.partial.2.mp4"},
      {"/out/noextension", 3, "/out/noextension.3"},
  };
  for (const auto& c : cases) EXPECT_EQ(media::NumberedOutputName(c.name, c.n), c.expected);
}

}  // namespace
