#include "media/engine/input_seek.h"

namespace media {
namespace {

// How many packets are read after a seek looking for a video key frame.
constexpr int kKeyFrameSearchPackets = 4000;
// The furthest a seek steps back from its target (microseconds).
constexpr int64_t kMaxStepBack = 64 * int64_t{AV_TIME_BASE};

// The time (microseconds) of the first video key frame read from the
// current position, AV_NOPTS_VALUE when none comes within the limit.
int64_t FirstKeyFrameTime(AVFormatContext* context, int video) {
  AVPacket* packet = lib::av_packet_alloc();
  if (packet == nullptr) return AV_NOPTS_VALUE;
  int64_t found = AV_NOPTS_VALUE;
  for (int i = 0; i < kKeyFrameSearchPackets; ++i) {
    if (lib::av_read_frame(context, packet) < 0) break;
    const bool key = packet->stream_index == video && (packet->flags & AV_PKT_FLAG_KEY);
    const int64_t time = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
    if (key && time != AV_NOPTS_VALUE)
      found = lib::av_rescale_q(time, context->streams[video]->time_base, AV_TIME_BASE_Q);
    lib::av_packet_unref(packet);
    if (found != AV_NOPTS_VALUE) break;
  }
  lib::av_packet_free(&packet);
  return found;
}

}  // namespace

bool SeekInput(AVFormatContext* context, int64_t target) {
  if (lib::av_seek_frame(context, -1, target, AVSEEK_FLAG_BACKWARD) < 0) return false;
  if (!(context->iformat->flags & AVFMT_TS_DISCONT)) return true;
  const int video = lib::av_find_best_stream(context, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (video < 0) return true;
  const int64_t first = context->start_time != AV_NOPTS_VALUE ? context->start_time : 0;
  int64_t position = target;
  for (int64_t back = AV_TIME_BASE / 2;; back *= 2) {
    const int64_t key = FirstKeyFrameTime(context, video);
    if (key == AV_NOPTS_VALUE || key <= target || position <= first || back > kMaxStepBack) break;
    position = target - back;
    if (lib::av_seek_frame(context, -1, position, AVSEEK_FLAG_BACKWARD) < 0) break;
  }
  // Reading moved the position on: seek once more to the point chosen.
  lib::av_seek_frame(context, -1, position, AVSEEK_FLAG_BACKWARD);
  return true;
}

}  // namespace media
