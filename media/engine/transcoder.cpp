// The task object and its file set-up: opening inputs (the input's
// parameters flow into the option state, so an output opened afterwards
// inherits them), creating outputs and their streams (which consume the
// per-stream settings), and the option host.
#include "media/engine/transcoder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "media/binding/display_rotation.h"
#include "media/binding/engine_log.h"
#include "media/binding/library_loader.h"
#include "media/binding/media_text.h"
#include "media/binding/unicode_protocol.h"
#include "media/engine/codec_lookup.h"
#include "media/engine/engine_exception.h"
#include "media/engine/input_seek.h"
#include "media/engine/transcode_records.h"

namespace media {

// Closes the byte stream only when one was opened and the format writes to a file of its own
// (AVFMT_NOFILE clear), then frees the context together with its streams; unique_ptr calls this
// only for a non-null context.
void OutputContextDeleter::operator()(AVFormatContext* context) const {
  if (context->pb != nullptr && !(context->oformat->flags & AVFMT_NOFILE))
    CloseLibraryIo(&context->pb);
  lib::avformat_free_context(context);
}

// Turns an allocation failure into an EngineException, so a caller never receives an empty
// FramePtr; NewPacket below does the same for packets.
FramePtr NewFrame() {
  FramePtr frame(lib::av_frame_alloc());
  if (!frame) throw EngineException("Out of memory");
  return frame;
}

PacketPtr NewPacket() {
  PacketPtr packet(lib::av_packet_alloc());
  if (!packet) throw EngineException("Out of memory");
  return packet;
}

// Tears down the preview window and the frame hooks first, then releases each output stream's
// input channel layout, since av_channel_layout_uninit frees any custom channel map the layout
// holds.
TTranscodeFiles::~TTranscodeFiles() {
  DestroyPreviewWindow(std::move(PreviewWindow));
  ReleaseFrameHooks(*this);
  for (auto& file : Outputs)
    for (auto& ost : file.Streams) lib::av_channel_layout_uninit(&ost.Audio.InLayout);
}

// Releases in a fixed order: frame hooks, decoders, then for each output its encoder, video filter
// graph and bitstream filters before the format context, whose deleter closes the file.
// SettleOutputFiles runs while the output entries still exist, and its error text is what the
// caller gets back.
std::string CloseCodecsAndOutputs(TTranscodeFiles& files) {
  ReleaseFrameHooks(files);
  for (auto& ist : files.InputStreams) ist.Decoder.reset();
  for (auto& output : files.Outputs) {
    for (auto& ost : output.Streams) {
      ost.EncoderContext.reset();
      ost.Video.Graph.reset();
      ost.Filters.clear();
    }
    output.Context.reset();
  }
  std::string error = SettleOutputFiles(files);
  files.Outputs.clear();
  return error;
}

// The option store is created only when optionStore is set; if creating it fails, the constructor
// throws rather than leaving a half-built transcoder.
TCustomTranscoder::TCustomTranscoder(bool optionStore)
    : TMediaComponent("Transcoder"), files_(std::make_unique<TTranscodeFiles>()) {
  if (optionStore && !store_.Create(state_.SwsFlags)) throw EngineException("Out of memory");
}

TCustomTranscoder::~TCustomTranscoder() = default;

void TCustomTranscoder::ApplyOption(const std::string& name, const std::string& value) {
  // A fresh context is built on each call; it refers to the transcoder's own state and store, so
  // each option changes them directly.
  TOptionContext context{state_, store_, this, this};
  media::ApplyOption(context, name, value);
}

void TCustomTranscoder::RequestStop() {
  // stop_ is set before the mutex is taken, so a waiter has either not yet checked its predicate
  // (and will see stop_) or is already waiting and gets this notification; no wake-up is lost.
  stop_ = true;
  std::lock_guard<std::mutex> lock(pauseMutex_);
  pauseChanged_.notify_all();
}

void TCustomTranscoder::SetPaused(bool paused) {
  std::lock_guard<std::mutex> lock(pauseMutex_);
  paused_ = paused;
  pauseChanged_.notify_all();
}

bool TCustomTranscoder::Paused() const {
  std::lock_guard<std::mutex> lock(pauseMutex_);
  return paused_;
}

// Returns at once when not paused or when a stop was requested; the predicate also covers spurious
// wake-ups.
void TCustomTranscoder::WaitWhilePaused() {
  std::unique_lock<std::mutex> lock(pauseMutex_);
  pauseChanged_.wait(lock, [this] { return !paused_ || stop_.load(); });
}

int TCustomTranscoder::InputFileCount() const {
  return static_cast<int>(files_->Inputs.size());
}

int TCustomTranscoder::OutputFileCount() const {
  return static_cast<int>(files_->Outputs.size());
}

// One entry per video stream of every input, in stream order, ignored ones such as cover art
// included. It is the inverse of the average frame rate, falling back to r_frame_rate, e.g.
// 30000/1001 gives 1001/30000; {0,1} when neither rate is known.
std::vector<AVRational> TCustomTranscoder::InputVideoTimeBases() const {
  std::vector<AVRational> result;
  for (const auto& ist : files_->InputStreams) {
    if (ist.Stream->codecpar->codec_type != AVMEDIA_TYPE_VIDEO) continue;
    AVRational rate = ist.Stream->avg_frame_rate;
    if (rate.num == 0 || rate.den == 0) rate = ist.Stream->r_frame_rate;
    result.push_back(rate.num != 0 && rate.den != 0 ? AVRational{rate.den, rate.num}
                                                    : AVRational{0, 1});
  }
  return result;
}

// Adds the stream to the most recently opened output; any type other than video or audio is
// created as a subtitle stream.
void TCustomTranscoder::NewStream(AVMediaType type) {
  if (files_->Outputs.empty()) throw EngineException("No output file for a new stream");
  const int file = static_cast<int>(files_->Outputs.size()) - 1;
  if (type == AVMEDIA_TYPE_VIDEO)
    NewVideoStream(file);
  else if (type == AVMEDIA_TYPE_AUDIO)
    NewAudioStream(file);
  else
    NewSubtitleStream(file);
}

// --- Inputs ------------------------------------------------------------------

namespace {

const AVCodec* LookUpDecoder(const std::string& name, AVMediaType type, const OptionStore& store,
                             std::string& error) {
  // The error text is filled only when the lookup fails, so the chained lookups in OpenInput stop
  // at the first failure.
  const TCodecLookup found =
      FindCodec(name, type, false, store.CodecOptions(type)->strict_std_compliance);
  if (!found.Ok) error = found.ErrorText;
  return found.Codec;
}

void SetDictionaryInt(AVDictionary** dictionary, const char* key, int64_t value) {
  lib::av_dict_set_int(dictionary, key, value, 0);
}

// Limits of what a stream may declare before anything is allocated for it.
constexpr int kMaxSampleRate = 1000000;  // Hz
constexpr int kMaxChannels = 64;         // the resampler's own limit
constexpr int kMaxPictureSide = 16384;   // pixels

// Why a stream cannot be converted ("" when it can): an attached picture
// (cover art), or a sample rate, channel count or picture size that no
// real stream has.
std::string UnusableStreamText(const AVStream* stream) {
  // Only video and audio streams are checked. A 0x0 picture passes, since only negative or
  // oversized sides are refused. An audio stream with sample_rate 0 yields "declares an impossible
  // sample rate of 0 Hz". The attached-picture test comes before the size test.
  const AVCodecParameters* par = stream->codecpar;
  if (par->codec_type == AVMEDIA_TYPE_VIDEO) {
    if (stream->disposition & AV_DISPOSITION_ATTACHED_PIC) return "is an attached picture";
    if (par->width < 0 || par->height < 0 || par->width > kMaxPictureSide ||
        par->height > kMaxPictureSide)
      return FormatText("declares an impossible picture size %dx%d", par->width, par->height);
  }
  if (par->codec_type == AVMEDIA_TYPE_AUDIO) {
    // No rate or no channels: the stream's parameters were never found
    // (it starts after the part of the file that was examined).
    if (par->sample_rate <= 0 || par->sample_rate > kMaxSampleRate)
      return FormatText("declares an impossible sample rate of %d Hz", par->sample_rate);
    // The channel limit is checked only after the sample rate passes, so a stream with both faults
    // reports the rate.
    if (par->ch_layout.nb_channels <= 0 || par->ch_layout.nb_channels > kMaxChannels)
      return FormatText("declares an impossible number of channels (%d)",
                        par->ch_layout.nb_channels);
  }
  return {};
}

}  // namespace

// Recoverable failures return false with errorText_ set. Too many files, an unknown forced format
// or a failed allocation throw instead. On success, the file's stream parameters are left in
// state_ for the next output.
bool TCustomTranscoder::OpenInput(const std::string& fileName) {
  auto& files = *files_;
  if (files.Inputs.size() >= static_cast<size_t>(kMaxFiles))
    throw EngineException("Too many input files");
  const AVInputFormat* format = nullptr;
  if (!state_.FileFormat.empty()) {
    format = lib::av_find_input_format(state_.FileFormat.c_str());
    if (format == nullptr)
      throw EngineException::Format("Unknown input format: \"%s\"", state_.FileFormat.c_str());
    // The forced format applies to this input only; it is cleared only once it has been found.
    state_.FileFormat.clear();
  }
  AVFormatContext* raw = lib::avformat_alloc_context();
  if (raw == nullptr) throw EngineException("avformat_alloc_context failed");
  // Stored format options are applied with the decoding flag before the file is opened, so the
  // demuxer starts with them.
  store_.ApplyStoredOptions(raw, store_.FormatOptions(), AV_OPT_FLAG_DECODING_PARAM);

  // Parameters for raw inputs and capture devices (only when a format is
  // forced: a probed file brings its own).
  AVDictionary* parameters = nullptr;
  if (format != nullptr) {
    // Rate and channel count are set whenever a format is forced, even when they were never given.
    // Frame rate, size, pixel format and standard are added only when set, e.g. "30000/1001" or
    // "720x576".
    SetDictionaryInt(&parameters, "sample_rate", state_.AudioSampleRate);
    SetDictionaryInt(&parameters, "channels", state_.AudioChannels);
    if (state_.FrameRate.num > 0)
      lib::av_dict_set(&parameters, "framerate",
                       FormatText("%d/%d", state_.FrameRate.num, state_.FrameRate.den).c_str(), 0);
    if (state_.FrameWidth > 0 && state_.FrameHeight > 0)
      lib::av_dict_set(&parameters, "video_size",
                       FormatText("%dx%d", state_.FrameWidth, state_.FrameHeight).c_str(), 0);
    if (state_.FramePixFmt != AV_PIX_FMT_NONE)
      lib::av_dict_set(&parameters, "pixel_format", lib::av_get_pix_fmt_name(state_.FramePixFmt),
                       0);
    if (!state_.VideoStandard.empty())
      lib::av_dict_set(&parameters, "standard", state_.VideoStandard.c_str(), 0);
  }

  // Every failure path frees the device parameters, records the text and clears the three forced
  // codec names, so they cannot leak into the next input. It returns false so callers can write
  // "return fail(...)".
  auto fail = [&](const std::string& text) {
    lib::av_dict_free(&parameters);
    errorText_ = text;
    state_.VideoCodecName.clear();
    state_.AudioCodecName.clear();
    state_.SubtitleCodecName.clear();
    return false;
  };

  std::string lookupError;
  // forced holds video, audio and subtitle decoders at indexes 0, 1 and 2; each lookup runs only
  // while no earlier one has failed.
  const AVCodec* forced[3] = {
      LookUpDecoder(state_.VideoCodecName, AVMEDIA_TYPE_VIDEO, store_, lookupError), nullptr,
      nullptr};
  if (lookupError.empty())
    forced[1] = LookUpDecoder(state_.AudioCodecName, AVMEDIA_TYPE_AUDIO, store_, lookupError);
  if (lookupError.empty())
    forced[2] = LookUpDecoder(state_.SubtitleCodecName, AVMEDIA_TYPE_SUBTITLE, store_, lookupError);
  if (!lookupError.empty()) {
    lib::avformat_free_context(raw);
    return fail(lookupError);
  }
  // Setting the codec ids on the context makes the demuxer use the forced decoder for every stream
  // of that type.
  if (forced[0]) raw->video_codec_id = forced[0]->id;
  if (forced[1]) raw->audio_codec_id = forced[1]->id;
  if (forced[2]) raw->subtitle_codec_id = forced[2]->id;
  raw->flags |= AVFMT_FLAG_NONBLOCK;

  std::string libraryName;
  try {
    // The context is not yet owned by an InputContextPtr here, so it is freed by hand when the
    // name cannot be converted.
    libraryName = ToLibraryFileName(fileName);
  } catch (const FileNameTooLong& e) {
    lib::avformat_free_context(raw);
    return fail(e.what());
  }
  const int opened = OpenLibraryInput(&raw, libraryName, format, &parameters);
  if (opened < 0) return fail(LibraryErrorText(fileName, opened));  // raw freed on failure
  // From here the context is owned and freed on any later failure; raw stays as a plain alias for
  // reading.
  InputContextPtr context(raw);
  lib::av_dict_free(&parameters);

  // Every stream is discarded first, then the streams of each program with the requested id are
  // re-enabled and every other program is discarded. A stream shared with the chosen program stays
  // enabled. The id is reset either way, so it applies to this input only.
  if (state_.ProgramId != 0) {
    bool found = false;
    for (unsigned i = 0; i < raw->nb_streams; ++i) raw->streams[i]->discard = AVDISCARD_ALL;
    for (unsigned p = 0; p < raw->nb_programs; ++p) {
      AVProgram* program = raw->programs[p];
      if (program->id == state_.ProgramId) {
        found = true;
        for (unsigned s = 0; s < program->nb_stream_indexes; ++s)
          raw->streams[program->stream_index[s]]->discard = AVDISCARD_DEFAULT;
      } else {
        program->discard = AVDISCARD_ALL;
      }
    }
    state_.ProgramId = 0;
    if (!found) return fail("Specified program id not found");
  }

  int infoResult;
  {
    // Probing the streams opens decoders, so it holds the shared codec lock for its duration.
    std::lock_guard<std::recursive_mutex> lock(CodecLock());
    infoResult = lib::avformat_find_stream_info(raw, nullptr);
  }
  // A probe failure aborts the opening only when Verbose is at least 0; with negative verbosity
  // the file is accepted without the probed parameters.
  if (infoResult < 0 && state_.Verbose >= 0) {
    const std::string text = FormatText("%s: could not find codec parameters", fileName.c_str());
    EngineLog().LogMessage(this, llVerbose, text);
    return fail(text);
  }

  // The seek target adds the container's own start time, e.g. StartTime 5,000,000 µs plus
  // start_time 1,400,000 gives 6,400,000. A failed seek is only logged (when Verbose > 0) and
  // opening continues.
  int64_t seekTarget = state_.StartTime;
  if (raw->start_time != AV_NOPTS_VALUE) seekTarget += raw->start_time;
  const int64_t trimStart = state_.StartTime;
  if (trimStart != 0) {
    if (!SeekInput(raw, seekTarget) && state_.Verbose > 0)
      EngineLog().LogFormat(this, llVerbose, "%s: could not seek to position %0.3f",
                            fileName.c_str(), static_cast<double>(seekTarget) / AV_TIME_BASE);
  }
  // The start time is consumed by this input.
  state_.StartTime = 0;

  std::string unusable;  // the first stream left out for its parameters
  bool usable = false;   // an audio or video stream that can be read
  TInputFile input;
  input.FileName = fileName;
  input.Identity = IdentifyFile(fileName);
  // Every stream, ignored ones included, gets an entry in the flat InputStreams list, so
  // FirstStream + i always addresses this file's stream i.
  input.FirstStream = static_cast<int>(files.InputStreams.size());
  input.StreamCount = static_cast<int>(raw->nb_streams);
  const int fileIndex = static_cast<int>(files.Inputs.size());
  for (unsigned i = 0; i < raw->nb_streams; ++i) {
    AVStream* stream = raw->streams[i];
    AVCodecParameters* par = stream->codecpar;
    TInputStream ist;
    ist.FileIndex = fileIndex;
    ist.Stream = stream;
    // Only the first kMaxStreams streams can take a timestamp scale; later ones keep the default.
    if (i < static_cast<unsigned>(kMaxStreams)) ist.TsScale = state_.InputTsScale[i];
    // Cover art is a picture attached to the file, not video to convert;
    // a stream with impossible parameters (a broken header) would make the
    // decoder or resampler allocate without bound. Neither is read.
    const std::string problem = UnusableStreamText(stream);
    // An ignored stream is still stored to keep the indexing. Cover art is left out silently. Any
    // other problem is logged, and the first such problem is kept for the error text.
    if (!problem.empty()) {
      ist.Ignored = true;
      stream->discard = AVDISCARD_ALL;
      if (!(stream->disposition & AV_DISPOSITION_ATTACHED_PIC)) {
        EngineLog().LogFormat(this, llWarning, "%s: stream #%u %s; it is left out",
                              fileName.c_str(), i, problem.c_str());
        if (unusable.empty()) unusable = FormatText("stream #%u %s", i, problem.c_str());
      }
      files.InputStreams.push_back(std::move(ist));
      continue;
    }
    const AVMediaType type = par->codec_type;
    // Only audio or video streams that passed the check count; subtitles alone do not make a file
    // usable.
    usable |= type == AVMEDIA_TYPE_AUDIO || type == AVMEDIA_TYPE_VIDEO;
    switch (par->codec_type) {
      case AVMEDIA_TYPE_VIDEO: {
        // Sizes are those of the picture as shown: a phone clip's quarter
        // turn swaps the sides (its pictures are turned after decoding).
        ist.Rotation = StreamRotation(stream);
        const bool swapped = SwapsSides(ist.Rotation);
        // Each video stream overwrites these state_ fields, so with several video streams the last
        // one's values are what the next output inherits.
        state_.FrameWidth = swapped ? par->height : par->width;
        state_.FrameHeight = swapped ? par->width : par->height;
        AVRational sar = stream->sample_aspect_ratio.num ? stream->sample_aspect_ratio
                                                         : par->sample_aspect_ratio;
        // With a SAR, the display aspect is width × SAR / height, e.g. 720x576 at 16/15 gives
        // 1.333. Without a SAR it is width/height. A zero size keeps the SAR itself, or 4/3 when
        // there is none. A quarter turn inverts the result.
        double aspect = sar.num && sar.den ? av_q2d(sar) : 0.0;
        if (par->width * par->height != 0)
          aspect = aspect != 0 ? par->width * aspect / par->height
                               : static_cast<double>(par->width) / par->height;
        else if (aspect == 0)
          aspect = 4.0 / 3.0;
        state_.FrameAspectRatio = swapped ? 1.0 / aspect : aspect;
        // An unknown (negative) format becomes pixel format value 0, not AV_PIX_FMT_NONE, so
        // NewVideoStream's yuv420p default does not apply after a video input.
        state_.FramePixFmt = par->format < 0 ? static_cast<AVPixelFormat>(0)
                                             : static_cast<AVPixelFormat>(par->format);
        // A turned picture's chroma no longer sits where the source's did.
        state_.FrameChromaLocation = ist.Rotation == 0 ? par->chroma_location
                                                       : AVCHROMA_LOC_UNSPECIFIED;
        state_.FrameRate = stream->r_frame_rate;
        // Marks the rate as taken from the input rather than given by the user.
        state_.FrameRateGiven = false;
        ist.ForcedDecoder = forced[0];
        // Disabling the video wins over a partial discard level; VideoDiscard is used as an
        // AVDiscard value as it stands.
        if (state_.VideoDisable)
          stream->discard = AVDISCARD_ALL;
        else if (state_.VideoDiscard)
          stream->discard = static_cast<AVDiscard>(state_.VideoDiscard);
        break;
      }
      case AVMEDIA_TYPE_AUDIO:
        // Only a native-order layout has a bit mask. Otherwise the mask is 0, and NewAudioStream
        // picks the default layout for the channel count.
        state_.AudioChannelLayout =
            par->ch_layout.order == AV_CHANNEL_ORDER_NATIVE ? par->ch_layout.u.mask : 0;
        state_.AudioChannels = par->ch_layout.nb_channels;
        state_.AudioSampleRate = par->sample_rate;
        state_.AudioSampleFmt = static_cast<AVSampleFormat>(par->format);
        state_.AudioSampleFmtGiven = false;
        ist.ForcedDecoder = forced[1];
        if (state_.AudioDisable) stream->discard = AVDISCARD_ALL;
        break;
      case AVMEDIA_TYPE_SUBTITLE:
        ist.ForcedDecoder = forced[2];
        if (state_.SubtitleDisable) stream->discard = AVDISCARD_ALL;
        break;
      default:
        break;
    }
    files.InputStreams.push_back(std::move(ist));
  }
  // The file fails only when nothing usable was found and at least one stream was refused for its
  // parameters; this file's stream entries are then removed. A file with only subtitles or cover
  // art is still accepted.
  if (!usable && !unusable.empty()) {
    files.InputStreams.resize(static_cast<size_t>(input.FirstStream));
    return fail(fileName + ": " + unusable);
  }
  // What will be converted: the part after the start time, or the
  // recording time when one is set.
  if (raw->duration != AV_NOPTS_VALUE) {
    // The part after the start time, never negative, e.g. a 60 s file trimmed at 10 s counts 50 s.
    // totalDuration_ keeps the longest such value across inputs.
    const int64_t remaining = std::max<int64_t>(raw->duration - std::max<int64_t>(trimStart, 0), 0);
    if (remaining > totalDuration_) totalDuration_ = remaining;
  }
  // A recording time replaces the computed total outright.
  if (state_.RecordingTime != INT64_MAX) totalDuration_ = state_.RecordingTime;
  // Unless timestamps are copied, the seek target is subtracted so the output starts near zero,
  // e.g. offset 0 with a 6.4 s target gives -6,400,000 µs.
  input.TsOffset = state_.CopyTs ? state_.InputTsOffset : state_.InputTsOffset - seekTarget;
  // Nothing decoded from before the seek target is handed on.
  if (trimStart != 0) input.StartPts = seekTarget + input.TsOffset;
  input.Context = std::move(context);
  // fileIndex is the number this input is shown under in the dump.
  if (state_.Verbose >= 0) lib::av_dump_format(raw, fileIndex, libraryName.c_str(), 0);
  files.Inputs.push_back(std::move(input));
  // These settings belonged to this input and are reset. The frame and audio parameters copied
  // from the streams stay in state_ for the next output.
  state_.InputTsScale.fill(0);  // the scales belonged to this input
  state_.VideoChannel = -1;
  state_.VideoCodecName.clear();
  state_.AudioCodecName.clear();
  state_.SubtitleCodecName.clear();
  return true;
}

// --- Outputs -----------------------------------------------------------------

int TCustomTranscoder::OpenOutput(const std::string& fileName, bool join) {
  auto& files = *files_;
  // Once an output joins the inputs, no further output can be added.
  if (files.Join) {
    errorText_ = "Cannot join more than one output file.";
    return -1;
  }
  if (files.Outputs.size() >= static_cast<size_t>(kMaxFiles))
    throw EngineException("Too many output files");
  // Unlike OpenInput, a name that cannot be converted throws out of this method.
  const std::string libraryName = ToLibraryFileName(fileName);
  const AVOutputFormat* format = nullptr;
  // A forced format is looked up by name; otherwise it is guessed from the file name. Either way a
  // miss throws.
  if (!state_.FileFormat.empty()) {
    format = lib::av_guess_format(state_.FileFormat.c_str(), nullptr, nullptr);
    if (format == nullptr)
      throw EngineException::Format("Requested output format '%s' is not a suitable output format",
                                    state_.FileFormat.c_str());
  } else {
    format = lib::av_guess_format(nullptr, fileName.c_str(), nullptr);
    if (format == nullptr)
      throw EngineException::Format("Unable to find a suitable output format for '%s'",
                                    fileName.c_str());
  }
  // The forced format applies to this output only.
  state_.FileFormat.clear();
  AVFormatContext* raw = nullptr;
  if (lib::avformat_alloc_output_context2(&raw, format, nullptr, nullptr) < 0 || raw == nullptr)
    throw EngineException("avformat_alloc_context failed");
  // The context keeps its own av_strdup copy of the name, freed with the context.
  raw->url = lib::av_strdup(libraryName.c_str());

  // The context is owned by the output entry before any stream is added, so a throw below frees
  // it.
  TOutputFile output;
  output.Context.reset(raw);
  output.FileName = fileName;
  output.Identity = IdentifyFile(fileName);
  const int fileIndex = static_cast<int>(files.Outputs.size());

  // Which streams to create.
  bool useVideo = state_.VideoStreamCopy || format->video_codec != AV_CODEC_ID_NONE ||
                  !state_.VideoCodecName.empty();
  bool useAudio = state_.AudioStreamCopy || format->audio_codec != AV_CODEC_ID_NONE ||
                  !state_.AudioCodecName.empty();
  bool useSubtitle = state_.SubtitleStreamCopy || format->subtitle_codec != AV_CODEC_ID_NONE ||
                     !state_.SubtitleCodecName.empty();
  if (!files.Inputs.empty()) {
    bool hasVideo = false, hasAudio = false, hasSubtitle = false;
    // When joining, only the first input's streams count, e.g. three inputs give last = 1, so only
    // file 0 is examined. With no inputs, nothing is limited.
    const size_t last = join ? std::min<size_t>(1, files.Inputs.size()) : files.Inputs.size();
    for (const auto& ist : files.InputStreams) {
      if (static_cast<size_t>(ist.FileIndex) >= last || ist.Ignored) continue;
      const AVMediaType type = ist.Stream->codecpar->codec_type;
      hasVideo |= type == AVMEDIA_TYPE_VIDEO;
      hasAudio |= type == AVMEDIA_TYPE_AUDIO;
      hasSubtitle |= type == AVMEDIA_TYPE_SUBTITLE;
    }
    useVideo &= hasVideo;
    useAudio &= hasAudio;
    useSubtitle &= hasSubtitle;
  }
  if (state_.AudioDisable) useAudio = false;
  if (state_.VideoDisable) useVideo = false;
  if (state_.SubtitleDisable) useSubtitle = false;
  // DVD authoring takes only program streams with a picture: the task is
  // refused before anything is written rather than leaving sound alone.
  if (!useVideo && std::strcmp(format->name, "dvd") == 0)
    throw EngineException(kDvdWithoutVideoText);

  // The output is pushed before its streams are created because AddStream reaches it through
  // files.Outputs[fileIndex]; Settings is copied again once the streams have consumed their
  // settings.
  output.Settings = state_;
  files.Outputs.push_back(std::move(output));
  // Dropping the entry frees its context through the deleter; every failure after the push uses
  // it.
  auto dropOutput = [&] { files.Outputs.pop_back(); };
  try {
    if (useVideo) {
      // Streams are created in the order video, audio, subtitle, giving them stream indexes in
      // that order. Each error gets a prefix naming the stream kind and is rethrown after the
      // output is dropped.
      try {
        NewVideoStream(fileIndex);
      } catch (const EngineException& e) {
        throw EngineException::Format("new_video_stream fail: %s", e.what());
      }
    }
    if (useAudio) {
      try {
        NewAudioStream(fileIndex);
      } catch (const EngineException& e) {
        throw EngineException::Format("new_audio_stream fail: %s", e.what());
      }
    }
    if (useSubtitle) {
      try {
        NewSubtitleStream(fileIndex);
      } catch (const EngineException& e) {
        throw EngineException::Format("new_subtitle_stream fail: %s", e.what());
      }
    }
  } catch (...) {
    dropOutput();
    throw;
  }

  // Converts seconds to microseconds, e.g. 0.7 gives 700,000.
  raw->max_delay = static_cast<int>(state_.MuxMaxDelay * AV_TIME_BASE);
  // Walked back to front: for a key listed more than once, the entry nearest the front is set last
  // and so is the one kept. The list is consumed by this output.
  for (auto it = state_.Metadata.rbegin(); it != state_.Metadata.rend(); ++it)
    lib::av_dict_set(&raw->metadata, it->first.c_str(), it->second.c_str(), 0);
  state_.Metadata.clear();

  // Formats that write numbered files need a number pattern in the name; without one the output
  // fails with EINVAL.
  if ((format->flags & AVFMT_NEEDNUMBER) && !lib::av_filename_number_test(fileName.c_str())) {
    errorText_ = LibraryErrorText(fileName, AVERROR(EINVAL));
    dropOutput();
    return -1;
  }
  if (!(format->flags & AVFMT_NOFILE)) {
    // The file itself is created when the task starts (OpenOutputFiles);
    // a folder it cannot be written to fails now.
    const int result = CheckOutputWritable(fileName);
    // A failed check drops the output and reports the library's error text for the file.
    if (result < 0) {
      errorText_ = LibraryErrorText(fileName, result);
      dropOutput();
      return -1;
    }
  }
  // Stored format options are applied with the encoding flag. Settings is then refreshed so it
  // shows the per-stream settings already reset.
  store_.ApplyStoredOptions(raw, store_.FormatOptions(), AV_OPT_FLAG_ENCODING_PARAM);
  files.Outputs.back().Settings = state_;

  // Joining applies only with more than one input. The total is the sum of the known durations,
  // e.g. 30 s + unknown + 45 s gives 75 s, or -1 when none is known.
  if (join && files.Inputs.size() > 1) {
    files.Join = true;
    files.Outputs.back().Join = true;
    int64_t sum = 0;
    for (const auto& input : files.Inputs)
      if (input.Context->duration != AV_NOPTS_VALUE) sum += input.Context->duration;
    totalDuration_ = sum == 0 ? -1 : sum;
  }
  // Success returns the output count, the 1-based number of the new output; recoverable failures
  // return -1 with errorText_ set.
  return static_cast<int>(files.Outputs.size());
}

namespace {

// The arguments of a bitstream filter ("name=arguments"): "key=value"
// pairs separated by ":"; a value without a key sets the filter's first
// option.
void SetFilterArguments(AVBSFContext* bsf, const TBitstreamFilter& filter) {
  // Pairs are split on ":" and empty pairs are skipped, e.g. "42::x=3" sets the first non-constant
  // option to 42 and x to 3. A filter without private options, a bare value with no option to take
  // it, or a value the option rejects all throw.
  if (filter.Arguments.empty()) return;
  auto fail = [&] {
    throw EngineException::Format("Invalid arguments \"%s\" for bitstream filter %s",
                                  filter.Arguments.c_str(), filter.Name.c_str());
  };
  if (bsf->priv_data == nullptr || filter.Filter->priv_class == nullptr) fail();
  size_t start = 0;
  // The loop runs through start == size, so text after the last ":" is parsed; a trailing ":"
  // yields an empty pair that is skipped.
  while (start <= filter.Arguments.size()) {
    size_t end = filter.Arguments.find(':', start);
    if (end == std::string::npos) end = filter.Arguments.size();
    const std::string pair = filter.Arguments.substr(start, end - start);
    start = end + 1;
    if (pair.empty()) continue;
    const size_t equals = pair.find('=');
    std::string key, value = pair;
    if (equals != std::string::npos) {
      key = pair.substr(0, equals);
      value = pair.substr(equals + 1);
    } else {
      for (const AVOption* o = filter.Filter->priv_class->option; o && o->name; ++o)
        if (o->type != AV_OPT_TYPE_CONST) {
          key = o->name;
          break;
        }
    }
    if (key.empty() || lib::av_opt_set(bsf->priv_data, key.c_str(), value.c_str(), 0) < 0) fail();
  }
}

TOutputStream& AddStream(TTranscodeFiles& files, int file, AVMediaType type,
                         const TOptionState& state, TBitstreamFilterChain& chain) {
  // Throws for a file index outside the outputs, and for a file that already holds kMaxStreams
  // streams.
  if (file < 0 || file >= static_cast<int>(files.Outputs.size()))
    throw EngineException("Invalid output file index");
  TOutputFile& output = files.Outputs[file];
  if (output.Streams.size() >= static_cast<size_t>(kMaxStreams))
    throw EngineException("Could not alloc stream");
  AVStream* stream = lib::avformat_new_stream(output.Context.get(), nullptr);
  if (stream == nullptr) throw EngineException("Could not alloc stream");
  const int index = static_cast<int>(output.Streams.size());
  // A stream id is set only when one was given for this index; otherwise the muxer's own is kept.
  if (StreamIdFor(state, index) != 0) stream->id = StreamIdFor(state, index);
  TOutputStream ost;
  ost.FileIndex = file;
  ost.Index = index;
  ost.Type = type;
  ost.Stream = stream;
  stream->codecpar->codec_type = type;
  // Bitstream filters are allocated in chain order and owned by the stream. The chain is cleared,
  // so the filters apply to this one stream.
  for (const auto& filter : chain) {
    AVBSFContext* bsf = nullptr;
    if (lib::av_bsf_alloc(filter.Filter, &bsf) < 0) throw EngineException("Out of memory");
    ost.Filters.emplace_back(bsf);
    SetFilterArguments(bsf, filter);
  }
  chain.clear();
  output.Streams.push_back(std::move(ost));
  // The reference points into Streams and is valid until another stream is added to this file.
  return output.Streams.back();
}

// The encoder for a stream: by name through the codec lookup, else the
// format's guess for the file name.
const AVCodec* ChooseEncoder(const std::string& name, AVMediaType type, const OptionStore& store,
                             const TOutputFile& output) {
  // A named codec must be found as an encoder, or the lookup's error is thrown.
  if (!name.empty()) {
    const TCodecLookup found =
        FindCodec(name, type, true, store.CodecOptions(type)->strict_std_compliance);
    if (!found.Ok) throw EngineException(found.ErrorText);
    return found.Codec;
  }
  // Without a name, the format's guess for this file name and type is used; an id with no encoder
  // throws.
  const AVCodecID id =
      lib::av_guess_codec(output.Context->oformat, nullptr, output.FileName.c_str(), nullptr, type);
  const AVCodec* codec = lib::avcodec_find_encoder(id);
  if (codec == nullptr)
    throw EngineException::Format("Encoder (codec id %d) not found", static_cast<int>(id));
  return codec;
}

void AllocateEncoder(TOutputStream& ost, const AVCodec* codec) {
  ost.Encoder = codec;
  ost.EncoderContext.reset(lib::avcodec_alloc_context3(codec));
  // An allocation failure throws; ost.Encoder is already set at that point.
  if (!ost.EncoderContext) throw EngineException("Out of memory");
}

// A quantiser matrix of 64 coefficients for the encoder (which frees it).
void SetQuantMatrix(uint16_t** target, const std::vector<uint16_t>& coefficients) {
  // Any size other than 64, including an empty list, leaves the matrix unset. A matrix already set
  // is freed and replaced.
  if (coefficients.size() != 64) return;
  auto* matrix = static_cast<uint16_t*>(lib::av_mallocz(64 * sizeof(uint16_t)));
  if (matrix == nullptr) throw EngineException("Out of memory");
  std::copy(coefficients.begin(), coefficients.end(), matrix);
  lib::av_free(*target);
  *target = matrix;
}

// rc_override: "start,end,q" entries separated by "/" (any single
// character between the numbers); q above 0 is a fixed quantiser, else the
// quality factor -q/100.
void SetRcOverride(AVCodecContext* enc, const std::string& text) {
  if (text.empty()) return;
  std::vector<RcOverride> entries;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('/', start);
    if (end == std::string::npos) end = text.size();
    const std::string entry = text.substr(start, end - start);
    start = end + 1;
    int first = 0, last = 0, q = 0, used = 0;
    // %n together with the length check rejects trailing text, and an empty entry from a trailing
    // "/" fails the parse. For example, "0,100,5/101,200,-50" gives frames 0–100 at qscale 5, then
    // frames 101–200 at qscale 0 with quality factor 0.5.
    if (std::sscanf(entry.c_str(), "%d%*c%d%*c%d%n", &first, &last, &q, &used) != 3 ||
        used != static_cast<int>(entry.size()))
      throw EngineException("error parsing rc_override");
    RcOverride item{};
    item.start_frame = first;
    item.end_frame = last;
    if (q > 0) {
      item.qscale = q;
      item.quality_factor = 1.0f;
    } else {
      item.qscale = 0;
      item.quality_factor = -static_cast<float>(q) / 100.0f;
    }
    entries.push_back(item);
  }
  // Allocated with av_mallocz so the encoder context can free the list, and any earlier list is
  // freed first.
  auto* list = static_cast<RcOverride*>(lib::av_mallocz(entries.size() * sizeof(RcOverride)));
  if (list == nullptr) throw EngineException("Out of memory");
  std::copy(entries.begin(), entries.end(), list);
  lib::av_free(enc->rc_override);
  enc->rc_override = list;
  enc->rc_override_count = static_cast<int>(entries.size());
}

// The language is consumed by this one stream.
void SetLanguage(AVStream* stream, std::string& language) {
  if (!language.empty()) lib::av_dict_set(&stream->metadata, "language", language.c_str(), 0);
  language.clear();
}

// A profile set on the encoder (an H.264 preset's "profile=main") that only
// allows 8-bit 4:2:0 pictures decides the picture format, whatever the
// source's was (a 4:4:4 JPEG, say).
AVPixelFormat ProfilePixelFormat(AVCodecContext* enc, AVPixelFormat chosen) {
  // Pictures already in 8-bit 4:2:0, and encoders without private options, are left alone.
  if (enc->priv_data == nullptr || chosen == AV_PIX_FMT_YUV420P || chosen == AV_PIX_FMT_YUVJ420P ||
      chosen == AV_PIX_FMT_NV12)
    return chosen;
  uint8_t* value = nullptr;
  // av_opt_get returns an allocated copy, freed once read. Only the three 8-bit 4:2:0 profile
  // names force yuv420p.
  if (lib::av_opt_get(enc->priv_data, "profile", 0, &value) < 0 || value == nullptr) return chosen;
  const std::string profile = reinterpret_cast<const char*>(value);
  lib::av_free(value);
  return profile == "baseline" || profile == "main" || profile == "high" ? AV_PIX_FMT_YUV420P
                                                                         : chosen;
}

AVRational AspectToSar(double aspect, int width, int height) {
  // SAR = aspect × height / width, e.g. 16/9 at 720x576 gives 1.4222, which av_d2q with 255 turns
  // into 64/45. A zero size uses aspect × 3/4.
  const double sar = width * height != 0 ? aspect * height / width : aspect * 3.0 / 4.0;
  return lib::av_d2q(sar, 255);
}

}  // namespace

