#include "cli/command_info.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>

#include "cli/media_libraries.h"
#include "media/probe/av_probe.h"
#include "platform/file_kind.h"

namespace cli {
namespace {

// The probe's lines end in CR LF; a terminal wants LF.
std::string WithLineFeeds(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i)
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) out += text[i];
  return out;
}

// The fields audio and video stream records share.
template <typename Info>
void AddStreamCommon(nlohmann::ordered_json& record, const Info& s) {
  record["language"] = s.Language;
  record["codec"] = s.CodecName;
  record["stream_start_time"] = s.StreamStartTime;
  record["start_time"] = s.StartTime;
  record["stream_duration"] = s.StreamDuration;
  record["duration"] = s.Duration;
  record["bit_rate"] = s.BitRate;
}

// A ratio to six significant digits (1.33333), which is all it is good
// for; a value that is not finite has no JSON number and is written as
// null.
nlohmann::ordered_json RealValue(double value) {
  if (!std::isfinite(value)) return nullptr;
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", value);
  return std::strtod(text, nullptr);
}

// The file's record: its names and size, the container's information and
// the audio and video streams, keys in this order.
nlohmann::ordered_json FileRecord(media::TAVProbe& probe) {
  media::TFileStreamInfo file;
  probe.GetFileStreamInfo(file);
  nlohmann::ordered_json record;
  record["file"] = probe.GetFileName();
  record["format"] = probe.GetFormatName();
  record["size"] = probe.FileSize();
  nlohmann::ordered_json& info = record["info"];
  info["start_time"] = file.StartTime;
  info["duration"] = file.Duration;
  info["bit_rate"] = file.BitRate;
  info["time_stamp"] = file.TimeStamp;
  info["year"] = file.Year;
  info["track"] = file.Track;
  info["title"] = file.Title;
  info["author"] = file.Author;
  info["copyright"] = file.Copyright;
  info["comment"] = file.Comment;
  info["album"] = file.Album;
  info["genre"] = file.Genre;
  nlohmann::ordered_json& audio = record["audio"] = nlohmann::ordered_json::array();
  for (int i = 0; i < probe.StreamCount(); ++i) {
    if (!probe.IsAudioStream(i)) continue;
    media::TAudioStreamInfo a;
    probe.GetAudioStreamInfo(i, a);
    nlohmann::ordered_json stream;
    stream["index"] = i;
    AddStreamCommon(stream, a);
    stream["channels"] = a.Channels;
    stream["sample_rate"] = a.SampleRate;
    stream["sample_format"] = a.SampleFormat;
    audio.push_back(std::move(stream));
  }
  nlohmann::ordered_json& video = record["video"] = nlohmann::ordered_json::array();
  for (int i = 0; i < probe.StreamCount(); ++i) {
    if (!probe.IsVideoStream(i)) continue;
    media::TVideoStreamInfo v;
    probe.GetVideoStreamInfo(i, v);
    nlohmann::ordered_json stream;
    stream["index"] = i;
    AddStreamCommon(stream, v);
    stream["width"] = v.Width;
    stream["height"] = v.Height;
    stream["display_aspect_ratio"] = RealValue(v.DisplayAspectRatio);
    stream["pixel_format"] = v.PixelFormat;
    stream["frame_rate_num"] = v.FrameRateNum;
    stream["frame_rate_den"] = v.FrameRateDen;
    video.push_back(std::move(stream));
  }
  return record;
}

struct InfoArgs {
  bool asJson = false;
  std::string folder = DefaultLibraryFolder();
  std::vector<std::string> files;
};

int RunInfo(const InfoArgs& args) {
  const std::vector<std::string>& files = args.files;
  if (!LoadMediaLibraries(media::ConverterLibraries, args.folder)) return 1;

  media::TAVProbe probe;
  bool failed = false;
  bool shownAny = false;
  nlohmann::ordered_json records = nlohmann::ordered_json::array();
  for (size_t n = 0; n < files.size(); ++n) {
    // A named pipe or device would block the open; stat() tells first.
    if (const std::string refused = platform::NotRegularFileText(files[n]); !refused.empty()) {
      std::cerr << "vvc-cli: info: " << refused << "\n";
      failed = true;
      continue;
    }
    if (!probe.LoadFile(files[n])) {
      std::cerr << probe.LastErrMsg() << "\n";
      failed = true;
      continue;
    }
    if (args.asJson) {
      records.push_back(FileRecord(probe));
    } else {
      if (shownAny) std::cout << "\n";
      std::cout << WithLineFeeds(probe.GetInfoText());
      shownAny = true;
    }
    probe.CloseFile();
  }
  // Names and tags that are not UTF-8 get U+FFFD for their bad bytes, so
  // the output stays valid JSON.
  if (args.asJson)
    std::cout << records.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace)
              << "\n";
  return failed ? 1 : 0;
}

}  // namespace

Command AddInfoCommand(CLI::App& app) {
  CLI::App* command = AddCommand(app, "info", "[--json] [--library-dir DIR] [--] FILE...",
                                 "describe media files (container, streams)");
  auto args = std::make_shared<InfoArgs>();
  command->add_flag("--json", args->asJson, "write the description as JSON");
  AddLibraryFolderOption(*command, args->folder);
  command->add_option("FILE", args->files, "media files")->type_name("");
  return {.Options = command, .Files = &args->files, .Run = [command, args] {
            if (args->files.empty()) return UsageError(*command, "no file given");
            return RunInfo(*args);
          }};
}

}  // namespace cli
