// The codec lookup: names, media types, experimental codecs and the renames
// of old encoder names.
#include "media/engine/codec_lookup.h"

#include <gtest/gtest.h>

#include <string>

#include "media/binding/entry_table.h"
#include "tests/media/engine/option_test_fixture.h"

namespace {

using enginetest::OptionTest;
using media::FindCodec;

// The answer depends on which encoders the libraries were built with, so some tests use it to
// choose which outcome to expect.
bool HasEncoder(const char* name) {
  return lib::avcodec_find_encoder_by_name(name) != nullptr;
}

// One lookup: the name is looked up as an encoder or decoder of the given media type at the given
// strictness; a null codec means the lookup must fail with exactly the error text given.
struct LookupCase {
  const char* label;
  const char* name;
  AVMediaType type;
  bool encoder;
  int strictness;
  const char* codec;  // the codec found, or null when the lookup fails
  const char* error;
  // Makes gtest print a case by its label instead of dumping the struct's bytes.
  friend void PrintTo(const LookupCase& c, std::ostream* out) { *out << c.label; }
};

class CodecLookupTest : public OptionTest, public ::testing::WithParamInterface<LookupCase> {};

TEST_P(CodecLookupTest, FindsOrExplains) {
  const LookupCase& c = GetParam();
  // On success, Id must equal the found codec's id and the error text must be empty; on failure,
  // no codec may be returned.
  const media::TCodecLookup result = FindCodec(c.name, c.type, c.encoder, c.strictness);
  if (c.codec) {
    ASSERT_TRUE(result.Ok) << result.ErrorText;
    ASSERT_NE(result.Codec, nullptr);
    EXPECT_STREQ(result.Codec->name, c.codec);
    EXPECT_EQ(result.Id, result.Codec->id);
    EXPECT_EQ(result.ErrorText, "");
  } else {
    EXPECT_FALSE(result.Ok);
    EXPECT_EQ(result.Codec, nullptr);
    EXPECT_EQ(result.ErrorText, c.error);
  }
}

// Test names come from each case's label, so labels may hold only letters, digits and underscores.
// h264 exists only as a decoder name, so asking for it as an encoder fails as unknown. libfaac is
// renamed to aac only for encoders, while vorbis as a decoder keeps its own name.
INSTANTIATE_TEST_SUITE_P(
    Names, CodecLookupTest,
    ::testing::Values(LookupCase{"encoder", "mpeg4", AVMEDIA_TYPE_VIDEO, true, 0, "mpeg4", nullptr},
                      LookupCase{"decoder", "h264", AVMEDIA_TYPE_VIDEO, false, 0, "h264", nullptr},
                      LookupCase{"unknown_encoder", "nosuch", AVMEDIA_TYPE_VIDEO, true, 0, nullptr,
                                 "Unknown encoder 'nosuch'"},
                      LookupCase{"unknown_decoder", "nosuch", AVMEDIA_TYPE_AUDIO, false, 0, nullptr,
                                 "Unknown decoder 'nosuch'"},
                      LookupCase{"decoder_only_name", "h264", AVMEDIA_TYPE_VIDEO, true, 0, nullptr,
                                 "Unknown encoder 'h264'"},
                      LookupCase{"wrong_type", "mpeg4", AVMEDIA_TYPE_AUDIO, true, 0, nullptr,
                                 "Invalid encoder type 'mpeg4'"},
                      LookupCase{"wrong_decoder_type", "mp3", AVMEDIA_TYPE_SUBTITLE, false, 0,
                                 nullptr, "Invalid decoder type 'mp3'"},
                      LookupCase{"old_faac_name", "libfaac", AVMEDIA_TYPE_AUDIO, true, 0, "aac",
                                 nullptr},
                      LookupCase{"old_name_as_decoder_stays", "vorbis", AVMEDIA_TYPE_AUDIO, false,
                                 0, "vorbis", nullptr}),
    [](const auto& info) { return std::string(info.param.label); });

// An empty name means no codec was asked for: the lookup succeeds, with no codec and
// AV_CODEC_ID_NONE.
TEST_F(OptionTest, EmptyNameSucceedsWithoutCodec) {
  const media::TCodecLookup result = FindCodec("", AVMEDIA_TYPE_VIDEO, true, 0);
  EXPECT_TRUE(result.Ok);
  EXPECT_EQ(result.Codec, nullptr);
  EXPECT_EQ(result.Id, AV_CODEC_ID_NONE);
}

// A renamed encoder is reported at info level, and EncoderAvailable counts the old name as
// available; an empty or unknown name is not.
TEST_F(OptionTest, RenamedEncoderIsLogged) {
  FindCodec("libfaac", AVMEDIA_TYPE_AUDIO, true, 0);
  EXPECT_TRUE(Logged(media::llInfo, "Encoder 'libfaac' is not available, using 'aac' instead"));
  EXPECT_TRUE(media::EncoderAvailable("libfaac"));
  EXPECT_FALSE(media::EncoderAvailable(""));
  EXPECT_FALSE(media::EncoderAvailable("nosuch"));
}

// With libvorbis present the name is redirected to it; otherwise only the experimental native
// encoder is left, and strictness 0 refuses it. rfind(..., 0) == 0 checks that the error text
// starts with that phrase.
TEST_F(OptionTest, VorbisEncoderBecomesLibvorbisWhenPresent) {
  const media::TCodecLookup result = FindCodec("vorbis", AVMEDIA_TYPE_AUDIO, true, 0);
  if (HasEncoder("libvorbis")) {
    ASSERT_TRUE(result.Ok) << result.ErrorText;
    EXPECT_STREQ(result.Codec->name, "libvorbis");
  } else {
    // Only the experimental native encoder is left.
    EXPECT_FALSE(result.Ok);
    EXPECT_EQ(result.ErrorText.rfind("encoder 'vorbis' is experimental", 0), 0u);
  }
}

// Without the replacement encoder, the error names the name that was asked for, not the
// replacement.
TEST_F(OptionTest, MissingAmrEncoderFailsUnderItsOwnName) {
  const media::TCodecLookup result = FindCodec("libamr_nb", AVMEDIA_TYPE_AUDIO, true, 0);
  if (HasEncoder("libopencore_amrnb")) {
    EXPECT_STREQ(result.Codec->name, "libopencore_amrnb");
  } else {
    EXPECT_FALSE(result.Ok);
    EXPECT_EQ(result.ErrorText, "Unknown encoder 'libamr_nb'");
    EXPECT_FALSE(media::EncoderAvailable("libamr_nb"));
  }
}

// The test can only run where the native opus encoder exists and is marked experimental.
TEST_F(OptionTest, ExperimentalEncoderNeedsStrictExperimental) {
  const AVCodec* native = lib::avcodec_find_encoder_by_name("opus");
  if (!native || !(native->capabilities & AV_CODEC_CAP_EXPERIMENTAL)) {
    GTEST_SKIP() << "no experimental opus encoder";
  }
  std::string expected =
      "encoder 'opus' is experimental and might produce bad results.\r\n"
      "Add '-strict experimental' if you want to use it.";
  // The hint about the non-experimental encoder is added only when libopus is built in.
  if (HasEncoder("libopus")) expected += "\r\nOr use the non experimental encoder 'libopus'.";
  // Strictness -1 and 0 both refuse; only FF_COMPLIANCE_EXPERIMENTAL, which is lower still, lets
  // the encoder through.
  EXPECT_EQ(FindCodec("opus", AVMEDIA_TYPE_AUDIO, true, -1).ErrorText, expected);
  EXPECT_EQ(FindCodec("opus", AVMEDIA_TYPE_AUDIO, true, 0).ErrorText, expected);
  const media::TCodecLookup allowed =
      FindCodec("opus", AVMEDIA_TYPE_AUDIO, true, FF_COMPLIANCE_EXPERIMENTAL);
  EXPECT_TRUE(allowed.Ok);
  EXPECT_EQ(allowed.Id, AV_CODEC_ID_OPUS);
}

}  // namespace

