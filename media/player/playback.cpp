// The pipeline's life cycle, the pause toggle, seek requests and clocks.
// The threads themselves live in playback_read/_audio/_video/_subtitle.cpp,
// the event-loop side in playback_display.cpp.
#include "media/player/playback.h"

#include <algorithm>
#include <chrono>
#include <system_error>

#include "media/binding/entry_table.h"
#include "platform/main_thread.h"

namespace media {

using namespace std::chrono_literals;

TPlayback::TPlayback(TPlaybackHost& host, TPlaybackControls& controls, TPlaybackOptions options)
    : host_(host), controls_(controls), options_(std::move(options)) {}

TPlayback::~TPlayback() {
  // Destruction joins the threads the same way an explicit Close does.
  Close();
}

double TPlayback::Now() const {
  // Only the differences between these values matter; the clock is monotonic.
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

bool TPlayback::OnMainThread() const {
  return platform::IsMainThread();
}

void TPlayback::JoinServing(std::thread& thread, platform::Event& done) {
  // A thread that was never started is skipped.
  if (!thread.joinable()) return;
  // A thread that logs may wait for the main thread; keep serving it.
  while (!done.WaitFor(10ms))
    if (OnMainThread()) platform::ProcessPendingMessages();
  thread.join();
}

bool TPlayback::Open() {
  // Reset before the thread starts, so an earlier Set cannot end the waits below early.
  readDone_.Reset();
  try {
    readThread_ = std::thread(&TPlayback::ReadThread, this);
  } catch (const std::system_error&) {
    host_.PipelineError("SDL_CreateThread() failed.");
    host_.PipelineLog(llError, "SDL_CreateThread() failed.");
    closed_.store(true);
    return false;
  }
  // Polls every 10 ms, or sooner if the read thread ends, and pumps main-thread messages so the
  // read thread never stalls on the main thread.
  while (openState_.load(std::memory_order_acquire) == 0) {
    if (OnMainThread()) platform::ProcessPendingMessages();
    readDone_.WaitFor(10ms);
  }
  if (openState_.load(std::memory_order_acquire) != 1) {
    abort_.store(true);
    JoinServing(readThread_, readDone_);
    closed_.store(true);
    return false;
  }
  // A file with audio only shows the waveform. This is set before the refresh thread starts,
  // because that thread picks its period from it.
  if (!HasVideo() && !options_.DisableDisplay) displayMode_ = 1;
  refreshDone_.Reset();
  try {
    refreshThread_ = std::thread(&TPlayback::RefreshThread, this);
  } catch (const std::system_error&) {
    host_.PipelineError("SDL_CreateThread() failed.");
    host_.PipelineLog(llError, "SDL_CreateThread() failed.");
    // Close joins the read thread that is already running.
    Close();
    return false;
  }
  return true;
}

void TPlayback::RefreshThread() {
  // The period is fixed when the thread starts: 20 ms for the waveform with audio, 5 ms otherwise.
  const auto period = HasAudio() && displayMode_ == 1 ? 20ms : 5ms;
  while (!abort_.load()) {
    // Only one refresh is posted at a time. If the post fails, the flag is cleared so the next
    // pass tries again; otherwise RefreshDone clears it.
    if (!refreshPending_.exchange(true) && !host_.PipelinePost(pvRefresh))
      refreshPending_.store(false);
    FlushAudioLog();
    // While the next picture is known and not yet due, sleep until it is
    // (up to kLongestRefreshWait) instead of waking every period for
    // nothing, sooner when it is due within the period. While paused
    // nothing comes due: look less often.
    auto wait = std::chrono::duration<double>(period);
    const double due = nextDue_.load();
    if (paused_.load())
      wait = std::chrono::duration<double>(kLongestRefreshWait);
    else if (due > 0)
      wait = std::chrono::duration<double>(std::clamp(due - Now(), 0.001, kLongestRefreshWait));
    std::unique_lock lock(refreshMutex_);
    // A nudge or abort ends the wait early; the flag is reset so the next nudge is not lost.
    refreshCond_.wait_for(lock, wait, [this] { return refreshNudged_ || abort_.load(); });
    refreshNudged_ = false;
  }
  // Lets JoinServing stop polling and join.
  refreshDone_.Set();
}

void TPlayback::NudgeRefresh() {
  {
    std::lock_guard lock(refreshMutex_);
    refreshNudged_ = true;
  }
  refreshCond_.notify_all();
}

void TPlayback::Close() {
  std::lock_guard lock(closeMutex_);
  // Joined threads are no longer joinable, so a second Close only clears the state below.
  if (readThread_.joinable() || refreshThread_.joinable()) {
    abort_.store(true);
    // Without the nudge the refresh thread could sleep up to 40 ms before it sees the abort.
    NudgeRefresh();
    JoinServing(readThread_, readDone_);
    JoinServing(refreshThread_, refreshDone_);
  }
  closed_.store(true);
  {
    std::lock_guard picture(pictureMutex_);
    // pictureMutex_ and displayMutex_ are taken one after the other, never nested.
    for (auto& slot : slots_) slot.Frame.reset();
  }
  std::lock_guard display(displayMutex_);
  displayed_.reset();
}

void TPlayback::TogglePause() {
  // Gives a pending seek 250 ms, then sets the event anyway so the toggle goes on.
  if (!seekDone_.WaitFor(250ms)) seekDone_.Set();
  if (closed_.load()) return;
  std::lock_guard toggle(toggleMutex_);
  if (paused_.load()) {
    std::lock_guard lock(pictureMutex_);
    const double now = Now();
    // The timer moves by the time passed since the picture's timing was taken. With pts 10, drift
    // -90 and a resume at 103, the shift is 103 - 90 - 10 = 3.
    timer_.Shift(now + pictureDrift_ - picturePts_);
    // In that case picturePts_ becomes 13 and the drift stays -90. If pausing the input returned
    // ENOSYS, picturePts_ stays 10 and the drift becomes -93.
    if (readPauseResult_.load() != AVERROR(ENOSYS)) picturePts_ = pictureDrift_ + now;
    pictureDrift_ = picturePts_ - now;
    paused_.store(false);
    WakePaused();
  } else {
    // Waits up to 250 ms for a picture first, then sets the event so later waits do not block.
    if (HasVideo() && !frameReady_.WaitFor(250ms)) frameReady_.Set();
    // Close may have run during the wait.
    if (closed_.load()) return;
    paused_.store(true);
  }
  // Lets the refresh thread change to the longer wait used while paused.
  NudgeRefresh();
}

void TPlayback::CloseAudioGate() {
  // The start time is stored before the flag, so a thread that sees the gate closed also sees when
  // it closed.
  audioGateSince_.store(Now());
  audioGate_.store(true);
}

void TPlayback::PauseForStep() {
  if (closed_.load()) return;
  std::lock_guard toggle(toggleMutex_);
  // A step only pauses; it never resumes.
  if (paused_.load()) return;
  if (HasVideo() && !frameReady_.WaitFor(250ms)) frameReady_.Set();
  paused_.store(true);
}

void TPlayback::FlushAudioLog() {
  std::vector<std::pair<TLogLevel, std::string>> messages;
  {
    std::lock_guard lock(audioMutex_);
    // The swap happens under the lock, but the host is logged to only after audioMutex_ is
    // released.
    messages.swap(audioLog_);
  }
  for (const auto& [level, text] : messages) host_.PipelineLog(level, text);
}

void TPlayback::RequestSeek(int64_t target, int64_t rel, int flags) {
  std::lock_guard lock(seekMutex_);
  // A newer request replaces one not yet carried out: the latest place asked
  // for is the one shown.
  ++seekRequest_;
  seekTarget_ = target;
  seekRel_ = rel;
  seekFlags_ = flags;
  seekPending_ = true;
  // Reset so SeekDone waiters wait for this request as well.
  seekDone_.Reset();
}

bool TPlayback::WaitWhilePaused(const TPacketQueue& queue, const int& serialSeen) {
  std::unique_lock lock(pauseMutex_);
  pauseCond_.wait(
      lock, [&] { return !paused_.load() || queue.Aborted() || queue.Serial() != serialSeen; });
  return !queue.Aborted();
}

void TPlayback::WakePaused() {
  { std::lock_guard lock(pauseMutex_); }
  pauseCond_.notify_all();
}

double TPlayback::AudioClock() const {
  std::lock_guard lock(audioMutex_);
  // Silence played while nothing is decoded is not part of the stream: it
  // does not hold the clock back.
  const int unplayed = audioSilence_ ? 0 : audioBufferSize_ - audioBufferIndex_;
  return AudioClockAt(audioClock_, unplayed, audioRate_, audioChannels_);
}

double TPlayback::VideoClockLocked() const {
  // startTime_ is in microseconds; the clocks work in seconds.
  return VideoClockAt(paused_.load(), picturePts_, pictureDrift_, Now(), startTime_ / 1e6);
}

double TPlayback::VideoClock() const {
  std::lock_guard lock(pictureMutex_);
  return VideoClockLocked();
}

double TPlayback::MasterClock() const {
  switch (MasterClockSource(ckAudio, HasAudio(), HasVideo())) {
    case ckAudio:
      return AudioClock();
    case ckVideo:
      return VideoClock();
    default:
      return ExternalClockAt(0, 0, Now());
  }
}

AVFrame* TPlayback::DisplayedPicture(double& pts) const {
  std::lock_guard lock(displayMutex_);
  pts = displayedPts_;
  // The clone is made under displayMutex_, so Close cannot reset displayed_ while it is being
  // copied.
  return displayed_ ? lib::av_frame_clone(displayed_.get()) : nullptr;
}

}  // namespace media
