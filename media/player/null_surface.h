// A video surface that shows nothing: for players that must never open a
// window (a program with its own windows whose hidden players only need
// positions, sound or snapshots). It takes the size it is asked for, so
// the player's geometry stays as with a real surface.
#pragma once

#include "media/player/video_surface.h"

namespace media {

class TNullSurface : public TVideoSurface {
 public:
  bool Open(int& width, int& height) override { return width > 0 && height > 0; }
  void ShowPicture(const TYuvPicture&, const TSurfaceRect&) override {}
  void FillRect(const TSurfaceRect&, uint8_t, uint8_t, uint8_t) override {}
  void Update() override {}
  void Close() override {}
};

}  // namespace media
