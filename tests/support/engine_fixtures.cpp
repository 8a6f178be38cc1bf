/*
 * Builds the engine tests' media once through Fixture from the ffmpeg tool's generated sources,
 * opens and runs transcoding tasks described by TaskFiles, and measures results by running ffmpeg
 * or ffprobe and parsing their text. OpenTask applies the input options before each input, then
 * the output options, then opens the output; RunTask adds the caller's preparation and the
 * transcode after that. The measuring helpers report "not measurable" with a fixed value (-1,
 * 1000, 255 or an empty string) rather than failing the test. WriteDvbSource alone calls the media
 * libraries directly, so they must be loaded first.
 */
#include "tests/support/engine_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <vector>

#include "media/binding/entry_table.h"
#include "media/engine/converter_options.h"
#include "media/engine/engine_exception.h"
#include "tests/support/fixtures.h"

namespace testsupport {
namespace {

// Fixture reuses a file by name, so each duration gets its own name; the clip is a test pattern
// with a 440 Hz stereo sine, cut to `seconds`.
std::string AvClip(const std::string& name, int seconds) {
  const std::string duration = std::to_string(seconds);
  return Fixture(name, {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25", "-f", "lavfi", "-i",
                        "sine=frequency=440:sample_rate=48000", "-ac", "2", "-t", duration, "-c:v",
                        "mpeg4", "-q:v", "5", "-c:a", "aac"});
}

// The stepping clip's sources (and further inputs), then its encoders.
std::string SteppingClip(const std::string& name, const std::vector<std::string>& encoding,
                         const std::vector<std::string>& moreInputs = {}) {
  // testsrc at 1 fps followed by fps=25 repeats each picture 25 times, so the picture changes only
  // on whole seconds. The tone's amplitude 0.1 × (1 + floor(t)) also steps each second: 0.1 during
  // the first second, 0.6 during the sixth.
  std::vector<std::string> args = {
      "-f", "lavfi", "-i", "testsrc=size=320x240:rate=1,fps=25",
      "-f", "lavfi", "-i", "aevalsrc=0.1*(1+floor(t))*sin(2*PI*440*t):s=48000:c=stereo"};
  // Extra inputs follow the two generated ones, so they take input index 2 onward, which is why
  // the subtitle clip maps "-map 2". The duration and pixel format come after all inputs, so they
  // act on the output.
  args.insert(args.end(), moreInputs.begin(), moreInputs.end());
  args.insert(args.end(), {"-t", "6", "-pix_fmt", "yuv420p"});
  args.insert(args.end(), encoding.begin(), encoding.end());
  return Fixture(name, args);
}

}  // namespace

std::string ClipSteppingOneKeyFrame() {
  return SteppingClip("engine_stepping_1key.mp4",
                      {"-c:v", "libx264", "-preset", "veryfast", "-x264-params",
                       "keyint=1000:scenecut=0", "-c:a", "aac"});
}
std::string ClipSteppingTsKeyEvery2s() {
  return SteppingClip("engine_stepping_key2s.ts",
                      {"-c:v", "libx264", "-preset", "veryfast", "-x264-params",
                       "keyint=50:min-keyint=50:scenecut=0", "-c:a", "mp2"});
}
std::string ClipSteppingMpeg4KeyEvery2s() {
  // WriteOnce leaves an existing file untouched, so the cue text is written only the first time.
  const std::string srt = WriteOnce("engine_stepping.srt",
                                    "1\n00:00:01,000 --> 00:00:02,000\nBefore\n\n"
                                    "2\n00:00:04,000 --> 00:00:05,000\nAfter\n\n");
  return SteppingClip("engine_stepping_key2s_subs.mkv",
                      {"-map", "0", "-map", "1", "-map", "2", "-c:v", "mpeg4", "-q:v", "3", "-g",
                       "50", "-c:a", "mp2", "-c:s", "srt"},
                      {"-i", srt});
}

// At 25 fps frames fall every 0.04 s, so the inclusive window 1 to 1.39 whitens frames 25 to 34
// (1.00 to 1.36 s), ten frames. The tone's window runs to 1.4 s inclusive.
std::string ClipFlashAndBeep() {
  return Fixture(
      "engine_flash_beep.avi",
      {"-f", "lavfi", "-i",
       "color=c=black:s=160x120:r=25:d=3,drawbox=c=white:t=fill:enable='between(t,1,1.39)'", "-f",
       "lavfi", "-i", "aevalsrc='if(between(t,1,1.4),0.5*sin(2*PI*1000*t),0)':s=48000:d=3", "-c:v",
       "mpeg4", "-q:v", "2", "-c:a", "pcm_s16le"});
}

std::string Clip30sAv() {
  return AvClip("engine_av_30s.mp4", 30);
}
std::string Clip10sAv() {
  return AvClip("engine_av_10s.mp4", 10);
}
std::string Clip5sAv() {
  return AvClip("engine_av_5s.mp4", 5);
}
std::string MotionClip640x360(int seconds) {
  const std::string d = std::to_string(seconds);
  return Fixture(
      "motion_640x360_" + d + "s.mp4",
      {"-f", "lavfi", "-i", "testsrc2=size=640x360:rate=25:duration=" + d, "-f", "lavfi", "-i",
       "anoisesrc=color=pink:amplitude=0.3:sample_rate=48000:duration=" + d, "-c:v", "libx264",
       "-preset", "ultrafast", "-b:v", "6M", "-c:a", "aac", "-b:a", "192k", "-shortest"});
}
std::string Clip4sGrey25fps() {
  return Fixture("engine_grey_4s.avi", {"-f", "lavfi", "-i", "color=c=gray:size=160x120:rate=25",
                                        "-t", "4", "-c:v", "mpeg4", "-q:v", "2"});
}

// Applying the input option lines again before every input means each input is opened with the
// same options. Blank keys from ParseOptionLines are skipped. An ASSERT here returns only from
// this function, and OpenOutput must return a positive value to pass.
void OpenTask(media::TCustomTranscoder& task, const TaskFiles& files) {
  task.ApplyOption("v", "-1");
  for (const auto& input : files.Inputs) {
    for (const auto& line : media::ParseOptionLines(files.InputOptions))
      if (!line.Key.empty()) task.ApplyOption(line.Key, line.Value);
    ASSERT_TRUE(task.OpenInput(input)) << task.ErrorText();
  }
  for (const auto& line : media::ParseOptionLines(files.OutputOptions))
    if (!line.Key.empty()) task.ApplyOption(line.Key, line.Value);
  ASSERT_GT(task.OpenOutput(files.Output, files.Join), 0) << task.ErrorText();
}

// Returns the engine's exception text when Transcode throws. In that case `finished` is left
// unwritten, because it is filled only after a clean run.
std::string RunTask(const TaskFiles& files,
                    const std::function<void(media::TCustomTranscoder&)>& prepare, bool* finished) {
  media::TCustomTranscoder task;
  OpenTask(task, files);
  if (prepare) prepare(task);
  try {
    task.Transcode();
  } catch (const media::EngineException& e) {
    return e.what();
  }
  if (finished != nullptr) *finished = task.Finished();
  return "";
}

// With default=nw=1 ffprobe prints "duration=12.34", so the number is read after the first '='.
// The result is -1 when no such line comes back.
double ProbeDuration(const std::string& file, const std::string& stream) {
  const std::string text =
      FfprobeEntries(file, stream.empty() ? "format=duration" : "stream=duration", stream);
  const auto at = text.find('=');
  return at == std::string::npos ? -1.0 : std::atof(text.c_str() + at + 1);
}

// A 16 x 16 crop in 8-bit grey is exactly 256 bytes, and a shorter output means nothing decoded.
// The mean is integer division, so 256 bytes summing to 32 000 give 125.
int CornerLuma(const std::string& file) {
  std::string out;
  RunProgram({"ffmpeg", "-v", "error", "-i", file, "-vf", "crop=16:16:0:0", "-frames:v", "1", "-f",
              "rawvideo", "-pix_fmt", "gray", "-"},
             &out);
  if (out.size() < 256) return -1;
  int sum = 0;
  for (unsigned char c : out.substr(0, 256)) sum += c;
  return sum / 256;
}

// csv=p=0 gives "pts_time,duration_time" per packet. Lines starting with 'N' (a time of N/A) are
// skipped, and a line without a comma counts as zero duration. Start begins at 1e9 and End at
// -1e9, so a stream without packets comes back with Start above End.
StreamSpan ProbeSpan(const std::string& file, const std::string& stream) {
  std::string out;
  RunProgram({"ffprobe", "-v", "error", "-select_streams", stream, "-show_entries",
              "packet=pts_time,duration_time", "-of", "csv=p=0", file},
             &out);
  StreamSpan span{1e9, -1e9};
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    const auto comma = line.find(',');
    if (line.empty() || line[0] == 'N') continue;
    const double pts = std::atof(line.c_str());
    const double duration = comma == std::string::npos ? 0 : std::atof(line.c_str() + comma + 1);
    span.Start = std::min(span.Start, pts);
    span.End = std::max(span.End, pts + duration);
  }
  return span;
}

