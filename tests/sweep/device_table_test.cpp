// The device table: every catalogue entry that writes video converts three
// short generated sources - 1280 x 720 with square pixels, 720 x 576 PAL
// showing 16:9 (pixels 64:45), 480 x 640 portrait - through `vvc-cli
// convert` with the shipped preset and settings files, and ffprobe checks
// each output against the facts of the entry's device: container and brand,
// codec, profile and level, CABAC and B-frames of H.264 (from the stream and
// the encoder's info string), the FourCC of AVI, the frame size, the shape
// of the picture inside the frame (the non-black box the ffmpeg tool's
// cropdetect finds, times the pixel aspect, against the source's display
// aspect), the display aspect of disc and DV frames and the video bit rate
// against the device's maximum. dvdauthor must take the DVD outputs without
// a warning. A second table runs every zoom mode on the three shapes, into a
// smaller and a larger frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <ostream>
#include <sstream>

#include "platform/ini_file.h"
#include "tests/support/fixtures.h"

namespace {
namespace fs = std::filesystem;

std::string ResourcesFolder() {
  return (fs::path(VVC_CLI_PATH).parent_path() / "resources").string() + "/";
}

// One catalogue entry and what its device plays.
struct TDeviceRow {
  int Code;
  const char* Container;  // the muxer: "ipod", "mp4", "psp", "dvd", ...
  const char* Codec;      // ffprobe's codec name
  const char* Profile;    // ffprobe's profile name; "" any
  int Level;              // H.264 level_idc, MPEG-2 level (8 main, 4 high); 0 any
  int Cabac;              // H.264: 1 CABAC, 0 CAVLC; -1 not H.264
  const char* Tag;        // FourCC in AVI; "" not checked
  int Width, Height;      // the entry's frame size
  int MaxKbit;            // the device's highest video bit rate
};

// The facts of the device table for each entry's default settings.
const TDeviceRow kDevices[] = {
    {0, "ipod", "mpeg4", "Simple Profile", 0, -1, "", 320, 240, 2500},
    {1, "ipod", "h264", "Constrained Baseline", 13, 0, "", 320, 240, 768},
    {2, "ipod", "mpeg4", "Simple Profile", 0, -1, "", 320, 240, 2500},
    {3, "ipod", "mpeg4", "Simple Profile", 0, -1, "", 320, 240, 2500},
    {4, "ipod", "mpeg4", "Simple Profile", 0, -1, "", 320, 240, 2500},
    {5, "mp4", "mpeg4", "Simple Profile", 0, -1, "", 640, 480, 2500},
    {6, "mp4", "mpeg4", "Simple Profile", 0, -1, "", 480, 320, 2500},
    {7, "mp4", "mpeg4", "Simple Profile", 0, -1, "", 320, 240, 2500},
    {8, "mp4", "mpeg4", "Simple Profile", 0, -1, "", 480, 272, 2500},
    {100, "mp4", "mpeg4", "Simple Profile", 0, -1, "", 480, 320, 2500},
    {101, "mp4", "mpeg4", "Simple Profile", 0, -1, "", 480, 272, 2500},
    {102, "mp4", "mpeg4", "Simple Profile", 0, -1, "", 480, 320, 2500},
    {103, "mp4", "h264", "Constrained Baseline", 30, 0, "", 640, 480, 2500},
    {104, "mp4", "h264", "Constrained Baseline", 30, 0, "", 640, 480, 2500},
    {200, "mp4", "mpeg4", "Simple Profile", 0, -1, "", 640, 480, 3000},
    {201, "mp4", "mpeg4", "Simple Profile", 0, -1, "", 640, 480, 3000},
    {202, "mp4", "mpeg4", "Simple Profile", 0, -1, "", 640, 480, 3000},
    {203, "mp4", "h264", "Constrained Baseline", 13, 0, "", 320, 240, 768},
    {204, "mp4", "h264", "Constrained Baseline", 30, 0, "", 640, 480, 2500},
    {205, "mp4", "h264", "Main", 31, 0, "", 1280, 720, 5000},
    {300, "mp4", "h264", "Constrained Baseline", 30, 0, "", 480, 320, 1500},
    {400, "psp", "mpeg4", "Simple Profile", 0, -1, "", 480, 272, 1500},
    {401, "psp", "mpeg4", "Simple Profile", 0, -1, "", 320, 240, 768},
    {402, "psp", "mpeg4", "Simple Profile", 0, -1, "", 320, 240, 768},
    {403, "psp", "h264", "Main", 30, 1, "", 480, 272, 1500},
    {404, "psp", "h264", "Main", 30, 1, "", 720, 480, 2500},
    {500, "mp4", "mpeg4", "Simple Profile", 0, -1, "", 720, 480, 8000},
    {501, "mp4", "mpeg4", "Simple Profile", 0, -1, "", 720, 480, 8000},
    {502, "mp4", "h264", "High", 41, 1, "", 1280, 720, 20000},
    {503, "mp4", "h264", "High", 41, 1, "", 1920, 1080, 20000},
    {600, "mp4", "mpeg4", "Simple Profile", 0, -1, "", 320, 240, 2500},
    {601, "mp4", "h264", "Constrained Baseline", 30, 0, "", 320, 240, 2500},
    {602, "asf", "wmv2", "", 0, -1, "", 320, 240, 3000},
    {700, "mp4", "mpeg4", "Simple Profile", 0, -1, "", 320, 240, 768},
    {701, "mp4", "h264", "Constrained Baseline", 13, 0, "", 320, 240, 768},
    {702, "asf", "wmv2", "", 0, -1, "", 320, 240, 768},
    {800, "mp4", "h264", "Constrained Baseline", 30, 0, "", 720, 480, 2500},
    {801, "mp4", "mpeg4", "Simple Profile", 0, -1, "", 720, 480, 2500},
    {802, "asf", "wmv2", "", 0, -1, "", 160, 128, 500},
    {803, "avi", "mpeg4", "", 0, -1, "XVID", 320, 240, 2500},
    {804, "avi", "mpeg4", "", 0, -1, "XVID", 480, 272, 2500},
    {805, "avi", "mpeg4", "", 0, -1, "XVID", 720, 480, 2500},
    {806, "avi", "mpeg4", "Simple Profile", 0, -1, "XVID", 480, 272, 2500},
    {900, "mp4", "h264", "Constrained Baseline", 13, 0, "", 320, 240, 768},
    {901, "mp4", "mpeg4", "Simple Profile", 0, -1, "", 320, 240, 2500},
    {902, "avi", "mpeg4", "Simple Profile", 0, -1, "xvid", 320, 240, 2500},
    {903, "avi", "mpeg4", "Simple Profile", 0, -1, "XVID", 320, 240, 2500},
    {904, "avi", "mpeg4", "Simple Profile", 0, -1, "XVID", 640, 480, 2500},
    {905, "avi", "mpeg4", "Simple Profile", 0, -1, "XVID", 320, 240, 2500},
    {906, "avi", "mpeg4", "Simple Profile", 0, -1, "XVID", 480, 272, 2500},
    {1000, "mp4", "h264", "Constrained Baseline", 13, 0, "", 320, 240, 768},
    {1001, "mp4", "mpeg4", "Simple Profile", 0, -1, "", 320, 240, 768},
    {1002, "asf", "wmv2", "", 0, -1, "", 320, 240, 768},
    {1003, "avi", "mpeg4", "Simple Profile", 0, -1, "xvid", 320, 240, 768},
    {1004, "avi", "mpeg4", "Simple Profile", 0, -1, "XVID", 128, 128, 384},
    {1005, "avi", "mpeg4", "Simple Profile", 0, -1, "XVID", 320, 240, 500},
    {1006, "avi", "mpeg4", "Simple Profile", 0, -1, "XVID", 320, 240, 800},
    {1007, "avi", "mpeg4", "Simple Profile", 0, -1, "XVID", 480, 272, 1500},
    {1008, "avi", "mpeg4", "Simple Profile", 0, -1, "XVID", 320, 240, 1500},
    {1009, "avi", "mpeg4", "", 0, -1, "XVID", 320, 240, 1500},
    {1100, "avi", "mpeg4", "Simple Profile", 0, -1, "DX50", 224, 176, 700},
    {1101, "asf", "wmv2", "", 0, -1, "", 320, 240, 768},
    {1102, "mp4", "mpeg4", "Simple Profile", 0, -1, "", 320, 240, 1500},
    {1200, "asf", "wmv2", "", 0, -1, "", 1280, 720, 15000},
    {1201, "avi", "mpeg4", "", 0, -1, "XVID", 1280, 720, 5000},
    {1202, "mp4", "mpeg4", "", 0, -1, "", 1280, 720, 5000},
    {1300, "avi", "mjpeg", "", 0, -1, "", 320, 240, 8000},
    {1301, "mov", "mjpeg", "", 0, -1, "", 320, 240, 8000},
    {1400, "3gp", "h263", "", 0, -1, "", 176, 144, 128},
    {1401, "3gp", "mpeg4", "Simple Profile", 0, -1, "", 176, 144, 384},
    {1402, "3g2", "h263", "", 0, -1, "", 176, 144, 128},
    {1403, "3g2", "mpeg4", "Simple Profile", 0, -1, "", 176, 144, 384},
    {1404, "mp4", "mpeg4", "Simple Profile", 0, -1, "", 320, 240, 768},
    {1405, "mp4", "mpeg4", "Simple Profile", 0, -1, "", 320, 240, 2000},
    {1500, "mp4", "mpeg4", "Simple Profile", 0, -1, "", 320, 240, 768},
    {1600, "mp4", "mpeg4", "Simple Profile", 0, -1, "", 320, 240, 2000},
    {1700, "asf", "wmv2", "", 0, -1, "", 320, 240, 768},
    {1701, "asf", "wmv2", "", 0, -1, "", 640, 480, 1500},
    {1702, "asf", "wmv2", "", 0, -1, "", 240, 180, 384},
    {1703, "asf", "wmv2", "", 0, -1, "", 320, 240, 768},
    {1704, "asf", "wmv2", "", 0, -1, "", 640, 480, 1500},
    {1705, "asf", "wmv2", "", 0, -1, "", 240, 180, 384},
    {1706, "asf", "wmv2", "", 0, -1, "", 320, 240, 1000},
    {1707, "asf", "wmv2", "", 0, -1, "", 320, 240, 768},
    {1800, "mov", "h264", "Main", 30, 1, "", 640, 480, 1200},
    {1900, "flv", "flv1", "", 0, -1, "", 320, 240, 1000},
    {1901, "swf", "flv1", "", 0, -1, "", 320, 240, 1000},
    {2000, "asf", "wmv2", "", 0, -1, "", 320, 240, 800},
    {2100, "avi", "mpeg4", "", 0, -1, "XVID", 1280, 720, 5000},
    {2101, "avi", "mpeg4", "", 0, -1, "DX50", 1280, 720, 8000},
    {2102, "mp4", "h264", "High", 41, 1, "", 1280, 720, 20000},
    {2103, "mov", "h264", "High", 41, 1, "", 1280, 720, 20000},
    {2104, "asf", "wmv2", "", 0, -1, "", 1280, 720, 15000},
    {2105, "mp4", "mpeg4", "", 0, -1, "", 1280, 720, 8000},
    {2106, "avi", "mpeg4", "Advanced Simple Profile", 0, -1, "xvid", 1280, 720, 5000},
    {2107, "mpeg", "mpeg2video", "Main", 4, -1, "", 1920, 1080, 19000},
    {2108, "mpegts", "mpeg2video", "Main", 4, -1, "", 1920, 1080, 19000},
    {2200, "dvd", "mpeg2video", "Main", 8, -1, "", 720, 480, 9800},
    {2201, "dvd", "mpeg2video", "Main", 8, -1, "", 720, 576, 9800},
    {2300, "svcd", "mpeg2video", "Main", 8, -1, "", 480, 480, 2600},
    {2301, "svcd", "mpeg2video", "Main", 8, -1, "", 480, 576, 2600},
    {2400, "vcd", "mpeg1video", "", 0, -1, "", 352, 240, 1150},
    {2401, "vcd", "mpeg1video", "", 0, -1, "", 352, 288, 1150},
    {2500, "matroska", "h264", "High", 40, 1, "", 1280, 720, 2500},
    {2600, "mpeg", "mpeg1video", "", 0, -1, "", 352, 240, 1856},
    {2601, "mpeg", "mpeg2video", "Main", 8, -1, "", 720, 480, 15000},
    {2602, "mp4", "mpeg4", "Simple Profile", 0, -1, "", 640, 480, 1200},
    {2603, "mp4", "h264", "Main", 30, 1, "", 640, 480, 1000},
    {2604, "avi", "mpeg4", "", 0, -1, "XVID", 640, 480, 1200},
    {2605, "asf", "wmv2", "", 0, -1, "", 640, 480, 1000},
    {2606, "avi", "mpeg4", "", 0, -1, "DIVX", 640, 480, 4854},
    {2607, "avi", "mpeg4", "Advanced Simple Profile", 0, -1, "xvid", 640, 480, 1200},
    // DV: 25 Mbit/s of video in DIF frames of 28.8 Mbit/s with the sound.
    {2608, "dv", "dvvideo", "", 0, -1, "", 720, 480, 28800},
    {2609, "dv", "dvvideo", "", 0, -1, "", 720, 576, 28800},
    {2610, "asf", "msmpeg4v3", "", 0, -1, "", 640, 480, 800},
};

void PrintTo(const TDeviceRow& row, std::ostream* os) {
  *os << "code " << row.Code;
}

// The three shapes of source.
struct TShape {
  const char* Name;  // the fixture's base name
  const char* Size;
  const char* PixelAspect;
  double DisplayAspect;
};
constexpr TShape kShapes[] = {
    {"device_wide", "1280x720", "1/1", 16.0 / 9.0},
    {"device_pal_wide", "720x576", "64/45", 16.0 / 9.0},
    {"device_portrait", "480x640", "1/1", 3.0 / 4.0},
};

// A short clip of that shape: moving pictures without black anywhere (the
// luma is lifted), a stereo tone. The picture is one encoders keep to the
// asked rate within a few frames.
std::string Source(const TShape& shape) {
  return testsupport::Fixture(
      std::string(shape.Name) + ".mp4",
      {"-f", "lavfi", "-i",
       std::string("testsrc=size=") + shape.Size +
           ":rate=25:duration=0.6,lutyuv=y=val*0.5+80,setsar=" + shape.PixelAspect,
       "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=0.6", "-ac", "2", "-c:v",
       "mpeg4", "-q:v", "3", "-c:a", "aac", "-b:a", "96k", "-shortest"});
}

// ffprobe's flat output of the entries the checks read, the first video
// stream's fields under "video.", its packets summed up.
struct TProbe {
  std::map<std::string, std::string> Values;
  int VideoPackets = 0;
  int64_t VideoBytes = 0;  // all packets but the first
  int64_t FirstPacketBytes = 0;
  std::vector<std::string> Codecs;  // of every stream

