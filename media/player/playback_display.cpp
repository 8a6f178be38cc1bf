// The event-loop side of the pipeline: the video surface, picture buffers,
// the refresh that shows due pictures and drops late ones, subtitles over
// the picture and the waveform. Everything here runs on the player's play
// thread.
#include "media/binding/entry_table.h"
#include "media/player/display_rect.h"
#include "media/player/playback.h"
#include "media/player/subtitle_blend.h"

namespace media {

// Size choice: the screen size from controls if both sides are positive, else the wanted picture
// size, else 640x480. Without force, an open surface at the same asked size is left alone. With no
// surface, or display disabled, it returns 0.
int TPlayback::OpenSurface(bool force) {
  TVideoSurface* surface = options_.Surface;
  if (surface == nullptr || options_.DisableDisplay) return 0;
  int width = 640, height = 480;
  const int screenWidth = controls_.ScreenWidth.load(),
            screenHeight = controls_.ScreenHeight.load();
  if (screenWidth > 0 && screenHeight > 0) {
    width = screenWidth;
    height = screenHeight;
  } else if (wantedWidth_.load() > 0 && wantedHeight_.load() > 0) {
    width = wantedWidth_.load();
    height = wantedHeight_.load();
  }
  // A failed open clears surfaceOpen_, so the next call retries even at the same size.
  if (!force && surfaceOpen_ && width == askedWidth_ && height == askedHeight_) return 0;
  askedWidth_ = width;
  askedHeight_ = height;
  if (!surface->Open(width, height) || width <= 0 || height <= 0) {
    surfaceOpen_ = false;
    host_.PipelineLog(llError, "SDL: could not set video mode.");
    return -1;
  }
  surfaceOpen_ = true;
  // windowWidth_ and windowHeight_ change only on success; ShowPicture and DrawWave lay out with
  // them.
  windowWidth_ = width;
  windowHeight_ = height;
  return 0;
}

void TPlayback::Resized(int width, int height) {
  // Stored in controls so later non-forced OpenSurface calls keep this size, not the picture size.
  controls_.ScreenWidth.store(width);
  controls_.ScreenHeight.store(height);
  OpenSurface(true);
}

void TPlayback::Redraw() {
  if (options_.Surface == nullptr || options_.DisableDisplay) return;
  if (!surfaceOpen_ && OpenSurface(false) < 0) return;
  // Display mode 1 with audio draws the waveform; otherwise the current picture is drawn if there
  // is video.
  if (HasAudio() && displayMode_.load() == 1)
    DrawWave();
  else if (HasVideo())
    ShowPicture();
}

void TPlayback::ShowPicture() {
  // Only this thread changes displayed_, so reading it needs no lock.
  const AVFrame* picture = displayed_.get();
  if (picture == nullptr) return;
  // The shape comes from the aspect control, the window size and the picture's sample aspect.
  // DisplayRect then places it within the window.
  const double aspect = DisplayAspect(
      controls_.AspectRatio.load(), windowWidth_, windowHeight_, picture->sample_aspect_ratio.num,
      picture->sample_aspect_ratio.den, picture->width, picture->height);
  const TSurfaceRect rect = DisplayRect(aspect, windowWidth_, windowHeight_);
  TYuvPicture yuv;
  for (int i = 0; i < 3; ++i) {
    yuv.Planes[i] = picture->data[i];
    yuv.Pitches[i] = picture->linesize[i];
  }
  yuv.Width = picture->width;
  yuv.Height = picture->height;
  options_.Surface->ShowPicture(yuv, rect);
  options_.Surface->Update();
}

// Draws the stretch of recent samples that the device should be playing now. While paused, the
// last start is kept, so the wave stands still.
void TPlayback::DrawWave() {
  const int width = windowWidth_, height = windowHeight_;
  const int channels = audioChannels_ > 0 ? audioChannels_ : 1;
  std::vector<std::vector<int16_t>> bands(static_cast<size_t>(channels));
  {
    std::lock_guard lock(audioMutex_);
    int start = wave_.LastStart();
    if (!paused_.load()) {
      // Pending sample frames in the current buffer: for example, 4096 unplayed bytes in stereo is
      // 4096/(2*2) = 1024. At 48000 Hz, 0.01 s since the callback removes 480, leaving 544.
      long delay = audioSilence_ ? 0 : (audioBufferSize_ - audioBufferIndex_) / (2 * channels);
      if (audioCallbackTime_ > 0)
        delay -= static_cast<long>((Now() - audioCallbackTime_) * audioRate_);
      // Adding 2*width and keeping at least width sets how far back from the newest sample the
      // window starts; FindStart gets this offset.
      delay += 2L * width;
      if (delay < width) delay = width;
      start = wave_.FindStart(delay, channels);
    }
    // Each channel's band is copied while audioMutex_ is held, so drawing runs without the lock.
    for (int c = 0; c < channels; ++c) bands[c] = wave_.Channel(start, c, channels, width);
  }
  DrawWaveform(*options_.Surface, bands, width, height);
}

// Prepares the write slot as a YUV420P frame at the wanted size, then wakes threads waiting on
// pictureCond_. If allocation fails, the slot is still marked allocated but with a null Frame,
// which Refresh skips when showing.
void TPlayback::AllocatePicture() {
  OpenSurface(false);
  PictureSlot* slot = nullptr;
  int width = 0, height = 0;
  {
    std::lock_guard lock(pictureMutex_);
    slot = &slots_[pictureWrite_];
    // The slot is already prepared; nothing to do until it is released.
    if (slot->Allocated) return;
    width = wantedWidth_.load();
    height = wantedHeight_.load();
  }
  // While not allocated the slot belongs to this thread.
  if (!slot->Frame)
    slot->Frame.reset(lib::av_frame_alloc());
  else
    lib::av_frame_unref(slot->Frame.get());
  if (slot->Frame) {
    slot->Frame->format = AV_PIX_FMT_YUV420P;
    slot->Frame->width = width;
    slot->Frame->height = height;
    if (lib::av_frame_get_buffer(slot->Frame.get(), 0) < 0) slot->Frame.reset();
  }
  {
    std::lock_guard lock(pictureMutex_);
    slot->Width = width;
    slot->Height = height;
    slot->Allocated = true;
  }
  pictureCond_.notify_all();
}

// Shows at most one due picture from the two-slot ring and drops late or stale ones on the way.
// With advance false, it only redraws and reports the position. A picture not yet due stores its
// target in nextDue_ and returns.
void TPlayback::Refresh(bool advance) {
  if (HasVideo()) {
    if (!advance) {
      Redraw();
      host_.PipelinePosition(*this);
      return;
    }
    bool dropped = false;
    // Zero means no picture is pending; the branches below set a later target when one is.
    nextDue_.store(0);
    for (;;) {
      std::unique_lock lock(pictureMutex_);
      if (pictureCount_ == 0) break;
      PictureSlot& slot = slots_[pictureRead_];
      const double now = Now();
      if (now < slot.Target) {
        nextDue_.store(slot.Target);
        return;
      }
      picturePts_ = slot.Pts;
      pictureDrift_ = slot.Pts - now;
      picturePos_ = slot.Pos;
      // The next picture's target, or, with only one queued, an estimate from the video clock's
      // lead over this picture.
      const double nextTarget = pictureCount_ == 2 ? slots_[(pictureRead_ + 1) % 2].Target
                                                   : slot.Target + videoClock_ - slot.Pts;
      // Capture devices are never treated as late.
      const bool late = now > nextTarget && !captureDevice_;
      // Pictures decoded before the latest seek are dropped unseen.
      const bool stale = Stale(slot.Serial);
      if (late || stale) {
        skipper_.Late();
        // A late picture is dropped only if another waits, it is over half a second behind, or it
        // is stale. Example: one queued, nextTarget 10.0, now 10.4: it is shown; at now 10.6:
        // dropped.
        if (pictureCount_ == 2 || now > nextTarget + 0.5 || stale) {
          pictureRead_ = (pictureRead_ + 1) % 2;
          --pictureCount_;
          lock.unlock();
          pictureCond_.notify_all();
          dropped = true;
          // Stale pictures belong to a seek, not to slowness, so they are not counted as dropped.
          if (!stale) framesDropped_.fetch_add(1);
          continue;
        }
      }
      // Counted slots are not touched by the decode thread.
      AVFrame* frame = slot.Frame.get();
      const double pts = slot.Pts;
      // The lock is released while subtitles are blended and the picture is drawn, so the decode
      // thread is not held up.
      lock.unlock();
      ExpireSubtitles(pts);
      if (frame != nullptr) {
        BlendSubtitles(frame, pts);
        // The clone lets displayed_ outlive the slot, which the decode thread refills once
        // released.
        FramePtr shown(lib::av_frame_clone(frame));
        {
          std::lock_guard display(displayMutex_);
          displayed_.swap(shown);
          displayedPts_ = pts;
        }
        Redraw();
      }
      lock.lock();
      pictureRead_ = (pictureRead_ + 1) % 2;
      --pictureCount_;
      // Sets nextDue_ to when the picture left in the ring falls due.
      if (pictureCount_ > 0) nextDue_.store(slots_[pictureRead_].Target);
      lock.unlock();
      pictureCond_.notify_all();
      if (frame != nullptr) framesShown_.fetch_add(1);
      break;
    }
    // A pass that dropped pictures reports no position.
    if (!dropped) host_.PipelinePosition(*this);
  } else if (HasAudio()) {
    Redraw();
    host_.PipelinePosition(*this);
  }
}

// Subtitles sit in a ring of four. The first one expires once pts passes its end time or the next
// one's start time; display times are in milliseconds. Freeing one wakes the subtitle thread
// waiting for room.
void TPlayback::ExpireSubtitles(double pts) {
  if (subtitleStream_ < 0) return;
  {
    std::lock_guard lock(subtitleMutex_);
    // After a stream change, every queued subtitle is freed at once.
    if (subtitleStreamChanged_) {
      FreeSubtitles();
      subtitleStreamChanged_ = false;
    } else if (subtitleCount_ > 0) {
      const SubtitleEntry& first = subtitles_[subtitleRead_];
      bool expired = pts > first.Pts + first.Sub->end_display_time / 1000.0;
      if (!expired && subtitleCount_ > 1) {
        const SubtitleEntry& next = subtitles_[(subtitleRead_ + 1) % 4];
        expired = pts > next.Pts + next.Sub->start_display_time / 1000.0;
      }
      if (!expired) return;
      DropFirstSubtitle();
    } else {
      return;
    }
  }
  subtitleCond_.notify_all();
}

// Only the first queued subtitle is drawn, and only once pts reaches its start time. Only bitmap
// rects that have both pixel indexes and a palette are blended into the picture's planes.
void TPlayback::BlendSubtitles(AVFrame* picture, double pts) {
  if (subtitleStream_ < 0) return;
  std::lock_guard lock(subtitleMutex_);
  if (subtitleCount_ == 0) return;
  const SubtitleEntry& e = subtitles_[subtitleRead_];
  if (pts < e.Pts + e.Sub->start_display_time / 1000.0) return;
  TYuvPlanes planes;
  for (int i = 0; i < 3; ++i) {
    planes.Planes[i] = picture->data[i];
    planes.Pitches[i] = picture->linesize[i];
  }
  planes.Width = picture->width;
  planes.Height = picture->height;
  for (unsigned i = 0; i < e.Sub->num_rects; ++i) {
    const AVSubtitleRect* r = e.Sub->rects[i];
    if (r->type != SUBTITLE_BITMAP || r->data[0] == nullptr || r->data[1] == nullptr) continue;
    TSubtitleBitmap bitmap;
    bitmap.Indexes = r->data[0];
    bitmap.Pitch = r->linesize[0];
    bitmap.Palette = reinterpret_cast<const uint32_t*>(r->data[1]);
    bitmap.PaletteSize = r->nb_colors;
    bitmap.X = r->x;
    bitmap.Y = r->y;
    bitmap.Width = r->w;
    bitmap.Height = r->h;
    BlendSubtitle(planes, bitmap);
  }
}

}  // namespace media
