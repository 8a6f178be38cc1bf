// The player component's operations on the caller's thread: libraries,
// Open, Pause, Resume, StepNextFrame, Seek and the properties that act at
// once. Stopping and the play thread are in player_play_thread.cpp, event
// delivery in player_events.cpp, hook and snapshots in player_picture.cpp.
#include "media/player/media_player.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "media/binding/entry_table.h"
#include "media/binding/library_loader.h"
#include "media/player/null_surface.h"
#include "media/player/sdl_window_surface.h"
#include "platform/file_kind.h"
#include "platform/main_thread.h"

namespace media {

using namespace std::chrono_literals;

namespace {

// The player that has a file open (SDL is process-wide: one at a time).
std::atomic<TCustomPlayer*> gActivePlayer{nullptr};

std::atomic<bool> gOwnWindowsAllowed{true};
std::atomic<bool> gRegularFilesOnly{false};

}  // namespace

// Overrides the field's default of 0 with AV_NOPTS_VALUE, the same value Open resets it to, so
// each file starts with no position reported yet.
TCustomPlayer::TCustomPlayer() : TMediaComponent("Player") {
  std::lock_guard lock(reportMutex_);
  lastReported_ = AV_NOPTS_VALUE;
}

TCustomPlayer::~TCustomPlayer() {
  {
    // The handlers are emptied under handlerMutex_ before stopping, so any thread that reads them
    // from here on gets an empty handler rather than one bound to an owner being destroyed.
    std::lock_guard lock(handlerMutex_);
    onPosition_ = nullptr;
    onState_ = nullptr;
    onHook_ = nullptr;
  }
  // The file's threads are stopped and waited for before the event delivery threads are joined.
  Stop(true);
  JoinEventThreads();
}

bool TCustomPlayer::LoadLibraries(const std::string& path) {
  auto& loader = LibraryLoader();
  loader.SetLibraryPath(path);
  // On failure the loader's message is copied under errorMutex_, where LastErrMsg reads it.
  if (loader.LoadLibs(PlayerLibraries)) return true;
  std::lock_guard lock(errorMutex_);
  lastErrMsg_ = loader.GetLastErrMsg();
  return false;
}

bool TCustomPlayer::LibrariesLoaded() const {
  return LibraryLoader().LibsLoaded(PlayerLibraries);
}

std::string TCustomPlayer::LastErrMsg() const {
  std::lock_guard lock(errorMutex_);
  return lastErrMsg_;
}

// Records the text for LastErrMsg and also logs it; PipelineError only records it.
void TCustomPlayer::Fail(const std::string& text) {
  {
    std::lock_guard lock(errorMutex_);
    lastErrMsg_ = text;
  }
  PipelineLog(llError, text);
}

void TCustomPlayer::PipelineLog(TLogLevel level, const std::string& text) {
  EngineLog().LogMessage(this, level, text);
}

void TCustomPlayer::PipelineError(const std::string& text) {
  std::lock_guard lock(errorMutex_);
  lastErrMsg_ = text;
}

void TCustomPlayer::PipelineAttach(AVFormatContext* context) {
  probe_.AttachFormatContext(context);
}

// Hands out a copy of the shared pointer taken under playbackMutex_, so a caller keeps its
// playback alive while using it even if playback_ is replaced meanwhile.
std::shared_ptr<TPlayback> TCustomPlayer::Current() const {
  std::lock_guard lock(playbackMutex_);
  return playback_;
}

bool TCustomPlayer::FileOpen() const {
  auto playback = Current();
  return playback && !playback->Closed();
}

int TCustomPlayer::FramesShown() const {
  auto playback = Current();
  return playback ? playback->FramesShown() : 0;
}

int TCustomPlayer::AudioFramesDecoded() const {
  auto playback = Current();
  return playback ? playback->AudioFramesDecoded() : 0;
}

int TCustomPlayer::FramesDropped() const {
  auto playback = Current();
  return playback ? playback->FramesDropped() : 0;
}

// The driver choice goes into the environment before SDL_Init, which reads it; any other value
// leaves the environment as it is.
bool TCustomPlayer::StartSdl() {
  switch (audioDriver_) {
    case adDirectSound:
      ::setenv("SDL_AUDIODRIVER", "pulseaudio", 1);
      break;
    case adWaveOut:
      ::setenv("SDL_AUDIODRIVER", "alsa", 1);
      break;
    default:
      break;  // as the environment has it
  }
  // The host keeps its own signal handling.
  lib::SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  std::lock_guard lock(sdlMutex_);
  // sdlUp_ is set only after a successful init, so StopSdl quits only an SDL this player started,
  // and a second StopSdl does nothing.
  if (lib::SDL_Init(SDL_INIT_AUDIO | SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0) return false;
  sdlUp_ = true;
  return true;
}

void TCustomPlayer::StopSdl() {
  std::lock_guard lock(sdlMutex_);
  if (!sdlUp_) return;
  sdlUp_ = false;
  if (lib::SDL_Quit != nullptr) lib::SDL_Quit();
}

// The player's event types, registered once per process.
uint32_t TCustomPlayer::EventBase() {
  // A function-local static: SDL_RegisterEvents runs once per process, on the first call, and
  // every player shares the same evCount consecutive types; SDL's failure value (Uint32)-1 is what
  // PostEvent checks.
  static const uint32_t base = lib::SDL_RegisterEvents(evCount);
  return base;
}

// The type is EventBase() plus the event, with data1 and data2 packed as integers into the pointer
// fields (evResize carries width and height). Only after a successful push is wakePending_ set and
// the condition signalled, so WaitForEvent also wakes when it waits on the condition; on false
// nothing is signalled.
bool TCustomPlayer::PostEvent(int event, int data1, int data2) {
  {
    std::lock_guard lock(sdlMutex_);
    if (!sdlUp_ || EventBase() == static_cast<uint32_t>(-1)) return false;
    SDL_Event e{};
    e.type = EventBase() + static_cast<uint32_t>(event);
    e.user.code = event;
    e.user.data1 = reinterpret_cast<void*>(static_cast<intptr_t>(data1));
    e.user.data2 = reinterpret_cast<void*>(static_cast<intptr_t>(data2));
    if (lib::SDL_PushEvent(&e) != 1) return false;
  }
  {
    std::lock_guard lock(wakeMutex_);
    wakePending_ = true;
  }
  wakeCond_.notify_one();
  return true;
}

bool TCustomPlayer::PipelinePost(int event) {
  // Any pipeline event other than pvAlloc becomes a refresh.
  return PostEvent(event == pvAlloc ? evAlloc : evRefresh);
}

bool TCustomPlayer::Open(const std::string& fileName, TVideoSurface* surface) {
  if (!LibrariesLoaded()) {
    Fail("libav or libsdl not loaded.");
    return false;
  }
  // A file this player already plays is stopped and waited for before the new name is checked or
  // the one-player slot is claimed.
  Stop(true);
  if (gRegularFilesOnly.load()) {
    const std::string refused = platform::NotRegularFileText(fileName);
    if (!refused.empty()) {
      Fail(refused);
      return false;
    }
  }
  TCustomPlayer* none = nullptr;
  // Succeeds only while no player holds the slot. Each failure after this point calls
  // ReleaseActive, so a failed Open never leaves the slot taken.
  if (!gActivePlayer.compare_exchange_strong(none, this)) {
    Fail("Only one player can play at a time.");
    return false;
  }
  if (!StartSdl()) {
    char text[512];
    std::snprintf(text, sizeof text, "Could not initialize SDL with ScreenHandle(%u): %s",
                  static_cast<unsigned>(reinterpret_cast<uintptr_t>(surface)), lib::SDL_GetError());
    Fail(text);
    ReleaseActive();
    return false;
  }
  // Registers the event types now that SDL is up, before any thread of the file can post them.
  EventBase();
  // This sets the DisableVideo property itself, so it stays set for later opens after
  // DisableDisplay is turned off.
  if (disableDisplay_) disableVideo_ = true;
  lib::SDL_EventState(SDL_MOUSEMOTION, SDL_IGNORE);
  lib::SDL_EventState(SDL_SYSWMEVENT, SDL_IGNORE);

  if (surface == nullptr) {
    const bool window = gOwnWindowsAllowed.load();
    // The own surface is kept across opens and rebuilt only when missing or when AllowOwnWindows
    // has changed its kind since it was made.
    if (!ownSurface_ || ownSurfaceIsWindow_ != window) {
      if (window)
        ownSurface_ = std::make_unique<TSdlWindowSurface>();
      else
        ownSurface_ = std::make_unique<TNullSurface>();
      ownSurfaceIsWindow_ = window;
    }
    surface_ = ownSurface_.get();
  } else {
    surface_ = surface;
  }
  snapshotConverter_.ResetConverter();
  hookConverter_.ResetConverter();
  step_.store(false);
  {
    std::lock_guard lock(reportMutex_);
    lastReported_ = AV_NOPTS_VALUE;
  }
  position_.store(0);
  // A new channel for each file; the file's event thread receives it as its own shared pointer.
  channel_ = std::make_shared<EventChannel>();

  TPlaybackOptions options;
  options.FileName = fileName;
  options.FrameWidth = frameWidth_;
  options.FrameHeight = frameHeight_;
  options.DisableAudio = disableAudio_;
  options.DisableVideo = disableVideo_;
  options.DisableDisplay = disableDisplay_;
  options.Surface = surface_;
  options.Interrupted = interruptCheck_;
  auto playback =
      std::make_shared<TPlayback>(static_cast<TPlaybackHost&>(*this), controls_, options);
  // On failure the steps are undone in reverse (SDL, channel, slot), and playback_ is never
  // published, so FileOpen stays false.
  if (!playback->Open()) {
    StopSdl();
    channel_.reset();
    ReleaseActive();
    return false;
  }
  {
    std::lock_guard lock(playbackMutex_);
    playback_ = playback;
  }
  fileName_ = fileName;
  playThreadDone_.Reset();
  // Runs before the event and play threads start, so the screen size the handler settles on is
  // stored in controls_ first.
  NotifyFileOpen(*playback);
  channel_->Thread = std::thread(&TCustomPlayer::EventThread, this, channel_);
  // No surface is passed when display is disabled; the second argument is true only for SDL's own
  // window, whose events SDL's wait delivers.
  playThread_ =
      std::thread(&TCustomPlayer::PlayThread, this, disableDisplay_ ? nullptr : surface_,
                  !disableDisplay_ && surface_ == ownSurface_.get() && ownSurfaceIsWindow_);
  return true;
}

void TCustomPlayer::NotifyFileOpen(TPlayback& playback) {
  // The handler is copied under the lock and called outside it, so it may itself call
  // SetOnFileOpen without dead-locking.
  TFileOpenEvent handler;
  {
    std::lock_guard lock(handlerMutex_);
    handler = onFileOpen_;
  }
  int32_t screenWidth = controls_.ScreenWidth.load(), screenHeight = controls_.ScreenHeight.load();
  if (handler) {
    const int64_t duration = playback.ImageSequence() ? 0 : playback.Duration();
    const bool video = playback.HasVideo() && playback.CodecWidth() > 0;
    const int32_t width = video ? playback.CodecWidth() : -1;
    const int32_t height = video ? playback.CodecHeight() : -1;
    // The handler receives the screen size by reference through these locals, which are stored
    // into controls_ below.
    auto call = [&] { handler(this, duration, width, height, screenWidth, screenHeight); };
    if (triggerInMainThread_.load())
      platform::CallInMainThread(call);
    else
      call();
  }
  // For a host surface a size with either side still 0 is replaced whole by the host's: 800 x 0
  // with a 640 x 360 host becomes 640 x 360. The own surface keeps 0 x 0.
  int hostWidth = 0, hostHeight = 0;
  if (surface_ != ownSurface_.get() && (screenWidth == 0 || screenHeight == 0) &&
      surface_->HostSize(hostWidth, hostHeight)) {
    screenWidth = hostWidth;
    screenHeight = hostHeight;
  }
  controls_.ScreenWidth.store(screenWidth);
  controls_.ScreenHeight.store(screenHeight);
}

void TCustomPlayer::Pause() {
  auto playback = Current();
  // Does nothing with no file, a closed file or one already paused, so psPause is reported only
  // when this call pauses.
  if (!playback || playback->Closed() || playback->Paused()) return;
  // Stepping ends before the pipeline is touched, as in Resume.
  step_.store(false);
  playback->TogglePause();
  SetState(psPause);
}

void TCustomPlayer::Resume() {
  auto playback = Current();
  if (!playback || playback->Closed() || !playback->Paused()) return;
  // Stepping ends before the decode thread is woken: a picture it queues
  // while the flag is still up would pause it again at once, and the
  // player would stay still after a step although it says it plays.
  step_.store(false);
  playback->TogglePause();
  SetState(psResume);
}

void TCustomPlayer::StepNextFrame() {
  auto playback = Current();
  if (!playback || playback->Closed()) return;
  // The flag goes up before the decode thread is woken, so that the very
  // next picture it queues is the one that pauses it.
  const bool stepping = step_.exchange(true);
  if (playback->Paused()) playback->TogglePause();
  if (!stepping) SetState(psStep);
}

bool TCustomPlayer::Paused() const {
  auto playback = Current();
  // With no open file this reports paused.
  return !playback || playback->Closed() || playback->Paused();
}

void TCustomPlayer::Seek(int flags, bool wait, int64_t position) {
  auto playback = Current();
  if (!playback || playback->Closed()) return;
  constexpr int kByteFlag = 2;
  // Keeps the low four flag bits plus kSeekExact; anything else is dropped.
  flags &= 0xF | kSeekExact;
  int64_t target = position, rel = 0;
  if ((flags & kByteFlag) == 0) {
    // A time position is clamped to the duration and shifted by the start time: duration 60 000
    // 000, start 1 000 000, position 75 000 000 gives 61 000 000. A byte offset is passed
    // unchanged.
    if (playback->Duration() > 0 && target > playback->Duration()) target = playback->Duration();
    target += playback->StartTime();
    rel = position <= 0 ? 1 : 0;
  }
  playback->RequestSeek(target, rel, flags);
  if (!wait) return;
  auto waitFor = [&](platform::Event& event) {
    // Waits in 100 ms rounds until the event is set or the file closes, serving the main-thread
    // dispatcher between rounds so handlers delivered there keep running.
    while (!event.WaitFor(100ms) && !playback->Closed())
      if (platform::IsMainThread()) platform::ProcessPendingMessages();
  };
  waitFor(playback->SeekDone());
  // A new picture is awaited only for a file with video, since without one none would come.
  if (playback->HasVideo()) waitFor(playback->FrameReady());
}

void TCustomPlayer::SetAspectRatio(float value) {
  // An equal value does nothing; a new one while a file is open asks the play thread to redraw.
  if (controls_.AspectRatio.load() == value) return;
  controls_.AspectRatio.store(value);
  if (FileOpen()) PostEvent(evAspect);
}

void TCustomPlayer::SetAudioVolume(TAudioVolume value) {
  // Clamped into range: -5 becomes 0, and anything above kMaxAudioVolume becomes kMaxAudioVolume.
  controls_.Volume.store(value < 0 ? 0 : value > kMaxAudioVolume ? kMaxAudioVolume : value);
}

void TCustomPlayer::SurfaceResized(int width, int height) {
  // Dropped when this player has no SDL running, since PostEvent then returns false.
  PostEvent(evResize, width, height);
}

void TCustomPlayer::SurfaceExposed() {
  PostEvent(evExpose);
}

void TCustomPlayer::SetOnFileOpen(TFileOpenEvent handler) {
  std::lock_guard lock(handlerMutex_);
  onFileOpen_ = std::move(handler);
}

void TCustomPlayer::SetOnHook(THookEvent handler) {
  std::lock_guard lock(handlerMutex_);
  onHook_ = std::move(handler);
}

void TCustomPlayer::SetOnPosition(TPositionEvent handler) {
  std::lock_guard lock(handlerMutex_);
  onPosition_ = std::move(handler);
}

void TCustomPlayer::SetOnState(TPlayStateEvent handler) {
  std::lock_guard lock(handlerMutex_);
  onState_ = std::move(handler);
}

void TCustomPlayer::AllowOwnWindows(bool allow) {
  // Read only by Open with a null surface, so the change applies from the next such Open.
  gOwnWindowsAllowed.store(allow);
}

void TCustomPlayer::OpenRegularFilesOnly(bool only) {
  gRegularFilesOnly.store(only);
}

void TCustomPlayer::ReleaseActive() {
  TCustomPlayer* expected = this;
  // Clears the slot only when this player holds it, so it can never free another player's claim.
  gActivePlayer.compare_exchange_strong(expected, nullptr);
}

}  // namespace media
