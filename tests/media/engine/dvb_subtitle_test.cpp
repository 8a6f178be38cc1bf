// DVB subtitles out of the engine: every subtitle becomes two packets, the
// subtitle and the page that clears it at its end display time. The source
// is written with the libraries' own DVB encoder (testsupport::WriteDvbSource).
#include <gtest/gtest.h>

#include "media/binding/engine_log.h"
#include "tests/support/engine_fixtures.h"
#include "tests/support/fixtures.h"
#include "tests/support/real_libraries.h"

namespace {

TEST(DvbSubtitleTest, EverySubtitleIsFollowedByItsClearing) {
  testsupport::LoadRealLibraries();
  media::EngineLog().SetTriggerEventInMainThread(false);
  const std::string folder = testsupport::TempFolder("dvb");
  const std::string source = folder + "/source.mkv";
  testsupport::WriteDvbSource(source, 1000, 2000);
  const auto cue = testsupport::ProbePacketTimes(source, "s:0");
  ASSERT_EQ(cue.size(), 1u);
  // The decoder gives the page's own time-out as the end display time:
  // the clearing follows the subtitle by that much.
  const struct {
    const char* name;
    const char* options;
    size_t packets;
  } cases[] = {
      {"dvb.ts", "vn=1<CRLF>an=1<CRLF>scodec=dvbsub", 2},
      {"copy.ts", "vn=1<CRLF>an=1<CRLF>scodec=copy", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string out = folder + "/" + c.name;
    ASSERT_EQ(testsupport::RunTask({{source}, "", out, c.options}), "");
    const auto times = testsupport::ProbePacketTimes(out, "s:0");
    ASSERT_EQ(times.size(), c.packets);
    if (c.packets == 2) {
      EXPECT_GT(times[1], times[0] + 1.0);
    }
  }
}

}  // namespace
