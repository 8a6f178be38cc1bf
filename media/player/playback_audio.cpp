// Audio output: SDL's audio thread pulls decoded sound through the callback.
// The callback never waits for a queue: when nothing is decoded it plays a
// block of silence. Messages are not logged from here (logging may wait for
// the main thread); they are kept and handed on by the refresh thread.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "media/binding/entry_table.h"
#include "media/binding/resampler.h"
#include "media/player/playback.h"

namespace media {

namespace {
// A block of zeros, kAudioBlock bytes long, that FillAudio plays when nothing is decoded. It is
// static, so audioData_ can keep pointing at it after the callback returns.
const uint8_t kSilence[TPlayback::kAudioBlock] = {};
}

// SDL calls this on its audio thread. opaque is the TPlayback that OpenStream passed as userdata.
void TPlayback::AudioCallback(void* opaque, uint8_t* stream, int length) {
  static_cast<TPlayback*>(opaque)->FillAudio(stream, length);
}

void TPlayback::FillAudio(uint8_t* stream, int length) {
  // SDL_MixAudioFormat adds into stream rather than copying, so the stream must start as zeros.
  // This also means an early return on abort, or a muted pass, leaves silence.
  std::memset(stream, 0, static_cast<size_t>(length));
  // The position is copied under the lock and worked on locally, so audioMutex_ is not held while
  // decoding.
  int index = 0, size = 0;
  {
    std::lock_guard lock(audioMutex_);
    // DrawWave uses this time to estimate how much of the handed-over buffer the device has played
    // since.
    audioCallbackTime_ = Now();
    index = audioBufferIndex_;
    size = audioBufferSize_;
  }
  const bool mute = controls_.Mute.load();
  const int volume = std::clamp(controls_.Volume.load(), 0, SDL_MIX_MAXVOLUME);
  while (length > 0) {
    // The current buffer is used up, so decode the next one. Example: length 4096 with 1000 bytes
    // left takes those 1000, then loops here for the remaining 3096.
    if (index >= size) {
      double pts = NAN;
      int bytes = DecodeAudio(pts);
      if (audioQueue_.Aborted()) return;
      std::lock_guard lock(audioMutex_);
      // audioSilence_ tells DrawWave that the buffer holds no real samples to count as pending.
      audioSilence_ = bytes < 0;
      if (bytes < 0) {
        audioData_ = kSilence;
        bytes = kAudioBlock;
      } else {
        if (!std::isnan(pts)) audioClock_ = pts;
        // Adds the buffer's play time: 2 bytes per S16 sample per channel. Example: 4096 bytes,
        // stereo, 48000 Hz gives 4096/(2*2*48000) ≈ 0.0213 s, so the clock marks the end of this
        // buffer.
        audioClock_ += static_cast<double>(bytes) / (2.0 * audioChannels_ * audioRate_);
        if (displayMode_.load() == 1)
          wave_.Write(reinterpret_cast<const int16_t*>(audioData_), bytes / 2);
      }
      audioBufferSize_ = size = bytes;
      audioBufferIndex_ = index = 0;
    }
    const int chunk = std::min(size - index, length);
    // When muted or at volume 0 nothing is mixed, but the data is still consumed so the clock
    // keeps advancing.
    if (!mute && volume > 0)
      lib::SDL_MixAudioFormat(stream, audioData_ + index, AUDIO_S16SYS, static_cast<Uint32>(chunk),
                              volume);
    stream += chunk;
    length -= chunk;
    index += chunk;
    std::lock_guard lock(audioMutex_);
    // The index is written back after each chunk so DrawWave sees how much of the buffer is still
    // unplayed.
    audioBufferIndex_ = index;
  }
}

// Returns the byte count of S16 data now in audioData_, or -1 meaning play silence. pts is set
// only when the frame carries a timestamp; otherwise it stays NaN and FillAudio just advances the
// clock. While the gate is closed, it returns -1 until kAudioGateSeconds have passed since
// audioGateSince_.
int TPlayback::DecodeAudio(double& pts) {
  if (audioGate_.load()) {
    if (Now() - audioGateSince_.load() < kAudioGateSeconds) return -1;
    audioGate_.store(false);
  }
  for (;;) {
    // Frames still held by the decoder are drained before another packet is fed in.
    int rc = lib::avcodec_receive_frame(audioCodec_.get(), audioFrame_.get());
    if (rc >= 0) {
      const int64_t stamp = audioFrame_->best_effort_timestamp;
      const int bytes = ConvertAudio(audioFrame_.get());
      lib::av_frame_unref(audioFrame_.get());
      // A frame that converts to no bytes is skipped and the next one is tried.
      if (bytes <= 0) continue;
      audioFramesDecoded_.fetch_add(1);
      if (stamp != AV_NOPTS_VALUE) pts = stamp * av_q2d(audioSt_->time_base);
      return bytes;
    }
    // Get is called non-blocking, so an empty queue gives silence instead of stalling the audio
    // thread.
    if (paused_.load() || audioQueue_.Aborted()) return -1;
    bool flush = false;
    if (audioQueue_.Get(audioPacket_.get(), false, &flush) <= 0) return -1;
    // A flush marker follows a seek, so the decoder's buffered state from before the seek is
    // dropped.
    if (flush) {
      lib::avcodec_flush_buffers(audioCodec_.get());
      continue;
    }
    rc = lib::avcodec_send_packet(audioCodec_.get(), audioPacket_.get());
    lib::av_packet_unref(audioPacket_.get());
    // EAGAIN only means frames must be received first. Other errors are kept in audioLog_, not
    // logged from this thread.
    if (rc < 0 && rc != AVERROR(EAGAIN)) {
      std::lock_guard lock(audioMutex_);
      audioLog_.emplace_back(llInfo, "avcodec_decode_audio2() failed");
    }
  }
}

// One resampler is reused while the input format, rate and channel count stay the same, and
// rebuilt otherwise. failedFormat_ holds a format whose resampler could not be made, so it is not
// retried and logged on every frame; -2 clears it.
int TPlayback::ConvertAudio(AVFrame* frame) {
  AVChannelLayout in{};
  // An unspecified or empty layout is replaced by the default layout for its channel count, which
  // is at least 1.
  if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || frame->ch_layout.nb_channels <= 0)
    lib::av_channel_layout_default(&in, std::max(frame->ch_layout.nb_channels, 1));
  else
    lib::av_channel_layout_copy(&in, &frame->ch_layout);
  const bool same = resampler_ && frame->format == resamplerFormat_ &&
                    frame->sample_rate == resamplerRate_ && in.nb_channels == resamplerChannels_;
  const bool failedBefore = !resampler_ && frame->format == failedFormat_;
  if (!same && !failedBefore) {
    resampler_.reset();
    AVChannelLayout out{};
    lib::av_channel_layout_default(&out, audioChannels_);
    SwrContext* made = nullptr;
    int rc = CreateResampler(&made, &out, AV_SAMPLE_FMT_S16, audioRate_, &in,
                             static_cast<AVSampleFormat>(frame->format), frame->sample_rate);
    resampler_.reset(made);
    lib::av_channel_layout_uninit(&out);
    if (rc < 0) {
      resampler_.reset();
      failedFormat_ = frame->format;
      const char* from = lib::av_get_sample_fmt_name(static_cast<AVSampleFormat>(frame->format));
      std::lock_guard lock(audioMutex_);
      audioLog_.emplace_back(llError, std::string("Cannot convert ") + (from ? from : "none") +
                                          " sample format to s16 sample format");
    } else {
      resamplerFormat_ = frame->format;
      resamplerRate_ = frame->sample_rate;
      resamplerChannels_ = in.nb_channels;
      failedFormat_ = -2;
    }
  }
  lib::av_channel_layout_uninit(&in);
  if (!resampler_) return -1;

  // swr_get_out_samples gives an upper bound on output samples. The byte need is that times
  // channels times 2; for example, 1024 stereo samples need 4096 bytes. The buffer only grows.
  const int capacity = lib::swr_get_out_samples(resampler_.get(), frame->nb_samples);
  if (capacity <= 0) return -1;
  const size_t needed = static_cast<size_t>(capacity) * audioChannels_ * 2;
  if (audioBuffer_.size() < needed) audioBuffer_.resize(needed);
  uint8_t* out = audioBuffer_.data();
  const int samples =
      lib::swr_convert(resampler_.get(), &out, capacity,
                       const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
  if (samples < 0) {
    std::lock_guard lock(audioMutex_);
    audioLog_.emplace_back(llError, "av_audio_convert() failed");
    return -1;
  }
  // audioData_ points into audioBuffer_ and stays valid until the next conversion resizes or
  // overwrites it.
  audioData_ = audioBuffer_.data();
  return samples * audioChannels_ * 2;
}

}  // namespace media
