// The video path: pre-processing of decoded pictures (the custom hook with
// its 24-bit bitmap, frame-hook plug-ins), geometry through one filter
// graph per output stream (deinterlace, crop, scale to the encoder's size,
// the user's `vfilters`, the encoder's pixel format), frame-rate sync per
// `vsync` (at a constant rate every output slot shows the source picture
// nearest its time, repeating or dropping pictures), encoding, and preview
// bitmaps.
//
// Pictures enter the graph with their time on the task's time line in
// microseconds (time base 1/1000000), so the sink hands them back with the
// same times.
#include <algorithm>
#include <cmath>

#include "media/binding/display_rotation.h"
#include "media/binding/engine_log.h"
#include "media/binding/filter_chain.h"
#include "media/binding/media_text.h"
#include "media/engine/engine_exception.h"
#include "media/engine/preview_window.h"
#include "media/engine/transcode_records.h"
#include "media/engine/transcoder.h"
#include "platform/main_thread.h"

namespace media {
namespace {

// Builds the graph from the decoded picture's geometry to the encoder's.
// keepEncoderSize: the encoder is open already, so the graph ends in a
// scale to its size (a picture size change mid-stream).
void BuildGraph(TCustomTranscoder& task, TOutputStream& ost, int width, int height,
                AVPixelFormat format, AVRational sar, bool keepEncoderSize) {
  const TOptionState& settings = task.Files().Outputs[ost.FileIndex].Settings;
  AVCodecContext* enc = ost.EncoderContext.get();
  TVideoState& video = ost.Video;
  video.Graph.reset(lib::avfilter_graph_alloc());
  if (!video.Graph) throw EngineException("Error opening filters!");
  AVFilterGraph* graph = video.Graph.get();
  const std::string scaleFlags = FormatText("flags=0x%X", settings.SwsFlags);
  graph->scale_sws_opts = lib::av_strdup(scaleFlags.c_str());

  auto fail = [&](int code) {
    video.Graph.reset();
    char text[256] = {};
    lib::av_strerror(code, text, sizeof text);
    throw EngineException(std::string("Error opening filters: ") + text);
  };
  const int result = CreateVideoEnds(graph, width, height, static_cast<int>(format), sar,
                                     &video.Source, &video.Sink);
  if (result < 0) fail(result);

  std::vector<std::string> chain;
  if (settings.DoDeinterlace) chain.push_back("yadif=0:-1:0");
  const int cropWidth = width - video.LeftBand - video.RightBand;
  const int cropHeight = height - video.TopBand - video.BottomBand;
  if (video.LeftBand || video.RightBand || video.TopBand || video.BottomBand)
    chain.push_back(
        FormatText("crop=%d:%d:%d:%d", cropWidth, cropHeight, video.LeftBand, video.TopBand));
  if (!keepEncoderSize && (cropWidth != enc->width || cropHeight != enc->height) &&
      enc->width > 0 && enc->height > 0)
    chain.push_back(
        FormatText("scale=%d:%d:flags=0x%X", enc->width, enc->height, settings.SwsFlags));
  if (!settings.VideoFilters.empty()) chain.push_back(settings.VideoFilters);
  if (keepEncoderSize)
    chain.push_back(
        FormatText("scale=%d:%d:flags=0x%X", enc->width, enc->height, settings.SwsFlags));
  chain.push_back(FormatText("format=pix_fmts=%s", lib::av_get_pix_fmt_name(enc->pix_fmt)));
  std::string description;
  for (const auto& part : chain) description += (description.empty() ? "" : ",") + part;

  const int linked = LinkFilterChain(graph, video.Source, video.Sink, description);
  if (linked < 0) fail(linked);
  video.GraphWidth = width;
  video.GraphHeight = height;
  video.GraphFormat = format;
  if (!keepEncoderSize) {
    enc->width = lib::av_buffersink_get_w(video.Sink);
    enc->height = lib::av_buffersink_get_h(video.Sink);
    const AVRational sinkSar = lib::av_buffersink_get_sample_aspect_ratio(video.Sink);
    if (sinkSar.num > 0 && !settings.VideoFilters.empty())
      enc->sample_aspect_ratio = ost.Stream->sample_aspect_ratio = sinkSar;
  }
}

// Offers an encoded picture to OnPreviewBitmap, or else shows it in the
// task's preview window, at most every 100 ms.
void Preview(TCustomTranscoder& task, const AVFrame* picture, int64_t pts) {
  // Most tasks preview nothing: no lock on this per-picture path then.
  if (!task.PreviewBitmap && !task.Preview) return;
  auto& files = task.Files();
  bool toHandler = false, toWindow = false;
  {
    std::lock_guard<std::mutex> lock(PreviewFlagsLock());
    toHandler = task.PreviewBitmap && task.OnPreviewBitmap;
    toWindow = !toHandler && task.Preview;
  }
  if (!toHandler && !toWindow) return;
  const int64_t now = lib::av_gettime_relative();
  if (files.LastPreviewTime != INT64_MIN && now - files.LastPreviewTime <= 100000) return;
  files.LastPreviewTime = now;
  auto clearFlag = [&] {
    std::lock_guard<std::mutex> lock(PreviewFlagsLock());
    (toHandler ? task.PreviewBitmap : task.Preview) = false;
  };
  if (!files.PreviewConverter.PictureToBitmap(picture, static_cast<AVPixelFormat>(picture->format),
                                              picture->height, picture->width)) {
    EngineLog().LogMessage(&task, llError, "Cannot initialize the toRGB conversion context");
    clearFlag();
    return;
  }
  if (toHandler) {
    TPreviewInfo info;
    info.TaskIndex = task.TaskIndex;
    info.Bitmap = files.PreviewConverter.Bitmap();
    info.FrameNumber = task.FrameNumber();
    info.PTS = pts;
    task.OnPreviewBitmap(info);
    return;
  }
  // The window lives in the main thread: created on first use; once the
  // user has closed it, this task shows no more.
  bool shown = false;
  const std::string caption = FormatDuration(pts);
  const platform::Bitmap24& bitmap = *files.PreviewConverter.Bitmap();
  platform::CallInMainThread([&] {
    if (!files.PreviewWindow) files.PreviewWindow = CreatePreviewWindow();
    shown = files.PreviewWindow && files.PreviewWindow->Show(bitmap, caption);
  });
  if (!shown) clearFlag();
}

// Encodes `picture` `count` times, in the output slots from the sync
// counter on (at most up to vframes).
void EncodePicture(TCustomTranscoder& task, TOutputStream& ost, AVFrame* picture, int64_t pts,
                   int64_t count) {
  const TOptionState& settings = task.Files().Outputs[ost.FileIndex].Settings;
  AVCodecContext* enc = ost.EncoderContext.get();
  count = std::min<int64_t>(count, settings.MaxVideoFrames - ost.FramesWritten);
  for (int64_t i = 0; i < count; ++i) {
    if (task.StopRequested()) break;
    task.WaitWhilePaused();
    picture->pts = ost.SyncCounter;
    picture->pict_type = AV_PICTURE_TYPE_NONE;
    // A fixed quantiser (qscale) reaches the encoder through the picture's
    // quality; sameq keeps the decoded picture's own when it has one.
    if (!settings.SameQuality || picture->quality <= 0) picture->quality = enc->global_quality;
    if (settings.TopFieldFirst != -1) picture->top_field_first = settings.TopFieldFirst;
    if (lib::avcodec_send_frame(enc, picture) < 0) throw EngineException("Video encoding failed");
    Preview(task, picture, pts);
    DrainEncoder(task, ost);
    ++ost.SyncCounter;
  }
}

// Counts a dropped picture (count 0) or the repeats of one shown in more
// than one slot, for the progress line.
void NoteDropOrDup(TCustomTranscoder& task, int64_t count) {
  auto& files = task.Files();
  if (count == 0) {
    ++files.DropFrames;
    files.LogNextReport = true;
    if (task.State().Verbose > 2) EngineLog().LogMessage(&task, llVerbose, "*** drop!");
  } else if (count > 1) {
    files.DupFrames += static_cast<int>(count - 1);
    files.LogNextReport = true;
    if (task.State().Verbose > 2)
      EngineLog().LogFormat(&task, llVerbose, "*** %d dup!", static_cast<int>(count - 1));
  }
}

// A picture's time (microseconds on the task's time line) in output frames
// from the start, less the frames left out at time stamp jumps.
double OutputFrames(TCustomTranscoder& task, const TOutputStream& ost, int64_t pts) {
  return static_cast<double>(pts - task.State().StartTime) / 1e6 /
             av_q2d(ost.EncoderContext->time_base) -
         ost.Video.SkippedFrames;
}

// True when the stream is written at a constant rate: vsync 1, or
// automatic with a container that stores constant rates only or an output
// rate the task sets itself.
bool ConstantRate(const TOutputFile& output) {
  const int vsync = output.Settings.VideoSyncMethod;
  return vsync == 1 || (vsync < 0 && (!(output.Context->oformat->flags & AVFMT_VARIABLE_FPS) ||
                                      output.Settings.FrameRateGiven));
}

// Constant rate: every output slot shows the source picture whose display
// interval covers the slot's middle. A picture is held until the next one
// arrives (its interval ends there) and then written into every slot
// whose middle lies before that next picture: none (a drop) or several
// (repeats). `nextPts` is the next picture's time, or at the end the held
// picture's own end.
void WriteHeld(TCustomTranscoder& task, TOutputStream& ost, int64_t nextPts) {
  TVideoState& video = ost.Video;
  if (!video.Held) return;
  const double until = OutputFrames(task, ost, nextPts);
  int64_t count =
      std::max<int64_t>(0, static_cast<int64_t>(std::ceil(until - 0.5)) - ost.SyncCounter);
  // One picture is repeated for at most dts_delta_threshold: a longer gap
  // is a time stamp jump, and the pictures after it follow on.
  const int64_t most = std::max<int64_t>(
      2, std::llrint(task.State().DtsDeltaThreshold / av_q2d(ost.EncoderContext->time_base)));
  if (count > most) {
    video.SkippedFrames += static_cast<double>(count - most);
    count = most;
  }
  NoteDropOrDup(task, count);
  EncodePicture(task, ost, video.Held.get(), video.HeldPts, count);
  video.Held.reset();
}

// Variable rate (and vsync 0): each picture keeps its own time, rounded to
// an output frame; pictures that would come too early are dropped.
void VideoOutVariable(TCustomTranscoder& task, TOutputStream& ost, AVFrame* picture, int64_t pts) {
  const double inputFrames = OutputFrames(task, ost, pts);
  int64_t frames = 1;
  if (task.Files().Outputs[ost.FileIndex].Settings.VideoSyncMethod != 0) {
    const double vdelta = inputFrames - static_cast<double>(ost.SyncCounter);
    if (vdelta <= -0.6)
      frames = 0;
    else if (vdelta > 0.6)
      ost.SyncCounter = std::llrint(inputFrames);
    NoteDropOrDup(task, frames);
  } else {
    ost.SyncCounter = std::llrint(inputFrames);
  }
  EncodePicture(task, ost, picture, pts, frames);
}

void VideoOut(TCustomTranscoder& task, TOutputStream& ost, AVFrame* picture, int64_t pts) {
  if (!ConstantRate(task.Files().Outputs[ost.FileIndex])) {
    VideoOutVariable(task, ost, picture, pts);
    return;
  }
  TVideoState& video = ost.Video;
  if (video.Held) {
    if (pts > video.HeldPts) video.LastInterval = pts - video.HeldPts;
    WriteHeld(task, ost, pts);
  }
  video.Held.reset(lib::av_frame_clone(picture));
  if (!video.Held) throw EngineException("Out of memory");
  video.HeldPts = pts;
}

// At the end of a stream (or an input block) the held picture fills the
// slots up to its own end: one source frame on (the last interval between
// pictures, else the source's frame rate), never past the recording time.
void WriteLastHeld(TCustomTranscoder& task, TOutputStream& ost, const TInputStream& ist) {
  TVideoState& video = ost.Video;
  if (!video.Held) return;
  int64_t duration = video.LastInterval;
  const AVRational rate = ist.Decoder ? ist.Decoder->framerate : AVRational{0, 1};
  if (duration <= 0 && rate.num > 0 && rate.den > 0)
    duration = lib::av_rescale_q(1, AVRational{rate.den, rate.num}, AV_TIME_BASE_Q);
  if (duration <= 0) duration = lib::av_rescale_q(1, ost.EncoderContext->time_base, AV_TIME_BASE_Q);
  int64_t end = video.HeldPts + duration;
  const TOptionState& state = task.State();
  if (state.RecordingTime != INT64_MAX) end = std::min(end, state.StartTime + state.RecordingTime);
  WriteHeld(task, ost, end);
}

void PullFiltered(TCustomTranscoder& task, TOutputStream& ost) {
  FramePtr filtered = NewFrame();
  while (true) {
    const int result = lib::av_buffersink_get_frame(ost.Video.Sink, filtered.get());
    if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) return;
    if (result < 0) throw EngineException("Error while filtering video");
    VideoOut(task, ost, filtered.get(), filtered->pts);
    lib::av_frame_unref(filtered.get());
  }
}

}  // namespace

