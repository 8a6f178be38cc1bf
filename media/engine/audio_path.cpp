// The audio path: decoded blocks are brought to the encoder's channel
// layout, rate and sample format by one libswresample context (16-tap
// filter, 2^10 phases, no linear interpolation, cutoff 0.8), kept in step
// with the input's time line per `async` (drop, insert silence, or stretch
// through swr_set_compensation), collected in a sample FIFO and encoded in
// frames of the encoder's frame size. With loudness normalisation the
// blocks pass its filter graph first (audio_loudness.h).
#include <algorithm>
#include <cmath>

#include "media/binding/engine_log.h"
#include "media/binding/resampler.h"
#include "media/engine/audio_loudness.h"
#include "media/engine/engine_exception.h"
#include "media/engine/transcode_records.h"
#include "media/engine/transcoder.h"

namespace media {
namespace {

// Makes sure ost.Audio.Resampler converts from this block's form to the encoder's. The current
// context is kept while rate, format and layout all equal the recorded InRate, InFormat and
// InLayout. Otherwise a new context replaces it, and the block's description is recorded as the
// key for the next call.
void MakeResampler(TCustomTranscoder& task, TOutputStream& ost, const AVFrame* frame) {
  AVCodecContext* enc = ost.EncoderContext.get();
  TAudioState& audio = ost.Audio;
  if (audio.Resampler && audio.InRate == frame->sample_rate && audio.InFormat == frame->format &&
      lib::av_channel_layout_compare(&audio.InLayout, &frame->ch_layout) == 0)
    return;
  // The warning appears only when the first context is made, the input is not s16, the rate
  // changes and Verbose is above 0.
  if (frame->format != AV_SAMPLE_FMT_S16 && task.State().Verbose > 0 && !audio.Resampler &&
      frame->sample_rate != enc->sample_rate)
    EngineLog().LogMessage(&task, llVerbose,
                           "Warning, using s16 intermediate sample format for resampling");
  SwrContext* swr = nullptr;
  const int result =
      CreateResampler(&swr, &enc->ch_layout, enc->sample_fmt, enc->sample_rate, &frame->ch_layout,
                      static_cast<AVSampleFormat>(frame->format), frame->sample_rate);
  if (result < 0) {
    throw EngineException::Format("Can not resample %d channels @ %d Hz to %d channels @ %d Hz",
                                  frame->ch_layout.nb_channels, frame->sample_rate,
                                  enc->ch_layout.nb_channels, enc->sample_rate);
  }
  audio.Resampler.reset(swr);
  audio.InRate = frame->sample_rate;
  audio.InFormat = static_cast<AVSampleFormat>(frame->format);
  lib::av_channel_layout_uninit(&audio.InLayout);
  lib::av_channel_layout_copy(&audio.InLayout, &frame->ch_layout);
}

// Encodes `count` samples from the FIFO (padded with silence to `padTo`).
void EncodeFromFifo(TCustomTranscoder& task, TOutputStream& ost, int count, int padTo) {
  AVCodecContext* enc = ost.EncoderContext.get();
  FramePtr frame = NewFrame();
  // With padTo above count the frame is lengthened. For example, count 300 and padTo 1024 give a
  // 1024-sample frame whose first 300 samples come from the FIFO; the other 724 stay silent
  // because the whole buffer is silenced first.
  frame->nb_samples = std::max(count, padTo);
  frame->format = enc->sample_fmt;
  frame->sample_rate = enc->sample_rate;
  lib::av_channel_layout_copy(&frame->ch_layout, &enc->ch_layout);
  if (lib::av_frame_get_buffer(frame.get(), 0) < 0) throw EngineException("frame_bytes invalid.");
  lib::av_samples_set_silence(frame->extended_data, 0, frame->nb_samples,
                              enc->ch_layout.nb_channels, enc->sample_fmt);
  lib::av_audio_fifo_read(ost.Audio.Fifo.get(), reinterpret_cast<void**>(frame->extended_data),
                          count);
  // The pts is the running count of samples sent. It grows by nb_samples, padding included, so the
  // next frame follows on directly.
  frame->pts = ost.SyncCounter;
  if (lib::avcodec_send_frame(enc, frame.get()) < 0) throw EngineException("Audio encoding failed");
  ost.SyncCounter += frame->nb_samples;
  DrainEncoder(task, ost);
}

void EncodeFullFrames(TCustomTranscoder& task, TOutputStream& ost) {
  AVCodecContext* enc = ost.EncoderContext.get();
  AVAudioFifo* fifo = ost.Audio.Fifo.get();
  // A frame size of 0 or 1, or a codec that accepts variable sizes, sends the whole FIFO as one
  // frame. Otherwise only whole frames are sent, and the rest waits for more sound or for
  // FlushAudio.
  const bool variable =
      enc->frame_size <= 1 || (enc->codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE);
  if (variable) {
    const int count = lib::av_audio_fifo_size(fifo);
    if (count > 0) EncodeFromFifo(task, ost, count, 0);
    return;
  }
  while (lib::av_audio_fifo_size(fifo) >= enc->frame_size)
    EncodeFromFifo(task, ost, enc->frame_size, 0);
}

void WriteToFifo(TOutputStream& ost, uint8_t** data, int count) {
  // A count of zero or less writes nothing, as when every converted sample was dropped.
  if (count <= 0) return;
  if (lib::av_audio_fifo_write(ost.Audio.Fifo.get(), reinterpret_cast<void**>(data), count) < count)
    throw EngineException("av_fifo_realloc2() failed");
}

// Brings one decoded (or normalised) block to the encoder's form, keeps it
// in step with the input's time line and encodes what fills frames. False
// when none of its samples were kept.
bool QueueAudio(TCustomTranscoder& task, TOutputStream& ost, const TInputStream& ist,
                const AVFrame* frame, int64_t framePts) {
  const TOptionState& state = task.State();
  AVCodecContext* enc = ost.EncoderContext.get();
  MakeResampler(task, ost, frame);
  const int outRate = enc->sample_rate;
  const int channels = enc->ch_layout.nb_channels;
  AVAudioFifo* fifo = ost.Audio.Fifo.get();
  // The samples already produced but not yet counted in SyncCounter: those in the FIFO plus those
  // the resampler still holds, at the output rate.
  const int queued = lib::av_audio_fifo_size(fifo) +
                     static_cast<int>(lib::swr_get_delay(ost.Audio.Resampler.get(), outRate));
  const double inputSeconds = static_cast<double>(framePts - state.StartTime) / 1e6;

  int dropSamples = 0;
  if (state.AudioSyncMethod != 0) {
    // This is where the input says the output should be, minus where it will be. For example, 2.0
    // s at 48000 Hz gives 96000; with SyncCounter 94000, 1000 queued and nothing skipped, delta is
    // 1000 samples behind.
    const double delta = inputSeconds * outRate - ost.Audio.SkippedSamples -
                         static_cast<double>(ost.SyncCounter) - queued;
    // A drift of up to 50 samples is left alone.
    if (std::fabs(delta) > 50) {
      // A hard correction (drop or silence) happens at the stream's start or when the drift passes
      // AudioDriftThreshold seconds. A smaller drift is only stretched, and only when
      // AudioSyncMethod is above 1.
      if (ist.AtStart || std::fabs(delta) > state.AudioDriftThreshold * outRate) {
        if (delta < 0) {
          dropSamples = static_cast<int>(-delta);
          if (state.Verbose > 2)
            EngineLog().LogFormat(&task, llVerbose, "discarding %d audio samples", dropSamples);
        } else {
          // At most dts_delta_threshold of silence: a longer gap is a time
          // stamp jump, not a pause, and the samples after it follow on.
          const double most = static_cast<double>(state.DtsDeltaThreshold) * outRate;
          // For example, with a threshold of 10 s at 48000 Hz, most is 480000. A delta of 500000
          // adds 20000 to SkippedSamples, so later deltas do not ask for them again, and 480000
          // samples of silence are written.
          if (delta > most) ost.Audio.SkippedSamples += delta - most;
          const int silence = static_cast<int>(std::min(delta, most));
          if (state.Verbose > 2)
            EngineLog().LogFormat(&task, llVerbose, "adding %d audio samples of silence", silence);
          std::vector<uint8_t*> planes(channels, nullptr);
          int linesize = 0;
          if (lib::av_samples_alloc(planes.data(), &linesize, channels, silence, enc->sample_fmt,
                                    0) < 0)
            throw EngineException("Out of memory in do_audio_out");
          lib::av_samples_set_silence(planes.data(), 0, silence, channels, enc->sample_fmt);
          WriteToFifo(ost, planes.data(), silence);
          // av_samples_alloc puts all planes in one buffer, so freeing planes[0] frees all of
          // them.
          lib::av_free(planes[0]);
        }
      } else if (state.AudioSyncMethod > 1) {
        // At most AudioSyncMethod samples are added or removed, spread over outRate output
        // samples. For example, with a limit of 100 and a delta of 300, 100 samples are spread
        // over 48000.
        const int compensation =
            std::clamp(static_cast<int>(delta), -state.AudioSyncMethod, state.AudioSyncMethod);
        if (state.Verbose > 2)
          EngineLog().LogFormat(&task, llVerbose,
                                "compensating audio timestamp drift:%f compensation:%d in:%d",
                                delta, compensation, outRate);
        lib::swr_set_compensation(ost.Audio.Resampler.get(), compensation, outRate);
      }
    }
  } else {
    // With no sync method the counter follows the input's time, so frame times track the input's
    // stamps minus what is queued.
    ost.SyncCounter = std::llrint(inputSeconds * outRate) - queued;
  }

  // The most output this block can give, counting what the resampler holds.
  const int capacity = lib::swr_get_out_samples(ost.Audio.Resampler.get(), frame->nb_samples);
  std::vector<uint8_t*> planes(channels, nullptr);
  int linesize = 0;
  if (capacity <= 0 ||
      lib::av_samples_alloc(planes.data(), &linesize, channels, capacity, enc->sample_fmt, 0) < 0)
    throw EngineException("Out of memory in do_audio_out");
  const int converted =
      lib::swr_convert(ost.Audio.Resampler.get(), planes.data(), capacity,
                       const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
  if (converted < 0) {
    lib::av_free(planes[0]);
    if (state.ExitOnError) throw EngineException("av_audio_convert() failed");
    EngineLog().LogMessage(&task, llError, "av_audio_convert() failed");
    return false;
  }
  // Samples are dropped after conversion by moving the plane pointers forward; start never passes
  // converted.
  int start = std::min(dropSamples, converted);
  if (start > 0) {
    const int bytes = lib::av_get_bytes_per_sample(enc->sample_fmt);
    const bool planar = lib::av_sample_fmt_is_planar(enc->sample_fmt);
    // A planar format moves each channel's plane by start×bytes. A packed format moves its one
    // plane by start×bytes×channels: packed s16 stereo with start 10 moves 40 bytes.
    for (int c = 0; c < (planar ? channels : 1); ++c)
      planes[c] += static_cast<size_t>(start) * bytes * (planar ? 1 : channels);
  }
  uint8_t* base = nullptr;
  // Keep the allocation's start for freeing.
  {
    const int bytes = lib::av_get_bytes_per_sample(enc->sample_fmt);
    const bool planar = lib::av_sample_fmt_is_planar(enc->sample_fmt);
    // Undoing the offset gives back the pointer av_samples_alloc returned, which is the one that
    // must be freed.
    base = planes[0] - static_cast<size_t>(start) * bytes * (planar ? 1 : channels);
  }
  try {
    WriteToFifo(ost, planes.data(), converted - start);
    EncodeFullFrames(task, ost);
  } catch (...) {
    lib::av_free(base);
    throw;
  }
  lib::av_free(base);
  // False only when a drop was asked for and it used up every converted sample.
  return converted > start || dropSamples == 0;
}

}  // namespace

// When LoudnessTarget is 0 the block goes straight to QueueAudio. Otherwise it goes through
// NormaliseLoudness, whose sink queues each block the graph releases. A call that releases no
// block returns true.
bool AudioOut(TCustomTranscoder& task, TOutputStream& ost, const TInputStream& ist,
              const AVFrame* frame, int64_t framePts) {
  const int lufs = task.State().LoudnessTarget;
  if (lufs == 0) return QueueAudio(task, ost, ist, frame, framePts);
  // The graph holds the first seconds back while it measures; what it
  // holds counts as kept.
  bool kept = true;
  NormaliseLoudness(ost, lufs, frame, framePts, [&](const AVFrame* block, int64_t pts) {
    // QueueAudio comes first in the expression so that it runs for every block, even after an
    // earlier block returned false.
    kept = QueueAudio(task, ost, ist, block, pts) && kept;
  });
  return kept;
}

void FlushAudio(TCustomTranscoder& task, TOutputStream& ost) {
  AVCodecContext* enc = ost.EncoderContext.get();
  // What the loudness graph still holds.
  if (ost.Audio.LoudnessGraph && !ost.Sources.empty()) {
    const TInputStream& ist = task.Files().InputStreams[ost.Sources.back()];
    NormaliseLoudness(
        ost, task.State().LoudnessTarget, nullptr, 0,
        [&](const AVFrame* block, int64_t pts) { QueueAudio(task, ost, ist, block, pts); });
  }
  // What the resampler still holds.
  if (ost.Audio.Resampler) {
    const int channels = enc->ch_layout.nb_channels;
    const int pending =
        static_cast<int>(lib::swr_get_delay(ost.Audio.Resampler.get(), enc->sample_rate)) + 32;
    std::vector<uint8_t*> planes(channels, nullptr);
    int linesize = 0;
    if (lib::av_samples_alloc(planes.data(), &linesize, channels, pending, enc->sample_fmt, 0) >=
        0) {
      // Converting with no input drains the samples the resampler still holds.
      const int got =
          lib::swr_convert(ost.Audio.Resampler.get(), planes.data(), pending, nullptr, 0);
      if (got > 0) WriteToFifo(ost, planes.data(), got);
      lib::av_free(planes[0]);
    }
  }
  // Order matters: the graph feeds the resampler, the resampler feeds the FIFO, and the FIFO feeds
  // the encoder.
  EncodeFullFrames(task, ost);
  const int left = lib::av_audio_fifo_size(ost.Audio.Fifo.get());
  if (left > 0) {
    // A codec that accepts a short last frame gets exactly the samples left. Any other codec gets
    // them padded with silence up to frame_size.
    const bool shortLast = enc->codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME;
    EncodeFromFifo(task, ost, left, shortLast ? 0 : enc->frame_size);
  }
}

}  // namespace media