namespace {

TEST_F(OptionTest, EncoderPictureFormatIsOneTheEncoderOpensWith) {
  // If the wanted format is not in the encoder's list, the encoder's first listed format is
  // chosen. mjpeg gets the full-range yuvj variants unless strictness is at least as loose as
  // FF_COMPLIANCE_UNOFFICIAL. dvvideo's choice follows the height: 480 lines give yuv411p and 576
  // give yuv420p.
  const struct {
    const char* encoder;
    AVPixelFormat wanted;
    int height;
    int strictness;
    AVPixelFormat chosen;
  } cases[] = {
      {"mpeg4", AV_PIX_FMT_YUV420P, 240, 0, AV_PIX_FMT_YUV420P},
      {"mpeg4", AV_PIX_FMT_YUV444P, 240, 0, AV_PIX_FMT_YUV420P},  // the encoder's first
      {"mjpeg", AV_PIX_FMT_YUV420P, 240, 0, AV_PIX_FMT_YUVJ420P},
      {"mjpeg", AV_PIX_FMT_YUV422P, 240, 0, AV_PIX_FMT_YUVJ422P},
      {"mjpeg", AV_PIX_FMT_YUV420P, 240, FF_COMPLIANCE_UNOFFICIAL, AV_PIX_FMT_YUV420P},
      {"dvvideo", AV_PIX_FMT_YUV420P, 480, 0, AV_PIX_FMT_YUV411P},  // NTSC
      {"dvvideo", AV_PIX_FMT_YUV420P, 576, 0, AV_PIX_FMT_YUV420P},  // PAL
  };
  for (const auto& c : cases) {
    const AVCodec* encoder = lib::avcodec_find_encoder_by_name(c.encoder);
    ASSERT_NE(encoder, nullptr) << c.encoder;
    const AVPixelFormat chosen =
        media::EncoderPixelFormat(encoder, c.wanted, c.height, c.strictness);
    EXPECT_EQ(chosen, c.chosen) << c.encoder << " " << c.height;

    // The encoder really opens with it (DV needs its own frame sizes).
    AVCodecContext* context = lib::avcodec_alloc_context3(encoder);
    // The 720-pixel width matches both DV heights; the other encoders take any size, so 320 is
    // used.
    context->width = std::string(c.encoder) == "dvvideo" ? 720 : 320;
    context->height = c.height;
    context->pix_fmt = chosen;
    // 480-line DV is paired with the 30000/1001 rate and 576-line DV with 25 fps; the other
    // encoders get 25 fps as well.
    context->time_base = c.height == 480 ? AVRational{1001, 30000} : AVRational{1, 25};
    // The same strictness as the choice is used, so the plain yuv420p chosen for mjpeg at
    // FF_COMPLIANCE_UNOFFICIAL is accepted when the encoder opens.
    context->strict_std_compliance = c.strictness;
    EXPECT_EQ(lib::avcodec_open2(context, encoder, nullptr), 0) << c.encoder << " " << c.height;
    // The context is freed on every pass, including when opening failed.
    lib::avcodec_free_context(&context);
  }
}

}  // namespace
