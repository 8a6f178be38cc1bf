// Statistics of video encoding: the two-pass log (pass 1 keeps the
// encoder's statistics text of every coded picture, pass 2 hands the whole
// log back to the encoder), the statistics file with one line per coded
// picture (vstats, vstats_file), and the QP histogram and PSNR parts of the
// progress line.
//
// The encoder reports each coded picture's quality, type and, with the
// PSNR flag, its squared-error sums per plane in the packet's quality side
// data; NoteEncodedPicture keeps them on the output stream.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#include "media/binding/entry_table.h"
#include "media/engine/engine_exception.h"
#include "media/engine/transcode_records.h"
#include "media/engine/transcoder.h"

namespace media {
namespace {

// Builds a signed 32-bit value from four little-endian bytes; the top byte is widened to unsigned
// first so that shifting it by 24 cannot overflow int.
int32_t ReadLe32(const uint8_t* p) {
  return static_cast<int32_t>(p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24);
}

// Reads from the highest byte p[7] down to p[0], shifting left each time, so p[0] ends up as the
// lowest byte.
int64_t ReadLe64(const uint8_t* p) {
  uint64_t value = 0;
  for (int i = 7; i >= 0; --i) value = value << 8 | p[i];
  return static_cast<int64_t>(value);
}

// Gives the letter for the statistics file's type= field; the SI, SP and BI types get lower-case
// letters, and any other value gives '?'.
char PictureTypeLetter(int type) {
  switch (type) {
    case AV_PICTURE_TYPE_I:
      return 'I';
    case AV_PICTURE_TYPE_P:
      return 'P';
    case AV_PICTURE_TYPE_B:
      return 'B';
    case AV_PICTURE_TYPE_S:
      return 'S';
    case AV_PICTURE_TYPE_SI:
      return 'i';
    case AV_PICTURE_TYPE_SP:
      return 'p';
    case AV_PICTURE_TYPE_BI:
      return 'b';
    default:
      return '?';
  }
}

// Expects an error already divided by the peak (pixel count times 255²); for example, 0.001 gives
// 30 dB.
double Psnr(double error) {
  return -10.0 * std::log10(error);
}

// Opens the statistics file on the first coded picture, truncating it, and then keeps it open for
// later lines; an open or write failure raises an error.
void WriteStatisticsLine(TCustomTranscoder& task, TOutputStream& ost, const AVPacket* packet) {
  auto& files = task.Files();
  const std::string& name = task.State().VstatsFilename;
  if (!files.VstatsFile.is_open()) {
    files.VstatsFile.open(name, std::ios::out | std::ios::trunc);
    if (!files.VstatsFile.is_open()) throw EngineException("fopen fail: " + name);
  }
  const AVCodecContext* enc = ost.EncoderContext.get();
  const TVideoStatistics& stats = ost.Statistics;
  // Counted as written once it reaches the muxer, just after this.
  std::string line =
      FormatText("frame= %5d q= %2.1f ", static_cast<int>(ost.FramesWritten + 1), stats.Quality);
  // Only plane 0's error from the last picture is used here, divided by width × height × 255².
  if (enc->flags & AV_CODEC_FLAG_PSNR)
    line += FormatText("PSNR= %6.2f ", Psnr(static_cast<double>(stats.LastError[0]) /
                                            (enc->width * enc->height * 255.0 * 255.0)));
  line += FormatText("f_size= %6d ", packet->size);
  // Gives the packet's time in seconds (for example, pts 250 at time base 1/25 is 10 s), at least
  // 0.01 so that the average below never divides by zero.
  const double time = std::max(packet->pts != AV_NOPTS_VALUE
                                   ? static_cast<double>(packet->pts) * av_q2d(enc->time_base)
                                   : 0.0,
                               0.01);
  // Spreads this packet's bits over one frame's duration: 5000 bytes at 1/25 gives 5000·8·25/1000
  // = 1000 kbit/s.
  const double bitrate = packet->size * 8 / av_q2d(enc->time_base) / 1000.0;
  const double average = static_cast<double>(files.VideoBytes) * 8 / time / 1000.0;
  line += FormatText("s_size= %8.0fkB time= %0.3f br= %7.1fkbits/s avg_br= %7.1fkbits/s ",
                     static_cast<double>(files.VideoBytes) / 1024, time, bitrate, average);
  line += FormatText("type= %c\n", PictureTypeLetter(stats.PictureType));
  files.VstatsFile << line;
  files.VstatsFile.flush();
  if (!files.VstatsFile) throw EngineException("fopen fail: " + name);
}

}  // namespace

// Does nothing unless a pass flag is set. The name is the prefix (or the default), then "-" and
// the stream index, then ".log", cut to 1023 characters. It must run before the encoder opens,
// because pass 2 points stats_in into PassStats, which must then stay unchanged.
void OpenPassLog(TCustomTranscoder& task, TOutputStream& ost, int overallIndex) {
  AVCodecContext* enc = ost.EncoderContext.get();
  if (!(enc->flags & (AV_CODEC_FLAG_PASS1 | AV_CODEC_FLAG_PASS2))) return;
  const std::string& prefix = task.Files().Outputs[ost.FileIndex].Settings.PassLogFilename;
  std::string name = (prefix.empty() ? std::string("ffmpeg2pass") : prefix) + "-" +
                     std::to_string(overallIndex) + ".log";
  if (name.size() > 1023) name.resize(1023);
  // libx264 keeps its own statistics file: give it the same name.
  if (std::string(ost.Encoder->name) == "libx264" && enc->priv_data != nullptr) {
    uint8_t* current = nullptr;
    if (lib::av_opt_get(enc->priv_data, "stats", 0, &current) >= 0 &&
        (current == nullptr || *current == 0))
      lib::av_opt_set(enc->priv_data, "stats", name.c_str(), 0);
    lib::av_free(current);
  }
  // When both flags are set, only the pass-1 log is opened.
  if (enc->flags & AV_CODEC_FLAG_PASS1) {
    ost.Statistics.PassLog.open(name, std::ios::out | std::ios::binary | std::ios::trunc);
    if (!ost.Statistics.PassLog.is_open())
      throw EngineException::Format("Cannot write log file %s for pass-1 encoding", name.c_str());
    return;
  }
  std::ifstream in(name, std::ios::in | std::ios::binary);
  if (!in.is_open())
    throw EngineException::Format(
        "Cannot read file: Error reading log file \"%s\" for pass-2 encoding", name.c_str());
  try {
    ost.Statistics.PassStats.assign(std::istreambuf_iterator<char>(in),
                                    std::istreambuf_iterator<char>());
  } catch (const std::bad_alloc&) {
    throw EngineException::Format(
        "Could not allocate file buffer: Error reading log file \"%s\" for pass-2 encoding",
        name.c_str());
  }
  // bad() reports a failed read, not the normal end of the file.
  if (in.bad())
    throw EngineException::Format(
        "Cannot read file: Error reading log file \"%s\" for pass-2 encoding", name.c_str());
  // The encoder reads it while it opens; the stream owns the text.
  enc->stats_in = ost.Statistics.PassStats.data();
}

// The quality side data holds the lambda in bytes 0–3 (divided by FF_QP2LAMBDA to give a QP), the
// picture type in byte 4, the error count in byte 5, and 64-bit error sums from byte 8 on. The
// encoder's stats_out text is appended to the pass-1 log for each packet.
void NoteEncodedPicture(TCustomTranscoder& task, TOutputStream& ost, const AVPacket* packet) {
  TVideoStatistics& stats = ost.Statistics;
  size_t size = 0;
  const uint8_t* data = lib::av_packet_get_side_data(packet, AV_PKT_DATA_QUALITY_STATS, &size);
  if (data != nullptr && size >= 4) {
    stats.Quality = static_cast<float>(ReadLe32(data)) / FF_QP2LAMBDA;
    ost.LastQuality = stats.Quality;
  }
  if (data != nullptr && size >= 5) stats.PictureType = data[4];
  if (data != nullptr && size >= 6) {
    const int count = std::min<int>(data[5], 3);
    // Error i occupies bytes 8+8i up to 16+8i, so 24 bytes of side data allow two errors even if
    // byte 5 says three.
    for (int i = 0; i < count && size >= 8 + 8 * static_cast<size_t>(i + 1); ++i) {
      stats.LastError[i] = ReadLe64(data + 8 + 8 * i);
      stats.TotalError[i] += stats.LastError[i];
    }
  }
  const AVCodecContext* enc = ost.EncoderContext.get();
  if (stats.PassLog.is_open() && enc->stats_out != nullptr) {
    stats.PassLog << enc->stats_out;
    if (!stats.PassLog) throw EngineException("Cannot write log file for pass-1 encoding");
    stats.PassLogWritten = true;
  }
  if (!task.State().VstatsFilename.empty()) WriteStatisticsLine(task, ost, packet);
}

// Writes stats_out only when no packet has written it yet; later calls, or calls after packets
// were logged, return at once.
void FinishPassLog(TOutputStream& ost) {
  TVideoStatistics& stats = ost.Statistics;
  const AVCodecContext* enc = ost.EncoderContext.get();
  if (!stats.PassLog.is_open() || stats.PassLogWritten || enc == nullptr ||
      enc->stats_out == nullptr)
    return;
  stats.PassLog << enc->stats_out;
  stats.PassLog.flush();
  if (!stats.PassLog) throw EngineException("Cannot write log file for pass-1 encoding");
  stats.PassLogWritten = true;
}

// Each call adds q, rounded and clamped to 0–51, to the histogram, so every report counts. Only
// the first 32 slots are printed, each as the rounded log2 of its count plus one; for example, 7
// counts print '3'.
std::string QualityReportText(TCustomTranscoder& task, TOutputStream& ost, float q, bool final) {
  auto& files = task.Files();
  const TOptionState& state = task.State();
  std::string text;
  if (state.QpHistogram) {
    const int slot = std::clamp(static_cast<int>(std::lrint(q)), 0, 51);
    ++files.QpHistogram[slot];
    for (int i = 0; i < 32; ++i)
      text += FormatText("%X", static_cast<int>(std::lrint(std::log2(files.QpHistogram[i] + 1))));
  }
  const AVCodecContext* enc = ost.EncoderContext.get();
  if (state.DoPsnr && enc != nullptr && (enc->flags & AV_CODEC_FLAG_PSNR)) {
    const TVideoStatistics& stats = ost.Statistics;
    double sum = 0, scaleSum = 0;
    text += "PSNR=";
    const char letters[] = "YUV";
    // Planes 1 and 2 have a quarter of the luma scale. A final report uses the error totals
    // against the scale times FramesWritten. The '*' value is the sum of the errors over the sum
    // of the scales.
    for (int i = 0; i < 3; ++i) {
      double error = static_cast<double>(final ? stats.TotalError[i] : stats.LastError[i]);
      double scale = enc->width * enc->height * 255.0 * 255.0;
      if (final) scale *= static_cast<double>(ost.FramesWritten);
      if (i > 0) scale /= 4;
      sum += error;
      scaleSum += scale;
      text += FormatText("%c:%2.2f ", letters[i], Psnr(error / scale));
    }
    text += FormatText("*:%2.2f ", Psnr(sum / scaleSum));
  }
  return text;
}

}  // namespace media
