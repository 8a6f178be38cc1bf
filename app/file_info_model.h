// The file information dialog without widgets: the container, duration and
// the first video and audio stream's properties of a job's source file as
// the texts the dialog shows, read with a converter of the dialog's own.
#pragma once

#include <cstdint>
#include <string>

namespace media {
class TMediaConverter;
}

namespace app {

// Paths shorter than this are shown whole.
inline constexpr int kFileInfoNameLimit = 46;
// A longer path keeps this many characters before ".." and its extension.
inline constexpr int kFileInfoNameKept = 40;

// Seconds with three decimals: 12 345 678 us gives "12.345 Second".
std::string FileInfoDurationText(int64_t microseconds);
// The path itself when it has fewer than 46 characters; otherwise its first
// 40 characters, "..", its extension (with the point) and two spaces.
std::string FileInfoNameText(const std::string& path);
bool IsShortenedFileInfoName(const std::string& path);
// A frame rate as a decimal number with at most three decimals and no
// trailing zeros: 25/1 gives "25", 30000/1001 "29.97", 24000/1001 "23.976";
// "" when the rate is not known (either part 0 or below).
std::string FileInfoFrameRateText(int32_t num, int32_t den);
// The number of frames of a video stream: the count the container states
// when there is one and it lies within half and twice of duration x rate,
// otherwise duration (microseconds) x rate rounded; "" when neither is known.
std::string FileInfoFrameCountText(int64_t statedCount, int64_t duration, int32_t num, int32_t den);
// A bit rate in kilobits per second: 128 000 bit/s gives "128 kbit/s"
// (rounded); "" when it is not known (0 or below).
std::string FileInfoBitRateText(int64_t bitsPerSecond);
// The audio codec name of the probe's information text: what follows the
// first "Audio: " up to the next ","; "" when there is no "Audio:".
std::string AudioFormatFromInfoText(const std::string& infoText);

// What the dialog shows. The boxes keep their texts from one showing to the
// next when a file turns out to have no video stream.
struct TFileInfoTexts {
  std::string Name;                      // lblSourceName
  bool WideName = false;                 // the name was shortened: the label is made wider
  std::string Duration;                  // lblFileLength
  std::string Format;                    // edtFormat: the video stream's codec
  std::string Resolution, VideoBitRate;  // bit rates in kbit/s
  std::string FrameRate;                 // frames per second, "29.97"
  std::string TotalFrame;                // number of frames of the stream
  std::string AudioFormat, AudioBitRate, SampleRate, Channel;
};

class TFileInfoModel {
 public:
  const TFileInfoTexts& Texts() const { return texts_; }

  // Showing for `fileName` (empty when the job list is empty): clears the
  // name and duration, then lets `converter` open the file as a task and
  // with its own probe and fills the texts. A file without a video stream
  // leaves every box as the previous showing left it; a file without audio
  // empties the audio boxes. Raises what the converter's probe raises when
  // the media libraries are not loaded.
  void Show(media::TMediaConverter& converter, const std::string& fileName);

 private:
  TFileInfoTexts texts_;
};

}  // namespace app
