// The name a stopped task's readable part is kept under.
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

}  // namespace