void TCustomTranscoder::NewVideoStream(int file) {
  TOutputStream& ost =
      AddStream(*files_, file, AVMEDIA_TYPE_VIDEO, state_, state_.VideoBitstreamFilters);
  TOutputFile& output = files_->Outputs[file];
  // Crop bands are kept for both copied and encoded streams.
  ost.Video.TopBand = state_.FrameTopBand;
  ost.Video.BottomBand = state_.FrameBottomBand;
  ost.Video.LeftBand = state_.FrameLeftBand;
  ost.Video.RightBand = state_.FrameRightBand;
  // A copied stream gets only its sample aspect ratio; no encoder is allocated.
  if (state_.VideoStreamCopy) {
    ost.Copy = true;
    ost.Stream->sample_aspect_ratio =
        AspectToSar(state_.FrameAspectRatio, state_.FrameWidth, state_.FrameHeight);
  } else {
    AllocateEncoder(ost, ChooseEncoder(state_.VideoCodecName, AVMEDIA_TYPE_VIDEO, store_, output));
    AVCodecContext* enc = ost.EncoderContext.get();
    // Stored codec options are applied first, so the explicit settings below override them.
    store_.ApplyStoredOptions(enc, store_.CodecOptions(AVMEDIA_TYPE_VIDEO),
                              AV_OPT_FLAG_VIDEO_PARAM | AV_OPT_FLAG_ENCODING_PARAM);
    enc->thread_count = state_.ThreadCount;
    // 25 fps is used when no valid rate is known. Unless ForceFps is set, the rate snaps to the
    // nearest one the encoder lists. The time base is its inverse, e.g. 30000/1001 gives
    // 1001/30000.
    AVRational rate =
        state_.FrameRate.num > 0 && state_.FrameRate.den > 0 ? state_.FrameRate : AVRational{25, 1};
    if (ost.Encoder->supported_framerates && !state_.ForceFps)
      rate = ost.Encoder->supported_framerates[lib::av_find_nearest_q_idx(
          rate, ost.Encoder->supported_framerates)];
    enc->framerate = rate;
    enc->time_base = AVRational{rate.den, rate.num};
    enc->width = state_.FrameWidth;
    enc->height = state_.FrameHeight;
    enc->sample_aspect_ratio = ost.Stream->sample_aspect_ratio =
        AspectToSar(state_.FrameAspectRatio, state_.FrameWidth, state_.FrameHeight);
    // Unset pixel formats default to yuv420p before the encoder's choice. An 8-bit 4:2:0 profile
    // can then still override the result.
    enc->pix_fmt = EncoderPixelFormat(
        ost.Encoder,
        state_.FramePixFmt == AV_PIX_FMT_NONE ? AV_PIX_FMT_YUV420P : state_.FramePixFmt,
        state_.FrameHeight, enc->strict_std_compliance);
    enc->pix_fmt = ProfilePixelFormat(enc, enc->pix_fmt);
    enc->chroma_sample_location = state_.FrameChromaLocation;
    if (state_.IntraOnly) enc->gop_size = 0;
    // SameQuality sets the fixed-quality flag even with qscale 0, which gives global_quality 0.
    if (state_.VideoQScale > 0 || state_.SameQuality) {
      enc->flags |= AV_CODEC_FLAG_QSCALE;
      enc->global_quality = static_cast<int>(FF_QP2LAMBDA * state_.VideoQScale);
    }
    SetQuantMatrix(&enc->intra_matrix, state_.IntraMatrix);
    SetQuantMatrix(&enc->inter_matrix, state_.InterMatrix);
    SetRcOverride(enc, state_.VideoRcOverride);
    // An unset initial occupancy becomes three quarters of the buffer, e.g. 1,835,008 bits gives
    // 1,376,256.
    if (enc->rc_initial_buffer_occupancy == 0)
      enc->rc_initial_buffer_occupancy = enc->rc_buffer_size * 3 / 4;
    // The state holds the DC precision in bits; the encoder takes the excess over 8, e.g. 10 gives
    // 2.
    enc->intra_dc_precision = state_.IntraDcPrecision - 8;
    if (state_.DoPsnr) enc->flags |= AV_CODEC_FLAG_PSNR;
    if (state_.DoPass == 1) enc->flags |= AV_CODEC_FLAG_PASS1;
    if (state_.DoPass == 2) enc->flags |= AV_CODEC_FLAG_PASS2;
    // Bit 1 forces a global header and 0 follows the format's flag. A value of 2 alone asks only
    // for local headers, so no global header is set even when the format wants one.
    if ((state_.VideoGlobalHeader & 1) ||
        (state_.VideoGlobalHeader == 0 && (output.Context->oformat->flags & AVFMT_GLOBALHEADER)))
      enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (state_.VideoGlobalHeader & 2) enc->flags2 |= AV_CODEC_FLAG2_LOCAL_HEADER;
    if (state_.VideoCodecTag) enc->codec_tag = state_.VideoCodecTag;
  }
  SetLanguage(ost.Stream, state_.VideoLanguage);
  // These settings are consumed by this stream. The frame size, rate and aspect stay for later
  // streams, while the pixel format falls back to the yuv420p default.
  state_.VideoDisable = false;
  state_.VideoCodecName.clear();
  state_.VideoStreamCopy = false;
  state_.FramePixFmt = AV_PIX_FMT_NONE;
  state_.FrameChromaLocation = AVCHROMA_LOC_UNSPECIFIED;
}

