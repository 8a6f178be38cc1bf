// The volume change (vol) in every sample format the decoders give, and
// end to end on compressed and float sources, measured with the ffmpeg
// tool's volumedetect.
#include "media/engine/audio_volume.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "media/binding/engine_log.h"
#include "tests/support/engine_fixtures.h"
#include "tests/support/fixtures.h"
#include "tests/support/real_libraries.h"

namespace {

// Every test here calls into the libraries, so each one first loads them and tells the engine log
// not to raise its events in the main thread.
class AudioVolumeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::LoadRealLibraries();
    media::EngineLog().SetTriggerEventInMainThread(false);
  }
};

// A stereo frame of `format` whose samples (per channel, both channels
// alike) are `values`, run through ApplyVolume; the samples read back.
std::vector<double> Scaled(AVSampleFormat format, const std::vector<double>& values, int volume) {
  // Sample format, sample count and channel layout are all set before av_frame_get_buffer, which
  // needs them to size the buffers; the sample rate is fixed at 48 kHz because nothing here
  // depends on it.
  AVFrame* frame = lib::av_frame_alloc();
  frame->format = format;
  frame->nb_samples = static_cast<int>(values.size());
  frame->sample_rate = 48000;
  lib::av_channel_layout_default(&frame->ch_layout, 2);
  // Alignment 0 lets the library choose it; a negative return means no buffers were allocated, and
  // the writes below would then go nowhere.
  EXPECT_GE(lib::av_frame_get_buffer(frame, 0), 0);
  const bool planar = lib::av_sample_fmt_is_planar(format);
  // Planar frames keep each channel in its own plane, so sample i sits at i*bytes; packed stereo
  // interleaves them, so sample i of channel ch sits at (i*2+ch)*bytes, e.g. packed s16, i=3, ch=1
  // gives byte 14.
  auto at = [&](int channel, size_t i) -> uint8_t* {
    const int bytes = lib::av_get_bytes_per_sample(format);
    return planar ? frame->extended_data[channel] + i * bytes
                  : frame->extended_data[0] + (i * 2 + channel) * bytes;
  };
  auto write = [&](uint8_t* p, double v) {
    // av_get_packed_sample_fmt maps a planar format to its packed twin, so one switch serves both
    // layouts; the default case is the 8-byte double format.
    switch (lib::av_get_packed_sample_fmt(format)) {
      case AV_SAMPLE_FMT_U8:
        *p = static_cast<uint8_t>(v);
        break;
      case AV_SAMPLE_FMT_S16: {
        int16_t s = static_cast<int16_t>(v);
        std::memcpy(p, &s, 2);
        break;
      }
      case AV_SAMPLE_FMT_S32: {
        int32_t s = static_cast<int32_t>(v);
        std::memcpy(p, &s, 4);
        break;
      }
      case AV_SAMPLE_FMT_S64: {
        int64_t s = static_cast<int64_t>(v);
        std::memcpy(p, &s, 8);
        break;
      }
      case AV_SAMPLE_FMT_FLT: {
        float s = static_cast<float>(v);
        std::memcpy(p, &s, 4);
        break;
      }
      default:
        std::memcpy(p, &v, 8);
        break;
    }
  };
  // Reads back with the same width and type that write used; memcpy avoids unaligned or
  // type-punned access.
  auto read = [&](const uint8_t* p) -> double {
    switch (lib::av_get_packed_sample_fmt(format)) {
      case AV_SAMPLE_FMT_U8:
        return *p;
      case AV_SAMPLE_FMT_S16: {
        int16_t s;
        std::memcpy(&s, p, 2);
        return s;
      }
      case AV_SAMPLE_FMT_S32: {
        int32_t s;
        std::memcpy(&s, p, 4);
        return s;
      }
      case AV_SAMPLE_FMT_S64: {
        int64_t s;
        std::memcpy(&s, p, 8);
        // Converting to double rounds the largest int64 up to 2^63, which is the same value the
        // i64 literal rounds to, so a clipped s64 sample compares equal.
        return static_cast<double>(s);
      }
      case AV_SAMPLE_FMT_FLT: {
        float s;
        std::memcpy(&s, p, 4);
        return s;
      }
      default: {
        double s;
        std::memcpy(&s, p, 8);
        return s;
      }
    }
  };
  // Both channels get the same value, so any difference after ApplyVolume shows that channels were
  // scaled differently.
  for (size_t i = 0; i < values.size(); ++i)
    for (int ch = 0; ch < 2; ++ch) write(at(ch, i), values[i]);
  // ApplyVolume scales the frame in place; the same buffers are read below.
  media::ApplyVolume(frame, volume);
  std::vector<double> result;
  for (size_t i = 0; i < values.size(); ++i) {
    EXPECT_EQ(read(at(0, i)), read(at(1, i))) << "both channels scaled alike";
    result.push_back(read(at(0, i)));
  }
  // The results were already copied into the vector, so the frame can be freed before returning.
  lib::av_frame_free(&frame);
  return result;
}

