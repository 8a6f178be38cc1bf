// The transcode loop: how demux, decode, filter, encode and mux meet.
//
// Set-up maps every output stream to an input stream (stream maps, else the
// best stream of its media type; in join mode one source per input file),
// prepares stream copy (codec parameters and time base taken over) or
// encoding (decoder opened on the source, the video filter graph built,
// encoder opened under the codec lock), and writes the headers.
//
// The loop then reads one packet at a time from the input whose output
// streams lag most (join mode: the current input), shifts its time stamps
// onto the task's time line (microseconds, input offset applied), and
// either writes it as it is to the copying output streams or sends it to
// the stream's decoder. Every decoded frame goes to each encoding output
// stream fed by that input stream: audio through the resampler and the
// sample FIFO into encoder-sized frames (audio_path.cpp), video (turned
// upright first when its display matrix asks for it) through the
// pre-processing hooks, the filter graph (crop, scale, user filters) and
// frame-rate sync (video_path.cpp). Encoders are drained after every frame
// sent and their packets pass the bitstream filters into the muxer
// (WritePacket). At the end of input (or on a stop request, tested before
// every packet) decoders and encoders are flushed and the trailers written,
// so a stopped task still leaves a playable file.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <system_error>

#include "media/binding/engine_log.h"
#include "media/binding/library_loader.h"
#include "media/binding/media_text.h"
#include "media/engine/audio_sample_format.h"
#include "media/engine/audio_volume.h"
#include "media/engine/engine_exception.h"
#include "media/engine/transcode_records.h"
#include "media/engine/transcoder.h"

