/*
 * Deleters needing more than one call: codec contexts are freed under the codec lock, subtitles
 * lose their contents before the record is deleted, input containers close through
 * CloseLibraryInput.
 */
#include "media/binding/library_handles.h"

#include <mutex>

#include "media/binding/library_loader.h"
#include "media/binding/unicode_protocol.h"

namespace media {

void CodecContextDeleter::operator()(AVCodecContext* context) const {
  std::lock_guard<std::recursive_mutex> lock(CodecLock());
  lib::avcodec_free_context(&context);
}

void SubtitleDeleter::operator()(AVSubtitle* subtitle) const {
  lib::avsubtitle_free(subtitle);
  delete subtitle;
}

void InputContextDeleter::operator()(AVFormatContext* context) const {
  CloseLibraryInput(&context);
}

}  // namespace media