std::vector<double> ProbePacketTimes(const std::string& file, const std::string& stream) {
  std::string out;
  RunProgram({"ffprobe", "-v", "error", "-select_streams", stream, "-show_entries",
              "packet=pts_time", "-of", "csv=p=0", file},
             &out);
  std::vector<double> times;
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line))
    if (!line.empty()) times.push_back(std::atof(line.c_str()));
  return times;
}

// asetpts=PTS-STARTPTS makes `from` and `to` count from the first decoded sample. volumedetect
// reports on stderr at info level, hence "-v info" and the captured error text; the 13 skipped
// characters are the length of "mean_volume: ".
double MeanVolume(const std::string& file, double from, double to) {
  std::string err;
  const std::string filter = "asetpts=PTS-STARTPTS,atrim=start=" + std::to_string(from) +
                             ":end=" + std::to_string(to) + ",volumedetect";
  RunProgram({"ffmpeg", "-v", "info", "-nostats", "-i", file, "-map", "0:a:0", "-af", filter, "-f",
              "null", "-"},
             nullptr, &err);
  const auto at = err.find("mean_volume: ");
  return at == std::string::npos ? 1000.0 : std::atof(err.c_str() + at + 13);
}

// The order is: a Matroska context, a DVB encoder opened with a millisecond time base and a 320 x
// 240 canvas, a stream copying its parameters, and the header. Then one encoded cue is written as
// a single packet. The trailer must be written before the I/O is closed and the contexts are
// freed.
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

  // Every pixel of the 16 x 8 block holds palette index 1, so the whole block draws in one palette
  // colour.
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
  // AVSubtitle.pts is in AV_TIME_BASE (microseconds), so 1500 ms becomes 1 500 000. The packet
  // below uses the stream's millisecond time base, where it stays 1500.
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

