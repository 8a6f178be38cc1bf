// Loudness normalisation (loudnorm=<LUFS>) end to end: a quiet tone comes
// out at the target as the ffmpeg tool's ebur128 filter measures it, in
// encoders of different sample formats and rates, with none of its length
// lost in the filter's look-ahead; without the option the loudness stays.
#include <gtest/gtest.h>

#include <string>

#include "media/binding/engine_log.h"
#include "tests/support/engine_fixtures.h"
#include "tests/support/fixtures.h"
#include "tests/support/real_libraries.h"

namespace {

class AudioLoudnessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::LoadRealLibraries();
    media::EngineLog().SetTriggerEventInMainThread(false);
  }
};

// A 440 Hz stereo tone at about -35 LUFS, 8 s.
std::string QuietTone() {
  return testsupport::Fixture("loudness_quiet.m4a",
                              {"-f", "lavfi", "-i", "aevalsrc=0.025*sin(2*PI*440*t):s=48000", "-ac",
                               "2", "-t", "8", "-c:a", "aac", "-b:a", "128k"});
}

TEST_F(AudioLoudnessTest, QuietToneReachesTheTarget) {
  const std::string source = QuietTone();
  const double before = testsupport::IntegratedLoudness(source);
  ASSERT_LT(before, -30.0) << "the source is quiet";
  const struct {
    const char* name;
    const char* options;  // after the codec line
    double target;        // 0: unchanged
  } cases[] = {
      {"aac16.m4a", "acodec=aac<CRLF>ab=160000<CRLF>loudnorm=-16", -16},
      {"aac23.m4a", "acodec=aac<CRLF>ab=160000<CRLF>loudnorm=-23", -23},
      // 16-bit packed at 44.1 kHz mono: the graph's output follows the encoder.
      {"pcm16.wav", "acodec=pcm_s16le<CRLF>ar=44100<CRLF>ac=1<CRLF>loudnorm=-16", -16},
      {"mp3.mp3", "acodec=libmp3lame<CRLF>ab=192000<CRLF>loudnorm=-23", -23},
      {"off.m4a", "acodec=aac<CRLF>ab=160000", 0},
  };
  const std::string folder = testsupport::TempFolder("loudness");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string out = folder + "/" + c.name;
    ASSERT_EQ(testsupport::RunTask({{source}, "", out, c.options}), "");
    const double loudness = testsupport::IntegratedLoudness(out);
    if (c.target == 0)
      EXPECT_NEAR(loudness, before, 0.5);
    else
      EXPECT_NEAR(loudness, c.target, 1.5) << "from " << before;
    // The samples the filter held back at the end are written too.
    EXPECT_NEAR(testsupport::ProbeDuration(out, "a:0"), 8.0, 0.1);
  }
}

// Copied sound is not decoded: it cannot be normalised.
TEST_F(AudioLoudnessTest, CopiedSoundRefusesIt) {
  const std::string out = testsupport::TempFolder("loudness_copy") + "/copy.m4a";
  EXPECT_NE(testsupport::RunTask({{QuietTone()}, "", out, "acodec=copy<CRLF>loudnorm=-16"}), "");
}

}  // namespace
