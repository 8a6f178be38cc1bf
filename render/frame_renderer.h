// Drawing a job's colour effects and watermarks into the decoded frames of
// its conversion task: the converter's per-frame hook. The frame is the
// source picture before crop, scaling and padding, so positions are in
// source pixels. Effects come first, so watermarks are not recoloured; then
// every watermark whose time window holds the frame, in list order (later
// ones on top).
//
// Text watermarks are drawn with QPainter on a box wrapped as a QImage (no
// copy). Without a background colour the box starts as the frame's own
// pixels, so blending changes only the pixels the text covers. Picture
// watermarks come from any file Qt can read; a picture's own alpha channel
// is multiplied by the entry's opacity. Pictures are read once per renderer
// (one renderer per task, living while its task runs); a picture that
// cannot be read skips its entry and is logged once.
//
// Threads: a renderer is used by one task's worker thread at a time (the
// converter calls its hook under the hook lock); it holds its own copy of
// the job's edits, so the job list may change while the task runs.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/blend_overlay.h"
#include "app/edit_record.h"
#include "media/engine/converter_options.h"
#include "platform/bitmap24.h"

namespace dialogs {

// Receives one line for the hidden log.
using TRenderLog = std::function<void(const std::string& line)>;

class TFrameRenderer {
 public:
  TFrameRenderer(const app::TlvFilesRecord& record, TRenderLog log);

  // Effects, then the watermarks whose window (whole seconds, both
  // inclusive) holds `pts` (microseconds, truncated to seconds).
  void Render(platform::Bitmap24& frame, int64_t pts);

 private:
  struct TPicture {
    bool Readable = false;
    platform::Bitmap24 Pixels;
    std::optional<TAlphaMask> Alpha;  // only for pictures with an alpha channel
  };
  const TPicture& Picture(size_t entry);

  int32_t brightness_, contrast_, saturation_, exposure_;
  std::vector<app::TWmRec> marks_;
  std::map<size_t, TPicture> pictures_;  // by entry, read on first use
  TRenderLog log_;
};

// Draws one text watermark (its box at TextLeft, TextTop) into the frame.
void DrawTextMark(platform::Bitmap24& frame, const app::TWmRec& mark);

// Reads a picture file into 24-bit pixels, with its alpha channel when it
// has one. False when Qt cannot read it.
bool ReadMarkPicture(const std::string& file, platform::Bitmap24& pixels,
                     std::optional<TAlphaMask>& alpha);

// The converter's hook for a batch: the renderer of each task by task index
// (tasks without one are left alone). Holds the frame's canvas lock while
// drawing.
class TBatchFrameHook {
 public:
  void Add(int taskIndex, std::shared_ptr<TFrameRenderer> renderer);
  void Clear() { renderers_.clear(); }
  bool Empty() const { return renderers_.empty(); }
  void operator()(media::TCustomMediaConverter* sender, media::PHookInfo info) const;

 private:
  std::map<int, std::shared_ptr<TFrameRenderer>> renderers_;
};

}  // namespace dialogs
