/*
 * Maps the output dialog's list item texts to the words written into the user section. Two
 * constant tables pair a lower-cased item with its encoder name and are searched by one linear
 * Lookup. Channel and volume items are matched in code instead. The first matching row wins, and
 * no match gives none. IsContainerVideoWord tests some of the written video words, which the video
 * table writes unchanged.
 */
#include "app/output_setting_items.h"

#include <algorithm>
#include <iterator>

#include "app/ascii_text.h"
#include "app/number_text.h"

namespace app {

namespace {

// One table row: the dialog item, stored in lower case because Lookup lower-cases the item before
// comparing, and the word written for it.
struct TItemRow {
  const char* Item;  // lower case
  const char* Written;
};

constexpr TItemRow kVideoEncoderItems[] = {
    {"mpeg-4", "mpeg4"},
    {"3gp", "3gp"},
    {"3g2", "3g2"},
    {"xvid", "libxvid"},
    {"mov", "mov"},
    {"wmv1", "wmv1"},
    {"wmv2", "wmv2"},
    {"wmv3", "wmv3"},
    {"flv", "flv"},
    {"swf", "swf"},
    {"msmpeg4", "msmpeg4"},
    {"msmpeg4v1", "msmpeg4v1"},
    {"msmpeg4v2", "msmpeg4v2"},
    {"mpeg1video", "mpeg1video"},
    {"mpeg2video", "mpeg2video"},
    {"h263", "h263"},
    {"h263p", "h263p"},
    {"rawvideo", "rawvideo"},
    {"rv10", "rv10"},
    {"rv20", "rv20"},
    {"dvvideo", "dvvideo"},
    {"huffyuv", "huffyuv"},
    {"ljpeg", "ljpeg"},
    {"mjpeg", "mjpeg"},
    {"svq1", "svq1"},
    {"zlib", "zlib"},
    {"h264", "libx264"},
    {"h265", "libx265"},
    {"av1", "libsvtav1"},
    {"vp9", "libvpx-vp9"},
    {"ffv1", "ffv1"},
    {"prores 422", "prores_ks"},
    {"gif", "gif"},
    {"copy", "copy"},
};

constexpr TItemRow kAudioEncoderItems[] = {
    {"mp3", "libmp3lame"},
    {"ogg", "vorbis"},
    {"mp2", "mp2"},
    {"aac", "libfaac"},
    {"ac-3", "ac3"},
    {"flac", "flac"},
    {"alac", "alac"},
    {"libamr_nb", "libopencore_amrnb"},
    {"adpcm_swf", "adpcm_swf"},
    {"adpcm_yamaha", "adpcm_yamaha"},
    {"pcm-8bit", "pcm_s8"},
    {"pcm-16bit", "pcm_s16be"},
    {"pcm-24bit", "pcm_s24be"},
    {"pcm-32bit", "pcm_s32be"},
    {"pcm-32bit float", "pcm_f32be"},
    {"pcm-64bit float", "pcm_f64be"},
    {"ccitt a-law(8-bit)", "pcm_alaw"},
    {"ccitt mu-law(8-bit)", "pcm_mulaw"},
    {"ima adpcm(4-bit)", "adpcm_ima_qt"},
    {"gsm", "libgsm"},
    {"pcm_s16", "pcm_s16le"},
    {"pcm_u16", "pcm_u16le"},
    {"pcm_alaw", "pcm_alaw"},
    {"pcm_mulaw ", "pcm_mulaw"},  // the dialog's item ends in a blank
    {"adpcm_ms", "adpcm_ms"},
    {"adpcm_ima_wav", "adpcm_ima_wav"},
    {"wma1", "wmav1"},
    {"wma2", "wmav2"},
    {"opus", "libopus"},
    {"pcm-24bit le", "pcm_s24le"},
    {"copy", "copy"},
};

// The only percentages VolumeForItem accepts. Each maps onto a scale where 100% is 256.
constexpr int kVolumeSteps[] = {25, 50, 75, 100, 125, 150, 175, 200, 250, 300, 350, 400};

template <size_t N>
std::optional<std::string> Lookup(const TItemRow (&rows)[N], const std::string& item) {
  // Case is folded only on the item, so a row's Item must be lower case to ever match; "H264"
  // finds "libx264".
  const std::string lower = Lower(item);
  for (const TItemRow& row : rows) {
    if (lower == row.Item) return std::string(row.Written);
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> VideoEncoderForItem(const std::string& item) {
  return Lookup(kVideoEncoderItems, item);
}

std::optional<std::string> AudioEncoderForItem(const std::string& item) {
  return Lookup(kAudioEncoderItems, item);
}

std::optional<std::string> ChannelForItem(const std::string& item) {
  // Matched exactly, case included, unlike the encoder items.
  if (item == "as source") return std::string("as source");
  if (item == "mono 1 channel") return std::string("1");
  if (item == "stereo 2 channels") return std::string("2");
  return std::nullopt;
}

std::optional<std::string> VolumeForItem(const std::string& item) {
  if (item.empty()) return std::nullopt;
  int32_t v = 0;
  // The last character is dropped whatever it is. So "150%" reads 150 and gives 150 × 256 / 100 =
  // 384, "110%" is no step and gives none, and "0%" or a lone "%" gives none.
  if (!IsIntegerText(item.substr(0, item.size() - 1), &v) || v <= 0) return std::nullopt;
  for (int step : kVolumeSteps) {
    if (v == step) return std::to_string(step * 256 / 100);
  }
  return std::nullopt;
}

bool IsContainerVideoWord(const std::string& paraVideoEncoder) {
  static constexpr const char* kWords[] = {"mov", "3gp", "3g2", "flv", "swf", "wmv3"};
  // An exact, case-sensitive comparison against the written word, not the dialog item.
  return std::any_of(std::begin(kWords), std::end(kWords),
                     [&](const char* word) { return paraVideoEncoder == word; });
}

}  // namespace app