void TCustomTranscoder::NewAudioStream(int file) {
  TOutputStream& ost =
      AddStream(*files_, file, AVMEDIA_TYPE_AUDIO, state_, state_.AudioBitstreamFilters);
  TOutputFile& output = files_->Outputs[file];
  if (state_.AudioStreamCopy) {
    ost.Copy = true;
  } else {
    AllocateEncoder(ost, ChooseEncoder(state_.AudioCodecName, AVMEDIA_TYPE_AUDIO, store_, output));
    AVCodecContext* enc = ost.EncoderContext.get();
    store_.ApplyStoredOptions(enc, store_.CodecOptions(AVMEDIA_TYPE_AUDIO),
                              AV_OPT_FLAG_AUDIO_PARAM | AV_OPT_FLAG_ENCODING_PARAM);
    enc->thread_count = state_.ThreadCount;
    // -99999 and below mean no audio quality was given.
    if (state_.AudioQScale > -99999) {
      enc->flags |= AV_CODEC_FLAG_QSCALE;
      enc->global_quality = static_cast<int>(FF_QP2LAMBDA * state_.AudioQScale);
    }
    // Two channels when none is known. A layout mask is used only when its channel count matches,
    // e.g. a 5.1 mask with 2 channels falls back to the default stereo layout.
    const int channels = state_.AudioChannels > 0 ? state_.AudioChannels : 2;
    lib::av_channel_layout_uninit(&enc->ch_layout);
    AVChannelLayout layout{};
    if (state_.AudioChannelLayout != 0 &&
        lib::av_channel_layout_from_mask(&layout, state_.AudioChannelLayout) == 0 &&
        layout.nb_channels == channels)
      enc->ch_layout = layout;
    else
      lib::av_channel_layout_default(&enc->ch_layout, channels);
    AVSampleFormat sampleFmt =
        state_.AudioSampleFmt == AV_SAMPLE_FMT_NONE ? AV_SAMPLE_FMT_S16 : state_.AudioSampleFmt;
    // When the encoder lists sample formats and the requested one is not among them, the first
    // listed is used.
    if (ost.Encoder->sample_fmts) {
      bool supported = false;
      for (const AVSampleFormat* f = ost.Encoder->sample_fmts; *f != AV_SAMPLE_FMT_NONE; ++f)
        supported |= *f == sampleFmt;
      if (!supported) sampleFmt = ost.Encoder->sample_fmts[0];
    }
    enc->sample_fmt = sampleFmt;
    ost.Audio.SampleFormatGiven = state_.AudioSampleFmtGiven;
    int rate = state_.AudioSampleRate;
    // The nearest listed rate wins and ties keep the earlier one, e.g. 22050 against {48000,
    // 44100, 32000} gives 32000 and a warning.
    if (ost.Encoder->supported_samplerates) {
      int best = 0;
      for (const int* r = ost.Encoder->supported_samplerates; *r != 0; ++r)
        if (best == 0 || std::abs(*r - rate) < std::abs(best - rate)) best = *r;
      if (best != rate) {
        EngineLog().LogFormat(this, llWarning,
                              "Requested sampling rate unsupported using closest supported (%d)",
                              best);
        rate = best;
      }
    }
    enc->sample_rate = rate;
    enc->time_base = AVRational{1, rate};
    // Unlike video, the global header follows only the format's flag.
    if (output.Context->oformat->flags & AVFMT_GLOBALHEADER)
      enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (state_.AudioCodecTag) enc->codec_tag = state_.AudioCodecTag;
  }
  SetLanguage(ost.Stream, state_.AudioLanguage);
  state_.AudioDisable = false;
  state_.AudioCodecName.clear();
  state_.AudioStreamCopy = false;
}

void TCustomTranscoder::NewSubtitleStream(int file) {
  TOutputStream& ost =
      AddStream(*files_, file, AVMEDIA_TYPE_SUBTITLE, state_, state_.SubtitleBitstreamFilters);
  TOutputFile& output = files_->Outputs[file];
  // A subtitle encoder gets only the stored subtitle options; no stream parameters are set here.
  if (state_.SubtitleStreamCopy) {
    ost.Copy = true;
  } else {
    AllocateEncoder(ost,
                    ChooseEncoder(state_.SubtitleCodecName, AVMEDIA_TYPE_SUBTITLE, store_, output));
    store_.ApplyStoredOptions(ost.EncoderContext.get(), store_.CodecOptions(AVMEDIA_TYPE_SUBTITLE),
                              AV_OPT_FLAG_SUBTITLE_PARAM | AV_OPT_FLAG_ENCODING_PARAM);
  }
  SetLanguage(ost.Stream, state_.SubtitleLanguage);
  // These subtitle settings are consumed by this stream, as for video and audio.
  state_.SubtitleDisable = false;
  state_.SubtitleCodecName.clear();
  state_.SubtitleStreamCopy = false;
}

}  // namespace media
