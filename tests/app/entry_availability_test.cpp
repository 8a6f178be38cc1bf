// The check of an entry's defaults against the loaded media libraries.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/entry_availability.h"
#include "tests/support/real_libraries.h"

namespace {

// Each case gives an entry's defaults in the order audio-only flag, muxer, file extension, video
// encoder and audio encoder; the "unknown extension" case shows the third value is the extension.
// Names that are not available are expected to be reported rather than substituted.
TEST(EntryNeeds, AvailabilityNamesWhatIsMissing) {
  // The libraries are loaded first. The next test expects the single "media libraries not loaded"
  // item when they are not.
  testsupport::LoadRealLibraries();
  struct Case {
    const char* name;
    app::TEntryDefaults defaults;
    // Empty means the entry is expected to be available.
    std::vector<std::string> missing;
  };
  const Case cases[] = {
      {"old aac name", {false, "ipod", "mp4", "mpeg4", "libfaac"}, {}},
      {"container default codec", {false, "", "flv", "flv", "libmp3lame"}, {}},
      {"audio only by extension", {true, "", "ogg", "", "vorbis"}, {}},
      {"disc target muxer", {false, "dvd", "mpg", "mpeg2video", "ac3"}, {}},
      {"missing encoders",
       {false, "", "avi", "nosuchvideo", "nosuchaudio"},
       {"encoder nosuchvideo", "encoder nosuchaudio"}},
      {"no amr encoder",
       {true, "amr", "amr", "", "libopencore_amrnb"},
       {"encoder libopencore_amrnb"}},
      {"missing muxer", {false, "nosuchmuxer", "mp4", "mpeg4", ""}, {"muxer nosuchmuxer"}},
      {"unknown extension", {true, "", "nosuchext", "", "aac"}, {"muxer for .nosuchext"}},
      {"no default video item", {false, "", "mp4", "", "aac"}, {"video encoder (no default item)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const app::TEntryAvailability result = app::CheckEntryAvailability(c.defaults);
    // Available must match an empty Missing list, so the flag and the list can never disagree.
    EXPECT_EQ(result.Available, c.missing.empty());
    // The vectors are compared in order, so the video encoder must be reported before the audio
    // encoder.
    EXPECT_EQ(result.Missing, c.missing);
  }
}

// No libraries are loaded here, so the entry that passes in the first test must fail with one
// reason only.
TEST(EntryNeeds, WithoutLibrariesNothingIsAvailable) {
  const auto result = app::CheckEntryAvailability({false, "ipod", "mp4", "mpeg4", "libfaac"});
  EXPECT_FALSE(result.Available);
  EXPECT_EQ(result.Missing, std::vector<std::string>{"media libraries not loaded"});
}

}  // namespace