namespace media {
namespace {

std::string StreamName(int file, int index, AVMediaType type) {
  return FormatText("#%d.%d (%s)", file, index, MediaTypeName(type).c_str());
}

// The best input stream of `type` in file `fileIndex` (all files when -1).
int FindSource(TTranscodeFiles& files, AVMediaType type, int fileIndex) {
  int best = -1;
  for (size_t f = 0; f < files.Inputs.size(); ++f) {
    if (fileIndex >= 0 && static_cast<int>(f) != fileIndex) continue;
    AVFormatContext* context = files.Inputs[f].Context.get();
    const int count = files.Inputs[f].StreamCount;
    const int found = lib::av_find_best_stream(context, type, -1, -1, nullptr, 0);
    if (found >= 0 && found < count && context->streams[found]->discard != AVDISCARD_ALL) {
      best = files.Inputs[f].FirstStream + found;
      break;
    }
    for (int s = 0; s < count && best < 0; ++s)
      if (context->streams[s]->codecpar->codec_type == type &&
          context->streams[s]->discard != AVDISCARD_ALL)
        best = files.Inputs[f].FirstStream + static_cast<int>(s);
    if (best >= 0) break;
  }
  return best;
}

// Initialises the stream's bitstream filters in chain order, once its codec
// parameters and time base are final (encoder opened or stream copied):
// each filter takes the stream's parameters in, and what it puts out
// becomes the stream's parameters for the next one and for the muxer.
void InitBitstreamFilters(TOutputStream& ost) {
  for (auto& bsf : ost.Filters) {
    lib::avcodec_parameters_copy(bsf->par_in, ost.Stream->codecpar);
    bsf->time_base_in = ost.Stream->time_base;
    if (lib::av_bsf_init(bsf.get()) < 0)
      throw EngineException("Error initializing bitstream filter");
    lib::avcodec_parameters_copy(ost.Stream->codecpar, bsf->par_out);
  }
}

void OpenDecoder(TInputStream& ist, int index) {
  if (ist.Decoder) return;
  AVCodecParameters* par = ist.Stream->codecpar;
  const AVCodec* codec =
      ist.ForcedDecoder ? ist.ForcedDecoder : lib::avcodec_find_decoder(par->codec_id);
  const std::string name = StreamName(ist.FileIndex, index, par->codec_type);
  if (codec == nullptr)
    throw EngineException::Format("Decoder (codec id %d) not found for input stream %s",
                                  static_cast<int>(par->codec_id), name.c_str());
  ist.Decoder.reset(lib::avcodec_alloc_context3(codec));
  if (!ist.Decoder) throw EngineException("Out of memory");
  lib::avcodec_parameters_to_context(ist.Decoder.get(), par);
  ist.Decoder->pkt_timebase = ist.Stream->time_base;
  ist.Decoder->thread_count = 0;
  int result;
  {
    std::lock_guard<std::recursive_mutex> lock(CodecLock());
    result = lib::avcodec_open2(ist.Decoder.get(), codec, nullptr);
  }
  if (result < 0)
    throw EngineException::Format("Error while opening decoder for input stream %s", name.c_str());
  ist.Decoding = true;
}

void OpenEncoder(TCustomTranscoder& task, TOutputStream& ost) {
  const std::string name = StreamName(ost.FileIndex, ost.Index, ost.Type);
  if (ost.Encoder == nullptr) {
    const std::string text =
        FormatText("Encoder (codec id %d) not found for output stream %s", 0, name.c_str());
    EngineLog().LogMessage(&task, llError, text);
    throw EngineException(text);
  }
  if (ost.Type == AVMEDIA_TYPE_VIDEO) {
    int overallIndex = 0;
    for (const auto& output : task.Files().Outputs) {
      if (&output == &task.Files().Outputs[ost.FileIndex]) break;
      overallIndex += static_cast<int>(output.Streams.size());
    }
    OpenPassLog(task, ost, overallIndex + ost.Index);
  }
  int result;
  {
    std::lock_guard<std::recursive_mutex> lock(CodecLock());
    result = lib::avcodec_open2(ost.EncoderContext.get(), ost.Encoder, nullptr);
  }
  if (result < 0) {
    const std::string text = FormatText(
        "Error while opening encoder for output stream %s - maybe incorrect parameters such as "
        "bit_rate, rate, width or height. Please check error log message to find out more "
        "detail information.",
        name.c_str());
    EngineLog().LogMessage(&task, llError, text);
    throw EngineException(text);
  }
  ost.EncoderOpen = true;
  lib::avcodec_parameters_from_context(ost.Stream->codecpar, ost.EncoderContext.get());
  ost.Stream->time_base = ost.EncoderContext->time_base;
  if (ost.Type == AVMEDIA_TYPE_VIDEO) ost.Stream->avg_frame_rate = ost.EncoderContext->framerate;
  task.Files().ExtraBytes += ost.EncoderContext->extradata_size;
  InitBitstreamFilters(ost);
}

void SetUpCopy(TCustomTranscoder& task, TOutputStream& ost, const TInputStream& ist) {
  if (ost.Type == AVMEDIA_TYPE_VIDEO) {
    if (task.CustomHook)
      throw EngineException(
          "-vcodec copy and CustomHook are incompatible (frames are not decoded)");
    if (!task.Files().FrameHooks.empty())
      throw EngineException("-vcodec copy and -vhook are incompatible (frames are not decoded)");
    if (task.PreviewBitmap || task.Preview)
      throw EngineException("-vcodec copy and PostHooks are incompatible (frames are not decoded)");
  }
  if (ost.Type == AVMEDIA_TYPE_AUDIO && task.State().AudioVolume != 256)
    throw EngineException("-acodec copy and -vol are incompatible (frames are not decoded)");
  if (ost.Type == AVMEDIA_TYPE_AUDIO && task.State().LoudnessTarget != 0)
    throw EngineException("-acodec copy and -loudnorm are incompatible (frames are not decoded)");
  AVCodecParameters* par = ost.Stream->codecpar;
  const AVRational sar = ost.Stream->sample_aspect_ratio;
  lib::avcodec_parameters_copy(par, ist.Stream->codecpar);
  const AVOutputFormat* format = task.Files().Outputs[ost.FileIndex].Context->oformat;
  if (format->codec_tag != nullptr &&
      lib::av_codec_get_id(format->codec_tag, par->codec_tag) != par->codec_id)
    par->codec_tag = 0;
  if (ost.Type == AVMEDIA_TYPE_AUDIO &&
      ((par->codec_id == AV_CODEC_ID_MP3 && par->block_align == 1) ||
       par->codec_id == AV_CODEC_ID_AC3))
    par->block_align = 0;
  if (sar.num != 0 && ost.Type == AVMEDIA_TYPE_VIDEO) {
    ost.Stream->sample_aspect_ratio = ist.Stream->sample_aspect_ratio;
  }
  ost.Stream->time_base = ist.Stream->time_base;
  ost.Stream->avg_frame_rate = ist.Stream->avg_frame_rate;
  ost.Stream->r_frame_rate = ist.Stream->r_frame_rate;
  InitBitstreamFilters(ost);
}

// At most this much is held back while a video encoder waits for its first
// picture; a stream that yields none within it ends the task.
constexpr int64_t kMaxHeldBytes = 64 << 20;

std::string NoPictureText(int file, const TOutputFile& output) {
  std::string text =
      FormatText("Could not write header for output file #%d (incorrect codec parameters ?)", file);
  for (const auto& ost : output.Streams)
    if (ost.Video.AwaitingPicture)
      return text + FormatText(": no picture could be decoded for output stream %s",
                               StreamName(ost.FileIndex, ost.Index, ost.Type).c_str());
  return text;
}

void MuxPacket(TCustomTranscoder& task, TOutputFile& output, TOutputStream& ost, AVPacket* packet) {
  if (output.TimeShift != 0) {
    // Sound is moved on by at least the delay (nothing before 0), pictures
    // by at most it: in a coarse time unit they come early rather than late.
    const AVRational base = ost.Stream->time_base;
    const int64_t shift =
        lib::av_rescale_rnd(output.TimeShift, base.den, int64_t{base.num} * AV_TIME_BASE,
                            ost.Type == AVMEDIA_TYPE_AUDIO ? AV_ROUND_UP : AV_ROUND_DOWN);
    if (packet->pts != AV_NOPTS_VALUE) packet->pts += shift;
    if (packet->dts != AV_NOPTS_VALUE) packet->dts += shift;
  }
  // Muxers refuse decoding times that do not increase.
  if (packet->dts != AV_NOPTS_VALUE && ost.LastCopyDts != AV_NOPTS_VALUE &&
      packet->dts <= ost.LastCopyDts && !(output.Context->oformat->flags & AVFMT_NOTIMESTAMPS)) {
    packet->dts = ost.LastCopyDts + 1;
    if (packet->pts != AV_NOPTS_VALUE && packet->pts < packet->dts) packet->pts = packet->dts;
  }
  if (packet->dts != AV_NOPTS_VALUE) ost.LastCopyDts = packet->dts;
  const int result = lib::av_interleaved_write_frame(output.Context.get(), packet);
  if (result < 0) throw EngineException(LibraryErrorText("av_interleaved_write_frame()", result));
  AVIOContext* pb = output.Context->pb;
  if (pb != nullptr && pb->error < 0)
    throw EngineException(LibraryErrorText("av_interleaved_write_frame()", pb->error));
  task.WaitWhilePaused();
}

void HoldPacket(TCustomTranscoder& task, TOutputFile& output, TOutputStream& ost,
                const AVPacket* packet) {
  PacketPtr copy(lib::av_packet_clone(packet));
  if (!copy) throw EngineException("Out of memory");
  output.PendingBytes += copy->size;
  output.Pending.push_back({std::move(copy), ost.Stream->time_base});
  if (output.PendingBytes > kMaxHeldBytes) {
    const std::string text = NoPictureText(ost.FileIndex, output);
    EngineLog().LogMessage(&task, llError, text);
    throw EngineException(text);
  }
}

// Writes the header of output file `file` once none of its video encoders
// waits for a first picture any more, then the packets held back so far.
void WriteHeaderWhenReady(TCustomTranscoder& task, int file) {
  TOutputFile& output = task.Files().Outputs[file];
  if (output.HeaderWritten) return;
  for (const auto& ost : output.Streams)
    if (ost.Video.AwaitingPicture) return;
  // An audio encoder's first packets lie before 0 by its start-up delay.
  // A container without negative times would have every stream moved on by
  // that delay rounded up to the stream's own time unit: a whole picture
  // at low rates in AVI, where the pictures' unit is the frame. The delay
  // is added here instead (MuxPacket).
  if (!(output.Context->oformat->flags & (AVFMT_TS_NEGATIVE | AVFMT_NOTIMESTAMPS)))
    for (const auto& ost : output.Streams) {
      const AVCodecContext* enc = ost.EncoderContext.get();
      if (ost.Type != AVMEDIA_TYPE_AUDIO || enc == nullptr || enc->initial_padding <= 0 ||
          enc->sample_rate <= 0)
        continue;
      const int64_t delay =
          lib::av_rescale_rnd(enc->initial_padding, AV_TIME_BASE, enc->sample_rate, AV_ROUND_UP);
      output.TimeShift = std::max(output.TimeShift, delay);
    }
  const int result = lib::avformat_write_header(output.Context.get(), nullptr);
  if (result < 0) {
    const std::string text = FormatText(
        "Could not write header for output file #%d (incorrect codec parameters ?)", file);
    EngineLog().LogMessage(&task, llError, text);
    throw EngineException(text + ": " + LibraryErrorText(output.FileName, result));
  }
  output.HeaderWritten = true;
  if (task.State().Verbose >= 0)
    lib::av_dump_format(output.Context.get(), file, output.FileName.c_str(), 1);
  std::vector<TOutputFile::TPendingPacket> pending;
  pending.swap(output.Pending);
  output.PendingBytes = 0;
  for (auto& held : pending) {
    TOutputStream& ost = output.Streams[held.Packet->stream_index];
    lib::av_packet_rescale_ts(held.Packet.get(), held.TimeBase, ost.Stream->time_base);
    MuxPacket(task, output, ost, held.Packet.get());
  }
}

// When every output is an RTP stream, the session description a receiver
// needs to play them.
void LogSessionDescription(TCustomTranscoder& task) {
  auto& outputs = task.Files().Outputs;
  if (outputs.empty()) return;
  std::vector<AVFormatContext*> contexts;
  for (auto& output : outputs) {
    if (std::strcmp(output.Context->oformat->name, "rtp") != 0 || !output.HeaderWritten) return;
    contexts.push_back(output.Context.get());
  }
  char sdp[16384];
  if (lib::av_sdp_create(contexts.data(), static_cast<int>(contexts.size()), sdp, sizeof sdp) < 0)
    return;
  EngineLog().LogMessage(&task, llInfo, std::string("SDP:\r\n") + sdp);
}

// "Stream mapping:" and a line per output stream, with the sync stream when
// a map names another one.
void LogStreamMapping(TCustomTranscoder& task) {
  auto& files = task.Files();
  if (task.State().Verbose < 0) return;
  EngineLog().LogMessage(&task, llVerbose, "Stream mapping:");
  for (auto& output : files.Outputs)
    for (auto& ost : output.Streams) {
      if (ost.Sources.empty() || ost.Sources[0] < 0) continue;
      const TInputStream& ist = files.InputStreams[ost.Sources[0]];
      std::string line =
          FormatText("  Stream #%d.%d -> #%d.%d (%s)", ist.FileIndex, ist.Stream->index,
                     output.Join ? 0 : ost.FileIndex, ost.Index, MediaTypeName(ost.Type).c_str());
      if (ost.SyncSource >= 0) {
        const TInputStream& sync = files.InputStreams[ost.SyncSource];
        line += FormatText(" [sync #%d.%d (%s)]", sync.FileIndex, sync.Stream->index,
                           MediaTypeName(sync.Stream->codecpar->codec_type).c_str());
      }
      EngineLog().LogMessage(&task, llVerbose, line);
    }
}

void SetUp(TCustomTranscoder& task) {
  auto& files = task.Files();
  const TOptionState& state = task.State();
  if (files.Inputs.empty()) throw EngineException("No input file");
  if (files.Outputs.empty()) throw EngineException("No output file");
  for (size_t f = 0; f < files.Outputs.size(); ++f) {
    if (files.Outputs[f].Streams.empty()) {
      lib::av_dump_format(files.Outputs[f].Context.get(), static_cast<int>(f),
                          files.Outputs[f].Context->url, 1);
      throw EngineException::Format("Output file #%d does not contain any stream",
                                    static_cast<int>(f));
    }
  }
  size_t streamCount = 0;
  for (auto& output : files.Outputs) streamCount += output.Streams.size();
  if (!state.StreamMaps.empty() && state.StreamMaps.size() != streamCount)
    throw EngineException("Number of stream maps must match number of output streams");
  size_t mapIndex = 0;
  for (auto& output : files.Outputs) {
    for (auto& ost : output.Streams) {
      if (!state.StreamMaps.empty()) {
        const TStreamMap& map = state.StreamMaps[mapIndex++];
        if (map.FileIndex >= static_cast<int>(files.Inputs.size()) ||
            map.StreamIndex >= files.Inputs[map.FileIndex].StreamCount)
          throw EngineException::Format("Could not find input stream #%d.%d", map.FileIndex,
                                        map.StreamIndex);
        const int source = files.Inputs[map.FileIndex].FirstStream + map.StreamIndex;
        const AVMediaType type = files.InputStreams[source].Stream->codecpar->codec_type;
        if (type != ost.Type)
          throw EngineException::Format(
              "Codec type mismatch for mapping #%d.%d (%s) -> #%d.%d (%s)", map.FileIndex,
              map.StreamIndex, MediaTypeName(type).c_str(), ost.FileIndex, ost.Index,
              MediaTypeName(ost.Type).c_str());
        if (map.SyncFileIndex >= static_cast<int>(files.Inputs.size()) ||
            map.SyncStreamIndex >= files.Inputs[map.SyncFileIndex].StreamCount)
          throw EngineException::Format("Could not find sync stream #%d.%d", map.SyncFileIndex,
                                        map.SyncStreamIndex);
        const int sync = files.Inputs[map.SyncFileIndex].FirstStream + map.SyncStreamIndex;
        if (sync != source) ost.SyncSource = sync;
        ost.Sources.push_back(source);
      } else if (output.Join) {
        for (size_t f = 0; f < files.Inputs.size(); ++f) {
          const int source = FindSource(files, ost.Type, static_cast<int>(f));
          ost.Sources.push_back(source);
        }
        if (ost.Sources[0] < 0) ost.Sources.clear();
      } else {
        const int source = FindSource(files, ost.Type, -1);
        if (source >= 0) ost.Sources.push_back(source);
      }
      if (ost.Sources.empty())
        throw EngineException::Format("Could not find input stream matching output stream %s",
                                      StreamName(ost.FileIndex, ost.Index, ost.Type).c_str());
      for (int source : ost.Sources) {
        if (source < 0) continue;
        TInputStream& ist = files.InputStreams[source];
        ist.Used = true;
        lib::av_dict_copy(&ost.Stream->metadata, ist.Stream->metadata, AV_DICT_DONT_OVERWRITE);
        ost.Stream->disposition = ist.Stream->disposition;
        if (!ost.Copy) OpenDecoder(ist, ist.Stream->index);
      }
      TInputStream& first = files.InputStreams[ost.Sources[0]];
      if (ost.Copy) {
        SetUpCopy(task, ost, first);
        continue;
      }
      if (ost.Type == AVMEDIA_TYPE_VIDEO) {
        AVCodecContext* dec = first.Decoder.get();
        if (dec->width <= 0 || dec->height <= 0 || dec->pix_fmt == AV_PIX_FMT_NONE) {
          ost.Video.AwaitingPicture = true;  // see StartAwaitedVideo
          continue;
        }
        // The graph takes the pictures upright, as they are shown.
        const bool turned = SwapsSides(first.Rotation);
        SetUpVideoFilters(task, ost, first, turned ? dec->height : dec->width,
                          turned ? dec->width : dec->height, dec->pix_fmt);
      }
      if (ost.Type == AVMEDIA_TYPE_SUBTITLE) {
        AVCodecContext* enc = ost.EncoderContext.get();
        enc->time_base = AVRational{1, 1000};
        enc->width = first.Decoder->width;
        enc->height = first.Decoder->height;
        if (first.Decoder->subtitle_header_size > 0) {
          enc->subtitle_header =
              static_cast<uint8_t*>(lib::av_mallocz(first.Decoder->subtitle_header_size + 1));
          if (enc->subtitle_header != nullptr) {
            std::copy_n(first.Decoder->subtitle_header, first.Decoder->subtitle_header_size,
                        enc->subtitle_header);
            enc->subtitle_header_size = first.Decoder->subtitle_header_size;
          }
        }
      }
      if (ost.Type == AVMEDIA_TYPE_AUDIO) ChooseSampleFormat(task, ost, first);
      OpenEncoder(task, ost);
      if (ost.Type == AVMEDIA_TYPE_AUDIO) {
        AVCodecContext* enc = ost.EncoderContext.get();
        ost.Audio.Fifo.reset(
            lib::av_audio_fifo_alloc(enc->sample_fmt, enc->ch_layout.nb_channels, 1024));
        if (!ost.Audio.Fifo) throw EngineException("Out of memory in do_audio_out");
      }
    }
  }
  auto logMapping = [&task] { LogStreamMapping(task); };
  CopyOutputMetadata(task, logMapping);
  CopyChapters(task);
  for (size_t f = 0; f < files.Outputs.size(); ++f) WriteHeaderWhenReady(task, static_cast<int>(f));
  logMapping();
  LogSessionDescription(task);
  if (state.RateEmu)
    for (auto& ist : files.InputStreams) ist.WallStart = lib::av_gettime_relative();
  files.StartWallTime = lib::av_gettime_relative();
}

// The output streams fed by input stream `source`.
template <typename F>
void ForEachOutputOf(TTranscodeFiles& files, int source, F&& action) {
  for (auto& output : files.Outputs)
    for (auto& ost : output.Streams)
      if (ost.Active &&
          std::find(ost.Sources.begin(), ost.Sources.end(), source) != ost.Sources.end())
        action(ost);
}

// Copies a packet to `ost`, its times moved back by the output's start
// time. With a start time the stream begins at its first packet that is
// not before it (for video, the first such key frame); from there on every
// packet is copied, so that pictures after that key frame keep their
// references.
void CopyPacket(TCustomTranscoder& task, TOutputStream& ost, const TInputStream& ist,
                const AVPacket* packet, int64_t startTime) {
  if (ost.FramesWritten == 0) {
    if (!(packet->flags & AV_PKT_FLAG_KEY) && !task.State().CopyInitialNonkeyframes) return;
    if (startTime != 0) {
      const int64_t time = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
      const int64_t at = time != AV_NOPTS_VALUE
                             ? lib::av_rescale_q(time, ist.Stream->time_base, AV_TIME_BASE_Q)
                             : ist.Pts;
      if (at < startTime) return;
    }
  }
  PacketPtr copy(lib::av_packet_clone(packet));
  if (!copy) throw EngineException("Out of memory");
  const int64_t offset = lib::av_rescale_q(startTime, AV_TIME_BASE_Q, ist.Stream->time_base);
  if (copy->pts != AV_NOPTS_VALUE) copy->pts -= offset;
  if (copy->dts == AV_NOPTS_VALUE)
    copy->dts = lib::av_rescale_q(ist.Pts, AV_TIME_BASE_Q, ist.Stream->time_base);
  copy->dts -= offset;
  // A key frame decoded ahead of its presentation may have been decoded
  // just before the start: its decoding time is held at the start rather
  // than written as a negative time (later ones are kept increasing).
  if (startTime != 0 && copy->dts < 0) copy->dts = 0;
  lib::av_packet_rescale_ts(copy.get(), ist.Stream->time_base, ost.Stream->time_base);
  copy->stream_index = ost.Index;
  if (ost.Type == AVMEDIA_TYPE_VIDEO) {
    task.Files().VideoBytes += copy->size;
    ++ost.SyncCounter;
  } else {
    task.Files().AudioBytes += copy->size;
  }
  WritePacket(task, ost, copy.get());
}

void SubtitleOut(TCustomTranscoder& task, TOutputStream& ost, AVSubtitle& subtitle, int64_t pts) {
  if (pts == AV_NOPTS_VALUE) {
    if (task.State().ExitOnError) throw EngineException("Subtitle packets must have a pts");
    EngineLog().LogMessage(&task, llError, "Subtitle packets must have a pts");
    return;
  }
  std::vector<uint8_t> buffer(1 << 20);
  subtitle.pts = pts + static_cast<int64_t>(subtitle.start_display_time) * 1000;
  subtitle.end_display_time -= subtitle.start_display_time;
  subtitle.start_display_time = 0;
  // A DVB subtitle stays on screen until a page without regions replaces
  // it: the subtitle is followed by its clearing at its end display time.
  const bool dvb = ost.EncoderContext->codec_id == AV_CODEC_ID_DVB_SUBTITLE;
  const unsigned rects = subtitle.num_rects;
  for (int pass = 0; pass < (dvb ? 2 : 1); ++pass) {
    if (pass == 1) subtitle.num_rects = 0;
    const int size = lib::avcodec_encode_subtitle(ost.EncoderContext.get(), buffer.data(),
                                                  static_cast<int>(buffer.size()), &subtitle);
    subtitle.num_rects = rects;  // avsubtitle_free needs them all
    if (size < 0) throw EngineException("Subtitle encoding failed");
    PacketPtr packet = NewPacket();
    if (lib::av_new_packet(packet.get(), size) < 0) throw EngineException("Out of memory");
    std::copy_n(buffer.data(), size, packet->data);
    packet->pts = lib::av_rescale_q(subtitle.pts - task.State().StartTime, AV_TIME_BASE_Q,
                                    ost.Stream->time_base);
    if (dvb)
      packet->pts +=
          lib::av_rescale_q(pass == 0 ? subtitle.start_display_time : subtitle.end_display_time,
                            AVRational{1, 1000}, ost.Stream->time_base);
    packet->dts = packet->pts;
    if (!dvb)
      packet->duration =
          lib::av_rescale_q(subtitle.end_display_time, AVRational{1, 1000}, ost.Stream->time_base);
    packet->stream_index = ost.Index;
    WritePacket(task, ost, packet.get());
  }
}

// A video output whose input reported no picture size gets its filter
// graph and encoder from the first decoded picture; its file's header
// follows once no other stream of the file waits.
void StartAwaitedVideo(TCustomTranscoder& task, TOutputStream& ost, const TInputStream& ist,
                       const AVFrame* frame) {
  SetUpVideoFilters(task, ost, ist, frame->width, frame->height,
                    static_cast<AVPixelFormat>(frame->format));
  OpenEncoder(task, ost);
  ost.Video.AwaitingPicture = false;
  WriteHeaderWhenReady(task, ost.FileIndex);
}

// The earliest time on the task's time line from which the decoded data of
// `ist` is handed on: its input's seek target or the output's start time,
// whichever is later, and never before 0 (an encoder given negative times
// makes muxers without edit lists shift every stream; itsoffset can move
// an input before 0).
int64_t HandOnFrom(TCustomTranscoder& task, const TInputStream& ist) {
  int64_t from = 0;
  const int64_t inputStart = task.Files().Inputs[ist.FileIndex].StartPts;
  if (inputStart != AV_NOPTS_VALUE) from = std::max(from, inputStart);
  return std::max(from, task.State().StartTime);
}

// Drops the first `count` samples of a decoded audio frame (its buffers
// stay owned by the frame; only the views move).
void SkipSamples(AVFrame* frame, int count) {
  const auto format = static_cast<AVSampleFormat>(frame->format);
  const bool planar = lib::av_sample_fmt_is_planar(format);
  const int channels = frame->ch_layout.nb_channels;
  const size_t step =
      static_cast<size_t>(count) * lib::av_get_bytes_per_sample(format) * (planar ? 1 : channels);
  for (int p = 0; p < (planar ? channels : 1); ++p) frame->extended_data[p] += step;
  frame->nb_samples -= count;
}

void HandleFrame(TCustomTranscoder& task, int source, AVFrame* frame) {
  auto& files = task.Files();
  TInputStream& ist = files.InputStreams[source];
  // Packets carry the input's timestamp offset already (added when read),
  // so decoded frames do too.
  int64_t pts = frame->best_effort_timestamp;
  if (pts != AV_NOPTS_VALUE)
    pts = lib::av_rescale_q(pts, ist.Stream->time_base, AV_TIME_BASE_Q);
  else
    pts = ist.NextPts != AV_NOPTS_VALUE ? ist.NextPts : ist.Pts;
  ist.Pts = pts;
  const AVCodecContext* dec = ist.Decoder.get();
  if (dec->codec_type == AVMEDIA_TYPE_AUDIO && frame->sample_rate > 0)
    ist.NextPts = pts + frame->nb_samples * int64_t{AV_TIME_BASE} / frame->sample_rate;
  else if (dec->codec_type == AVMEDIA_TYPE_VIDEO && dec->framerate.num > 0)
    ist.NextPts = pts + lib::av_rescale_q(1, AVRational{dec->framerate.den, dec->framerate.num},
                                          AV_TIME_BASE_Q);
  const TOptionState& state = task.State();
  const bool audio = dec->codec_type == AVMEDIA_TYPE_AUDIO;
  // Before the start: pictures and whole audio frames are dropped, the
  // audio frame that straddles it is cut at the sample at the start.
  const int64_t from = HandOnFrom(task, ist);
  if (pts < from) {
    if (!audio || frame->sample_rate <= 0) return;
    const int64_t skip = lib::av_rescale(from - pts, frame->sample_rate, AV_TIME_BASE);
    if (skip >= frame->nb_samples) return;
    if (skip > 0) {
      SkipSamples(frame, static_cast<int>(skip));
      pts += lib::av_rescale(skip, AV_TIME_BASE, frame->sample_rate);
    }
  }
  // At the end of the recording time likewise: a decoder that reorders
  // pictures still gives some from packets read before the end.
  if (state.RecordingTime != INT64_MAX) {
    const int64_t end = state.StartTime + state.RecordingTime;
    if (pts >= end) return;
    if (audio && frame->sample_rate > 0) {
      const int64_t keep = lib::av_rescale(end - pts, frame->sample_rate, AV_TIME_BASE);
      if (keep <= 0) return;
      if (keep < frame->nb_samples) frame->nb_samples = static_cast<int>(keep);
    }
  }
  // A phone clip's picture is turned upright here, so that hooks, crop
  // and scale all see it as it is shown.
  FramePtr upright;
  if (dec->codec_type == AVMEDIA_TYPE_VIDEO && ist.Rotation != 0) {
    upright = ist.Rotator.Turn(frame, ist.Rotation);
    if (!upright) throw EngineException("Error turning the picture upright");
    frame = upright.get();
  }
  if (dec->codec_type == AVMEDIA_TYPE_VIDEO) PreProcessPicture(task, ist, frame, pts);
  if (audio && state.AudioVolume != 256) {
    if (lib::av_frame_make_writable(frame) < 0) throw EngineException("Out of memory");
    ApplyVolume(frame, state.AudioVolume);
  }
  if (state.RateEmu) {
    const int64_t ahead = pts - (lib::av_gettime_relative() - ist.WallStart);
    if (ahead > 1000) lib::av_usleep(static_cast<unsigned>(ahead));
  }
  bool handedOn = false;  // some audio reached an output
  ForEachOutputOf(files, source, [&](TOutputStream& ost) {
    if (ost.Copy) return;
    if (ost.Type == AVMEDIA_TYPE_AUDIO)
      handedOn |= AudioOut(task, ost, ist, frame, pts);
    else if (ost.Type == AVMEDIA_TYPE_VIDEO) {
      if (ost.Video.AwaitingPicture) StartAwaitedVideo(task, ost, ist, frame);
      VideoFrameIn(task, ost, ist, frame, pts);
    }
  });
  // An audio stream is at its start until some of its samples were kept
  // (async may drop whole frames there).
  if (!audio || handedOn) ist.AtStart = false;
}

// Adds a decoded frame's length to the media its stream gave: samples over
// the rate, or the picture's duration (else one frame at the stream's
// rate). Counted apart from time stamps, which damaged files bend.
void NoteDecodedMedia(TInputStream& ist, const AVFrame* frame) {
  const AVStream* stream = ist.Stream;
  if (stream->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
    if (frame->sample_rate > 0)
      ist.DecodedSeconds += static_cast<double>(frame->nb_samples) / frame->sample_rate;
  } else if (stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
    const AVRational rate =
        stream->avg_frame_rate.num > 0 ? stream->avg_frame_rate : stream->r_frame_rate;
    if (frame->pkt_duration > 0)
      ist.DecodedSeconds += static_cast<double>(frame->pkt_duration) * av_q2d(stream->time_base);
    else if (rate.num > 0 && rate.den > 0)
      ist.DecodedSeconds += av_q2d(av_inv_q(rate));
  }
}

// Sends one packet (null: flush) to the stream's decoder and hands on what
// comes out. False on a decoding error.
bool DecodePacket(TCustomTranscoder& task, int source, const AVPacket* packet) {
  auto& files = task.Files();
  TInputStream& ist = files.InputStreams[source];
  AVCodecContext* dec = ist.Decoder.get();
  if (dec->codec_type == AVMEDIA_TYPE_SUBTITLE) {
    if (packet == nullptr) return true;
    AVSubtitle subtitle{};
    int got = 0;
    if (lib::avcodec_decode_subtitle2(dec, &subtitle, &got, const_cast<AVPacket*>(packet)) < 0)
      return false;
    if (got) {
      const int64_t pts =
          packet->pts == AV_NOPTS_VALUE
              ? AV_NOPTS_VALUE
              : lib::av_rescale_q(packet->pts, ist.Stream->time_base, AV_TIME_BASE_Q);
      // A cue shown before the start is dropped.
      const bool early = pts != AV_NOPTS_VALUE &&
                         pts + int64_t{subtitle.start_display_time} * 1000 < HandOnFrom(task, ist);
      ForEachOutputOf(files, source, [&](TOutputStream& ost) {
        if (!ost.Copy && ost.Type == AVMEDIA_TYPE_SUBTITLE && !early)
          SubtitleOut(task, ost, subtitle, pts);
      });
      lib::avsubtitle_free(&subtitle);
    }
    return true;
  }
  int result = lib::avcodec_send_packet(dec, packet);
  if (result < 0 && result != AVERROR_EOF) return false;
  FramePtr frame = NewFrame();
  while (true) {
    result = lib::avcodec_receive_frame(dec, frame.get());
    if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) return true;
    if (result < 0) return false;
    NoteDecodedMedia(task.Files().InputStreams[source], frame.get());
    HandleFrame(task, source, frame.get());
    lib::av_frame_unref(frame.get());
  }
}

void FlushInputStream(TCustomTranscoder& task, int source) {
  auto& files = task.Files();
  TInputStream& ist = files.InputStreams[source];
  if (!ist.Decoding) return;
  DecodePacket(task, source, nullptr);
  lib::avcodec_flush_buffers(ist.Decoder.get());
  ist.Decoding = false;  // flushed
  ForEachOutputOf(files, source, [&](TOutputStream& ost) {
    if (ost.Type == AVMEDIA_TYPE_VIDEO && !ost.Copy) FlushVideo(task, ost, ist);
  });
}

void FlushEncoders(TCustomTranscoder& task) {
  for (auto& output : task.Files().Outputs)
    for (auto& ost : output.Streams) {
      if (ost.Copy || !ost.EncoderOpen) continue;
      if (ost.Type == AVMEDIA_TYPE_AUDIO) FlushAudio(task, ost);
      if (ost.Type == AVMEDIA_TYPE_SUBTITLE) continue;
      lib::avcodec_send_frame(ost.EncoderContext.get(), nullptr);
      DrainEncoder(task, ost);
      if (ost.Type == AVMEDIA_TYPE_VIDEO) FinishPassLog(ost);
    }
}

// Whether `ost` is a first pass that has handed out statistics only so far
// (libvpx writes no packet in its first pass): its progress is counted in
// the pictures it was given.
bool StatisticsOnly(const TOutputStream& ost) {
  return ost.FramesWritten == 0 && ost.EncoderContext &&
         (ost.EncoderContext->flags & AV_CODEC_FLAG_PASS1);
}

// The progress report; fileIndex -1 makes the final one.
void Report(TCustomTranscoder& task, int fileIndex) {
  auto& files = task.Files();
  const TOptionState& state = task.State();
  const bool final = fileIndex < 0;
  int64_t totalSize = 0;
  AVFormatContext* first = files.Outputs[0].Context.get();
  if (first->pb != nullptr) {
    totalSize = lib::avio_size(first->pb);
    if (totalSize < 0) totalSize = first->pb->pos + (first->pb->buf_ptr - first->pb->buffer);
  }
  std::string line;
  TProgressInfo info;
  info.TaskIndex = task.TaskIndex;
  info.FileIndex = fileIndex;
  bool videoSeen = false;
  for (auto& output : files.Outputs)
    for (auto& ost : output.Streams) {
      if (ost.Type != AVMEDIA_TYPE_VIDEO || !ost.Active) continue;
      const float q = ost.Copy ? -1.0f : ost.LastQuality;
      if (!videoSeen) {
        videoSeen = true;
        const int64_t frames = StatisticsOnly(ost) ? ost.SyncCounter : ost.FramesWritten;
        if (frames == 0) return;
        const double elapsed =
            static_cast<double>(lib::av_gettime_relative() - files.StartWallTime) / 1e6;
        const int fps = elapsed > 1 ? static_cast<int>(frames / elapsed + 0.5) : 0;
        line += FormatText("frame=%5d fps=%3d q=%3.1f ", static_cast<int>(frames), fps, q);
        if (final) line += "L";
        if (!ost.Copy) line += QualityReportText(task, ost, q, final);
        info.CurrentFrame = static_cast<int32_t>(frames);
        info.CurrentFPS = fps;
        info.Quality = q;
      } else {
        line += FormatText("q=%2.1f ", q);
      }
    }
  double seconds = 1e10;
  for (auto& output : files.Outputs)
    for (auto& ost : output.Streams) {
      const double end = StatisticsOnly(ost) ? static_cast<double>(ost.SyncCounter) *
                                                   av_q2d(ost.EncoderContext->time_base)
                                             : ost.EndTime;
      if (end > 0) seconds = std::min(seconds, end);
    }
  if (seconds >= 1e10) seconds = 0;
  seconds = std::max(seconds, 0.01);
  if (task.OnProgress || state.Verbose > 0 || final) {
    const double bitrate = static_cast<double>(totalSize) * 8 / seconds / 1000;
    line += FormatText("size=%8.0fkB time=%0.2f bitrate=%6.1fkbits/s",
                       static_cast<double>(totalSize) / 1024, seconds, bitrate);
    if (files.DupFrames || files.DropFrames)
      line += FormatText(" dup=%d drop=%d", files.DupFrames, files.DropFrames);
    if (files.LogNextReport && state.Verbose >= 0 && task.OnProgress) {
      EngineLog().LogMessage(&task, llVerbose, line);
      files.LogNextReport = false;
    }
    info.BitRate = static_cast<float>(bitrate);
    info.CurrentSize = totalSize;
    info.CurrentDuration = static_cast<int64_t>(seconds * 1e6);
    info.TotalDuration = task.TotalDuration();
    if (task.OnProgress)
      task.OnProgress(info);
    else if (state.Verbose >= 0)
      EngineLog().LogMessage(&task, llVerbose, line);
  }
  if (final && state.Verbose >= 0) {
    const double sum = static_cast<double>(files.VideoBytes + files.AudioBytes + files.ExtraBytes);
    EngineLog().LogFormat(&task, llVerbose,
                          "video:%1.0fkB audio:%1.0fkB global headers:%1.0fkB muxing overhead "
                          "%f%%\r\n",
                          files.VideoBytes / 1024.0, files.AudioBytes / 1024.0,
                          files.ExtraBytes / 1024.0,
                          sum > 0 ? 100.0 * (static_cast<double>(totalSize) - sum) / sum : 0.0);
  }
}

// Time stamps that jump are moved back onto the input's time line (not
// with copyts): the packet's input offset changes so that time keeps
// growing. Formats that allow discontinuities (MPEG-TS and the like) are
// checked per stream: a jump of more than dts_delta_threshold from where
// the stream's next packet was expected, or any step back. Every other
// format is checked against the file's last audio or video packet, for a
// jump of more than the threshold either way (a corrupt time stamp; a
// stream that is merely quiet for a while keeps pace with the others).
void FixTimestampDiscontinuity(TCustomTranscoder& task, TInputFile& input, TInputStream& ist,
                               AVPacket* packet) {
  const TOptionState& state = task.State();
  if (packet->dts == AV_NOPTS_VALUE) return;
  const AVRational timeBase = ist.Stream->time_base;
  const AVMediaType type = ist.Stream->codecpar->codec_type;
  const bool timed = type == AVMEDIA_TYPE_AUDIO || type == AVMEDIA_TYPE_VIDEO;
  int64_t dts = lib::av_rescale_q(packet->dts, timeBase, AV_TIME_BASE_Q);
  const int64_t threshold = static_cast<int64_t>(state.DtsDeltaThreshold * AV_TIME_BASE);
  int64_t delta = 0;
  bool jumped = false;
  if (!state.CopyTs) {
    if (input.Context->iformat->flags & AVFMT_TS_DISCONT) {
      if (ist.NextDts != AV_NOPTS_VALUE) {
        delta = dts - ist.NextDts;
        jumped = std::llabs(delta) > threshold || dts + 1 < ist.LastDts;
      }
    } else if (timed && input.LastDts != AV_NOPTS_VALUE) {
      delta = dts - input.LastDts;
      jumped = std::llabs(delta) > threshold;
    }
  }
  if (jumped) {
    input.TsOffset -= delta;
    const int64_t shift = lib::av_rescale_q(delta, AV_TIME_BASE_Q, timeBase);
    packet->dts -= shift;
    if (packet->pts != AV_NOPTS_VALUE) packet->pts -= shift;
    dts -= delta;
    if (state.Verbose >= 3)
      EngineLog().LogFormat(&task, llVerbose, "timestamp discontinuity %lld, new offset= %lld",
                            static_cast<long long>(delta), static_cast<long long>(input.TsOffset));
  }
  // Where the next packet should be: one packet duration on, else one
  // audio or video frame.
  int64_t duration =
      packet->duration > 0 ? lib::av_rescale_q(packet->duration, timeBase, AV_TIME_BASE_Q) : 0;
  const AVCodecParameters* par = ist.Stream->codecpar;
  if (duration == 0 && par->codec_type == AVMEDIA_TYPE_AUDIO && par->sample_rate > 0)
    duration = int64_t{par->frame_size} * AV_TIME_BASE / par->sample_rate;
  if (duration == 0 && par->codec_type == AVMEDIA_TYPE_VIDEO && ist.Stream->avg_frame_rate.num > 0)
    duration = lib::av_rescale_q(1, av_inv_q(ist.Stream->avg_frame_rate), AV_TIME_BASE_Q);
  ist.LastDts = dts;
  ist.NextDts = dts + duration;
  if (timed) input.LastDts = dts;
}

void RunLoop(TCustomTranscoder& task) {
  auto& files = task.Files();
  const TOptionState& state = task.State();
  PacketPtr packet = NewPacket();
  int64_t lastReport = lib::av_gettime_relative();
  size_t current = 0;  // join mode: the input being read
  while (!task.StopRequested()) {
    task.WaitWhilePaused();
    if (task.StopRequested()) break;
    // Choose the input whose output streams lag most.
    int chosen = -1;
    double smallest = 1e300;
    bool limitReached = false;
    for (auto& output : files.Outputs)
      for (auto& ost : output.Streams) {
        if (!ost.Active) continue;
        const int limit = ost.Type == AVMEDIA_TYPE_VIDEO      ? state.MaxVideoFrames
                          : ost.Type == AVMEDIA_TYPE_AUDIO    ? state.MaxAudioFrames
                          : ost.Type == AVMEDIA_TYPE_SUBTITLE ? state.MaxSubtitleFrames
                                                              : state.MaxDataFrames;
        if (ost.FramesWritten >= limit) limitReached = true;
        const int source =
            files.Join ? ost.Sources[std::min(current, ost.Sources.size() - 1)] : ost.Sources[0];
        if (source < 0) continue;
        const TInputStream& ist = files.InputStreams[source];
        const TInputFile& input = files.Inputs[ist.FileIndex];
        if (input.Ended || input.NoPacket || ist.PastRecordingTime) continue;
        if (ost.EndTime < smallest) {
          smallest = ost.EndTime;
          chosen = ist.FileIndex;
        }
      }
    if (files.Join) chosen = files.Inputs[current].Ended ? -1 : static_cast<int>(current);
    if (limitReached) chosen = -1;
    if (chosen < 0) {
      bool anyNoPacket = false;
      for (auto& input : files.Inputs) anyNoPacket |= input.NoPacket;
      if (files.Join || !anyNoPacket) break;
      for (auto& input : files.Inputs) input.NoPacket = false;
      lib::av_usleep(10000);
      continue;
    }
    if (state.LimitFilesize != 0) {
      AVIOContext* pb = files.Outputs[0].Context->pb;
      if (pb != nullptr && pb->pos + (pb->buf_ptr - pb->buffer) >= state.LimitFilesize) break;
    }
    TInputFile& input = files.Inputs[chosen];
    const int result = lib::av_read_frame(input.Context.get(), packet.get());
    if (result == AVERROR(EAGAIN)) {
      input.NoPacket = true;
      continue;
    }
    if (result < 0) {
      input.Ended = true;
      if (result != AVERROR_EOF && input.FirstError.empty())
        input.FirstError = LibraryErrorText(input.FileName, result);
      if (state.Shortest && !files.Join) break;
      if (files.Join) {
        // End of one block: flush its decoders, then carry on from where
        // its streams ended.
        for (int s = 0; s < input.StreamCount; ++s) FlushInputStream(task, input.FirstStream + s);
        if (current + 1 >= files.Inputs.size()) break;
        double end = 0;
        for (auto& ost : files.Outputs[0].Streams) end = std::max(end, ost.EndTime);
        ++current;
        const int64_t shift =
            static_cast<int64_t>(std::nearbyint(end * 1e6)) + task.State().StartTime;
        files.Inputs[current].TsOffset += shift;
        if (files.Inputs[current].StartPts != AV_NOPTS_VALUE)
          files.Inputs[current].StartPts += shift;
      }
      continue;
    }
    for (auto& other : files.Inputs) other.NoPacket = false;
    if (state.DoPktDump)
      lib::av_log(nullptr, AV_LOG_INFO, "packet stream %d size %d\n", packet->stream_index,
                  packet->size);
    // Streams that appeared after the input was opened have no record.
    if (packet->stream_index < 0 || packet->stream_index >= input.StreamCount) {
      lib::av_packet_unref(packet.get());
      continue;
    }
    const int source = input.FirstStream + packet->stream_index;
    TInputStream& ist = files.InputStreams[source];
    if (!ist.Used || ist.Stream->discard == AVDISCARD_ALL) {
      lib::av_packet_unref(packet.get());
      continue;
    }
    const int64_t offset = lib::av_rescale_q(input.TsOffset, AV_TIME_BASE_Q, ist.Stream->time_base);
    if (packet->dts != AV_NOPTS_VALUE) packet->dts += offset;
    if (packet->pts != AV_NOPTS_VALUE) packet->pts += offset;
    if (ist.TsScale != 0) {
      if (packet->dts != AV_NOPTS_VALUE) packet->dts = std::llrint(packet->dts * ist.TsScale);
      if (packet->pts != AV_NOPTS_VALUE) packet->pts = std::llrint(packet->pts * ist.TsScale);
    }
    FixTimestampDiscontinuity(task, input, ist, packet.get());
    if (packet->dts != AV_NOPTS_VALUE) {
      ist.Pts = lib::av_rescale_q(packet->dts, ist.Stream->time_base, AV_TIME_BASE_Q);
      if (ist.NextPts == AV_NOPTS_VALUE) ist.NextPts = ist.Pts;
    }
    if (state.RecordingTime != INT64_MAX && packet->dts != AV_NOPTS_VALUE &&
        ist.Pts >= state.StartTime + state.RecordingTime) {
      ist.PastRecordingTime = true;
      lib::av_packet_unref(packet.get());
      continue;
    }
    // Stream copy goes straight to the muxer.
    ForEachOutputOf(files, source, [&](TOutputStream& ost) {
      if (ost.Copy) CopyPacket(task, ost, ist, packet.get(), state.StartTime);
    });
    if (ist.Decoding && !DecodePacket(task, source, packet.get())) {
      const std::string text =
          FormatText("Error while decoding stream #%d.%d (%s)", ist.FileIndex, ist.Stream->index,
                     MediaTypeName(ist.Stream->codecpar->codec_type).c_str());
      if (input.FirstError.empty()) input.FirstError = text;
      if (state.ExitOnError) {
        lib::av_packet_unref(packet.get());
        throw EngineException(text);
      }
      if (state.Verbose >= 0) EngineLog().LogMessage(&task, llVerbose, text);
      lib::av_packet_unref(packet.get());
      continue;
    }
    lib::av_packet_unref(packet.get());
    const int64_t now = lib::av_gettime_relative();
    if (now - lastReport > int64_t{task.ProgressIntervalMs} * 1000) {
      Report(task, chosen);
      lastReport = now;
    }
  }
}

}  // namespace

