#include "app/file_info_model.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>

#include "media/engine/media_converter.h"
#include "platform/file_kind.h"

namespace app {
namespace {

// Byte offset of the n-th character (UTF-8 code point) of text.
size_t CharacterOffset(const std::string& text, size_t n) {
  size_t offset = 0;
  for (size_t count = 0; offset < text.size(); ++offset) {
    if ((static_cast<unsigned char>(text[offset]) & 0xC0) == 0x80) continue;
    if (count++ == n) return offset;
  }
  return text.size();
}

size_t CharacterCount(const std::string& text) {
  size_t count = 0;
  for (char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return count;
}

// The extension with its point, "" when the name has none.
std::string Extension(const std::string& path) {
  const size_t dot = path.rfind('.');
  const size_t slash = path.rfind('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  return path.substr(dot);
}

}  // namespace

std::string FileInfoDurationText(int64_t microseconds) {
  char text[64];
  std::snprintf(text, sizeof text, "%" PRId64 ".%.3" PRId64, microseconds / 1000000,
                microseconds / 1000 % 1000);
  return std::string(text) + " Second";
}

bool IsShortenedFileInfoName(const std::string& path) {
  return CharacterCount(path) >= static_cast<size_t>(kFileInfoNameLimit);
}

std::string FileInfoNameText(const std::string& path) {
  if (!IsShortenedFileInfoName(path)) return path;
  return path.substr(0, CharacterOffset(path, kFileInfoNameKept)) + ".." + Extension(path) + "  ";
}

std::string FileInfoFrameRateText(int32_t num, int32_t den) {
  if (num <= 0 || den <= 0) return "";
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", static_cast<double>(num) / den);
  std::string shown = text;
  shown.erase(shown.find_last_not_of('0') + 1);
  if (shown.back() == '.') shown.pop_back();
  return shown;
}

std::string FileInfoFrameCountText(int64_t statedCount, int64_t duration, int32_t num,
                                   int32_t den) {
  const bool timed = duration > 0 && num > 0 && den > 0;
  const double reckoned = timed ? static_cast<double>(duration) * num / den / 1e6 : 0;
  // A stated count far from what the duration gives comes from a damaged
  // or guessed header; the reckoning is nearer the truth then.
  if (statedCount > 0 && (!timed || (statedCount >= reckoned / 2 && statedCount <= reckoned * 2)))
    return std::to_string(statedCount);
  if (!timed) return "";
  return std::to_string(std::llround(reckoned));
}

std::string FileInfoBitRateText(int64_t bitsPerSecond) {
  if (bitsPerSecond <= 0) return "";
  return std::to_string(std::llround(static_cast<double>(bitsPerSecond) / 1000)) + " kbit/s";
}

std::string AudioFormatFromInfoText(const std::string& infoText) {
  const size_t audio = infoText.find("Audio:");
  if (audio == std::string::npos) return "";
  const size_t start = audio + 7;
  if (start > infoText.size()) return "";
  // The name ends at the next comma; a line without one ends it at the
  // line's end.
  size_t end = infoText.find_first_of(",\r\n", start);
  if (end == std::string::npos) end = infoText.size();
  return infoText.substr(start, end - start);
}

void TFileInfoModel::Show(media::TMediaConverter& converter, const std::string& fileName) {
  texts_.Name.clear();
  texts_.Duration.clear();
  if (fileName.empty() || !platform::NotRegularFileText(fileName).empty()) return;

  converter.ClearTasks();
  media::TInputOptions inputOptions;
  media::ResetInputOptions(inputOptions);
  const int task = converter.AddTask(fileName, &inputOptions);
  media::TAVProbe& probe = converter.Probe();
  probe.LoadFile(fileName);
  if (probe.VideoStreamCount() <= 0) return;

  // The stream values come from the task's own probe of the input; when the
  // converter could not make the task, the dialog's probe stands in.
  media::TAVProbe* streams = task >= 0 ? converter.AVProbe(task, 0) : nullptr;
  if (streams == nullptr) streams = &probe;

  texts_.Name = FileInfoNameText(fileName);
  texts_.WideName = IsShortenedFileInfoName(fileName);
  media::TFileStreamInfo fileInfo;
  probe.GetFileStreamInfo(fileInfo);
  texts_.Duration = FileInfoDurationText(fileInfo.Duration);

  if (probe.IsVideoStream(probe.FirstVideoStream())) {
    media::TVideoStreamInfo video;
    streams->GetVideoStreamInfo(probe.FirstVideoStream(), video);
    // The video codec's short name ("h264"), not the container's list of
    // names; the probe gives it with its long name in brackets.
    texts_.Format = video.CodecName.substr(0, video.CodecName.find('('));
    texts_.Resolution = std::to_string(video.Width) + "x" + std::to_string(video.Height);
    texts_.VideoBitRate = FileInfoBitRateText(video.BitRate);
    texts_.FrameRate = FileInfoFrameRateText(video.FrameRateNum, video.FrameRateDen);
    // Containers such as Matroska keep no stream duration: the file's
    // stands in.
    const int64_t duration = video.Duration > 0 ? video.Duration : fileInfo.Duration;
    texts_.TotalFrame =
        FileInfoFrameCountText(video.FrameCount, duration, video.FrameRateNum, video.FrameRateDen);
  } else {
    texts_.Format.clear();
    texts_.Resolution.clear();
    texts_.VideoBitRate.clear();
    texts_.FrameRate.clear();
    texts_.TotalFrame.clear();
  }

  if (!probe.IsAudioStream(probe.FirstAudioStream())) {
    texts_.AudioFormat.clear();
    texts_.AudioBitRate.clear();
    texts_.SampleRate.clear();
    texts_.Channel.clear();
    return;
  }
  media::TAudioStreamInfo audio;
  streams->GetAudioStreamInfo(probe.FirstAudioStream(), audio);
  texts_.AudioBitRate = FileInfoBitRateText(audio.BitRate);
  texts_.SampleRate = std::to_string(audio.SampleRate);
  texts_.Channel = std::to_string(audio.Channels);
  texts_.AudioFormat = AudioFormatFromInfoText(probe.GetInfoText());
}

}  // namespace app