double IntegratedLoudness(const std::string& file) {
  std::string err;
  RunProgram({"ffmpeg", "-v", "info", "-nostats", "-i", file, "-map", "0:a:0", "-af", "ebur128",
              "-f", "null", "-"},
             nullptr, &err);
  // The summary at the end: "Integrated loudness:\n    I:         -16.1 LUFS".
  const auto summary = err.rfind("Integrated loudness:");
  if (summary == std::string::npos) return 1000.0;
  const auto at = err.find("I:", summary);
  return at == std::string::npos ? 1000.0 : std::atof(err.c_str() + at + 2);
}

// The -s option scales every picture to 320 x 240 grey, so pictures from differently sized files
// stay comparable. Anything but exactly 76 800 bytes returns "".
std::string GreyPicture(const std::string& file, double seconds) {
  // Decoded from the start (the seek is on the output side): the tool's
  // own input seek is not exact in every container.
  std::vector<std::string> args = {"ffmpeg", "-v", "error", "-i", file};
  if (seconds >= 0) args.insert(args.end(), {"-ss", std::to_string(seconds)});
  args.insert(args.end(),
              {"-frames:v", "1", "-s", "320x240", "-f", "rawvideo", "-pix_fmt", "gray", "-"});
  std::string out;
  RunProgram(args, &out);
  return out.size() == 320 * 240 ? out : "";
}

// Returns the mean per-byte absolute difference. For example, pictures differing by 10 in every
// byte give 10, identical pictures give 0, and a missing or mismatched picture gives 255.
double PictureDifference(const std::string& a, const std::string& b) {
  if (a.empty() || a.size() != b.size()) return 255;
  double sum = 0;
  for (size_t i = 0; i < a.size(); ++i)
    sum += std::abs(static_cast<unsigned char>(a[i]) - static_cast<unsigned char>(b[i]));
  return sum / static_cast<double>(a.size());
}

}  // namespace testsupport