namespace {

// Passes a packet through filters [index, end) of the stream's chain; each
// packet a filter gives back goes on to the next filter, and past the last
// one to the muxer (or is held until the header is written).
void FilterAndWrite(TCustomTranscoder& task, TOutputStream& ost, AVPacket* packet, size_t index) {
  auto& output = task.Files().Outputs[ost.FileIndex];
  if (index == ost.Filters.size()) {
    if (packet->duration > 0 || packet->pts != AV_NOPTS_VALUE) {
      const int64_t end = (packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts) +
                          std::max<int64_t>(packet->duration, 0);
      ost.EndTime = std::max(ost.EndTime, end * av_q2d(ost.Stream->time_base));
    }
    packet->stream_index = ost.Index;
    ++ost.FramesWritten;
    if (!output.HeaderWritten) {
      HoldPacket(task, output, ost, packet);
      return;
    }
    MuxPacket(task, output, ost, packet);
    return;
  }
  AVBSFContext* bsf = ost.Filters[index].get();
  auto report = [&](int code) {
    const std::string text = FormatText("%s failed for stream %d, codec %s", bsf->filter->name,
                                        ost.Index, ost.Copy ? "copy" : ost.Encoder->name) +
                             LibraryErrorText("", code);
    if (task.State().ExitOnError) throw EngineException(text);
    EngineLog().LogMessage(&task, llError, text);
  };
  int result = lib::av_bsf_send_packet(bsf, packet);
  if (result < 0) {
    report(result);
    FilterAndWrite(task, ost, packet, index + 1);  // the packet as it was
    return;
  }
  PacketPtr filtered = NewPacket();
  while ((result = lib::av_bsf_receive_packet(bsf, filtered.get())) >= 0) {
    FilterAndWrite(task, ost, filtered.get(), index + 1);
    lib::av_packet_unref(filtered.get());
  }
  if (result != AVERROR(EAGAIN) && result != AVERROR_EOF) report(result);
}

}  // namespace

