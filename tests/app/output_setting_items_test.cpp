// The output settings dialog's item tables: encoder items without regard to
// letter case, exact channel items, volume steps, container video words.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/output_setting_items.h"

namespace {

// Only the letter case is ignored: "MPEG-4" and "mpeg-4" match the same item, but "MPEG4" and
// "H.264" are spelled differently from any item and give nothing, as does the empty item.
TEST(DialogItems, VideoAndAudioEncoderItemsIgnoreLetterCase) {
  struct Case {
    const char* item;
    std::optional<std::string> written;
  };
  const Case video[] = {
      {"MPEG-4", "mpeg4"},     {"mpeg-4", "mpeg4"},     {"XVID", "libxvid"},
      {"H264", "libx264"},     {"H263", "h263"},        {"MPEG2VIDEO", "mpeg2video"},
      {"WMV2", "wmv2"},        {"wmv3", "wmv3"},        {"MOV", "mov"},
      {"H.264", std::nullopt}, {"MPEG4", std::nullopt}, {"", std::nullopt},
  };
  for (const Case& c : video) {
    SCOPED_TRACE(c.item);
    EXPECT_EQ(app::VideoEncoderForItem(c.item), c.written);
  }
  // The audio items are matched whole, blanks included. "pcm_mulaw " with its trailing blank maps
  // to pcm_mulaw, while the same text without the blank finds nothing, and "AC3" misses the item
  // "AC-3".
  const Case audio[] = {
      {"AAC", "libfaac"},
      {"MP3", "libmp3lame"},
      {"OGG", "vorbis"},
      {"AC-3", "ac3"},
      {"GSM", "libgsm"},
      {"WMA2", "wmav2"},
      {"PCM-16bit", "pcm_s16be"},
      {"PCM_S16", "pcm_s16le"},
      {"CCITT mu-Law(8-bit)", "pcm_mulaw"},
      {"libamr_nb", "libopencore_amrnb"},
      {"pcm_mulaw ", "pcm_mulaw"},
      {"pcm_mulaw", std::nullopt},  // the table's item ends in a blank
      {"AC3", std::nullopt},
  };
  for (const Case& c : audio) {
    SCOPED_TRACE(c.item);
    EXPECT_EQ(app::AudioEncoderForItem(c.item), c.written);
  }
}

// Channel items must match exactly: a capital letter or a trailing blank gives nothing.
TEST(DialogItems, ChannelItemsAreExactAndVolumeItemsScale) {
  struct Case {
    const char* item;
    std::optional<std::string> written;
  };
  const Case channels[] = {
      {"as source", "as source"},           {"mono 1 channel", "1"},
      {"stereo 2 channels", "2"},           {"Mono 1 channel", std::nullopt},
      {"stereo 2 channels ", std::nullopt},
  };
  for (const Case& c : channels) {
    SCOPED_TRACE(c.item);
    EXPECT_EQ(app::ChannelForItem(c.item), c.written);
  }
  // Volume steps scale so that 100% is 256: 25% gives 64, 150% gives 384 and 400% gives 1024. 110%
  // and 0% are no steps, and the bare "100" gives nothing, while "150x" still gives 384.
  const Case volumes[] = {
      {"25%", "64"},       {"100%", "256"},        {"150%", "384"},        {"150x", "384"},
      {"400%", "1024"},    {"110%", std::nullopt}, {"0%", std::nullopt},   {"100", std::nullopt},
      {"%", std::nullopt}, {"", std::nullopt},     {"-25%", std::nullopt},
  };
  for (const Case& c : volumes) {
    SCOPED_TRACE(c.item);
    EXPECT_EQ(app::VolumeForItem(c.item), c.written);
  }
  // The word check is case-sensitive: "swf" passes but "SWF" does not.
  EXPECT_TRUE(app::IsContainerVideoWord("swf"));
  EXPECT_FALSE(app::IsContainerVideoWord("SWF"));
  EXPECT_FALSE(app::IsContainerVideoWord("mpeg4"));
}

}  // namespace
