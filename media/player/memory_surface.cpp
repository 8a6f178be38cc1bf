#include "media/player/memory_surface.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "media/binding/entry_table.h"

namespace media {

namespace {

bool Contains(const TSurfaceRect& outer, const TSurfaceRect& inner) {
  return inner.X >= outer.X && inner.Y >= outer.Y &&
         inner.X + inner.Width <= outer.X + outer.Width &&
         inner.Y + inner.Height <= outer.Y + outer.Height;
}

}  // namespace

bool TMemorySurface::Clip(TSurfaceRect& rect) const {
  const int x0 = std::max(rect.X, 0), y0 = std::max(rect.Y, 0);
  const int x1 = std::min(rect.X + rect.Width, back_.Width());
  const int y1 = std::min(rect.Y + rect.Height, back_.Height());
  if (x1 <= x0 || y1 <= y0) return false;
  rect = {x0, y0, x1 - x0, y1 - y0};
  return true;
}

void TMemorySurface::CatchUp(const TSurfaceRect* covered) {
  for (const TSurfaceRect& r : missing_) {
    if (covered != nullptr && Contains(*covered, r)) continue;
    // Only this thread writes front_, so reading it here needs no lock.
    for (int y = r.Y; y < r.Y + r.Height; ++y)
      std::memcpy(back_.ScanLine(y) + 3 * r.X, front_.ScanLine(y) + 3 * r.X,
                  static_cast<size_t>(3 * r.Width));
  }
  missing_.clear();
}

void TMemorySurface::Drawn(const TSurfaceRect& rect) {
  // Many small fills over one large one (the waveform) are remembered as
  // the large one alone.
  if (!drawn_.empty() && (Contains(drawn_.front(), rect) || Contains(drawn_.back(), rect))) return;
  drawn_.push_back(rect);
}

bool TMemorySurface::Open(int& width, int& height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  back_.SetSize(width, height);
  back_.Fill(0, 0, 0);
  drawn_.clear();
  missing_.clear();
  std::lock_guard lock(mutex_);
  front_ = back_;
  ++opens_;
  closed_ = false;
  return true;
}

void TMemorySurface::ShowPicture(const TYuvPicture& picture, const TSurfaceRect& rect) {
  const bool inside = rect.X >= 0 && rect.Y >= 0 && rect.Width > 0 && rect.Height > 0 &&
                      rect.X + rect.Width <= back_.Width() &&
                      rect.Y + rect.Height <= back_.Height();
  if (inside && picture.Width > 0 && picture.Height > 0) {
    scaler_.reset(lib::sws_getCachedContext(scaler_.release(), picture.Width, picture.Height,
                                            AV_PIX_FMT_YUV420P, rect.Width, rect.Height,
                                            AV_PIX_FMT_BGR24, SWS_BICUBIC, nullptr, nullptr,
                                            nullptr));
    if (scaler_) {
      CatchUp(&rect);
      uint8_t* dst[4] = {back_.ScanLine(rect.Y) + 3 * rect.X, nullptr, nullptr, nullptr};
      int dstPitch[4] = {back_.Stride(), 0, 0, 0};
      lib::sws_scale(scaler_.get(), picture.Planes, picture.Pitches, 0, picture.Height, dst,
                     dstPitch);
      Drawn(rect);
    }
  }
  std::lock_guard lock(mutex_);
  ++pictures_;
  lastRect_ = rect;
}

void TMemorySurface::FillRect(const TSurfaceRect& rect, uint8_t red, uint8_t green, uint8_t blue) {
  TSurfaceRect r = rect;
  if (!Clip(r)) return;
  CatchUp(&r);
  for (int y = r.Y; y < r.Y + r.Height; ++y) {
    uint8_t* p = back_.ScanLine(y) + 3 * r.X;
    for (int x = 0; x < r.Width; ++x, p += 3) {
      p[0] = blue;
      p[1] = green;
      p[2] = red;
    }
  }
  Drawn(r);
}

void TMemorySurface::Update() {
  CatchUp(nullptr);
  {
    std::lock_guard lock(mutex_);
    std::swap(front_, back_);
    ++updates_;
  }
  // The new back buffer (the former front) lacks what was just drawn.
  missing_.swap(drawn_);
  drawn_.clear();
}

void TMemorySurface::Close() {
  std::lock_guard lock(mutex_);
  closed_ = true;
}

bool TMemorySurface::HostSize(int& width, int& height) const {
  std::lock_guard lock(mutex_);
  if (hostWidth_ <= 0 || hostHeight_ <= 0) return false;
  width = hostWidth_;
  height = hostHeight_;
  return true;
}

void TMemorySurface::SetHostSize(int width, int height) {
  std::lock_guard lock(mutex_);
  hostWidth_ = width;
  hostHeight_ = height;
}

platform::Bitmap24 TMemorySurface::Screen() const {
  std::lock_guard lock(mutex_);
  return front_;
}

int TMemorySurface::Width() const {
  std::lock_guard lock(mutex_);
  return front_.Width();
}

int TMemorySurface::Height() const {
  std::lock_guard lock(mutex_);
  return front_.Height();
}

int TMemorySurface::OpenCount() const {
  std::lock_guard lock(mutex_);
  return opens_;
}

int TMemorySurface::PictureCount() const {
  std::lock_guard lock(mutex_);
  return pictures_;
}

int TMemorySurface::UpdateCount() const {
  std::lock_guard lock(mutex_);
  return updates_;
}

bool TMemorySurface::Closed() const {
  std::lock_guard lock(mutex_);
  return closed_;
}

TSurfaceRect TMemorySurface::LastPictureRect() const {
  std::lock_guard lock(mutex_);
  return lastRect_;
}

}  // namespace media
