// The output settings dialog's item tables: what a chosen list item writes
// into the user section (video and audio encoders, channels, volume). None
// when the item matches no row (the dialog then leaves the key as it is).
// Also the `paraVideoEncoder` words that stand for a container's own video
// codec.
#pragma once

#include <optional>
#include <string>

namespace app {

// The encoder word of a stream copied as it is (no decoding, no encoding).
inline constexpr const char* kStreamCopyWord = "copy";

// Item text lower-cased: "mpeg-4" -> "mpeg4", "xvid" -> "libxvid",
// "h264" -> "libx264", ...
std::optional<std::string> VideoEncoderForItem(const std::string& item);
// Item text lower-cased: "aac" -> "libfaac", "mp3" -> "libmp3lame", ...
// ("gsm" also makes the dialog write `paraSampleRate` 8000 and `paraChannel` 1).
std::optional<std::string> AudioEncoderForItem(const std::string& item);
// Exact text: "as source", "mono 1 channel" -> "1", "stereo 2 channels" -> "2".
std::optional<std::string> ChannelForItem(const std::string& item);
// The item without its last character, 25 .. 400 of the dialog's steps:
// "100%" -> "256" (v × 256 / 100).
std::optional<std::string> VolumeForItem(const std::string& item);

// `paraVideoEncoder` words that leave the choice to the container's default
// video codec: "mov", "3gp", "3g2", "flv", "swf", "wmv3".
bool IsContainerVideoWord(const std::string& paraVideoEncoder);

}  // namespace app
