/*
 * Decodes a few pictures spread over a file's first video stream and measures the dark rows and
 * columns around each one. DetectBlackBars opens the file through TAVProbe and opens a decoder
 * while holding CodecLock. For each sample it seeks, pulls one picture with NextPicture, turns it
 * upright and converts it to a bitmap for ScanBlackBars. It merges the results with SmallestBars
 * and rounds the merged margins down to even numbers. The unique_ptr deleters free the decoder
 * context, packet and frame on every return path.
 */
#include "media/probe/black_bars.h"

#include <algorithm>
#include <memory>
#include <mutex>

#include "media/binding/bitmap_converter.h"
#include "media/binding/display_rotation.h"
#include "media/binding/entry_table.h"
#include "media/binding/library_loader.h"
#include "media/probe/av_probe.h"

namespace media {

namespace {

// Brightness of a blue-green-red pixel (BT.601 weights in 8-bit fixed
// point).
int Luma(const uint8_t* p) {
  // The weights add up to 256, so the shift divides by 256 and the result stays in 0..255; for
  // example, white (255,255,255) gives 255*256>>8 = 255.
  return (p[0] * 29 + p[1] * 150 + p[2] * 77) >> 8;
}

bool RowHasPicture(const platform::Bitmap24& picture, int y, int threshold) {
  const uint8_t* row = picture.ScanLine(y);
  for (int x = 0; x < picture.Width(); ++x)
    if (Luma(row + x * 3) > threshold) return true;
  return false;
}

// Only rows top..bottom-1 are read, so the top and bottom bars already found cannot make a side
// column look like picture.
bool ColumnHasPicture(const platform::Bitmap24& picture, int x, int top, int bottom,
                      int threshold) {
  for (int y = top; y < bottom; ++y)
    if (Luma(picture.ScanLine(y) + x * 3) > threshold) return true;
  return false;
}

struct CodecContextFree {
  void operator()(AVCodecContext* context) const {
    // Freeing takes the same lock that DetectBlackBars holds around avcodec_open2.
    std::lock_guard lock(CodecLock());
    lib::avcodec_free_context(&context);
  }
};
struct PacketFree {
  void operator()(AVPacket* packet) const { lib::av_packet_free(&packet); }
};
struct FrameFree {
  void operator()(AVFrame* frame) const { lib::av_frame_free(&frame); }
};

// Reads and decodes until the decoder gives a picture of the stream.
bool NextPicture(AVFormatContext* format, AVCodecContext* codec, int stream, AVPacket* packet,
                 AVFrame* frame) {
  for (;;) {
    // EAGAIN means the decoder needs more input. Any other error, including the end after
    // draining, ends the search with false.
    int rc = lib::avcodec_receive_frame(codec, frame);
    if (rc >= 0) return true;
    if (rc != AVERROR(EAGAIN)) return false;
    rc = lib::av_read_frame(format, packet);
    if (rc < 0) {
      // After the last packet, a null packet starts draining so the pictures the decoder still
      // holds come out. Once it is empty, receive_frame answers something other than EAGAIN and
      // the loop ends.
      lib::avcodec_send_packet(codec, nullptr);  // drain what the decoder holds
      continue;
    }
    // Packets of other streams are dropped, and the packet is unreferenced either way so the next
    // read can reuse it.
    if (packet->stream_index == stream) lib::avcodec_send_packet(codec, packet);
    lib::av_packet_unref(packet);
  }
}

}  // namespace

std::optional<TBlackBars> ScanBlackBars(const platform::Bitmap24& picture, int threshold) {
  const int width = picture.Width(), height = picture.Height();
  int top = 0;
  while (top < height && !RowHasPicture(picture, top, threshold)) ++top;
  // Every row is dark, so the picture tells nothing and gives no bars at all rather than bars
  // covering everything.
  if (top == height) return std::nullopt;
  // For example, a 1920x1080 picture with 140 dark rows at each edge stops with top = 140 and
  // bottom = 940, so Bottom = 1080 - 940 = 140.
  int bottom = height;
  while (bottom > top && !RowHasPicture(picture, bottom - 1, threshold)) --bottom;
  int left = 0;
  while (left < width && !ColumnHasPicture(picture, left, top, bottom, threshold)) ++left;
  int right = width;
  while (right > left && !ColumnHasPicture(picture, right - 1, top, bottom, threshold)) --right;
  return TBlackBars{top, left, height - bottom, width - right};
}

TBlackBars SmallestBars(const TBlackBars& a, const TBlackBars& b) {
  return {std::min(a.Top, b.Top), std::min(a.Left, b.Left), std::min(a.Bottom, b.Bottom),
          std::min(a.Right, b.Right)};
}

bool DetectBlackBars(const std::string& fileName, TBlackBars& bars, std::string& error,
                     int samples) {
  bars = {};
  TAVProbe probe;
  if (!probe.LoadFile(fileName)) {
    error = probe.LastErrMsg();
    return false;
  }
  AVFormatContext* format = probe.FormatContext();
  const int stream = probe.FirstVideoStream();
  if (stream < 0) {
    error = "No video stream";
    return false;
  }
  AVStream* video = format->streams[stream];
  const AVCodec* decoder = lib::avcodec_find_decoder(video->codecpar->codec_id);
  std::unique_ptr<AVCodecContext, CodecContextFree> codec(lib::avcodec_alloc_context3(decoder));
  if (decoder == nullptr || !codec ||
      lib::avcodec_parameters_to_context(codec.get(), video->codecpar) < 0) {
    error = "No decoder for the video stream";
    return false;
  }
  codec->thread_count = 1;
  {
    std::lock_guard lock(CodecLock());
    if (lib::avcodec_open2(codec.get(), decoder, nullptr) < 0) {
      error = "The video decoder cannot be opened";
      return false;
    }
  }
  std::unique_ptr<AVPacket, PacketFree> packet(lib::av_packet_alloc());
  std::unique_ptr<AVFrame, FrameFree> frame(lib::av_frame_alloc());
  BitmapConverter converter;
  const int rotation = StreamRotation(video);
  TPictureRotator rotator;
  // A missing or non-positive duration turns seeking off, and an unknown start time counts as 0.
  const int64_t duration = format->duration > 0 ? format->duration : 0;
  const int64_t start = format->start_time != AV_NOPTS_VALUE ? format->start_time : 0;
  std::optional<TBlackBars> smallest;
  bool decodedAny = false;
  samples = std::max(1, samples);
  for (int i = 0; i < samples; ++i) {
    // The middle of each of `samples` equal parts of the file; without a
    // known duration the pictures are taken one after another.
    if (duration > 0) {
      // For example, 12 samples of a 120 s file that starts at 0 aim at (2i+1)/24 of the duration:
      // 5 s, 15 s and so on up to 115 s.
      const int64_t target = start + duration * (2 * i + 1) / (2 * samples);
      // With stream -1 the target is in AV_TIME_BASE units. A successful seek flushes the decoder
      // so no picture from before the seek comes out. A failed seek reads on from where decoding
      // stands.
      if (lib::avformat_seek_file(format, -1, INT64_MIN, target, target, 0) >= 0)
        lib::avcodec_flush_buffers(codec.get());
    }
    // Running out of pictures early ends the sampling, and the samples already taken still count.
    if (!NextPicture(format, codec.get(), stream, packet.get(), frame.get())) break;
    decodedAny = true;
    // Margins are those of the picture as shown (a phone clip turned upright).
    FramePtr upright = rotator.Turn(frame.get(), rotation);
    // When Turn gives no frame, the decoded frame is scanned as it is.
    const AVFrame* shown = upright ? upright.get() : frame.get();
    if (converter.PictureToBitmap(shown, static_cast<AVPixelFormat>(shown->format), shown->height,
                                  shown->width)) {
      if (auto found = ScanBlackBars(*converter.Bitmap()))
        smallest = smallest ? SmallestBars(*smallest, *found) : *found;
    }
    // The frame is released before the next receive_frame so it does not keep the previous
    // picture's buffers.
    lib::av_frame_unref(frame.get());
  }
  // Only a file in which no picture decoded at all fails; dark samples alone still succeed with
  // zero bars.
  if (!decodedAny) {
    error = "No picture could be decoded";
    return false;
  }
  // Each side is rounded down to even, so 141 becomes 140. When every sample was dark, bars keeps
  // the zeros set at the start.
  if (smallest)
    bars = {smallest->Top / 2 * 2, smallest->Left / 2 * 2, smallest->Bottom / 2 * 2,
            smallest->Right / 2 * 2};
  return true;
}

}  // namespace media
