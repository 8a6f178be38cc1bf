/*
 * Checks option lines against the encoder, the output's muxer and the libraries' generic option
 * classes before a conversion runs. CheckEncoderOptions resolves the encoder and picks the muxer
 * by name or from the output file's name. It then sorts each parsed line: a name no class knows
 * becomes a problem. A name that is a dictionary option of the encoder itself is split into
 * colon-separated parameters, and EncoderOpensWith tries each one by really opening the encoder.
 * Problems come back in the order of the lines, and a missing encoder ends the check with a single
 * entry.
 */
#include "media/engine/encoder_option_check.h"

#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include "media/binding/entry_table.h"
#include "media/engine/codec_lookup.h"
#include "media/engine/converter_options.h"
#include "media/engine/option_state.h"

namespace media {
namespace {

// Whether an option set of class `klass` has an option `name`.
bool ClassHas(const AVClass* klass, const std::string& name) {
  // An encoder or muxer without options of its own has no private class, so nothing is found.
  if (klass == nullptr) return false;
  // AV_OPT_SEARCH_FAKE_OBJ lets av_opt_find search a class through a pointer to it, without an
  // allocated instance; children are not searched.
  return lib::av_opt_find(&klass, name.c_str(), nullptr, 0, AV_OPT_SEARCH_FAKE_OBJ) != nullptr;
}

// Opens the encoder on a small picture with one dictionary option set and
// errors made fatal: false when the encoder refuses it.
bool EncoderOpensWith(const AVCodec* codec, const std::string& name, const std::string& value) {
  AVCodecContext* context = lib::avcodec_alloc_context3(codec);
  // A failed allocation counts as accepted, so running out of memory never reports a parameter as
  // refused.
  if (context == nullptr) return true;
  context->width = 64;
  context->height = 64;
  // The encoder's first listed pixel format, or YUV420P when it lists none.
  context->pix_fmt = codec->pix_fmts != nullptr ? codec->pix_fmts[0] : AV_PIX_FMT_YUV420P;
  context->time_base = AVRational{1, 25};
  context->framerate = AVRational{25, 1};
  context->err_recognition = AV_EF_EXPLODE;
  AVDictionary* options = nullptr;
  lib::av_dict_set(&options, name.c_str(), value.c_str(), 0);
  // The dictionary holds one entry, such as "svtav1-params" -> "preset=8"; any entry the encoder
  // left unused is freed on the next line.
  const bool opened = lib::avcodec_open2(context, codec, &options) >= 0;
  lib::av_dict_free(&options);
  if (opened) {
    // An encoder closed before it saw a picture and the end of the stream
    // may wait for them for ever (SVT-AV1 1.4 does): one black picture and
    // the end are sent, and whatever comes out is dropped.
    AVFrame* frame = lib::av_frame_alloc();
    if (frame != nullptr) {
      frame->format = context->pix_fmt;
      frame->width = context->width;
      frame->height = context->height;
      frame->pts = 0;
      if (lib::av_frame_get_buffer(frame, 0) >= 0) {
        // Zero-fills each allocated buffer and stops at the first empty slot.
        for (int plane = 0; plane < AV_NUM_DATA_POINTERS && frame->buf[plane] != nullptr; ++plane)
          std::memset(frame->buf[plane]->data, 0, frame->buf[plane]->size);
        lib::avcodec_send_frame(context, frame);
      }
      lib::av_frame_free(&frame);
    }
    // A null frame signals the end of the stream; the loop below drains packets until receive
    // reports no more or an error.
    lib::avcodec_send_frame(context, nullptr);
    AVPacket* packet = lib::av_packet_alloc();
    while (packet != nullptr && lib::avcodec_receive_packet(context, packet) >= 0)
      lib::av_packet_unref(packet);
    lib::av_packet_free(&packet);
  }
  lib::avcodec_free_context(&context);
  return opened;
}

// "a=1:b=2" -> {"a=1", "b=2"}
std::vector<std::string> SplitParameters(const std::string& value) {
  std::vector<std::string> parts;
  size_t start = 0;
  // `<=` also examines the part after the last colon. "a=1::b=2" gives "a=1", "" and "b=2"; the
  // empty part is dropped. An empty value yields no parts, so nothing is tried.
  while (start <= value.size()) {
    const size_t colon = value.find(':', start);
    const std::string part =
        value.substr(start, colon == std::string::npos ? colon : colon - start);
    if (!part.empty()) parts.push_back(part);
    if (colon == std::string::npos) break;
    start = colon + 1;
  }
  return parts;
}

}  // namespace

std::vector<TOptionProblem> CheckEncoderOptions(const std::string& encoder,
                                                const std::string& muxerName,
                                                const std::string& outputFile,
                                                const std::string& optionLines) {
  std::vector<TOptionProblem> problems;
  const std::string resolved = ResolveEncoderName(encoder);
  const AVCodec* codec = lib::avcodec_find_encoder_by_name(resolved.c_str());
  if (codec == nullptr) {
    problems.push_back({encoder, "no such encoder in the loaded libraries"});
    return problems;
  }
  // An explicit muxer name wins over guessing from the output name. A null result means muxer
  // options are not consulted and messages leave out the muxer.
  const AVOutputFormat* muxer = muxerName.empty()
                                    ? lib::av_guess_format(nullptr, outputFile.c_str(), nullptr)
                                    : lib::av_guess_format(muxerName.c_str(), nullptr, nullptr);
  const AVClass* codecClass = lib::avcodec_get_class();
  const AVClass* formatClass = lib::avformat_get_class();
  const AVClass* scalerClass = lib::sws_get_class();

  for (const TOptionLine& line : ParseOptionLines(optionLines)) {
    const std::string& name = line.Key;
    if (name.empty()) continue;
    const bool own = ClassHas(codec->priv_class, name);
    // The encoder's own class is tested first; its result decides below whether the dictionary
    // check runs.
    const bool known = own || IsEngineOption(name) || ClassHas(codecClass, name) ||
                       ClassHas(formatClass, name) || ClassHas(scalerClass, name) ||
                       (muxer != nullptr && ClassHas(muxer->priv_class, name));
    if (!known) {
      problems.push_back(
          {name, "not an option of " + resolved +
                     (muxer != nullptr ? std::string(" nor of the ") + muxer->name + " muxer"
                                       : std::string())});
      continue;
    }
    // A dictionary of the encoder's own parameters: each one tried alone.
    if (!own) continue;
    const AVClass* priv = codec->priv_class;
    const AVOption* option =
        lib::av_opt_find(&priv, name.c_str(), nullptr, 0, AV_OPT_SEARCH_FAKE_OBJ);
    // Only dictionary-typed options of the encoder's own class get their parameters tried.
    if (option == nullptr || option->type != AV_OPT_TYPE_DICT) continue;
    for (const std::string& parameter : SplitParameters(line.Value)) {
      if (!EncoderOpensWith(codec, name, parameter))
        problems.push_back(
            {name + ": " + parameter.substr(0, parameter.find('=')), "refused by " + resolved});
    }
  }
  return problems;
}

}  // namespace media