// Halving, doubling with clipping, in every format packed and planar.
TEST_F(AudioVolumeTest, ScalesEverySampleFormat) {
  // These are the clipping bounds as doubles; -i32 - 1 is the most negative int32.
  const double i32 = 2147483647.0, i64 = 9223372036854775807.0;
  // The volume is relative to 256 (256 leaves samples unchanged, 128 halves, 512 doubles). u8 is
  // offset by 128: 228 halves to 128+50=178, 255 gives 191.5 and is expected as 192, and 28
  // doubled gives 128-200, clipped to 0. s16 20000 doubled gives 40000, clipped to 32767; s64 5e18
  // doubled overflows and clips to the maximum.
  const struct {
    AVSampleFormat format;
    int volume;
    std::vector<double> in, out;
  } cases[] = {
      {AV_SAMPLE_FMT_U8, 128, {128, 228, 28, 255}, {128, 178, 78, 192}},
      {AV_SAMPLE_FMT_U8, 512, {128, 178, 28, 0}, {128, 228, 0, 0}},
      {AV_SAMPLE_FMT_S16, 128, {1000, -1000, 32767, -32768}, {500, -500, 16384, -16384}},
      {AV_SAMPLE_FMT_S16, 512, {1000, -1000, 20000, -20000}, {2000, -2000, 32767, -32768}},
      {AV_SAMPLE_FMT_S32, 128, {1000000, -1000000}, {500000, -500000}},
      {AV_SAMPLE_FMT_S32, 512, {1500000000, -1500000000}, {i32, -i32 - 1}},
      {AV_SAMPLE_FMT_S64, 512, {5e18, -1000}, {i64, -2000}},
      {AV_SAMPLE_FMT_FLT, 128, {0.5, -0.25, 1.0}, {0.25, -0.125, 0.5}},
      {AV_SAMPLE_FMT_FLT, 512, {0.25, 0.75, -0.75}, {0.5, 1.0, -1.0}},
      {AV_SAMPLE_FMT_DBL, 128, {0.5, -0.25}, {0.25, -0.125}},
      {AV_SAMPLE_FMT_DBL, 512, {0.25, -0.6}, {0.5, -1.0}},
      {AV_SAMPLE_FMT_S16, 256, {1234, -4321}, {1234, -4321}},
  };
  // Each case runs once packed and once in its planar twin, e.g. s16 and s16p, with the same
  // inputs and expectations.
  for (const auto& c : cases)
    for (const bool planar : {false, true}) {
      const AVSampleFormat format = planar ? lib::av_get_planar_sample_fmt(c.format) : c.format;
      SCOPED_TRACE(std::string(lib::av_get_sample_fmt_name(format)) + " vol " +
                   std::to_string(c.volume));
      EXPECT_EQ(Scaled(format, c.in, c.volume), c.out);
    }
}

// vol=128 halves the sound (-6.02 dB) whatever the source's decoder gives
// (AAC and MP3: float, a float WAV: float packed); 512 doubles a quiet one.
TEST_F(AudioVolumeTest, VolumeChangesTheLevelOfEverySource) {
  // The quiet tone has amplitude 0.1, so doubling it gives 0.2 and stays below clipping, which
  // keeps the expected +6.02 dB exact.
  const std::string tone = "sine=frequency=440:sample_rate=48000";
  const std::string quiet = "aevalsrc=0.1*sin(2*PI*440*t):s=48000";
  const struct {
    const char* name;
    std::string source;
    const char* codec;
    int volume;
    // The expected change in dB: 20*log10(0.5) is about -6.02, and 20*log10(2) is about +6.02.
    double change;
  } cases[] = {
      {"tone.m4a", tone, "aac", 128, -6.02},
      {"tone.mp3", tone, "libmp3lame", 128, -6.02},
      {"tone_f32.wav", tone, "pcm_f32le", 128, -6.02},
      {"quiet.m4a", quiet, "aac", 512, 6.02},
      {"quiet_f32.wav", quiet, "pcm_f32le", 512, 6.02},
  };
  const std::string folder = testsupport::TempFolder("volume");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each source is made by the ffmpeg tool from the lavfi generator as 2 s of stereo in the
    // case's codec, then cached under its own fixture name.
    const std::string source = testsupport::Fixture(
        std::string("volume_") + c.name,
        {"-f", "lavfi", "-i", c.source, "-ac", "2", "-t", "2", "-c:a", c.codec});
    const std::string out = folder + "/" + c.name + ".wav";
    // Every output is 16-bit PCM, so any level change comes from the vol line alone and not from a
    // second lossy encoder.
    ASSERT_EQ(testsupport::RunTask(
                  {{source}, "", out, "acodec=pcm_s16le<CRLF>vol=" + std::to_string(c.volume)}),
              "");
    // Both files are measured over the same 0.2 to 1.8 s window, which leaves out the first and
    // last 0.2 s of the 2 s clip.
    const double before = testsupport::MeanVolume(source, 0.2, 1.8);
    const double after = testsupport::MeanVolume(out, 0.2, 1.8);
    EXPECT_NEAR(after - before, c.change, 0.1) << before << " -> " << after;
  }
}

}  // namespace
