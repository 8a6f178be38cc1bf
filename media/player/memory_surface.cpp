/*
 * Keeps in memory what a video surface would show. Drawing calls go straight to buffers_, which
 * converts each picture and presents it on Update. The sizes, counters, closed flag and last
 * picture rectangle live under mutex_, so any thread can read them while drawing goes on. Screen
 * copies the presented buffer under its own readerMutex_, so two readers never use the buffers at
 * once.
 */
#include "media/player/memory_surface.h"

#include <algorithm>
#include <cstring>

namespace media {

bool TMemorySurface::Open(int& width, int& height) {
  // Negative sizes become 0 (-5 x 480 gives 0 x 480), and the caller sees the clamped values
  // through the references.
  width = std::max(width, 0);
  height = std::max(height, 0);
  buffers_.Resize(width, height);
  std::lock_guard lock(mutex_);
  width_ = width;
  height_ = height;
  ++opens_;
  // Reopening after Close clears the flag again.
  closed_ = false;
  return true;
}

void TMemorySurface::ShowPicture(const TYuvPicture& picture, const TSurfaceRect& rect) {
  buffers_.ShowPicture(picture, rect);
  std::lock_guard lock(mutex_);
  ++pictures_;
  lastRect_ = rect;
}

void TMemorySurface::FillRect(const TSurfaceRect& rect, uint8_t red, uint8_t green, uint8_t blue) {
  buffers_.FillRect(rect, red, green, blue);
}

void TMemorySurface::Update() {
  buffers_.Present();
  std::lock_guard lock(mutex_);
  ++updates_;
}

void TMemorySurface::Close() {
  std::lock_guard lock(mutex_);
  closed_ = true;
}

bool TMemorySurface::HostSize(int& width, int& height) const {
  std::lock_guard lock(mutex_);
  // A size that is zero or negative in either direction returns false and leaves width and height
  // as they were.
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
  std::lock_guard reader(readerMutex_);
  const TSurfaceBuffer* shown = buffers_.Acquire();
  // Before the first Update there is nothing presented, and the result is an empty bitmap.
  if (shown == nullptr) return {};
  platform::Bitmap24 copy(shown->Width, shown->Height);
  // Each row copies 3 bytes per pixel, so a 640-pixel row is 1920 bytes.
  for (int y = 0; y < shown->Height; ++y)
    std::memcpy(copy.ScanLine(y), shown->Row(y), static_cast<size_t>(3 * shown->Width));
  return copy;
}

int TMemorySurface::Width() const {
  std::lock_guard lock(mutex_);
  return width_;
}

int TMemorySurface::Height() const {
  std::lock_guard lock(mutex_);
  return height_;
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
