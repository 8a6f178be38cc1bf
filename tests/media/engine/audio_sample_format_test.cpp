// The sample format an audio encoder is given: the one libavfilter's
// negotiation picks from the encoder's list for the decoded sound, unless a
// sample_fmt option line names one. Each output is checked with ffprobe:
// its packets are the ffmpeg tool's with that format named explicitly, and
// where the stream says it, the format and bit depth.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "media/binding/engine_log.h"
#include "tests/support/engine_fixtures.h"
#include "tests/support/fixtures.h"
#include "tests/support/media_fixtures.h"
#include "tests/support/real_libraries.h"

namespace {

using testsupport::FfprobeEntries;
using testsupport::PacketHashes;

class AudioSampleFormatTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::LoadRealLibraries();
    media::EngineLog().SetTriggerEventInMainThread(false);
  }
};

TEST_F(AudioSampleFormatTest, EncoderGetsTheNegotiatedFormat) {
  // AAC (planar float) stereo at 48 kHz; 16-bit mono at 44.1 kHz.
  const std::string floatSource = testsupport::Mpeg4Aac640x480();
  const std::string s16Source = testsupport::Wav();
  const struct {
    const char* name;  // output file; its extension picks the container
    std::string source;
    const char* options;            // our option lines
    std::vector<std::string> tool;  // the ffmpeg tool's same settings
    const char* format;             // the format the encoder must get
    const char* other;              // a format whose packets differ, or null
    const char* stream;             // ffprobe's sample_fmt and bits_per_raw_sample, or null
  } cases[] = {
      // libopus takes s16 and flt: float sound stays float.
      {"opus_float.ogg",
       floatSource,
       "vn=1<CRLF>acodec=libopus<CRLF>ab=96000<CRLF>ar=48000",
       {"-vn", "-c:a", "libopus", "-b:a", "96k"},
       "flt",
       "s16",
       nullptr},
      // FLAC takes s16 and s32: float sound becomes s32, written 24-bit.
      {"flac_float.flac",
       floatSource,
       "vn=1<CRLF>acodec=flac<CRLF>ar=48000",
       {"-vn", "-c:a", "flac"},
       "s32",
       "s16",
       "sample_fmt=s32\nbits_per_raw_sample=24\n"},
      // 16-bit sound stays 16-bit.
      {"flac_s16.flac",
       s16Source,
       "acodec=flac<CRLF>ar=44100<CRLF>ac=1",
       {"-c:a", "flac"},
       "s16",
       nullptr,
       "sample_fmt=s16\nbits_per_raw_sample=16\n"},
      // ALAC takes s16p and s32p.
      {"alac_float.m4a",
       floatSource,
       "vn=1<CRLF>acodec=alac<CRLF>ar=48000",
       {"-vn", "-c:a", "alac"},
       "s32p",
       "s16p",
       "sample_fmt=s32p\nbits_per_raw_sample=24\n"},
      // LAME takes s32p, fltp and s16p: each source keeps its own.
      {"mp3_float.mp3",
       floatSource,
       "vn=1<CRLF>acodec=libmp3lame<CRLF>ab=128000<CRLF>ar=48000",
       {"-vn", "-c:a", "libmp3lame", "-b:a", "128k"},
       "fltp",
       nullptr,
       nullptr},
      {"mp3_s16.mp3",
       s16Source,
       "acodec=libmp3lame<CRLF>ab=64000<CRLF>ar=44100<CRLF>ac=1",
       {"-c:a", "libmp3lame", "-b:a", "64k"},
       "s16p",
       nullptr,
       nullptr},
      // A sample_fmt option line decides.
      {"flac_given.flac",
       floatSource,
       "vn=1<CRLF>acodec=flac<CRLF>ar=48000<CRLF>sample_fmt=s16",
       {"-vn", "-c:a", "flac"},
       "s16",
       "s32",
       "sample_fmt=s16\nbits_per_raw_sample=16\n"},
  };
  const std::string folder = testsupport::TempFolder("audio_sample_format");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string ours = folder + "/" + c.name;
    ASSERT_EQ(testsupport::RunTask({{c.source}, "", ours, c.options}), "");
    // The tool's packets with `format` named.
    auto tool = [&](const std::string& format) {
      const std::string out = folder + "/" + format + "_" + c.name;
      std::vector<std::string> argv = {"ffmpeg", "-v", "error", "-y", "-i", c.source};
      argv.insert(argv.end(), c.tool.begin(), c.tool.end());
      argv.insert(argv.end(), {"-sample_fmt", format, out});
      EXPECT_EQ(testsupport::RunProgram(argv), 0);
      return PacketHashes(out, "a:0");
    };
    const std::string ourPackets = PacketHashes(ours, "a:0");
    ASSERT_FALSE(ourPackets.empty());
    EXPECT_TRUE(ourPackets == tool(c.format)) << "packets differ from the tool's in " << c.format;
    // The other format gives other packets: the check above tells them apart.
    if (c.other != nullptr) {
      EXPECT_FALSE(ourPackets == tool(c.other)) << "packets are the tool's in " << c.other;
    }
    if (c.stream != nullptr) {
      EXPECT_EQ(FfprobeEntries(ours, "stream=sample_fmt,bits_per_raw_sample", "a:0"), c.stream);
    }
  }
}

}  // namespace
