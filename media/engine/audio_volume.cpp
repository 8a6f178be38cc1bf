/*
 * Changes the volume of decoded sound in place by volume/256. ApplyVolume picks one scaling
 * routine by sample format and runs it over each plane. Planar formats give one plane per channel
 * holding nb_samples samples; packed formats give one plane holding nb_samples×channels. Integer
 * routines round, use a wider type for the product and clip to the sample type's range. Unsigned
 * 8-bit samples are scaled around 128, and floating-point samples are clipped to ±1.
 */
#include "media/engine/audio_volume.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace media {
namespace {

// Integer samples: (sample × volume + 128) / 256 with an arithmetic shift,
// clipped to the type's range. The product is formed in a wider type.
template <typename Sample, typename Wide>
void ScaleSigned(uint8_t* data, int count, int volume) {
  auto* samples = reinterpret_cast<Sample*>(data);
  constexpr Wide low = std::numeric_limits<Sample>::min();
  constexpr Wide high = std::numeric_limits<Sample>::max();
  // For example, with s16, sample 20000 and volume 512: (10240000 + 128) >> 8 = 40000, which is
  // clipped to 32767.
  for (int i = 0; i < count; ++i)
    samples[i] = static_cast<Sample>(std::clamp((Wide{samples[i]} * volume + 128) >> 8, low, high));
}

// 8-bit samples are unsigned with silence at 128.
void ScaleUnsigned8(uint8_t* data, int count, int volume) {
  for (int i = 0; i < count; ++i)
    data[i] =
        static_cast<uint8_t>(std::clamp((((data[i] - 128) * volume + 128) >> 8) + 128, 0, 255));
}

// Floating-point samples have full scale at ±1.
template <typename Sample>
void ScaleFloat(uint8_t* data, int count, int volume) {
  auto* samples = reinterpret_cast<Sample*>(data);
  const Sample factor = static_cast<Sample>(volume) / 256;
  for (int i = 0; i < count; ++i)
    samples[i] = std::clamp(samples[i] * factor, Sample{-1}, Sample{1});
}

}  // namespace

void ApplyVolume(AVFrame* frame, int volume) {
  // 256 scales by exactly 1, so the pass is skipped.
  if (volume == 256) return;
  const auto format = static_cast<AVSampleFormat>(frame->format);
  const bool planar = lib::av_sample_fmt_is_planar(format);
  const int channels = frame->ch_layout.nb_channels;
  const int planes = planar ? channels : 1;
  const int count = planar ? frame->nb_samples : frame->nb_samples * channels;
  void (*scale)(uint8_t*, int, int) = nullptr;
  switch (format) {
    case AV_SAMPLE_FMT_U8:
    case AV_SAMPLE_FMT_U8P:
      scale = ScaleUnsigned8;
      break;
    case AV_SAMPLE_FMT_S16:
    case AV_SAMPLE_FMT_S16P:
      scale = ScaleSigned<int16_t, int32_t>;
      break;
    case AV_SAMPLE_FMT_S32:
    case AV_SAMPLE_FMT_S32P:
      scale = ScaleSigned<int32_t, int64_t>;
      break;
    case AV_SAMPLE_FMT_S64:
    case AV_SAMPLE_FMT_S64P:
      // The 128-bit compiler type holds a 64-bit sample times the volume without overflow.
      scale = ScaleSigned<int64_t, __int128>;
      break;
    case AV_SAMPLE_FMT_FLT:
    case AV_SAMPLE_FMT_FLTP:
      scale = ScaleFloat<float>;
      break;
    case AV_SAMPLE_FMT_DBL:
    case AV_SAMPLE_FMT_DBLP:
      scale = ScaleFloat<double>;
      break;
    default:
      // Unlisted formats keep their samples.
      return;
  }
  for (int p = 0; p < planes; ++p) scale(frame->extended_data[p], count, volume);
}

}  // namespace media
