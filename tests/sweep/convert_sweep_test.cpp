// The format sweep: a 3-second 640 x 480 clip with stereo audio goes through
// `vvc-cli convert` once for every entry of the device catalogue, with the shipped preset
// and settings files, and ffprobe checks each output: the container of its
// extension, the entry's default video and audio codecs, the frame size the
// option builder chose, the sample rate and the channels. Entries the
// installed libraries cannot produce must fail with a message naming what
// is missing.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "app/conversion_batch.h"
#include "app/entry_availability.h"
#include "app/format_catalogue.h"
#include "app/format_sections.h"
#include "app/option_builder.h"
#include "app/output_setting_items.h"
#include "media/binding/entry_table.h"
#include "media/engine/codec_lookup.h"
#include "media/probe/av_probe.h"
#include "tests/support/fixtures.h"
#include "tests/support/media_fixtures.h"
#include "tests/support/real_libraries.h"

namespace {
namespace fs = std::filesystem;

std::string ResourcesFolder() {
  return (fs::path(VVC_CLI_PATH).parent_path() / "resources").string() + "/";
}

// What ffprobe calls the demuxer of each extension the catalogue writes.
std::string DemuxerOfExtension(const std::string& ext) {
  static const std::map<std::string, std::string> table = {
      {"mp4", "mov,mp4,m4a,3gp,3g2,mj2"},
      {"m4a", "mov,mp4,m4a,3gp,3g2,mj2"},
      {"mov", "mov,mp4,m4a,3gp,3g2,mj2"},
      {"3gp", "mov,mp4,m4a,3gp,3g2,mj2"},
      {"avi", "avi"},
      {"wmv", "asf"},
      {"asf", "asf"},
      {"wma", "asf"},
      {"flv", "flv"},
      {"swf", "swf"},
      {"mpg", "mpeg"},
      {"ts", "mpegts"},
      {"mkv", "matroska,webm"},
      {"mka", "matroska,webm"},
      {"dv", "dv"},
      {"mp3", "mp3"},
      {"aac", "aac"},
      {"wav", "wav"},
      {"ogg", "ogg"},
      {"ac3", "ac3"},
      {"aiff", "aiff"},
      {"au", "au"},
      {"voc", "voc"},
      {"flac", "flac"},
      {"mmf", "mmf"},
      {"amr", "amr"},
  };
  const auto it = table.find(ext);
  return it == table.end() ? "(no demuxer known for ." + ext + ")" : it->second;
}

// The codec name ffprobe reports for what the engine writes when asked for
// `encoder`; a container word stands for the muxer's own default.
std::string CodecNameOf(const std::string& encoder, const app::TEntryDefaults& defaults,
                        AVMediaType type) {
  if (encoder.empty() || app::IsContainerVideoWord(encoder)) {
    const AVOutputFormat* muxer =
        defaults.Muxer.empty()
            ? lib::av_guess_format(nullptr, ("x." + defaults.FileExt).c_str(), nullptr)
            : lib::av_guess_format(defaults.Muxer.c_str(), nullptr, nullptr);
    if (!muxer) return "(no muxer)";
    return lib::avcodec_get_name(type == AVMEDIA_TYPE_VIDEO ? muxer->video_codec
                                                            : muxer->audio_codec);
  }
  const AVCodec* codec =
      lib::avcodec_find_encoder_by_name(media::ResolveEncoderName(encoder).c_str());
  return codec ? lib::avcodec_get_name(codec->id) : "(no encoder " + encoder + ")";
}

// The first stream's three entries: ffprobe lists the streams of an MPEG
// transport stream once more under its program.
std::string FirstStream(const std::string& file, const std::string& entries,
                        const std::string& select) {
  const std::string text = testsupport::FfprobeEntries(file, entries, select);
  size_t end = 0;
  for (int line = 0; line < 3 && end != std::string::npos; ++line) {
    end = text.find('\n', end);
    if (end != std::string::npos) ++end;
  }
  return end == std::string::npos ? text : text.substr(0, end);
}

class FormatSweep : public ::testing::TestWithParam<int> {};

TEST_P(FormatSweep, ConvertsTheClipAsTheEntrySays) {
  const int code = GetParam();
  testsupport::LoadRealLibraries();
  const std::string clip = testsupport::Mpeg4Aac640x480();
  const std::string root = testsupport::TempFolder("sweep_" + std::to_string(code));
  const std::string config = root + "/config";
  const std::string out = root + "/out";
  fs::create_directories(config);
  // The settings file as the first start installs it.
  fs::copy_file(ResourcesFolder() + "veyvideoconverter.ini", config + "/veyvideoconverter.ini");
  const platform::IniFile settings(config + "/veyvideoconverter.ini");
  const platform::IniFile presets(ResourcesFolder() + "veyvideoformat.ini");

  const app::TPresetDefaults preset = app::ReadEntryDefaults(presets, code);
  ASSERT_TRUE(preset.Present) << "no section " << app::FormatSectionName(code);
  const app::TEntryDefaults& defaults = preset.Defaults;
  const app::TEntryAvailability availability = app::CheckEntryAvailability(defaults);

  setenv("VVC_CONFIG_DIR", config.c_str(), 1);
  std::string stdoutText, stderrText;
  const int rc = testsupport::RunProgram(
      {VVC_CLI_PATH, "convert", "--format", std::to_string(code), "--output-dir", out, clip},
      &stdoutText, &stderrText);

  if (!availability.Available) {
    std::string missing;
    for (const auto& name : availability.Missing) missing += (missing.empty() ? "" : ", ") + name;
    EXPECT_EQ(rc, 1);
    EXPECT_NE(stderrText.find("\" is unavailable: missing " + missing + "\n"), std::string::npos)
        << stderrText;
    EXPECT_FALSE(fs::exists(out));
    return;
  }
  ASSERT_EQ(rc, 0) << stdoutText << stderrText;

  // What the option builder chose for this clip.
  media::TAVProbe probe;
  ASSERT_TRUE(probe.LoadFile(clip));
  app::TlvFilesRecord record;
  record.FileName = clip;
  record.Zoom = app::ReadUserText(settings, code, app::UserKey::paraZoom, "lbox");
  media::TOutputOptions options;
  media::TInputOptions input;
  const app::TBuildResult build = app::BuildConversionOptions(
      {settings, presets, [](const std::string&, const std::string&) { return true; }}, record,
      code, options, input, app::ReadSourceProperties(probe));

  const std::string file = out + "/mpeg4_aac_640x480_(new)." + defaults.FileExt;
  ASSERT_TRUE(fs::exists(file)) << stdoutText;
  EXPECT_EQ(testsupport::FfprobeEntries(file, "format=format_name"),
            "format_name=" + DemuxerOfExtension(defaults.FileExt) + "\n");
  if (build.VideoOutput) {
    EXPECT_EQ(FirstStream(file, "stream=codec_name,width,height", "v:0"),
              "codec_name=" + CodecNameOf(defaults.VideoEncoder, defaults, AVMEDIA_TYPE_VIDEO) +
                  "\nwidth=" + std::to_string(build.TargetWidth) +
                  "\nheight=" + std::to_string(build.TargetHeight) + "\n");
  } else {
    EXPECT_EQ(testsupport::FfprobeEntries(file, "stream=codec_type", "v"), "");
  }
  if (options.DisableAudio) {
    EXPECT_EQ(testsupport::FfprobeEntries(file, "stream=codec_type", "a"), "");
  } else {
    const int rate = options.AudioSampleRate > 0 ? options.AudioSampleRate : 48000;
    const int channels = options.AudioChannels > 0 ? options.AudioChannels : 2;
    EXPECT_EQ(FirstStream(file, "stream=codec_name,sample_rate,channels", "a:0"),
              "codec_name=" + CodecNameOf(defaults.AudioEncoder, defaults, AVMEDIA_TYPE_AUDIO) +
                  "\nsample_rate=" + std::to_string(rate) +
                  "\nchannels=" + std::to_string(channels) + "\n");
  }
}

// The device catalogue; today's entries (categories 28 and up) have a table
// of their own with three sources (modern_formats_test.cpp).
std::vector<int> CatalogueCodes() {
  std::vector<int> codes;
  for (const app::TFormatEntry& entry : app::FormatEntries())
    if (entry.Category < 28) codes.push_back(entry.Code);
  return codes;
}

INSTANTIATE_TEST_SUITE_P(Catalogue, FormatSweep, ::testing::ValuesIn(CatalogueCodes()),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return "Code" + std::to_string(info.param);
                         });

}  // namespace
