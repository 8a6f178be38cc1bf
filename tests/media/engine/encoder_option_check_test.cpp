// The check of an entry's option lines against its encoder and muxer
// before a batch runs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "media/engine/encoder_option_check.h"
#include "tests/support/real_libraries.h"

namespace {

std::vector<std::string> Refused(const std::string& encoder, const std::string& file,
                                 const std::string& lines) {
  std::vector<std::string> names;
  for (const auto& problem : media::CheckEncoderOptions(encoder, "", file, lines))
    names.push_back(problem.Option);
  return names;
}

TEST(EncoderOptionCheck, NamesEveryOptionNeitherTheEncoderNorTheMuxerTakes) {
  testsupport::LoadRealLibraries();
  using Names = std::vector<std::string>;
  struct Row {
    const char* encoder;
    const char* file;
    const char* lines;
    Names refused;
  };
  const Row rows[] = {
      // The encoder's own, generic codec and muxer options and the engine's.
      {"libx264",
       "out.mp4",
       "preset=medium\ncrf=21\npix_fmt=yuv420p\nlevel=41\nmovflags=+faststart\n"
       "vtag=avc1\ng=30\nbf=2",
       {}},
      {"libx265", "out.mp4", "preset=fast\ncrf=24\nx265-params=level-idc=4.1\nvtag=hvc1", {}},
      {"libvpx-vp9", "out.webm", "cpu-used=2\ncrf=31\nb=0\nrow-mt=1", {}},
      {"libsvtav1", "out.mkv", "preset=8\ncrf=35\nsvtav1-params=tune=0", {}},
      // Another encoder's option, another muxer's, a misspelt one.
      {"libx264",
       "out.mkv",
       "crf=21\nrow-mt=1\nmovflags=+faststart\ncfr=20",
       {"row-mt", "movflags", "cfr"}},
      // A parameter inside the encoder's own dictionary that it refuses.
      {"libsvtav1",
       "out.mkv",
       "crf=35\nsvtav1-params=tune=0:enable-foo=1",
       {"svtav1-params: enable-foo"}},
      // No such encoder.
      {"libnothing", "out.mkv", "crf=1", {"libnothing"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.encoder) + " " + row.lines);
    EXPECT_EQ(Refused(row.encoder, row.file, row.lines), row.refused);
  }
}

}  // namespace
