/*
 * Checks whether the libraries can produce an entry's default output. It finds the muxer by name,
 * or by a probe file name built from the extension, then checks the video and audio encoders. A
 * text is collected for each missing piece instead of stopping at the first. Only absent library
 * functions end the check at once.
 */
#include "app/entry_availability.h"

#include "app/output_setting_items.h"
#include "media/binding/entry_table.h"
#include "media/engine/codec_lookup.h"

namespace app {

TEntryAvailability CheckEntryAvailability(const TEntryDefaults& defaults) {
  TEntryAvailability result;
  auto missing = [&](std::string what) {
    result.Available = false;
    result.Missing.push_back(std::move(what));
  };
  // Without these four functions nothing can be looked up, so a single entry is recorded.
  if (!lib::av_guess_format || !lib::avcodec_find_encoder_by_name || !lib::avcodec_find_encoder ||
      !lib::avcodec_get_name) {
    missing("media libraries not loaded");
    return result;
  }

  const AVOutputFormat* muxer = nullptr;
  if (!defaults.Muxer.empty()) {
    muxer = lib::av_guess_format(defaults.Muxer.c_str(), nullptr, nullptr);
    if (!muxer) missing("muxer " + defaults.Muxer);
  } else {
    // With no muxer name the format is guessed from a name such as "output.mkv" for extension
    // "mkv".
    const std::string probeName = "output." + defaults.FileExt;
    muxer = lib::av_guess_format(nullptr, probeName.c_str(), nullptr);
    if (!muxer) missing("muxer for ." + defaults.FileExt);
  }

  auto checkEncoder = [&](const std::string& engineName) {
    // A copied stream needs no encoder.
    if (engineName == kStreamCopyWord) return;
    if (!media::EncoderAvailable(engineName)) {
      missing("encoder " + media::ResolveEncoderName(engineName));
    }
  };

  if (!defaults.AudioOnly) {
    if (defaults.VideoEncoder.empty()) {
      missing("video encoder (no default item)");
    } else if (IsContainerVideoWord(defaults.VideoEncoder)) {
      // The engine takes the muxer's own default video codec.
      if (muxer) {
        // The muxer's codec is checked only when the muxer was found, since a missing muxer is
        // already listed.
        if (muxer->video_codec == AV_CODEC_ID_NONE) {
          missing("video codec of muxer " + std::string(muxer->name));
        } else if (!lib::avcodec_find_encoder(muxer->video_codec)) {
          missing("encoder for " + std::string(lib::avcodec_get_name(muxer->video_codec)));
        }
      }
    } else {
      checkEncoder(defaults.VideoEncoder);
    }
  }
  // Unlike an empty video encoder, an empty audio encoder name is skipped rather than listed as
  // missing.
  if (!defaults.AudioEncoder.empty()) checkEncoder(defaults.AudioEncoder);
  return result;
}

}  // namespace app