void SetUpVideoFilters(TCustomTranscoder& task, TOutputStream& ost, const TInputStream& ist,
                       int width, int height, AVPixelFormat format) {
  // Pictures reach the graph upright (turned after decoding): the
  // decoder's pixel shape turns with them.
  AVRational sar = ist.Decoder->sample_aspect_ratio;
  if (SwapsSides(ist.Rotation)) std::swap(sar.num, sar.den);
  BuildGraph(task, ost, width, height, format, sar, false);
}

void VideoFrameIn(TCustomTranscoder& task, TOutputStream& ost, const TInputStream& ist,
                  AVFrame* frame, int64_t framePts) {
  TVideoState& video = ost.Video;
  const AVPixelFormat format = static_cast<AVPixelFormat>(frame->format);
  if (!video.Graph || frame->width != video.GraphWidth || frame->height != video.GraphHeight ||
      format != video.GraphFormat) {
    if (video.Graph)
      EngineLog().LogFormat(&task, llQuiet, "Input Stream #%d.%d frame size changed to %dx%d, %s",
                            ist.FileIndex, ist.Stream->index, frame->width, frame->height,
                            lib::av_get_pix_fmt_name(format));
    BuildGraph(task, ost, frame->width, frame->height, format, frame->sample_aspect_ratio, true);
  }
  FramePtr copy = NewFrame();
  if (lib::av_frame_ref(copy.get(), frame) < 0) throw EngineException("Out of memory");
  copy->pts = framePts;
  if (lib::av_buffersrc_add_frame_flags(video.Source, copy.get(), AV_BUFFERSRC_FLAG_KEEP_REF) < 0)
    throw EngineException("Error while filtering video");
  PullFiltered(task, ost);
}