  std::string operator[](const std::string& key) const {
    const auto it = Values.find(key);
    return it == Values.end() ? "" : it->second;
  }
};

TProbe Probe(const std::string& file) {
  std::string text;
  testsupport::RunProgram(
      {"ffprobe", "-v", "error", "-show_entries",
       "format=format_name:format_tags=major_brand:stream=index,codec_type,codec_name,"
       "codec_tag_string,profile,level,width,height,sample_aspect_ratio,display_aspect_ratio,"
       "has_b_frames,avg_frame_rate,r_frame_rate:packet=stream_index,size",
       "-of", "flat", file},
      &text);
  std::map<std::string, std::string> raw;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    const size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    std::string value = line.substr(equals + 1);
    if (value.size() >= 2 && value.front() == '"') value = value.substr(1, value.size() - 2);
    raw[line.substr(0, equals)] = value;
  }
  TProbe probe;
  std::string videoIndex;
  for (int i = 0; raw.count("streams.stream." + std::to_string(i) + ".index"); ++i) {
    const std::string prefix = "streams.stream." + std::to_string(i) + ".";
    probe.Codecs.push_back(raw[prefix + "codec_name"]);
    if (!videoIndex.empty() || raw[prefix + "codec_type"] != "video") continue;
    videoIndex = raw[prefix + "index"];
    for (const auto& [key, value] : raw)
      if (key.rfind(prefix, 0) == 0) probe.Values["video." + key.substr(prefix.size())] = value;
  }
  for (int i = 0; raw.count("packets.packet." + std::to_string(i) + ".size"); ++i) {
    const std::string prefix = "packets.packet." + std::to_string(i) + ".";
    if (raw[prefix + "stream_index"] != videoIndex) continue;
    const int64_t size = std::atoll(raw[prefix + "size"].c_str());
    (probe.VideoPackets++ == 0 ? probe.FirstPacketBytes : probe.VideoBytes) += size;
  }
  probe.Values["format_name"] = raw["format.format_name"];
  probe.Values["major_brand"] = raw["format.tags.major_brand"];
  return probe;
}

