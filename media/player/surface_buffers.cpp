#include "media/player/surface_buffers.h"

#include <algorithm>
#include <cstring>

#include "media/binding/entry_table.h"

namespace media {

namespace {

// How many Presents are remembered for bringing a buffer up to date; a
// buffer away for longer is copied whole.
constexpr size_t kHistory = 8;

// The scaler writes whole groups of pixels and may run past the right edge
// of the rectangle it was asked to fill by a few pixels. Rows get this many
// pixels of room past the area's width (and the buffer as much after its
// last row), and what lies right of a rectangle is kept and put back.
constexpr int kSpill = 32;

bool Contains(const TSurfaceRect& outer, const TSurfaceRect& inner) {
  return inner.X >= outer.X && inner.Y >= outer.Y &&
         inner.X + inner.Width <= outer.X + outer.Width &&
         inner.Y + inner.Height <= outer.Y + outer.Height;
}

}  // namespace

TSurfaceBuffers::BufferPtr TSurfaceBuffers::NewBuffer(int width, int height) const {
  auto buffer = std::make_unique<TSurfaceBuffer>();
  buffer->Width = std::max(width, 0);
  buffer->Height = std::max(height, 0);
  buffer->Stride = ((buffer->Width + kSpill) * BytesPerPixel() + 3) & ~3;
  buffer->Bits.assign(static_cast<size_t>(buffer->Stride) * buffer->Height + kSpill * 4, 0);
  if (layout_ == blBgrx32)
    for (size_t i = 3; i < buffer->Bits.size(); i += 4) buffer->Bits[i] = 255;
  return buffer;
}

void TSurfaceBuffers::Resize(int width, int height) {
  back_ = NewBuffer(width, height);
  {
    std::lock_guard lock(mutex_);
    ready_.reset();
    spare_.reset();
  }
  latest_ = nullptr;
  behind_ = false;
  drawing_.clear();
  history_.clear();
  // The black area is the first content.
  Present();
}

void TSurfaceBuffers::CatchUp(const TSurfaceRect* covered) {
  if (!behind_) return;
  behind_ = false;
  const TSurfaceBuffer* source = latest_;
  if (source == nullptr || source == back_.get() || back_->Version == version_) return;
  const bool remembered = !history_.empty() && history_.front().Version <= back_->Version + 1;
  const int bpp = BytesPerPixel();
  auto copy = [&](const TSurfaceRect& r) {
    for (int y = r.Y; y < r.Y + r.Height; ++y)
      std::memcpy(back_->Row(y) + bpp * r.X, source->Row(y) + bpp * r.X,
                  static_cast<size_t>(bpp) * r.Width);
  };
  if (!remembered) {
    const TSurfaceRect all{0, 0, back_->Width, back_->Height};
    if (covered == nullptr || !Contains(*covered, all)) copy(all);
    return;
  }
  for (const Drawn& frame : history_) {
    if (frame.Version <= back_->Version) continue;
    for (const TSurfaceRect& r : frame.Rects)
      if (covered == nullptr || !Contains(*covered, r)) copy(r);
  }
}

void TSurfaceBuffers::Remember(const TSurfaceRect& rect) {
  // Many small fills over one large one (the waveform) count as the large
  // one alone.
  if (!drawing_.empty() && (Contains(drawing_.front(), rect) || Contains(drawing_.back(), rect)))
    return;
  drawing_.push_back(rect);
}

bool TSurfaceBuffers::ShowPicture(const TYuvPicture& picture, const TSurfaceRect& rect) {
  if (!back_ || rect.X < 0 || rect.Y < 0 || rect.Width <= 0 || rect.Height <= 0 ||
      rect.X + rect.Width > back_->Width || rect.Y + rect.Height > back_->Height ||
      picture.Width <= 0 || picture.Height <= 0)
    return false;
  const AVPixelFormat format = layout_ == blBgr24 ? AV_PIX_FMT_BGR24 : AV_PIX_FMT_BGRA;
  scaler_.reset(lib::sws_getCachedContext(scaler_.release(), picture.Width, picture.Height,
                                          AV_PIX_FMT_YUV420P, rect.Width, rect.Height, format,
                                          SWS_BICUBIC, nullptr, nullptr, nullptr));
  if (!scaler_) return false;
  CatchUp(&rect);
  const int bpp = BytesPerPixel();
  const int right = rect.X + rect.Width;
  const size_t keep = static_cast<size_t>(std::min(kSpill, back_->Width - right)) * bpp;
  if (keep > 0) {
    kept_.resize(keep * rect.Height);
    for (int y = 0; y < rect.Height; ++y)
      std::memcpy(kept_.data() + keep * y, back_->Row(rect.Y + y) + bpp * right, keep);
  }
  uint8_t* dst[4] = {back_->Row(rect.Y) + bpp * rect.X, nullptr, nullptr, nullptr};
  int dstPitch[4] = {back_->Stride, 0, 0, 0};
  lib::sws_scale(scaler_.get(), picture.Planes, picture.Pitches, 0, picture.Height, dst, dstPitch);
  for (size_t y = 0; keep > 0 && y < static_cast<size_t>(rect.Height); ++y)
    std::memcpy(back_->Row(rect.Y + static_cast<int>(y)) + bpp * right, kept_.data() + keep * y,
                keep);
  Remember(rect);
  return true;
}

void TSurfaceBuffers::FillRect(const TSurfaceRect& rect, uint8_t red, uint8_t green, uint8_t blue) {
  if (!back_) return;
  const int x0 = std::max(rect.X, 0), y0 = std::max(rect.Y, 0);
  const int x1 = std::min(rect.X + rect.Width, back_->Width);
  const int y1 = std::min(rect.Y + rect.Height, back_->Height);
  if (x1 <= x0 || y1 <= y0) return;
  const TSurfaceRect r{x0, y0, x1 - x0, y1 - y0};
  CatchUp(&r);
  const int bpp = BytesPerPixel();
  for (int y = y0; y < y1; ++y) {
    uint8_t* p = back_->Row(y) + bpp * x0;
    for (int x = x0; x < x1; ++x, p += bpp) {
      p[0] = blue;
      p[1] = green;
      p[2] = red;
    }
  }
  Remember(r);
}

void TSurfaceBuffers::Present() {
  if (!back_) return;
  CatchUp(nullptr);
  back_->Version = ++version_;
  history_.push_back({version_, std::move(drawing_)});
  drawing_.clear();
  if (history_.size() > kHistory) history_.pop_front();
  latest_ = back_.get();
  std::lock_guard lock(mutex_);
  BufferPtr next = ready_ ? std::move(ready_) : std::move(spare_);
  ready_ = std::move(back_);
  // A buffer of another size (from before a Resize) is not drawn into.
  if (next && (next->Width != ready_->Width || next->Height != ready_->Height)) next.reset();
  back_ = next ? std::move(next) : NewBuffer(ready_->Width, ready_->Height);
  behind_ = true;
}

const TSurfaceBuffer* TSurfaceBuffers::Acquire() {
  std::lock_guard lock(mutex_);
  if (ready_) {
    spare_ = std::move(reading_);
    reading_ = std::move(ready_);
  }
  return reading_.get();
}

bool TSurfaceBuffers::Fresh() const {
  std::lock_guard lock(mutex_);
  return ready_ != nullptr;
}

}  // namespace media