void WritePacket(TCustomTranscoder& task, TOutputStream& ost, AVPacket* packet) {
  FilterAndWrite(task, ost, packet, 0);
}

// At the end of the stream each bitstream filter gives up what it still
// holds (in chain order, so later filters see the earlier ones' last
// packets before their own end).
void FlushBitstreamFilters(TCustomTranscoder& task, TOutputStream& ost) {
  PacketPtr packet = NewPacket();
  for (size_t index = 0; index < ost.Filters.size(); ++index) {
    AVBSFContext* bsf = ost.Filters[index].get();
    if (lib::av_bsf_send_packet(bsf, nullptr) < 0) continue;
    while (lib::av_bsf_receive_packet(bsf, packet.get()) >= 0) {
      FilterAndWrite(task, ost, packet.get(), index + 1);
      lib::av_packet_unref(packet.get());
    }
  }
}

void DrainEncoder(TCustomTranscoder& task, TOutputStream& ost) {
  AVCodecContext* enc = ost.EncoderContext.get();
  PacketPtr packet = NewPacket();
  while (true) {
    const int result = lib::avcodec_receive_packet(enc, packet.get());
    if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) return;
    if (result < 0)
      throw EngineException(ost.Type == AVMEDIA_TYPE_AUDIO ? "Audio encoding failed"
                                                           : "Video encoding failed");
    if (ost.Type == AVMEDIA_TYPE_VIDEO) {
      task.Files().VideoBytes += packet->size;
      NoteEncodedPicture(task, ost, packet.get());
    } else {
      task.Files().AudioBytes += packet->size;
    }
    lib::av_packet_rescale_ts(packet.get(), enc->time_base, ost.Stream->time_base);
    WritePacket(task, ost, packet.get());
    lib::av_packet_unref(packet.get());
  }
}