// "a:b" or "a/b" as a number; 0 for none.
double Ratio(const std::string& text) {
  const size_t at = text.find_first_of(":/");
  if (at == std::string::npos) return std::atof(text.c_str());
  const double den = std::atof(text.c_str() + at + 1);
  return den > 0 ? std::atof(text.substr(0, at).c_str()) / den : 0;
}

// The shape of one output pixel; unset counts as square.
double PixelAspect(const TProbe& probe) {
  const double sar = Ratio(probe["video.sample_aspect_ratio"]);
  return sar > 0 ? sar : 1.0;
}

// The non-black box of the whole clip: width and height.
std::pair<int, int> PictureBox(const std::string& file) {
  std::string err;
  testsupport::RunProgram({"ffmpeg", "-v", "info", "-nostats", "-i", file, "-map", "0:v:0", "-vf",
                           "cropdetect=limit=40:round=2:reset=0", "-f", "null", "-"},
                          nullptr, &err);
  const size_t at = err.rfind("crop=");
  if (at == std::string::npos) return {0, 0};
  int w = 0, h = 0;
  std::sscanf(err.c_str() + at, "crop=%d:%d", &w, &h);
  return {w, h};
}

// The shape of the picture inside the frame keeps the source's display
// aspect within 2 %, plus what 2 pixels of the box's shorter side make.
void ExpectPictureShape(const std::string& file, const TProbe& probe, double expected) {
  const auto [w, h] = PictureBox(file);
  ASSERT_GT(w, 0);
  ASSERT_GT(h, 0);
  const double shown = w * PixelAspect(probe) / h;
  const double tolerance = 0.02 + 2.0 / std::min(w, h);
  EXPECT_NEAR(shown / expected, 1.0, tolerance)
      << "picture box " << w << "x" << h << " with pixels " << probe["video.sample_aspect_ratio"];
}

