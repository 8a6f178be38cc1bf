/*
 * Turns a codec name into a library codec for a task and picks the picture format to give an
 * encoder. `FindCodec` first maps an old encoder name to its newer one through `RenamedEncoder`,
 * then looks the name up and checks the codec's media type and its experimental flag against
 * `strictness`. `ResolveEncoderName` and `EncoderAvailable` use the same rename table, so a name
 * resolves the same way in all three. `EncoderPixelFormat` adjusts for MJPEG and 480-line DV
 * before it falls back to the encoder's own format list.
 */
#include "media/engine/codec_lookup.h"

#include <utility>

#include <cstring>

#include "media/binding/engine_log.h"
#include "media/binding/entry_table.h"
#include "media/engine/engine_exception.h"

namespace media {

namespace {

struct TEncoderRename {
  const char* OldName;
  const char* NewName;
};

constexpr TEncoderRename kEncoderRenames[] = {
    {"libfaac", "aac"},
    {"vorbis", "libvorbis"},
    {"libamr_nb", "libopencore_amrnb"},
};

// Returns the first entry's new name only when that encoder is present; otherwise it returns null.
// For example, "vorbis" without a "libvorbis" encoder keeps its own name.
const char* RenamedEncoder(const std::string& name) {
  for (const TEncoderRename& rename : kEncoderRenames) {
    if (name == rename.OldName && lib::avcodec_find_encoder_by_name(rename.NewName)) {
      return rename.NewName;
    }
  }
  return nullptr;
}

bool Experimental(const AVCodec* codec) {
  return (codec->capabilities & AV_CODEC_CAP_EXPERIMENTAL) != 0;
}

}  // namespace

std::string ResolveEncoderName(const std::string& name) {
  const char* renamed = RenamedEncoder(name);
  return renamed ? renamed : name;
}

bool EncoderAvailable(const std::string& name) {
  return !name.empty() && lib::avcodec_find_encoder_by_name(ResolveEncoderName(name).c_str());
}

TCodecLookup FindCodec(const std::string& name, AVMediaType type, bool encoder, int strictness,
                       TMediaComponent* logSender) {
  TCodecLookup result;
  // An empty name returns the default record: Ok true, no codec, id none.
  if (name.empty()) return result;

  const char* kind = encoder ? "encoder" : "decoder";
  std::string lookupName = name;
  if (encoder) {
    if (const char* renamed = RenamedEncoder(name)) {
      lookupName = renamed;
      EngineLog().LogMessage(
          logSender, llInfo,
          "Encoder '" + name + "' is not available, using '" + lookupName + "' instead");
    }
  }

  const AVCodec* codec = encoder ? lib::avcodec_find_encoder_by_name(lookupName.c_str())
                                 : lib::avcodec_find_decoder_by_name(lookupName.c_str());
  // Ok is cleared before the checks, so each early return below reports a failure.
  result.Ok = false;
  if (!codec) {
    // The error names the codec as the caller asked for it, not the renamed one.
    result.ErrorText = FormatText("Unknown %s '%s'", kind, name.c_str());
    return result;
  }
  if (codec->type != type) {
    result.ErrorText = FormatText("Invalid %s type '%s'", kind, lookupName.c_str());
    return result;
  }
  if (Experimental(codec) && strictness > FF_COMPLIANCE_EXPERIMENTAL) {
    result.ErrorText = FormatText(
        "%s '%s' is experimental and might produce bad results.\r\n"
        "Add '-strict experimental' if you want to use it.",
        kind, codec->name);
    // Looks up the library's default codec for the same id, which is named only when it is not
    // experimental itself.
    const AVCodec* standard =
        encoder ? lib::avcodec_find_encoder(codec->id) : lib::avcodec_find_decoder(codec->id);
    if (standard && !Experimental(standard)) {
      result.ErrorText += "\r\n";
      result.ErrorText += FormatText("Or use the non experimental %s '%s'.", kind, standard->name);
    }
    return result;
  }
  result.Ok = true;
  result.Codec = codec;
  result.Id = codec->id;
  return result;
}

namespace {

bool Takes(const AVCodec* encoder, AVPixelFormat format) {
  // A null format list means the encoder takes any format.
  if (encoder->pix_fmts == nullptr) return true;
  for (const AVPixelFormat* p = encoder->pix_fmts; *p != AV_PIX_FMT_NONE; ++p)
    if (*p == format) return true;
  return false;
}

}  // namespace

AVPixelFormat EncoderPixelFormat(const AVCodec* encoder, AVPixelFormat wanted, int height,
                                 int strictness) {
  if (encoder->id == AV_CODEC_ID_MJPEG && strictness > FF_COMPLIANCE_UNOFFICIAL) {
    static const std::pair<AVPixelFormat, AVPixelFormat> kFullRange[] = {
        {AV_PIX_FMT_YUV420P, AV_PIX_FMT_YUVJ420P},
        {AV_PIX_FMT_YUV422P, AV_PIX_FMT_YUVJ422P},
        {AV_PIX_FMT_YUV444P, AV_PIX_FMT_YUVJ444P}};
    // Each limited-range format is swapped for its full-range twin only when the encoder lists
    // that twin.
    for (const auto& [limited, full] : kFullRange)
      if (wanted == limited && Takes(encoder, full)) return full;
  }
  if (encoder->id == AV_CODEC_ID_DVVIDEO && height == 480 && wanted == AV_PIX_FMT_YUV420P &&
      Takes(encoder, AV_PIX_FMT_YUV411P))
    return AV_PIX_FMT_YUV411P;
  if (Takes(encoder, wanted)) return wanted;
  // This is reached only with a non-null list, because `Takes` accepts anything when the list is
  // null.
  return encoder->pix_fmts[0];
}

}  // namespace media