void TCustomTranscoder::Transcode() {
  auto& files = Files();
  SetFinished(false);
  SetIncompleteText({});
  files.KeptFiles.clear();
  std::string pending;  // the first error; the outputs are still finished
  bool setUpDone = false;
  try {
    OpenOutputFiles(files);
    SetUp(*this);
    setUpDone = true;
    RunLoop(*this);
  } catch (const EngineException& e) {
    pending = e.what();
  }
  if (setUpDone) {
    try {
      for (size_t s = 0; s < files.InputStreams.size(); ++s)
        FlushInputStream(*this, static_cast<int>(s));
      FlushEncoders(*this);
      for (auto& output : files.Outputs)
        for (auto& ost : output.Streams) FlushBitstreamFilters(*this, ost);
    } catch (const EngineException& e) {
      if (pending.empty()) pending = e.what();
    }
  }
  for (size_t f = 0; f < files.Outputs.size(); ++f) {
    TOutputFile& output = files.Outputs[f];
    if (!output.HeaderWritten) {
      // A video stream never received a picture: nothing can be written.
      if (setUpDone && pending.empty() && !StopRequested()) {
        pending = NoPictureText(static_cast<int>(f), output);
        EngineLog().LogMessage(this, llError, pending);
      }
      output.Pending.clear();
      continue;
    }
    const int result = lib::av_write_trailer(output.Context.get());
    if (result < 0 && pending.empty()) pending = LibraryErrorText(output.FileName, result);
    AVIOContext* pb = output.Context->pb;
    if (pb != nullptr && pb->error < 0 && pending.empty())
      pending = LibraryErrorText(output.FileName, pb->error);
    output.HeaderWritten = false;
    int64_t packets = 0;
    bool firstPass = false;
    for (const auto& ost : output.Streams) {
      packets += ost.FramesWritten;
      // A first pass (libvpx's among them) may hand out statistics only.
      if (ost.EncoderContext && (ost.EncoderContext->flags & AV_CODEC_FLAG_PASS1)) firstPass = true;
    }
    if (packets == 0 && !firstPass && pending.empty() && !StopRequested()) {
      pending = FormatText("no frame could be decoded from %s",
                           files.Inputs.empty() ? "the input" : files.Inputs[0].FileName.c_str());
      EngineLog().LogMessage(this, llError, pending);
    }
    output.Keep = packets > 0;
    output.Partial = StopRequested();
  }
  // A task that ran to its end but whose input ended early still keeps its
  // (readable) output; it is reported as incomplete.
  if (setUpDone && pending.empty() && !StopRequested()) {
    SetIncompleteText(IncompleteInputText(files, State()));
    if (!IncompleteText().empty())
      EngineLog().LogMessage(this, llWarning, "Incomplete: " + IncompleteText());
  }
  // Only a task that ends without an error (finished or stopped) puts its
  // files in place; a stopped one under the partial name.
  if (!pending.empty())
    for (auto& output : files.Outputs) output.Keep = false;
  if (setUpDone && !files.Outputs.empty()) Report(*this, -1);
  const std::string settled = CloseCodecsAndOutputs(files);
  if (pending.empty()) pending = settled;
  SetFinished(pending.empty() && !StopRequested());
  if (!pending.empty()) {
    SetErrorText(pending);
    throw EngineException(pending);
  }
}

}  // namespace media
