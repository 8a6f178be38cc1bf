// DVB subtitles out of the engine: every subtitle becomes two packets, the
// subtitle and the page that clears it at its end display time. The source
// is written here with the libraries' own DVB encoder (the ffmpeg tool
// cannot make bitmap subtitles from nothing).
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "media/binding/engine_log.h"
#include "media/binding/entry_table.h"
#include "tests/support/engine_fixtures.h"
#include "tests/support/fixtures.h"
#include "tests/support/real_libraries.h"

namespace {

// A Matroska file with one DVB subtitle stream: one cue, a 16x8 block shown
// from `startMs` for `lengthMs`.
void WriteDvbSource(const std::string& path, int startMs, int lengthMs) {
  AVFormatContext* format = nullptr;
  ASSERT_GE(lib::avformat_alloc_output_context2(&format, nullptr, "matroska", path.c_str()), 0);
  const AVCodec* codec = lib::avcodec_find_encoder(AV_CODEC_ID_DVB_SUBTITLE);
  ASSERT_NE(codec, nullptr);
  AVCodecContext* encoder = lib::avcodec_alloc_context3(codec);
  encoder->time_base = AVRational{1, 1000};
  encoder->width = 320;
  encoder->height = 240;
  ASSERT_GE(lib::avcodec_open2(encoder, codec, nullptr), 0);
  AVStream* stream = lib::avformat_new_stream(format, nullptr);
  lib::avcodec_parameters_from_context(stream->codecpar, encoder);
  stream->time_base = AVRational{1, 1000};
  ASSERT_GE(lib::avio_open(&format->pb, path.c_str(), AVIO_FLAG_WRITE), 0);
  ASSERT_GE(lib::avformat_write_header(format, nullptr), 0);

  std::vector<uint8_t> pixels(16 * 8, 1);
  uint32_t palette[4] = {0x00000000, 0xffffffff, 0xff000000, 0xff808080};
  AVSubtitleRect rect{};
  rect.x = 10;
  rect.y = 10;
  rect.w = 16;
  rect.h = 8;
  rect.nb_colors = 4;
  rect.type = SUBTITLE_BITMAP;
  rect.data[0] = pixels.data();
  rect.linesize[0] = 16;
  rect.data[1] = reinterpret_cast<uint8_t*>(palette);
  AVSubtitleRect* rects[1] = {&rect};
  AVSubtitle subtitle{};
  subtitle.num_rects = 1;
  subtitle.rects = rects;
  subtitle.end_display_time = static_cast<uint32_t>(lengthMs);
  subtitle.pts = int64_t{startMs} * 1000;
  std::vector<uint8_t> buffer(1 << 16);
  const int size = lib::avcodec_encode_subtitle(encoder, buffer.data(),
                                                static_cast<int>(buffer.size()), &subtitle);
  ASSERT_GT(size, 0);
  AVPacket* packet = lib::av_packet_alloc();
  ASSERT_GE(lib::av_new_packet(packet, size), 0);
  std::memcpy(packet->data, buffer.data(), static_cast<size_t>(size));
  packet->pts = packet->dts = startMs;
  packet->duration = lengthMs;
  packet->stream_index = 0;
  ASSERT_GE(lib::av_interleaved_write_frame(format, packet), 0);
  lib::av_packet_free(&packet);
  lib::av_write_trailer(format);
  lib::avio_closep(&format->pb);
  lib::avformat_free_context(format);
  lib::avcodec_free_context(&encoder);
}

TEST(DvbSubtitleTest, EverySubtitleIsFollowedByItsClearing) {
  testsupport::LoadRealLibraries();
  media::EngineLog().SetTriggerEventInMainThread(false);
  const std::string folder = testsupport::TempFolder("dvb");
  const std::string source = folder + "/source.mkv";
  WriteDvbSource(source, 1000, 2000);
  const auto cue = testsupport::ProbePacketTimes(source, "s:0");
  ASSERT_EQ(cue.size(), 1u);
  // The decoder gives the page's own time-out as the end display time:
  // the clearing follows the subtitle by that much.
  const struct {
    const char* name;
    const char* options;
    size_t packets;
  } cases[] = {
      {"dvb.ts", "vn=1<CRLF>an=1<CRLF>scodec=dvbsub", 2},
      {"copy.ts", "vn=1<CRLF>an=1<CRLF>scodec=copy", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string out = folder + "/" + c.name;
    ASSERT_EQ(testsupport::RunTask({{source}, "", out, c.options}), "");
    const auto times = testsupport::ProbePacketTimes(out, "s:0");
    ASSERT_EQ(times.size(), c.packets);
    if (c.packets == 2) {
      EXPECT_GT(times[1], times[0] + 1.0);
    }
  }
}

}  // namespace