// The x264 info string's value of `key` ("cabac", "bframes"), -1 without one.
int X264Setting(const std::string& file, const std::string& key) {
  std::ifstream in(file, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t info = bytes.find("x264 - core");
  if (info == std::string::npos) return -1;
  const size_t at = bytes.find(" " + key + "=", info);
  if (at == std::string::npos) return -1;
  return std::atoi(bytes.c_str() + at + key.size() + 2);
}

// What ffprobe calls each container, and the brand of the MP4 family.
struct TContainerFacts {
  const char* FormatName;
  const char* Brand;  // "" none
};
TContainerFacts ContainerFacts(const std::string& container) {
  static const std::map<std::string, TContainerFacts> table = {
      {"ipod", {"mov,mp4,m4a,3gp,3g2,mj2", "M4V "}},
      {"mp4", {"mov,mp4,m4a,3gp,3g2,mj2", "isom"}},
      {"psp", {"mov,mp4,m4a,3gp,3g2,mj2", "MSNV"}},
      {"mov", {"mov,mp4,m4a,3gp,3g2,mj2", "qt  "}},
      {"3gp", {"mov,mp4,m4a,3gp,3g2,mj2", "3gp4"}},
      {"3g2", {"mov,mp4,m4a,3gp,3g2,mj2", "3g2a"}},
      {"avi", {"avi", ""}},
      {"asf", {"asf", ""}},
      {"flv", {"flv", ""}},
      {"swf", {"swf", ""}},
      {"mpeg", {"mpeg", ""}},
      {"dvd", {"mpeg", ""}},
      {"svcd", {"mpeg", ""}},
      {"vcd", {"mpeg", ""}},
      {"mpegts", {"mpegts", ""}},
      {"matroska", {"matroska,webm", ""}},
      {"dv", {"dv", ""}},
  };
  const auto it = table.find(container);
  return it == table.end() ? TContainerFacts{"(unknown container)", ""} : it->second;
}

// Converts the three sources with the shipped files (the settings file
// changed by `edit` first) and returns the output of each shape.
std::vector<std::string> ConvertShapes(const std::string& tag, int code,
                                       const std::function<void(platform::IniFile&)>& edit,
                                       std::string* log) {
  const std::string root = testsupport::TempFolder(tag);
  const std::string config = root + "/config";
  const std::string out = root + "/out";
  fs::create_directories(config);
  fs::copy_file(ResourcesFolder() + "veyvideoconverter.ini", config + "/veyvideoconverter.ini");
  platform::IniFile settings(config + "/veyvideoconverter.ini");
  if (edit) edit(settings);
  const platform::IniFile presets(ResourcesFolder() + "veyvideoformat.ini");
  const std::string ext = presets.ReadString("formatInfo" + std::to_string(code), "FileExt", "mp4");

  setenv("VVC_CONFIG_DIR", config.c_str(), 1);
  std::vector<std::string> argv = {VVC_CLI_PATH,         "convert",      "--format",
                                   std::to_string(code), "--output-dir", out};
  for (const TShape& shape : kShapes) argv.push_back(Source(shape));
  std::string stdoutText, stderrText;
  const int rc = testsupport::RunProgram(argv, &stdoutText, &stderrText);
  *log = "exit " + std::to_string(rc) + "\n" + stdoutText + stderrText;
  std::vector<std::string> outputs;
  for (const TShape& shape : kShapes) outputs.push_back(out + "/" + shape.Name + "_(new)." + ext);
  return outputs;
}

class DeviceTable : public ::testing::TestWithParam<TDeviceRow> {};

TEST_P(DeviceTable, EveryShapePlaysOnTheDeviceUndistorted) {
  const TDeviceRow& row = GetParam();
  std::string log;
  const std::vector<std::string> outputs =
      ConvertShapes("device_" + std::to_string(row.Code), row.Code, nullptr, &log);
  const std::string container = row.Container;
  const bool fixedAspect = container == "dvd" || container == "svcd" || container == "dv";
  for (size_t i = 0; i < std::size(kShapes); ++i) {
    const TShape& shape = kShapes[i];
    const std::string& file = outputs[i];
    SCOPED_TRACE(std::string(shape.Name) + " -> " + file);
    ASSERT_TRUE(fs::exists(file)) << log;
    const TProbe probe = Probe(file);

    // Container and codec.
    const TContainerFacts facts = ContainerFacts(container);
    EXPECT_EQ(probe["format_name"], facts.FormatName);
    if (*facts.Brand) {
      EXPECT_EQ(probe["major_brand"], facts.Brand);
    }
    const bool navigation = std::count(probe.Codecs.begin(), probe.Codecs.end(), "dvd_nav_packet");
    EXPECT_EQ(navigation, container == "dvd") << "DVD navigation packets";
    EXPECT_EQ(probe["video.codec_name"], row.Codec);
    if (*row.Profile) {
      EXPECT_EQ(probe["video.profile"], row.Profile);
    }
    // MPEG-4 Simple Profile has no B-frames; the Advanced Simple entries ask
    // for them (a decoder delay of one picture).
    if (std::string(row.Profile) == "Simple Profile") {
      EXPECT_EQ(probe["video.has_b_frames"], "0");
    } else if (std::string(row.Profile) == "Advanced Simple Profile") {
      EXPECT_EQ(probe["video.has_b_frames"], "1");
    }
    if (row.Level) {
      EXPECT_EQ(probe["video.level"], std::to_string(row.Level));
    }
    if (*row.Tag) {
      EXPECT_EQ(probe["video.codec_tag_string"], row.Tag);
    }
    if (row.Cabac >= 0) {
      EXPECT_EQ(X264Setting(file, "cabac"), row.Cabac);
      if (std::string(row.Profile) == "Constrained Baseline") {
        EXPECT_EQ(X264Setting(file, "bframes"), 0);
        EXPECT_EQ(probe["video.has_b_frames"], "0");
      }
    }

    // Geometry: the entry's frame, the picture in its own proportions.
    EXPECT_EQ(probe["video.width"], std::to_string(row.Width));
    EXPECT_EQ(probe["video.height"], std::to_string(row.Height));
    if (fixedAspect) {
      // Discs and DV show 4:3 or 16:9, whichever is nearer to the picture.
      EXPECT_EQ(probe["video.display_aspect_ratio"], shape.DisplayAspect > 1.5 ? "16:9" : "4:3");
    } else if (container == "vcd") {
      EXPECT_NEAR(row.Width * PixelAspect(probe) / row.Height, 4.0 / 3.0, 4.0 / 3.0 * 0.02);
    } else if (std::string(row.Codec) == "h263") {
      // H.263's picture formats have 12:11 pixels (its stream says so
      // whatever the container would), and the picture is fitted for them.
      EXPECT_NEAR(PixelAspect(probe), 12.0 / 11.0, 1e-9) << "H.263 pixels";
    } else {
      EXPECT_NEAR(PixelAspect(probe), 1.0, 1e-9) << "square pixels";
    }
    ExpectPictureShape(file, probe, shape.DisplayAspect);

    // The video bit rate after the first picture (which the player's
    // buffer holds before it starts).
    const double fps = Ratio(probe["video.avg_frame_rate"]) > 0
                           ? Ratio(probe["video.avg_frame_rate"])
                           : Ratio(probe["video.r_frame_rate"]);
    ASSERT_GT(probe.VideoPackets, 1);
    ASSERT_GT(fps, 0);
    const double kbit = probe.VideoBytes * 8.0 / ((probe.VideoPackets - 1) / fps) / 1000.0;
    EXPECT_LE(kbit, row.MaxKbit) << "video kbit/s";

    if (container == "dvd") {
      // dvdauthor takes the title without complaint.
      setenv("VIDEO_FORMAT", row.Height == 576 ? "PAL" : "NTSC", 1);
      std::string out, err;
      const int rc =
          testsupport::RunProgram({"dvdauthor", "-o", file + ".dvd", "-t", file}, &out, &err);
      EXPECT_EQ(rc, 0) << err;
      EXPECT_EQ((out + err).find("WARN"), std::string::npos) << out << err;
      EXPECT_EQ((out + err).find("ERR"), std::string::npos) << out << err;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Catalogue, DeviceTable, ::testing::ValuesIn(kDevices),
                         [](const ::testing::TestParamInfo<TDeviceRow>& info) {
                           return "Code" + std::to_string(info.param.Code);
                         });

// The H.264 the ATSC-style transport stream offers beside MPEG-2: its rate
// limit stays within the 19.39 Mbit/s channel.
TEST(DeviceTableAlternatives, AtscTransportStreamInH264StaysWithinTheChannel) {
  constexpr int kCode = 2108;
  constexpr int kChannelKbit = 19000;
  std::string log;
  const std::vector<std::string> outputs = ConvertShapes(
      "device_2108_h264", kCode,
      [](platform::IniFile& settings) {
        settings.WriteString("formatInfo2108", "paraVideoEncoder", "libx264");
      },
      &log);
  for (size_t i = 0; i < std::size(kShapes); ++i) {
    SCOPED_TRACE(kShapes[i].Name);
    ASSERT_TRUE(fs::exists(outputs[i])) << log;
    const TProbe probe = Probe(outputs[i]);
    EXPECT_EQ(probe["format_name"], "mpegts");
    EXPECT_EQ(probe["video.codec_name"], "h264");
    const int maxrate = X264Setting(outputs[i], "vbv_maxrate");
    EXPECT_GT(maxrate, 0);
    EXPECT_LE(maxrate, kChannelKbit);
  }
}

// Every zoom mode on the three shapes, into a smaller and a larger frame:
// the conversion succeeds with the frame asked for; letterbox and centre
// show the whole picture in its own proportions.
struct TZoomRow {
  const char* Zoom;
  const char* Size;
  int Width, Height;
};

void PrintTo(const TZoomRow& row, std::ostream* os) {
  *os << row.Zoom << " " << row.Size;
}

class ZoomModes : public ::testing::TestWithParam<TZoomRow> {};

TEST_P(ZoomModes, NeverFailAndKeepTheFrame) {
  const TZoomRow& row = GetParam();
  constexpr int kCode = 2602;  // MPEG-4 in MP4, any size
  std::string log;
  const std::vector<std::string> outputs = ConvertShapes(
      std::string("zoom_") + row.Zoom + "_" + row.Size, kCode,
      [&](platform::IniFile& settings) {
        settings.WriteString("formatInfo2602", "paraZoom", row.Zoom);
        settings.WriteString("formatInfo2602", "paraVideoSize", row.Size);
      },
      &log);
  EXPECT_NE(log.find("3 finished, 0 stopped, 0 failed"), std::string::npos) << log;
  for (size_t i = 0; i < std::size(kShapes); ++i) {
    SCOPED_TRACE(kShapes[i].Name);
    ASSERT_TRUE(fs::exists(outputs[i])) << log;
    const TProbe probe = Probe(outputs[i]);
    EXPECT_EQ(probe["video.width"], std::to_string(row.Width));
    EXPECT_EQ(probe["video.height"], std::to_string(row.Height));
    EXPECT_NEAR(PixelAspect(probe), 1.0, 1e-9) << "square pixels";
    const std::string zoom = row.Zoom;
    if (zoom == "lbox" || zoom == "center")
      ExpectPictureShape(outputs[i], probe, kShapes[i].DisplayAspect);
  }
}

const TZoomRow kZoomRows[] = {
    {"full", "320x240", 320, 240},   {"full", "1920x1080", 1920, 1080},
    {"lbox", "320x240", 320, 240},   {"lbox", "1920x1080", 1920, 1080},
    {"pan", "320x240", 320, 240},    {"pan", "1920x1080", 1920, 1080},
    {"center", "320x240", 320, 240}, {"center", "1920x1080", 1920, 1080},
};

INSTANTIATE_TEST_SUITE_P(Sizes, ZoomModes, ::testing::ValuesIn(kZoomRows),
                         [](const ::testing::TestParamInfo<TZoomRow>& info) {
                           return std::string(info.param.Zoom) + "_" +
                                  std::to_string(info.param.Width) + "x" +
                                  std::to_string(info.param.Height);
                         });

}  // namespace
