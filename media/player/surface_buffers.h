// The drawing buffers behind a host's video surface: the player draws into
// a back buffer on its event-loop thread while a reader (a widget's paint,
// a test) looks at the latest presented one. Nobody waits for anybody
// beyond a pointer swap under a short lock: Present hands the back buffer
// over and takes whichever buffer nobody reads; Acquire gives the reader
// the latest presented buffer and takes back the one it read before.
//
// Each picture is converted once, straight into the back buffer. A buffer
// that comes back into drawing lacks what was drawn while it was away;
// those areas are copied over from the latest presented buffer, except
// where the next drawing covers them anyway, so a steady picture costs no
// copy at all.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "media/binding/library_handles.h"
#include "media/player/video_surface.h"

namespace media {

enum TBufferLayout {
  blBgr24,   // blue, green, red
  blBgrx32,  // blue, green, red, 255 (a QImage's RGB32 on little-endian machines)
};

struct TSurfaceBuffer {
  int Width = 0;
  int Height = 0;
  int Stride = 0;        // bytes per row
  uint64_t Version = 0;  // the Present that made this content
  std::vector<uint8_t> Bits;
  uint8_t* Row(int y) { return Bits.data() + static_cast<size_t>(y) * Stride; }
  const uint8_t* Row(int y) const { return Bits.data() + static_cast<size_t>(y) * Stride; }
};

class TSurfaceBuffers {
 public:
  explicit TSurfaceBuffers(TBufferLayout layout) : layout_(layout) {}
  TSurfaceBuffers(const TSurfaceBuffers&) = delete;
  TSurfaceBuffers& operator=(const TSurfaceBuffers&) = delete;

  // --- drawing thread ------------------------------------------------------
  // A new drawing area, black, presented at once.
  void Resize(int width, int height);
  int Width() const { return back_ ? back_->Width : 0; }
  int Height() const { return back_ ? back_->Height : 0; }
  // Draws the picture scaled into rect (which must lie inside the area;
  // false otherwise or when no scaler can be made).
  bool ShowPicture(const TYuvPicture& picture, const TSurfaceRect& rect);
  // Fills rect, clipped to the area.
  void FillRect(const TSurfaceRect& rect, uint8_t red, uint8_t green, uint8_t blue);
  // Makes everything drawn since the last Present the latest content.
  void Present();

  // --- the reader (one thread at a time) -----------------------------------
  // The latest presented content; it stays unchanged until the next
  // Acquire. Null before the first Resize.
  const TSurfaceBuffer* Acquire();
  // Whether something was presented that the reader has not acquired yet.
  bool Fresh() const;

 private:
  using BufferPtr = std::unique_ptr<TSurfaceBuffer>;
  struct Drawn {
    uint64_t Version;
    std::vector<TSurfaceRect> Rects;
  };
  BufferPtr NewBuffer(int width, int height) const;
  // Brings back_ up to the latest content, except where `covered` (the
  // drawing about to happen) replaces it completely.
  void CatchUp(const TSurfaceRect* covered);
  void Remember(const TSurfaceRect& rect);
  int BytesPerPixel() const { return layout_ == blBgr24 ? 3 : 4; }

  const TBufferLayout layout_;
  // Drawing thread only.
  BufferPtr back_;
  const TSurfaceBuffer* latest_ = nullptr;  // holds the latest content; only read
  uint64_t version_ = 0;                    // of the latest Present
  bool behind_ = false;                     // back_ lacks some of the latest content
  std::vector<TSurfaceRect> drawing_;       // drawn into back_ since the last Present
  std::deque<Drawn> history_;               // what the latest Presents drew
  SwsPtr scaler_;
  std::vector<uint8_t> kept_;  // what lies right of a picture while it is scaled

  mutable std::mutex mutex_;
  BufferPtr ready_;    // guarded by mutex_: presented, not yet acquired
  BufferPtr spare_;    // guarded by mutex_: given back by the reader
  BufferPtr reading_;  // guarded by mutex_ (the pointer); its content is the reader's
};

}  // namespace media
