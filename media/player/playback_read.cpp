// The read thread: opens the input and its streams, then demultiplexes into
// the packet queues, carries out seeks and pauses the input; on closing it
// closes the streams and the input again.
#include <chrono>
#include <cstring>
#include <system_error>

#include "media/binding/display_rotation.h"
#include "media/binding/entry_table.h"
#include "media/binding/library_loader.h"
#include "media/binding/media_text.h"
#include "media/binding/unicode_protocol.h"
#include "media/player/playback.h"
#include "media/player/seek_fallback.h"

namespace media {

using namespace std::chrono_literals;

namespace {

// Names the pipeline accepts have fewer than this many characters.
constexpr size_t kMaxNameCharacters = 1024;

// Counts UTF-8 code points by skipping continuation bytes (10xxxxxx). For example, "é" is two
// bytes and counts as one.
size_t CharacterCount(const std::string& utf8) {
  size_t n = 0;
  for (unsigned char c : utf8)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

// A format counts as a device when its class category is an input-device category. A format or
// class that is null counts as no device.
bool IsInputDevice(const AVInputFormat* format) {
  if (format == nullptr || format->priv_class == nullptr) return false;
  return AV_IS_INPUT_DEVICE(format->priv_class->category);
}

}  // namespace

// The library calls this during blocking I/O; a nonzero return makes that I/O give up. It returns
// 1 once abort_ is set or when the host's Interrupted hook reports true.
int TPlayback::InterruptCallback(void* opaque) {
  const auto* playback = static_cast<TPlayback*>(opaque);
  if (playback->abort_.load()) return 1;
  return playback->options_.Interrupted && playback->options_.Interrupted() ? 1 : 0;
}

void TPlayback::FinishOpening(int state) {
  // Release order makes everything written during opening visible to a thread that reads
  // openState_ with acquire. 1 means opened; -1 means failed.
  openState_.store(state, std::memory_order_release);
}

void TPlayback::ReadThread() {
  const bool opened = OpenInput();
  if (opened) {
    // After ReadLoop ends, on abort or an I/O error, the thread waits for abort_ so the streams
    // stay open until the player shuts down.
    ReadLoop();
    while (!abort_.load()) std::this_thread::sleep_for(100ms);
  }
  if (audioCodec_) CloseStream(audioStream_);
  if (videoCodec_) CloseStream(videoStream_);
  if (subtitleCodec_) CloseStream(subtitleStream_);
  // Detach only what OpenInput attached. format_ is freed after the streams that use it are
  // closed.
  if (opened) host_.PipelineAttach(nullptr);
  format_.reset();
  if (!opened) FinishOpening(-1);
  // Set last, so a waiter sees every stream closed and the input freed.
  readDone_.Set();
}

bool TPlayback::OpenInput() {
  const std::string& fileName = options_.FileName;
  // The limit counts characters, not bytes. The message keeps only the first 64 bytes of the name.
  if (CharacterCount(fileName) >= kMaxNameCharacters) {
    host_.PipelineError(fileName.substr(0, 64) + "...: File name too long");
    return false;
  }
  std::string libraryName;
  try {
    libraryName = ToLibraryFileName(fileName);
  } catch (const FileNameTooLong& e) {
    host_.PipelineError(e.what());
    return false;
  }
  AVFormatContext* format = lib::avformat_alloc_context();
  if (format == nullptr) {
    host_.PipelineError(LibraryErrorText(fileName, AVERROR(ENOMEM)));
    return false;
  }
  // Installed before opening, so a blocking open can already be cut short.
  format->interrupt_callback.callback = &TPlayback::InterruptCallback;
  format->interrupt_callback.opaque = this;
  AVDictionary* parameters = nullptr;
  // A frame size, if given, goes to the demuxer as video_size, for inputs that need it given.
  if (options_.FrameWidth > 0 && options_.FrameHeight > 0) {
    const std::string size =
        std::to_string(options_.FrameWidth) + "x" + std::to_string(options_.FrameHeight);
    lib::av_dict_set(&parameters, "video_size", size.c_str(), 0);
  }
  int rc = OpenLibraryInput(&format, libraryName, nullptr, &parameters);
  lib::av_dict_free(&parameters);
  if (rc < 0) {  // the failed open freed the context
    host_.PipelineError(LibraryErrorText(fileName, rc));
    return false;
  }
  format_.reset(format);
  rc = lib::avformat_find_stream_info(format_.get(), nullptr);
  if (rc < 0) {
    host_.PipelineError(fileName + ": could not find codec parameters");
    return false;
  }
  // Clears the end flag left by probing, since the read loop treats avio_feof as end of input.
  if (format_->pb != nullptr) format_->pb->eof_reached = 0;

  const AVInputFormat* input = format_->iformat;
  // Image sequences do not get end-of-file messages in ReadLoop.
  imageSequence_ =
      input != nullptr && input->name != nullptr && std::strcmp(input->name, "image2") == 0;
  captureDevice_ = IsInputDevice(input);
  // An unknown start counts as 0 and an unknown duration as -1.
  startTime_ = format_->start_time != AV_NOPTS_VALUE ? format_->start_time : 0;
  duration_ = format_->duration != AV_NOPTS_VALUE ? format_->duration : -1;

  // Every stream is ignored at first; OpenStream sets AVDISCARD_DEFAULT only on the streams it
  // opens, so only those are demultiplexed.
  for (unsigned i = 0; i < format_->nb_streams; ++i) format_->streams[i]->discard = AVDISCARD_ALL;
  int video = -1, audio = -1, subtitle = -1;
  if (!options_.DisableVideo)
    video = lib::av_find_best_stream(format_.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (!options_.DisableAudio)
    audio = lib::av_find_best_stream(format_.get(), AVMEDIA_TYPE_AUDIO, -1, video, nullptr, 0);
  if (!options_.DisableVideo)
    subtitle = lib::av_find_best_stream(format_.get(), AVMEDIA_TYPE_SUBTITLE, -1,
                                        audio >= 0 ? audio : video, nullptr, 0);
  // With both audio and video present, the gate keeps audio silent for a while after opening. It
  // is opened again below if no video codec came up.
  if (video >= 0 && audio >= 0) CloseAudioGate();
  if (audio >= 0) OpenStream(audio);
  if (video >= 0) OpenStream(video);
  if (!videoCodec_) audioGate_.store(false);
  if (subtitle >= 0) OpenStream(subtitle);
  // With no video, display mode 2 is chosen unless display is disabled.
  if (!videoCodec_ && !options_.DisableDisplay) displayMode_ = 2;
  if (!audioCodec_ && !videoCodec_) {
    host_.PipelineError(fileName + ": could not open codecs, no stream to play.");
    return false;
  }
  host_.PipelineAttach(format_.get());
  FinishOpening(1);
  return true;
}

// Sets up a decoder for the stream and starts its part of the pipeline: a decode thread for video
// or subtitles, the SDL audio device for audio. Returns 0 on success, -1 on failure. The stream's
// discard flag is cleared only after the codec opens, so a failed stream stays ignored.
int TPlayback::OpenStream(int index) {
  AVStream* st = format_->streams[index];
  const AVMediaType type = st->codecpar->codec_type;
  CodecContextPtr codec(lib::avcodec_alloc_context3(nullptr));
  if (!codec || lib::avcodec_parameters_to_context(codec.get(), st->codecpar) < 0) {
    host_.PipelineLog(llError, "avcodec_open() failed.");
    return -1;
  }
  codec->pkt_timebase = st->time_base;
  codec->workaround_bugs = 1;
  codec->lowres = 0;
  codec->idct_algo = FF_IDCT_AUTO;
  codec->skip_frame = AVDISCARD_DEFAULT;
  codec->skip_idct = AVDISCARD_DEFAULT;
  codec->skip_loop_filter = AVDISCARD_DEFAULT;
  codec->err_recognition = AV_EF_CAREFUL;
  codec->error_concealment = 3;
  codec->thread_count = 0;  // automatic
  const AVCodec* decoder = lib::avcodec_find_decoder(codec->codec_id);
  int rc = -1;
  if (decoder != nullptr) {
    // avcodec_open2 runs under the shared CodecLock.
    std::lock_guard lock(CodecLock());
    rc = lib::avcodec_open2(codec.get(), decoder, nullptr);
  }
  if (rc < 0) {
    host_.PipelineLog(llError, "avcodec_open() failed.");
    return -1;
  }

  if (type == AVMEDIA_TYPE_AUDIO) {
    // Mono stays mono; everything else is mixed down to stereo.
    const int channels = codec->ch_layout.nb_channels == 1 ? 1 : 2;
    SDL_AudioSpec wanted{}, obtained{};
    wanted.freq = codec->sample_rate;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = static_cast<Uint8>(channels);
    wanted.silence = 0;
    // Sample frames per device callback; obtained.size holds the resulting byte count.
    wanted.samples = 1024;
    wanted.callback = &TPlayback::AudioCallback;
    wanted.userdata = this;
    audioDevice_ = lib::SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (audioDevice_ == 0) {
      host_.PipelineLog(llError, std::string("SDL_OpenAudio() failed: ") + lib::SDL_GetError());
      return -1;
    }
    // The device may differ from what was asked, so the obtained rate and channel count are what
    // ConvertAudio resamples to.
    audioRate_ = obtained.freq;
    audioChannels_ = obtained.channels;
    audioHardwareBytes_ = static_cast<int>(obtained.size);
    audioFrame_.reset(lib::av_frame_alloc());
    audioPacket_.reset(lib::av_packet_alloc());
    // Starting size of the conversion buffer; ConvertAudio enlarges it when a frame needs more.
    audioBuffer_.assign(288000, 0);
  }
  st->discard = AVDISCARD_DEFAULT;

  switch (type) {
    case AVMEDIA_TYPE_VIDEO: {
      videoStream_ = index;
      videoSt_ = st;
      // Sizes are those of the picture as shown (turned upright).
      rotation_ = StreamRotation(st);
      // When SwapsSides(rotation_) holds, the coded width and height trade places.
      codecWidth_ = SwapsSides(rotation_) ? codec->height : codec->width;
      codecHeight_ = SwapsSides(rotation_) ? codec->width : codec->height;
      videoCodec_ = std::move(codec);
      const AVRational rate = lib::av_guess_frame_rate(format_.get(), st, nullptr);
      // Frame duration is the reciprocal of the guessed rate; for example, 25/1 gives 0.04 s. It
      // is kept as is when no rate is known.
      if (rate.num > 0 && rate.den > 0) frameDuration_ = av_q2d(AVRational{rate.den, rate.num});
      videoQueue_.Start();
      // The flush marker goes in before any packet, so decoding starts on a fresh serial.
      videoQueue_.PutFlush();
      try {
        videoThread_ = std::thread(&TPlayback::VideoThread, this);
      } catch (const std::system_error&) {
        host_.PipelineLog(llError, "SDL_CreateThread() failed.");
        // videoCodec_ is already set, so CloseStream takes the video branch and undoes the queue
        // start.
        CloseStream(index);
        return -1;
      }
      break;
    }
    case AVMEDIA_TYPE_AUDIO:
      audioStream_ = index;
      audioSt_ = st;
      audioCodec_ = std::move(codec);
      audioDuration_ = st->duration != AV_NOPTS_VALUE
                           ? lib::av_rescale_q(st->duration, st->time_base, AVRational{1, 1000000})
                           : -1;
      {
        std::lock_guard lock(audioMutex_);
        audioBufferSize_ = 0;
        audioBufferIndex_ = 0;
      }
      audioQueue_.Start();
      audioQueue_.PutFlush();
      // The device is unpaused last, so callbacks start only after the codec, buffers and queue
      // are ready.
      lib::SDL_PauseAudioDevice(audioDevice_, 0);
      break;
    case AVMEDIA_TYPE_SUBTITLE:
      subtitleStream_ = index;
      subtitleSt_ = st;
      subtitleCodec_ = std::move(codec);
      subtitleQueue_.Start();
      subtitleQueue_.PutFlush();
      try {
        subtitleThread_ = std::thread(&TPlayback::SubtitleThread, this);
      } catch (const std::system_error&) {
        host_.PipelineLog(llError, "SDL_CreateThread() failed.");
        CloseStream(index);
        return -1;
      }
      break;
    default:
      return -1;
  }
  return 0;
}

// Stops one open stream and frees its codec; the stream is then ignored again. Each branch aborts
// its queue before joining or closing, so a thread blocked on the queue wakes and can finish.
void TPlayback::CloseStream(int index) {
  CodecContextPtr* codec = nullptr;
  if (index == videoStream_ && videoCodec_) {
    videoQueue_.Abort();
    WakePaused();
    { std::lock_guard lock(pictureMutex_); }
    pictureCond_.notify_all();
    if (videoThread_.joinable()) videoThread_.join();
    videoQueue_.Flush();
    codec = &videoCodec_;
  } else if (index == audioStream_ && audioCodec_) {
    audioQueue_.Abort();
    // Closing the device stops the callback before the resampler, frame and packet it uses are
    // freed.
    lib::SDL_CloseAudioDevice(audioDevice_);
    audioDevice_ = 0;
    audioQueue_.Flush();
    resampler_.reset();
    audioFrame_.reset();
    audioPacket_.reset();
    codec = &audioCodec_;
  } else if (index == subtitleStream_ && subtitleCodec_) {
    subtitleQueue_.Abort();
    WakePaused();
    {
      std::lock_guard lock(subtitleMutex_);
      subtitleStreamChanged_ = true;
    }
    subtitleCond_.notify_all();
    if (subtitleThread_.joinable()) subtitleThread_.join();
    subtitleQueue_.Flush();
    {
      std::lock_guard lock(subtitleMutex_);
      FreeSubtitles();
    }
    codec = &subtitleCodec_;
  } else {
    return;
  }
  format_->streams[index]->discard = AVDISCARD_ALL;
  codec->reset();
}

// Demultiplexes packets into the three queues until abort_. It passes pause changes on to the
// input and carries out pending seeks. It also waits while the queues are full enough.
void TPlayback::ReadLoop() {
  PacketPtr owned(lib::av_packet_alloc());
  AVPacket* packet = owned.get();
  if (packet == nullptr) return;
  const bool audio = audioCodec_ != nullptr, video = videoCodec_ != nullptr,
             subtitles = subtitleCodec_ != nullptr;
  AVFormatContext* format = format_.get();
  while (!abort_.load()) {
    const bool paused = paused_.load();
    if (paused != lastPaused_) {
      lastPaused_ = paused;
      if (paused)
        readPauseResult_.store(lib::av_read_pause(format));
      else
        lib::av_read_play(format);
    }
    CarryOutSeek();

    // It sleeps when all queues together exceed kMaxQueueBytes, or when none is below its minimum.
    // Example: audio above kMinAudioQueueBytes and video above kMinPacketCount, with no subtitles,
    // means it sleeps.
    const int64_t total = audioQueue_.Size() + videoQueue_.Size() + subtitleQueue_.Size();
    const bool wanted = (audio && audioQueue_.Size() <= kMinAudioQueueBytes) ||
                        (video && videoQueue_.Count() <= kMinPacketCount) ||
                        (subtitles && subtitleQueue_.Count() <= kMinPacketCount);
    if (total > kMaxQueueBytes || !wanted) {
      std::this_thread::sleep_for(10ms);
      continue;
    }

    // At end of input, an empty packet goes to video on each pass. drained_ is set once all three
    // queues are empty.
    if (endOfInput_) {
      if (video) {
        // An empty packet makes the decoder give out its delayed pictures.
        lib::av_packet_unref(packet);
        packet->stream_index = videoStream_;
        videoQueue_.Put(packet);
        frameReady_.Set();
      }
      std::this_thread::sleep_for(10ms);
      if (audioQueue_.Count() == 0 && videoQueue_.Count() == 0 && subtitleQueue_.Count() == 0)
        drained_.store(true);
      continue;
    }

    // inRead_ marks the time spent inside a possibly blocking read.
    inRead_.store(true);
    const int rc = lib::av_read_frame(format, packet);
    inRead_.store(false);
    if (abort_.load()) break;
    if (rc < 0) {
      // EAGAIN means no data yet, so the read is retried shortly.
      if (rc == AVERROR(EAGAIN)) {
        std::this_thread::sleep_for(10ms);
        continue;
      }
      if (video) frameReady_.Set();
      // The end or error message is given once until a seek resets endReported_. Image sequences
      // never get one.
      if (!imageSequence_ && !endReported_) {
        endReported_ = true;
        if (rc == AVERROR_EOF)
          host_.PipelineLog(llInfo, "reach end of file: " + options_.FileName);
        else
          host_.PipelineLog(llError, "error #" + std::to_string(rc) +
                                         " while reading file: " + options_.FileName);
      }
      // Only end of file, or the I/O layer's end flag, switches to end-of-input handling. Other
      // errors are retried after 100 ms unless the I/O context reports an error, which ends the
      // loop.
      if (rc == AVERROR_EOF || (format->pb != nullptr && lib::avio_feof(format->pb)))
        endOfInput_ = true;
      if (format->pb != nullptr && format->pb->error < 0) break;
      std::this_thread::sleep_for(100ms);
      continue;
    }
    // Packets of streams not being played are released at once.
    if (packet->stream_index == audioStream_ && audio)
      audioQueue_.Put(packet);
    else if (packet->stream_index == videoStream_ && video)
      videoQueue_.Put(packet);
    else if (packet->stream_index == subtitleStream_ && subtitles)
      subtitleQueue_.Put(packet);
    else
      lib::av_packet_unref(packet);
  }
}

// Takes a copy of the pending request under seekMutex_, then seeks without the lock. On success,
// each open queue is flushed and given a new flush marker. The request is cleared only if no newer
// one came in meanwhile.
void TPlayback::CarryOutSeek() {
  int64_t target = 0, rel = 0;
  int flags = 0;
  uint64_t request = 0;
  {
    std::lock_guard lock(seekMutex_);
    if (!seekPending_) return;
    target = seekTarget_;
    rel = seekRel_;
    flags = seekFlags_;
    request = seekRequest_;
  }
  TSeekCalls calls;
  calls.SeekFile = [this](int64_t min, int64_t ts, int64_t max, int f) {
    return lib::avformat_seek_file(format_.get(), -1, min, ts, max, f);
  };
  calls.SeekFrame = [this](int64_t ts, int f) {
    return lib::av_seek_frame(format_.get(), -1, ts, f);
  };
  const bool video = videoCodec_ != nullptr;
  // A byte position says nothing of the time to decode to.
  constexpr int kByteSeek = 2;
  // Exact seeking is recorded here and removed from the flags passed to the seek itself; the
  // decode side uses exactTarget_ and exactSerial_.
  const bool exact = (flags & kExactSeek) != 0 && (flags & kByteSeek) == 0;
  const int rc = SeekWithFallbacks(calls, target, rel, flags & ~kExactSeek);
  if (rc < 0) {
    host_.PipelineLog(llError, options_.FileName + ": error while seeking");
    // A failed seek still wakes whatever waits on frameReady_.
    if (video) frameReady_.Set();
  } else {
    // With video present, audio is kept silent for a while after the seek, as when opening.
    if (video && audioCodec_ != nullptr) CloseAudioGate();
    if (audioCodec_ != nullptr) {
      audioQueue_.Flush();
      audioQueue_.PutFlush();
    }
    if (subtitleCodec_ != nullptr) {
      subtitleQueue_.Flush();
      subtitleQueue_.PutFlush();
    }
    // The flush markers start new serials: from here on the event loop
    // drops the pictures still queued from before, and decode threads that
    // wait while paused go on until the first picture after the seek.
    if (video) {
      videoQueue_.Flush();
      // Only this thread starts serials: the next one is the marker's.
      exactTarget_.store(target);
      exactSerial_.store(exact ? videoQueue_.Serial() + 1 : -1);
      videoQueue_.PutFlush();
      frameReady_.Reset();
    }
    WakePaused();
  }
  // Either way, end handling starts over, so reading resumes from the new position.
  endReported_ = false;
  endOfInput_ = false;
  drained_.store(false);
  {
    // A request made meanwhile stays pending: the next round carries it out.
    std::lock_guard lock(seekMutex_);
    if (request != seekRequest_) return;
    seekPending_ = false;
    seekDone_.Set();
  }
  // Wakes the event loop so it refreshes soon after the seek.
  NudgeRefresh();
}

}  // namespace media