void FlushVideo(TCustomTranscoder& task, TOutputStream& ost, const TInputStream& ist) {
  if (!ost.Video.Graph) return;
  if (lib::av_buffersrc_add_frame_flags(ost.Video.Source, nullptr, 0) >= 0) PullFiltered(task, ost);
  WriteLastHeld(task, ost, ist);
  ost.Video.Graph.reset();  // the next input block builds its own
}

void PreProcessPicture(TCustomTranscoder& task, const TInputStream&, AVFrame* frame, int64_t pts) {
  auto& files = task.Files();
  ++task.FrameNumber();
  const bool hook = task.CustomHook && task.OnCustomHook;
  if (!hook && files.FrameHooks.empty()) return;
  if (lib::av_frame_make_writable(frame) < 0) {
    EngineLog().LogMessage(&task, llError, "hook buf malloc error.");
    return;
  }
  const AVPixelFormat format = static_cast<AVPixelFormat>(frame->format);
  if (hook) {
    BitmapConverter& converter = files.HookConverter;
    if (!converter.PictureToBitmap(frame, format, frame->height, frame->width)) {
      EngineLog().LogMessage(&task, llError, "Cannot initialize the toRGB conversion context");
      task.CustomHook = false;
      ReleaseFrameHooks(files);
      return;
    }
    THookInfo info;
    info.TaskIndex = task.TaskIndex;
    info.Bitmap = converter.Bitmap();
    info.FrameNumber = task.FrameNumber();
    info.PTS = pts;
    try {
      task.OnCustomHook(info);
    } catch (const std::exception& e) {
      EngineLog().LogMessage(&task, llError, std::string("Error occurs OnCustomHook: ") + e.what());
      info.Update = false;
    } catch (...) {
      EngineLog().LogMessage(&task, llError, "Error occurs OnCustomHook: ");
      info.Update = false;
    }
    if (info.Update) {
      platform::Bitmap24* bitmap = converter.Bitmap();
      SwsContext*& scaler = converter.FromBitmapScaler();
      scaler = lib::sws_getCachedContext(scaler, bitmap->Width(), bitmap->Height(),
                                         AV_PIX_FMT_BGR24, frame->width, frame->height, format,
                                         SWS_BICUBIC, nullptr, nullptr, nullptr);
      if (scaler == nullptr) {
        EngineLog().LogMessage(&task, llError, "Cannot initialize the fromRGB conversion context");
        info.StopHook = true;
      } else {
        const uint8_t* source[4] = {bitmap->ScanLine(0), nullptr, nullptr, nullptr};
        const int stride[4] = {bitmap->Stride(), 0, 0, 0};
        lib::sws_scale(scaler, source, stride, 0, bitmap->Height(), frame->data, frame->linesize);
      }
    }
    if (info.StopHook) {
      task.CustomHook = false;
      ReleaseFrameHooks(files);
    }
    return;
  }
  for (auto& plugin : files.FrameHooks)
    plugin.Process(plugin.Context, frame, format, frame->width, frame->height, pts);
}

}  // namespace media
