// The player on generated clips with SDL's dummy audio driver and the memory
// surface: states and their order, pause, steps, seeks, the end, aspect
// rectangles, the frame hook, the waveform, and bad input.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "media/binding/engine_log.h"
#include "media/binding/entry_table.h"
#include "media/player/media_player.h"
#include "media/player/memory_surface.h"
#include "platform/main_thread.h"
#include "tests/support/fixtures.h"
#include "tests/support/media_fixtures.h"
#include "tests/support/player_fixtures.h"
#include "tests/support/real_libraries.h"

namespace {

using namespace media;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Time values in this file are in microseconds: positions, durations, seek targets and picture
// stamps are all compared against multiples of this, so 5 * kSecond is a target of 5 s.
constexpr int64_t kSecond = 1000000;

// Fixture for every player test: it records each state and position event and the size the open
// event reports, and stops the player after each test whatever happened inside it.
class PlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("SDL_AUDIODRIVER", "dummy", 0);
    testsupport::LoadRealLibraries(PlayerLibraries);
    // State and position handlers append without a lock, because by default events are delivered
    // on the main thread that WaitFor serves; a test that moves delivery to another thread
    // installs its own locked handler.
    player.SetOnState([this](TCustomPlayer*, TPlayState s) { states.push_back(s); });
    player.SetOnPosition([this](TCustomPlayer*, int64_t p) { positions.push_back(p); });
    // Only records what the open event reports; the two trailing references are left alone, so the
    // drawing size stays the player's own choice.
    player.SetOnFileOpen(
        [this](TCustomPlayer*, int64_t d, int32_t w, int32_t h, int32_t&, int32_t&) {
          openDuration = d;
          openWidth = w;
          openHeight = h;
        });
  }
  void TearDown() override {
    player.Stop(true);
    // The engine log is shared by every component, so a log handler installed by one test must not
    // outlive it; delivery goes back to the main thread for the next test.
    EngineLog().SetOnLog(nullptr);
    EngineLog().SetTriggerEventInMainThread(true);
  }

  // Serves the main-thread dispatcher (where the events arrive) until the
  // condition holds or the time is up.
  bool WaitFor(const std::function<bool()>& condition, double seconds) {
    // Checks the condition before the first wait, so a condition that already holds returns true
    // without serving any message.
    const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
    while (!condition()) {
      if (Clock::now() > deadline) return false;
      // Events queued for the main thread are only delivered here; a test that never waits or
      // pumps sees none of them.
      platform::WaitAndProcessMessages(10ms);
    }
    return true;
  }
  void Pump(double seconds) {
    // A condition that never holds makes WaitFor run out its whole time, delivering every event
    // queued meanwhile.
    WaitFor([] { return false; }, seconds);
  }
  int Count(TPlayState s) const {
    return static_cast<int>(std::count(states.begin(), states.end(), s));
  }
  void OpenOrFail(const std::string& file) {
    // The message of LastErrMsg is printed on failure; ASSERT inside a helper only leaves the
    // helper, so callers that must stop rely on gtest's fatal-failure handling.
    ASSERT_TRUE(player.Open(file, &surface)) << player.LastErrMsg();
  }
  // After a seek that waited for its first picture to be decoded: waits
  // until two pictures more have been shown, so the screen and the
  // position are those of the new place (pictures of the old place are
  // dropped unseen).
  void WaitForPicturesAfterTheSeek() {
    const int shown = player.FramesShown();
    ASSERT_TRUE(WaitFor([&] { return player.FramesShown() >= shown + 2; }, 10));
  }
  // Waits until no new picture has been shown for 0.3 s.
  void WaitUntilStill() {
    // last starts at -1 so the first pass always runs; the loop leaves only when the count read at
    // the top equals the one read 0.3 s earlier, meaning no picture came during that pump.
    for (int last = -1; last != player.FramesShown();) {
      last = player.FramesShown();
      Pump(0.3);
    }
  }

  // Members are destroyed in reverse order, so the player declared after it goes first and never
  // draws on a destroyed surface.
  TMemorySurface surface;  // outlives the player
  TMediaPlayer player;
  std::vector<TPlayState> states;
  std::vector<int64_t> positions;
  // Stays -2 until the open handler runs, a value no test expects, so a missing open event fails
  // the comparisons with the duration.
  int64_t openDuration = -2;
  // Audio-only and display-less opens report -1 here, which the tests check.
  int32_t openWidth = 0, openHeight = 0;
  // Written by hook and log handlers on the player's threads.
  std::mutex handlerMutex;
  std::vector<int64_t> hookStamps;
  int hookCalls = 0;
  std::vector<std::string> logLines;
};

// The bounding box of the pixels that are not black.
TSurfaceRect LitArea(const platform::Bitmap24& b) {
  // Starting with an empty box (x1 = -1) means a picture with no lit pixel gives the default
  // rectangle rather than a negative size.
  int x0 = b.Width(), y0 = b.Height(), x1 = -1, y1 = -1;
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) {
      const uint8_t* p = b.ScanLine(y) + 3 * x;
      // A pixel counts as lit when any of its three bytes exceeds 40, so dark noise from scaling
      // at the picture's edges stays outside the box.
      if (std::max({p[0], p[1], p[2]}) > 40) {
        x0 = std::min(x0, x);
        y0 = std::min(y0, y);
        x1 = std::max(x1, x);
        y1 = std::max(y1, y);
      }
    }
  // For example, lit pixels from x 0 to 399 and y 38 to 261 give {0, 38, 400, 224}, the width and
  // height being inclusive counts.
  return x1 < 0 ? TSurfaceRect{} : TSurfaceRect{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

// Tests the byte pattern that the hook handlers below write: the third byte high, the first two
// low, with margins for scaling and colour conversion.
bool Reddish(const platform::Bitmap24& b, int x, int y) {
  const uint8_t* p = b.ScanLine(y) + 3 * x;
  return p[2] > 200 && p[1] < 70 && p[0] < 70;
}

TEST_F(PlayerTest, OpenPlayStopInOrder) {
  OpenOrFail(testsupport::PlayerClip2s());
  // The clip lasts 2 s; 0.1 s of slack is allowed because the container's duration need not be
  // exactly 2,000,000.
  EXPECT_NEAR(openDuration, 2 * kSecond, 100000);
  EXPECT_EQ(openWidth, 320);
  EXPECT_EQ(openHeight, 240);
  EXPECT_TRUE(player.FileOpen());
  EXPECT_EQ(player.Probe().VideoStreamCount(), 1) << "the probe follows the playing file";
  // A first position event proves the play thread runs and that events reach the main thread.
  ASSERT_TRUE(WaitFor([&] { return !positions.empty(); }, 5));
  EXPECT_FALSE(player.Paused());
  player.Stop(true);
  EXPECT_FALSE(player.FileOpen());
  // After a stop the player reads as paused, the same as before any open.
  EXPECT_TRUE(player.Paused());
  // Stop(true) returns before the queued state events are delivered; the pump lets psStop arrive.
  Pump(0.1);
  ASSERT_FALSE(states.empty());
  EXPECT_EQ(states.front(), psPlay);
  EXPECT_EQ(states.back(), psStop);
  // Exactly one psStop: Stop(true) and the teardown's second Stop must not each report one.
  EXPECT_EQ(Count(psStop), 1);
  EXPECT_TRUE(surface.Closed());
}

// One named clip for the parameterised suites; file is called inside the test, so the clip is made
// when it runs.
struct EndCase {
  const char* name;
  std::string (*file)();
};
// Makes gtest print the case name instead of the struct's raw bytes in failure messages.
void PrintTo(const EndCase& c, std::ostream* os) {
  *os << c.name;
}
class PlayerEndTest : public PlayerTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(PlayerEndTest, ReachesTheEndAndReportsTheDuration) {
  OpenOrFail(GetParam().file());
  // psEnd comes when the last picture and sound have played; 8 s leaves room on a slow machine for
  // a 2 s clip.
  ASSERT_TRUE(WaitFor([&] { return Count(psEnd) > 0; }, 8)) << "no psEnd";
  ASSERT_FALSE(positions.empty());
  // Position events sent just before psEnd may still be queued; the pump lets the last one arrive
  // before it is compared.
  Pump(0.3);
  // Exact equality: the final report is clamped to the duration the open event gave, not the last
  // picture's stamp.
  EXPECT_EQ(positions.back(), openDuration) << "the last position is the duration";
  // At least 30 pictures shown over the clip, so the end was reached by playing, not by a failed
  // read.
  EXPECT_GE(player.FramesShown(), 30);
  player.Stop(true);
  Pump(0.1);
  EXPECT_EQ(states.back(), psStop);
}

// The third argument names each instance after its case, so the test list reads
// Clips/PlayerEndTest.../Mp4 and so on.
INSTANTIATE_TEST_SUITE_P(Clips, PlayerEndTest,
                         ::testing::Values(EndCase{"Mp4", testsupport::PlayerClip2s},
                                           EndCase{"MkvWithSubtitle", testsupport::MkvWithSubtitle},
                                           EndCase{"AviMpeg4Mp3", testsupport::AviMpeg4Mp3}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlayerTest, StopWithoutWaitingEndsThroughThePlayThread) {
  OpenOrFail(testsupport::PlayerClip10s());
  ASSERT_TRUE(WaitFor([&] { return !positions.empty(); }, 5));
  // Pausing first puts psPause in the expected sequence ahead of psStop.
  player.Pause();
  // Stop(false) returns without waiting; the play thread finishes and sends psStop later, which is
  // why the file is checked closed only after the wait.
  player.Stop(false);
  ASSERT_TRUE(WaitFor([&] { return Count(psStop) == 1; }, 5));
  EXPECT_FALSE(player.FileOpen());
  EXPECT_EQ(states, (std::vector<TPlayState>{psPlay, psPause, psStop}));
}

TEST_F(PlayerTest, StopFromTheEndHandlerDoesNotWaitForItself) {
  player.SetOnState([this](TCustomPlayer* sender, TPlayState s) {
    states.push_back(s);
    // Stop(true) from inside the main-thread delivery of psEnd must not wait for that same
    // delivery to finish, or the test would hang until the 8 s wait runs out.
    if (s == psEnd) sender->Stop(true);  // inside a delivery in the main thread
  });
  OpenOrFail(testsupport::PlayerClip2s());
  ASSERT_TRUE(WaitFor([&] { return Count(psStop) == 1; }, 8));
  EXPECT_FALSE(player.FileOpen());
  OpenOrFail(testsupport::PlayerClip2s());  // and the player is usable again
  // A second psPlay proves the stop inside the handler left the player in a state a new open
  // accepts.
  ASSERT_TRUE(WaitFor([&] { return Count(psPlay) == 2; }, 5));
}

TEST_F(PlayerTest, EventsOnTheEventThreadWhenNotInTheMainThread) {
  std::thread::id stateThread;
  // Events now run on the player's own event thread, so the handler and the reads of the test
  // share handlerMutex.
  player.SetTriggerEventInMainThread(false);
  player.SetOnState([&](TCustomPlayer*, TPlayState s) {
    std::lock_guard lock(handlerMutex);
    stateThread = std::this_thread::get_id();
    states.push_back(s);
  });
  OpenOrFail(testsupport::PlayerClip2s());
  ASSERT_TRUE(WaitFor(
      [&] {
        std::lock_guard lock(handlerMutex);
        return !states.empty();
      },
      5));
  // No pump follows: the test expects psStop already recorded by the time Stop(true) returns in
  // this mode.
  player.Stop(true);
  std::lock_guard lock(handlerMutex);
  // The handler ran on a thread other than the test's, which is the main thread here.
  EXPECT_NE(stateThread, std::this_thread::get_id());
  EXPECT_EQ(states.back(), psStop);
}

TEST_F(PlayerTest, PauseTwiceSendsOnePauseAndStopsThePicture) {
  OpenOrFail(testsupport::PlayerClip10s());
  // Half a second in leaves the clip well before its 10 s end for the rest of the test.
  ASSERT_TRUE(WaitFor([&] { return player.Position() > kSecond / 2; }, 5));
  // Resume on a playing player sends no state, which the exact sequence at the end checks.
  player.Resume();  // not paused: nothing
  player.Pause();
  // The second Pause is a no-op: only one psPause appears in the sequence.
  player.Pause();
  EXPECT_TRUE(player.Paused());
  // Pictures already decoded may still be counted just after the pause; waiting until the count
  // stops moving sets the baseline.
  WaitUntilStill();
  const int shown = player.FramesShown();
  const int64_t position = player.Position();
  Pump(0.5);
  EXPECT_EQ(player.FramesShown(), shown);
  // 20 ms of slack: the position may settle slightly after the last picture counted.
  EXPECT_NEAR(player.Position(), position, 20000);
  player.Resume();
  // More than 5 new pictures within 3 s shows playing really resumed, not just a single picture.
  ASSERT_TRUE(WaitFor([&] { return player.FramesShown() > shown + 5; }, 3));
  EXPECT_GT(player.Position(), position);
  // Exactly three states, so Resume is the only event after the pause; the ignored Resume and
  // Pause sent nothing.
  EXPECT_EQ(states, (std::vector<TPlayState>{psPlay, psPause, psResume}));
}

TEST_F(PlayerTest, ThreeStepsShowThreeFramesAndOneStepState) {
  OpenOrFail(testsupport::PlayerClip10s());
  ASSERT_TRUE(WaitFor([&] { return player.FramesShown() >= 10; }, 5));
  player.Pause();
  WaitUntilStill();
  const int base = player.FramesShown();
  // A copy of the screen to compare against the picture each step brings.
  platform::Bitmap24 before = surface.Screen();
  for (int i = 1; i <= 3; ++i) {
    // Each step shows one picture and then leaves the player paused again, which the next wait
    // checks.
    player.StepNextFrame();
    ASSERT_TRUE(WaitFor([&] { return player.FramesShown() >= base + i; }, 3)) << "step " << i;
    EXPECT_TRUE(WaitFor([&] { return player.Paused(); }, 1));
    const platform::Bitmap24 after = surface.Screen();
    // The raw bytes of the whole screen are compared, so any changed pixel counts as a new
    // picture.
    EXPECT_NE(std::vector<uint8_t>(after.Bits(), after.Bits() + after.ByteSize()),
              std::vector<uint8_t>(before.Bits(), before.Bits() + before.ByteSize()))
        << "step " << i << " shows a new picture";
    before = after;
  }
  Pump(0.5);
  // After half a second the count is still base + 3: a step never lets playing carry on.
  EXPECT_EQ(player.FramesShown(), base + 3);
  // Three steps give a single psStep, so repeated steps while already stepping send no new state.
  EXPECT_EQ(states, (std::vector<TPlayState>{psPlay, psPause, psStep}));
  player.Resume();
  ASSERT_TRUE(WaitFor([&] { return player.FramesShown() > base + 6; }, 3)) << "plays on";
}

TEST_F(PlayerTest, SeekReportsPositionsFromTheTarget) {
  OpenOrFail(testsupport::PlayerClip10s());
  ASSERT_TRUE(WaitFor([&] { return player.Position() > kSecond / 2; }, 5));
  player.Seek(0, true, 5 * kSecond);
  WaitForPicturesAfterTheSeek();
  // Reports already queued from before the seek are delivered and then discarded by the clear
  // below.
  Pump(0.2);
  positions.clear();
  ASSERT_TRUE(WaitFor([&] { return positions.size() >= 5; }, 10));
  for (int64_t p : positions) {
    // Every report lies between 4.9 s and 6.5 s: nothing from the old place near 0.5 s, and at
    // most about a second and a half of playing after the target.
    EXPECT_GE(p, 49 * kSecond / 10);
    EXPECT_LT(p, 65 * kSecond / 10);
  }
  // A seek while playing sends no psPause or any other state change.
  EXPECT_EQ(Count(psPause), 0) << "a seek does not change the state";

  // A target past the 10 s end ends the clip rather than failing the seek.
  player.Seek(0, true, 100 * kSecond);  // beyond the end: the end
  ASSERT_TRUE(WaitFor([&] { return Count(psEnd) > 0; }, 4));
  EXPECT_GE(player.Position(), 9 * kSecond);
}

TEST_F(PlayerTest, ByteSeekPassesTheOffsetOn) {
  const std::string file = testsupport::TransportStream();
  OpenOrFail(file);
  ASSERT_TRUE(WaitFor([&] { return player.Position() > kSecond / 2; }, 5));
  // The offset is half the file's size, so the seek lands about halfway through the stream.
  const int64_t size = static_cast<int64_t>(std::filesystem::file_size(file));
  // Flag 2 makes the third argument a byte offset; 0 elsewhere in this file makes it a time in
  // microseconds.
  player.Seek(2, true, size / 2);  // the byte flag: an offset, not a time
  WaitForPicturesAfterTheSeek();
  // For this stream the test expects the byte middle to come out near the 5 s mark, with 1.5 s of
  // slack either way.
  EXPECT_NEAR(static_cast<double>(player.Position()), 5.0 * kSecond, 1.5 * kSecond);
  // The reports follow (a few made before the picture came may still be
  // on their way).
  positions.clear();
  // Ten fresh reports are enough that the last one comes from after the seek.
  ASSERT_TRUE(WaitFor([&] { return positions.size() >= 10; }, 10));
  EXPECT_NEAR(static_cast<double>(positions.back()), 5.0 * kSecond, 1.5 * kSecond);
}

TEST_F(PlayerTest, SeekWhilePausedShowsTheNewPicture) {
  OpenOrFail(testsupport::PlayerClip10s());
  ASSERT_TRUE(WaitFor([&] { return player.Position() > kSecond / 2; }, 5));
  player.Pause();
  WaitUntilStill();
  const int shownBefore = player.FramesShown();
  int64_t pts = 0;
  // CaptureFrame returns the picture on screen and writes its stamp to pts; about 0.5 s in, it
  // must be before 3 s.
  player.CaptureFrame(pts);
  EXPECT_LT(pts, 3 * kSecond);
  player.Seek(0, true, 5 * kSecond);
  ASSERT_TRUE(WaitFor(
      [&] {
        // Polls the on-screen picture until its stamp reaches the target; the paused player must
        // still show the new place.
        player.CaptureFrame(pts);
        return pts >= 49 * kSecond / 10;
      },
      10));
  // A key-frame seek to 5 s lands on a picture just at or after 4.9 s and before 5.5 s; playing on
  // would have passed that.
  EXPECT_LT(pts, 55 * kSecond / 10);
  EXPECT_TRUE(player.Paused());
  // A picture is on screen a moment before it is counted: wait for its
  // count, then nothing more may come.
  ASSERT_TRUE(WaitFor([&] { return player.FramesShown() > shownBefore; }, 10));
  const int shown = player.FramesShown();
  Pump(0.5);
  // The seek while paused shows one picture and stays still for the half second after it.
  EXPECT_EQ(player.FramesShown(), shown) << "still paused after the new picture";

  // Two seeks back to back while paused: only the second place is shown,
  // nothing decoded for the first one comes up after it.
  player.Seek(0, false, 8 * kSecond);
  // Whichever way the player handles a seek still pending, the picture that remains must be that
  // of the last seek, near 2 s.
  player.Seek(0, true, 2 * kSecond);  // ignored while the first is pending, or done after it
  player.Seek(0, true, 2 * kSecond);
  ASSERT_TRUE(WaitFor(
      [&] {
        player.CaptureFrame(pts);
        return pts < 25 * kSecond / 10;
      },
      10));
  // The half-second pump gives any picture decoded for the 8 s target time to surface; none must
  // replace the one near 2 s.
  Pump(0.5);
  player.CaptureFrame(pts);
  EXPECT_GE(pts, 19 * kSecond / 10);
  EXPECT_LT(pts, 25 * kSecond / 10);
  EXPECT_TRUE(player.Paused());
}

// A memory surface that reads each picture's own time code as it is shown
// (see TimeCodedClip5fps): the frame index, second x 5 + frame.
class TimeCodeSurface : public TMemorySurface {
 public:
  // Runs on the thread that draws; the luma of the middle row is read at a quarter and three
  // quarters of the width before the picture is passed to the memory surface.
  void ShowPicture(const TYuvPicture& picture, const TSurfaceRect& rect) override {
    const int y = picture.Height / 2;
    // The row's start uses the plane's pitch, which may be wider than the picture, and widens y
    // before multiplying so the offset does not overflow int.
    const uint8_t* row = picture.Planes[0] + static_cast<ptrdiff_t>(y) * picture.Pitches[0];
    const int left = row[picture.Width / 4], right = row[picture.Width * 3 / 4];
    {
      std::lock_guard lock(mutex_);
      shown_.push_back({left, right});
    }
    TMemorySurface::ShowPicture(picture, rect);
  }
  struct Shown {
    int Left = 0, Right = 0;  // the two lumas
    // Each luma encodes a digit in steps of 8 above 16, and the +4 rounds to the nearest step; for
    // example Left 56 and Right 32 give (44 / 8) * 5 + 20 / 8 = 5 * 5 + 2 = 27.
    int Index() const { return (Left - 16 + 4) / 8 * 5 + (Right - 16 + 4) / 8; }
  };
  // Marks the moment the file was repositioned, between the pictures.
  void MarkSeek() {
    std::lock_guard lock(mutex_);
    // A pair of -1 lumas cannot come from a picture, so the test finds the marker by Left < 0.
    shown_.push_back({-1, -1});
  }
  std::vector<Shown> Take() {
    std::lock_guard lock(mutex_);
    // Hands over everything recorded so far and leaves an empty log, so each call returns only
    // what was shown since the previous one.
    return std::exchange(shown_, {});
  }

 private:
  std::mutex mutex_;
  std::vector<Shown> shown_;
};

// The recorder that the wrapped seek entries mark (set while a test runs).
TimeCodeSurface* seekMarks = nullptr;
// The library's own entry points, saved while the marking wrappers take their place.
decltype(lib::avformat_seek_file) realSeekFile = nullptr;
decltype(lib::av_seek_frame) realSeekFrame = nullptr;
// Calls the real seek first and marks after it returns, so every picture recorded after the marker
// was shown after the file moved.
int MarkingSeekFile(AVFormatContext* s, int i, int64_t min, int64_t ts, int64_t max, int f) {
  const int rc = realSeekFile(s, i, min, ts, max, f);
  // seekMarks is set for the whole life of a SeekMarking, the only time these wrappers are
  // installed.
  seekMarks->MarkSeek();
  return rc;
}
int MarkingSeekFrame(AVFormatContext* s, int i, int64_t ts, int f) {
  const int rc = realSeekFrame(s, i, ts, f);
  seekMarks->MarkSeek();
  return rc;
}

// Wraps the seek entries for one test, and puts them back however it ends.
struct SeekMarking {
  // std::exchange installs each wrapper and returns the entry it replaces, which is kept for the
  // wrappers to call and for the restore.
  explicit SeekMarking(TimeCodeSurface& recorder) {
    seekMarks = &recorder;
    realSeekFile = std::exchange(lib::avformat_seek_file, &MarkingSeekFile);
    realSeekFrame = std::exchange(lib::av_seek_frame, &MarkingSeekFrame);
  }
  // Runs however the test leaves, so a failing ASSERT cannot leave the wrappers in place for later
  // tests.
  ~SeekMarking() {
    lib::avformat_seek_file = realSeekFile;
    lib::av_seek_frame = realSeekFrame;
    seekMarks = nullptr;
  }
};

// Lumas of the picture at `seconds` in `file` as the ffmpeg tool decodes
// it, at the two points TimeCodeSurface reads.
TimeCodeSurface::Shown LumasByFfmpeg(const std::string& file, double seconds) {
  // Receives the raw output of the ffmpeg program: one yuv420p picture whose luma plane comes
  // first.
  std::string raw;
  EXPECT_EQ(
      testsupport::RunProgram({"ffmpeg", "-v", "error", "-ss", std::to_string(seconds), "-i", file,
                               "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "yuv420p", "-"},
                              &raw),
      0);
  // Start of row 120, the middle row of a 320 x 240 luma plane; columns 80 and 240 are the quarter
  // and three-quarter points TimeCodeSurface reads.
  const size_t row = 120 * 320;
  // If ffmpeg failed or gave less than a full luma plane, zero lumas are returned and the
  // comparisons below fail instead of reading past the end.
  if (raw.size() < 320 * 240) return {};
  return {static_cast<uint8_t>(raw[row + 80]), static_cast<uint8_t>(raw[row + 240])};
}

// A seek back while playing: the pictures decoded for the old place that
// still wait in the queue when the file is repositioned are dropped
// unseen, so nothing older than the target comes up after that, and the
// first new picture is the target's. The library's seek entries are
// wrapped to mark the moment among the pictures shown.
TEST_F(PlayerTest, NoPictureFromBeforeASeekBackIsShownAfterIt) {
  const std::string clip = testsupport::TimeCodedClip5fps();
  TimeCodeSurface recorder;
  // The player stops before the marking and the recorder go.
  struct StopFirst {
    TMediaPlayer& player;
    ~StopFirst() { player.Stop(true); }
  };
  SeekMarking marking(recorder);
  StopFirst stopFirst{player};
  ASSERT_TRUE(player.Open(clip, &recorder)) << player.LastErrMsg();
  // Starting at 8 s leaves a full queue of pictures from near 8 s when the seek back comes.
  player.Seek(0, true, 8 * kSecond);
  // Playing at about 8 s with the queue full of pictures from there.
  ASSERT_TRUE(WaitFor([&] { return player.Position() > 83 * kSecond / 10; }, 10));
  ASSERT_FALSE(player.Paused());
  const std::vector<TimeCodeSurface::Shown> before = recorder.Take();
  ASSERT_FALSE(before.empty());
  // Index 40 is 8 s at five pictures a second, proving that the clip's time code and the reading
  // agree before the real check.
  EXPECT_GE(before.back().Index(), 8 * 5) << "the clip's time code reads right";

  // The seek back to 1 s is made while the queue still holds pictures from after 8 s.
  player.Seek(0, true, 1 * kSecond);
  Pump(1.5);
  // Stopping before Take ends the recording, so the log cannot grow while it is examined.
  player.Stop(true);
  std::vector<TimeCodeSurface::Shown> after = recorder.Take();
  // From the (last) repositioning on.
  const auto mark =
      std::find_if(after.rbegin(), after.rend(), [](const auto& s) { return s.Left < 0; });
  ASSERT_NE(mark, after.rend()) << "the seek repositioned the file";
  // A reverse iterator's base points one past its element, so erasing up to it removes the marker
  // and everything shown before it.
  after.erase(after.begin(), mark.base());
  ASSERT_GE(after.size(), 5u);
  for (size_t i = 0; i < after.size(); ++i) {
    // Indexes from 5 up to 19 are the seconds 1 to 3, the span 1.5 s of playing from the 1 s
    // target can reach; a picture from 8 s would read 40 or more.
    EXPECT_GE(after[i].Index(), 5) << "picture " << i << " after the seek";
    EXPECT_LT(after[i].Index(), 4 * 5) << "picture " << i << " after the seek";
  }
  // The first picture after the marker must be the very one ffmpeg decodes at 1.0 s, not merely
  // one near it.
  const TimeCodeSurface::Shown target = LumasByFfmpeg(clip, 1.0);
  EXPECT_EQ(after.front().Left, target.Left);
  EXPECT_EQ(after.front().Right, target.Right);
}

TEST_F(PlayerTest, ExactSeekWhilePausedShowsThePictureAtTheTime) {
  // Key frames every second, 25 pictures a second.
  OpenOrFail(testsupport::PlayerClip10s());
  ASSERT_TRUE(WaitFor([&] { return player.Position() > kSecond / 2; }, 5));
  player.Pause();
  WaitUntilStill();
  int64_t pts = 0;
  struct Place {
    int64_t target;
    int64_t shown;  // the picture at the target: 40 ms apart
  };
  // Between key frames, on a key frame, and past the last picture (the
  // last one is shown).
  for (const Place& place : {Place{5480000, 5480000}, Place{7000000, 7000000},
                             Place{2519000, 2520000}, Place{10 * kSecond, 9960000}}) {
    SCOPED_TRACE(place.target);
    // kSeekExact asks for the picture at the time itself rather than a key frame before it.
    player.Seek(media::TCustomPlayer::kSeekExact, true, place.target);
    ASSERT_TRUE(WaitFor(
        [&] {
          player.CaptureFrame(pts);
          // Within 1 ms of the expected stamp, so a neighbouring picture 40 ms away never counts
          // as a match.
          return std::llabs(pts - place.shown) < 1000;
        },
        10))
        << pts;
    EXPECT_TRUE(player.Paused());
    // After 0.3 s the same picture is still on screen: the exact seek must not let playing go on
    // while paused.
    Pump(0.3);
    player.CaptureFrame(pts);
    EXPECT_NEAR(static_cast<double>(pts), static_cast<double>(place.shown), 1000.0)
        << "the picture stays";
  }
  // A key frame seek shows the key frame at or before the time.
  player.Seek(0, true, 3600000);
  ASSERT_TRUE(WaitFor(
      [&] {
        player.CaptureFrame(pts);
        return pts < 3100000;
      },
      10))
      << pts;
}

TEST_F(PlayerTest, PositionAdvancesAtRealTimeSpeed) {
  OpenOrFail(testsupport::PlayerClip10s());
  ASSERT_TRUE(WaitFor([&] { return player.Position() > kSecond / 2; }, 5));
  // Each new position with the moment it was seen, for 3 s. The speed over
  // every half second of them: their median is the playing speed, whatever
  // a loaded machine does to a few of them (a late picture holds the clock
  // back until the next one is in time).
  std::vector<std::pair<double, double>> seen;  // wall seconds, position seconds
  const auto start = Clock::now();
  auto since = [&] { return std::chrono::duration<double>(Clock::now() - start).count(); };
  // Polls every 2 ms while serving the message loop, and records a pair only when the position has
  // changed.
  for (int64_t last = -1; since() < 3.0; platform::WaitAndProcessMessages(2ms)) {
    const int64_t position = player.Position();
    if (position != last) seen.emplace_back(since(), position / 1e6);
    last = position;
  }
  std::vector<double> speeds;
  // For each sample i, j moves to the first sample at least 0.5 s later; j only moves forward, so
  // the whole pass is linear.
  for (size_t i = 0, j = 0; i < seen.size(); ++i) {
    while (j < seen.size() && seen[j].first - seen[i].first < 0.5) ++j;
    // Once no sample lies 0.5 s after i, none will for later i either, so the loop stops.
    if (j == seen.size()) break;
    // Speed is position seconds gained per wall second; for example going from 1.20 s to 1.70 s in
    // 0.5 s of wall time gives 1.0.
    speeds.push_back((seen[j].second - seen[i].second) / (seen[j].first - seen[i].first));
  }
  // At least ten windows are needed for the median to mean anything.
  ASSERT_GE(speeds.size(), 10u) << "positions seen: " << seen.size();
  // nth_element puts the middle value in place without sorting the rest; for an even count it
  // takes the upper of the two middle values.
  std::nth_element(speeds.begin(), speeds.begin() + speeds.size() / 2, speeds.end());
  // Real-time playing means a speed of 1 within 15 percent.
  EXPECT_NEAR(speeds[speeds.size() / 2], 1.0, 0.15);
}

// One aspect case: the aspect to force (0 for the clip's own, -1 to fill), the screen size (0 for
// the player's own) and the rectangle the picture must occupy.
struct AspectCase {
  const char* name;
  float aspect;
  int screenWidth, screenHeight;
  TSurfaceRect expected;
};
void PrintTo(const AspectCase& c, std::ostream* os) {
  *os << c.name;
}
class PlayerAspectTest : public PlayerTest, public ::testing::WithParamInterface<AspectCase> {};

// Checks both the rectangle the player passed to the surface and the lit area of what was actually
// drawn.
TEST_P(PlayerAspectTest, PictureLandsInTheRectangle) {
  const AspectCase& c = GetParam();
  player.SetScreenWidth(c.screenWidth);
  player.SetScreenHeight(c.screenHeight);
  player.SetAspectRatio(c.aspect);
  OpenOrFail(testsupport::AspectClip());
  // Three pictures ensure the surface has its final size and at least one full picture is drawn.
  ASSERT_TRUE(WaitFor([&] { return surface.PictureCount() >= 3; }, 5));
  player.Pause();
  WaitUntilStill();
  // With no screen size set, the test expects the surface at 720 x 576.
  const int areaWidth = c.screenWidth > 0 ? c.screenWidth : 720;
  const int areaHeight = c.screenHeight > 0 ? c.screenHeight : 576;
  EXPECT_EQ(surface.Width(), areaWidth);
  EXPECT_EQ(surface.Height(), areaHeight);
  EXPECT_EQ(surface.LastPictureRect(), c.expected);
  EXPECT_EQ(LitArea(surface.Screen()), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlayerAspectTest,
    ::testing::Values(AspectCase{"Forced16by9In400x300", 16.0f / 9, 400, 300, {0, 38, 400, 224}},
                      AspectCase{"OwnPixelAspect16by15", 0, 0, 0, {0, 18, 720, 540}},
                      AspectCase{"FillTheWindow", -1, 400, 300, {0, 0, 400, 300}},
                      AspectCase{"OwnAspectInAWideWindow", 0, 500, 300, {50, 0, 400, 300}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlayerTest, FileOpenHandlerOrHostChoosesTheDrawingSize) {
  // The two trailing references of the open handler set the drawing size, here 400 x 300.
  player.SetOnFileOpen([](TCustomPlayer*, int64_t, int32_t, int32_t, int32_t& w, int32_t& h) {
    w = 400;
    h = 300;
  });
  OpenOrFail(testsupport::PlayerClip2s());
  ASSERT_TRUE(WaitFor([&] { return surface.PictureCount() > 0; }, 5));
  EXPECT_EQ(surface.Width(), 400);
  EXPECT_EQ(surface.Height(), 300);
  player.Stop(true);

  // With no handler and no screen size, the size the host surface reports decides instead.
  player.SetOnFileOpen(nullptr);
  player.SetScreenWidth(0);
  player.SetScreenHeight(0);
  surface.SetHostSize(500, 250);
  // Opening again reuses the same surface, so the count must be taken after the open before
  // waiting for new pictures.
  OpenOrFail(testsupport::PlayerClip2s());
  const int before = surface.PictureCount();
  ASSERT_TRUE(WaitFor([&] { return surface.PictureCount() > before + 2; }, 5));
  EXPECT_EQ(surface.Width(), 500);
  EXPECT_EQ(surface.Height(), 250);
  EXPECT_EQ(player.ScreenWidth(), 500);
  // The 320 x 240 clip fitted into 500 x 250: 332 wide, about 250 * 4 / 3, centred with (500 -
  // 332) / 2 = 84 columns on the left.
  EXPECT_EQ(surface.LastPictureRect(), (TSurfaceRect{84, 0, 332, 250}));
}

TEST_F(PlayerTest, AspectChangeWhilePausedRedrawsAtOnce) {
  player.SetScreenWidth(400);
  player.SetScreenHeight(300);
  OpenOrFail(testsupport::AspectClip());
  ASSERT_TRUE(WaitFor([&] { return surface.PictureCount() >= 3; }, 5));
  player.Pause();
  WaitUntilStill();
  // With no aspect set in a 400 x 300 screen, this clip fills the whole screen.
  EXPECT_EQ(surface.LastPictureRect(), (TSurfaceRect{0, 0, 400, 300}));
  // Changing the aspect while paused must redraw the current picture, since no new picture would
  // come.
  player.SetAspectRatio(16.0f / 9);
  ASSERT_TRUE(WaitFor(
      [&] {
        return surface.LastPictureRect() == TSurfaceRect{0, 38, 400, 224};
      },
      2));
  // The lit area proves the redraw cleared the old, wider picture as well as drawing the new one.
  EXPECT_EQ(LitArea(surface.Screen()), (TSurfaceRect{0, 38, 400, 224}));
}

TEST_F(PlayerTest, HookSquareAppearsOnScreenAndInCaptureFrame) {
  // The hook must be switched on; a handler alone is not called.
  player.SetHook(true);
  player.SetOnHook([&](TCustomPlayer*, platform::Bitmap24& bitmap, int64_t pts) {
    // Paints a 64 x 64 square, columns and rows 16 to 79, writing the bytes that Reddish checks.
    for (int y = 16; y < 80; ++y)
      for (int x = 16; x < 80; ++x) {
        uint8_t* p = bitmap.ScanLine(y) + 3 * x;
        p[0] = 0;
        p[1] = 0;
        p[2] = 255;
      }
    // The hook runs on a player thread, so its stamps are guarded by the shared mutex.
    std::lock_guard lock(handlerMutex);
    hookStamps.push_back(pts);
  });
  OpenOrFail(testsupport::PlayerClip10s());
  ASSERT_TRUE(WaitFor([&] { return player.FramesShown() >= 5; }, 5));
  player.Pause();
  WaitUntilStill();
  const platform::Bitmap24 screen = surface.Screen();
  // (48, 48) is in the square's middle and (20, 75) near its corner; (160, 120), the centre of the
  // picture, must stay untouched.
  EXPECT_TRUE(Reddish(screen, 48, 48));
  EXPECT_TRUE(Reddish(screen, 20, 75));
  EXPECT_FALSE(Reddish(screen, 160, 120));
  int64_t pts = 0;
  // The captured picture is taken after the hook, so the square is in it too, at the clip's 320 x
  // 240 size.
  const platform::Bitmap24& captured = player.CaptureFrame(pts);
  ASSERT_EQ(captured.Width(), 320);
  ASSERT_EQ(captured.Height(), 240);
  EXPECT_TRUE(Reddish(captured, 48, 48));
  EXPECT_FALSE(Reddish(captured, 160, 120));
  std::lock_guard lock(handlerMutex);
  ASSERT_GE(hookStamps.size(), 5u);
  EXPECT_TRUE(std::is_sorted(hookStamps.begin(), hookStamps.end()));
  // The first picture the hook sees has stamp 0, and later stamps never go back while playing
  // straight through.
  EXPECT_EQ(hookStamps.front(), 0);
  // The captured stamp is one the hook saw, which ties the snapshot to a hooked picture.
  EXPECT_NE(std::find(hookStamps.begin(), hookStamps.end(), pts), hookStamps.end())
      << "the captured picture is one the hook saw";
}

// A phone clip is shown upright: the size the open event reports, the
// hook's bitmap, the captured picture and the screen are those of the
// picture as shown (its white corner top right after a 90 degree turn).
TEST_F(PlayerTest, ARotatedClipIsShownUpright) {
  // The screen is set to the upright size so the surface shows the picture unscaled.
  player.SetScreenWidth(192);
  player.SetScreenHeight(320);
  int hookWidth = 0, hookHeight = 0;
  player.SetHook(true);
  player.SetOnHook([&](TCustomPlayer*, platform::Bitmap24& bitmap, int64_t) {
    std::lock_guard lock(handlerMutex);
    hookWidth = bitmap.Width();
    hookHeight = bitmap.Height();
  });
  // The clip is stored with a 90 degree turn; the open event must already report the turned size,
  // 192 x 320.
  OpenOrFail(testsupport::ClipRotated(90));
  EXPECT_EQ(openWidth, 192);
  EXPECT_EQ(openHeight, 320);
  ASSERT_TRUE(WaitFor([&] { return player.FramesShown() >= 3; }, 5));
  player.Pause();
  WaitUntilStill();
  int64_t pts = 0;
  const platform::Bitmap24& captured = player.CaptureFrame(pts);
  ASSERT_EQ(captured.Width(), 192);
  ASSERT_EQ(captured.Height(), 320);
  // White means all three bytes above 200, so a coloured pixel never counts.
  auto white = [](const platform::Bitmap24& b, int x, int y) {
    const uint8_t* p = b.ScanLine(y) + 3 * x;
    return std::min({p[0], p[1], p[2]}) > 200;
  };
  // The white corner is top right after the turn and the top left is not, in both the captured
  // picture and the screen.
  EXPECT_TRUE(white(captured, 180, 10));
  EXPECT_FALSE(white(captured, 10, 10));
  const platform::Bitmap24 screen = surface.Screen();
  EXPECT_TRUE(white(screen, 180, 10));
  EXPECT_FALSE(white(screen, 10, 10));
  std::lock_guard lock(handlerMutex);
  // The hook's bitmap has the turned size too, so a hook draws on the picture as it is shown.
  EXPECT_EQ(hookWidth, 192);
  EXPECT_EQ(hookHeight, 320);
}

TEST_F(PlayerTest, HookThatThrowsLeavesThePictureAndIsCalledAgain) {
  // Log events are delivered on the player's thread, so the handler collects them under the mutex
  // without needing the main thread.
  EngineLog().SetTriggerEventInMainThread(false);
  EngineLog().SetOnLog([&](TMediaComponent* sender, uint32_t, TLogLevel, const std::string& m) {
    std::lock_guard lock(handlerMutex);
    // Only lines from this player count; other components may log too.
    if (sender == &player) logLines.push_back(m);
  });
  player.SetHook(true);
  player.SetOnHook([&](TCustomPlayer*, platform::Bitmap24& bitmap, int64_t) {
    for (int y = 16; y < 80; ++y)
      for (int x = 16; x < 80; ++x) bitmap.ScanLine(y)[3 * x + 2] = 255;
    std::lock_guard lock(handlerMutex);
    ++hookCalls;
    // Throws after counting, so each call is recorded before the player catches the exception.
    throw std::runtime_error("boom");
  });
  OpenOrFail(testsupport::PlayerClip10s());
  ASSERT_TRUE(WaitFor([&] { return player.FramesShown() >= 5; }, 5));
  player.Pause();
  WaitUntilStill();
  // The picture drawn is the one from before the hook, so the painting done before the throw never
  // reaches the screen.
  EXPECT_FALSE(Reddish(surface.Screen(), 48, 48));
  player.Stop(true);
  std::lock_guard lock(handlerMutex);
  // Five or more calls show the hook was called again for later pictures after throwing.
  EXPECT_GE(hookCalls, 5);
  EXPECT_NE(std::find(logLines.begin(), logLines.end(), "Error occurs OnHook: boom"),
            logLines.end());
}

TEST_F(PlayerTest, AudioOnlyShowsTheWaveformAndAudioPositions) {
  OpenOrFail(testsupport::StereoTone());
  // With no video stream the open event reports -1 for both sizes.
  EXPECT_EQ(openWidth, -1);
  EXPECT_EQ(openHeight, -1);
  int64_t pts = 0;
  // No picture exists to capture: an empty bitmap and a stamp of -1.
  const platform::Bitmap24& none = player.CaptureFrame(pts);
  EXPECT_EQ(none.Width(), 0);
  EXPECT_EQ(pts, -1);
  ASSERT_TRUE(WaitFor([&] { return player.Position() > kSecond; }, 5));
  // For sound alone the surface gets a 640 x 480 area for the waveform.
  ASSERT_EQ(surface.Width(), 640);
  ASSERT_EQ(surface.Height(), 480);
  const platform::Bitmap24 screen = surface.Screen();
  // Only the first byte is tested against 255; the waveform and the separator are drawn at full
  // value there.
  auto white = [&](int x, int y) { return screen.ScanLine(y)[3 * x] == 255; };
  int separators = 0;
  for (int y = 0; y < 480; ++y) {
    bool line = true;
    // A row counts as a separator only if all 640 pixels are white; the inner loop stops at the
    // first that is not.
    for (int x = 0; x < 640 && line; ++x) line = white(x, y);
    separators += line;
  }
  // One such row, at y 240, splits the area into two bands, one per channel.
  EXPECT_EQ(separators, 1);
  EXPECT_TRUE(white(0, 240) && white(639, 240));
  int waveColumns[2] = {0, 0};  // columns with a bar at the centre lines of the two bands
  for (int x = 0; x < 640; ++x) {
    // Rows 119 and 120 are both checked, so a bar centred on either side of the band's middle row
    // counts.
    waveColumns[0] += white(x, 120) || white(x, 119);
    waveColumns[1] += white(x, 360) || white(x, 359);
  }
  // More than 300 of 640 columns with a bar at each band's centre line means both channels carry a
  // waveform across most of the width.
  EXPECT_GT(waveColumns[0], 300);
  EXPECT_GT(waveColumns[1], 300);
  // Near the top and bottom edges no bar reaches, so the waveform is scaled within its band.
  EXPECT_FALSE(white(320, 20));
  EXPECT_FALSE(white(320, 460));

  ASSERT_TRUE(WaitFor([&] { return Count(psEnd) > 0; }, 5));
  Pump(0.2);
  EXPECT_GE(Count(psEnd), 1);
  // As with video, the last position is exactly the duration from the open event.
  EXPECT_EQ(positions.back(), openDuration);
  ASSERT_GE(positions.size(), 10u);
  // Positions never go backwards while sound alone plays straight through.
  EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
}

// One volume case: the volume and mute to set, and the range the largest sample written must fall
// in.
struct SoundCase {
  const char* name;
  int volume;
  bool mute;
  int minPeak, maxPeak;  // of the 16-bit samples written
};
void PrintTo(const SoundCase& c, std::ostream* os) {
  *os << c.name;
}
class PlayerSoundTest : public PlayerTest, public ::testing::WithParamInterface<SoundCase> {};

// SDL's disk driver writes what the callback mixed into a file.
TEST_P(PlayerSoundTest, VolumeAndMuteReachTheDevice) {
  const SoundCase& c = GetParam();
  // The driver writes the mixed sound here as raw 16-bit samples, two channels.
  const std::string output = testsupport::TempFolder("sound") + "/out.raw";
  ::setenv("SDL_AUDIODRIVER", "disk", 1);
  ::setenv("SDL_DISKAUDIOFILE", output.c_str(), 1);
  player.SetAudioVolume(c.volume);
  player.SetMute(c.mute);
  // A sine of amplitude 1/8 made stereo at 1/sqrt(2) each: peaks of 2,896.
  OpenOrFail(testsupport::StereoTone());
  // More than a second of playing, so enough sound has been written.
  ASSERT_TRUE(WaitFor([&] { return player.Position() > kSecond; }, 5));
  // Stopping closes the device before the file is read.
  player.Stop(true);
  std::ifstream in(output, std::ios::binary);
  const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // At 4 bytes per stereo pair that is 88,200 bytes, half a second of 44,100 pairs a second.
  ASSERT_GT(data.size(), 44100u * 4 / 2) << "half a second of sound at least";
  int peak = 0;
  // Steps two bytes at a time; a trailing odd byte is skipped.
  for (size_t i = 0; i + 1 < data.size(); i += 2) {
    // Little-endian: the low byte first, then the high byte shifted up, then read as signed.
    const auto sample = static_cast<int16_t>(static_cast<uint8_t>(data[i]) |
                                             static_cast<uint8_t>(data[i + 1]) << 8);
    // The abs of the widened value, so -32768 does not overflow.
    peak = std::max(peak, std::abs(static_cast<int>(sample)));
  }
  EXPECT_GE(peak, c.minPeak);
  EXPECT_LE(peak, c.maxPeak);
}

INSTANTIATE_TEST_SUITE_P(Cases, PlayerSoundTest,
                         ::testing::Values(SoundCase{"FullVolume", 128, false, 2880, 2910},
                                           SoundCase{"HalfVolume", 64, false, 1440, 1455},
                                           SoundCase{"Silent", 0, false, 0, 0},
                                           SoundCase{"Muted", 128, true, 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlayerTest, DisableDisplayDrawsNothingAndDisablesVideo) {
  // With the display disabled the player must not touch the surface at all, neither opening it nor
  // drawing.
  player.SetDisableDisplay(true);
  OpenOrFail(testsupport::PlayerClip2s());
  EXPECT_TRUE(player.DisableVideo());
  // Video is off, so the open event reports -1 as for a clip without pictures.
  EXPECT_EQ(openWidth, -1);
  ASSERT_TRUE(WaitFor([&] { return player.Position() > kSecond / 2; }, 5));
  EXPECT_EQ(surface.OpenCount(), 0);
  EXPECT_EQ(surface.PictureCount(), 0);
  player.Stop(true);
  // Clearing the display flag does not switch video back on for the next open.
  player.SetDisableDisplay(false);
  OpenOrFail(testsupport::PlayerClip2s());
  EXPECT_TRUE(player.DisableVideo()) << "the property keeps the value";
}

TEST_F(PlayerTest, WithoutOwnWindowsASurfacelessPlayerShowsNothingButPlays) {
  // A static setting for every player, put back by Restore's destructor however the test ends.
  TCustomPlayer::AllowOwnWindows(false);
  struct Restore {
    ~Restore() { TCustomPlayer::AllowOwnWindows(true); }
  } restore;
  // Opened without a surface; pictures are still decoded and counted.
  ASSERT_TRUE(player.Open(testsupport::PlayerClip2s())) << player.LastErrMsg();
  ASSERT_TRUE(WaitFor([&] { return player.FramesShown() > 5; }, 5));
  // SDL's video subsystem was never started, so no window system was used.
  EXPECT_EQ(lib::SDL_WasInit(SDL_INIT_VIDEO), 0u) << "no window system touched";
  int64_t pts = 0;
  // Captures still come from the decoded picture at the clip's 320 x 240.
  EXPECT_EQ(player.CaptureFrame(pts).Width(), 320) << "snapshots still work";
  ASSERT_TRUE(WaitFor([&] { return Count(psEnd) > 0; }, 5));
}

// A program that plays files only as files refuses a named pipe before
// opening it (the open would wait for a writer), and still plays files.
TEST_F(PlayerTest, PlayingFilesOnlyRefusesAPipeBeforeOpeningItAndStillPlaysAFile) {
  // Static again, reset by Restore so later tests may open other kinds of input.
  TCustomPlayer::OpenRegularFilesOnly(true);
  struct Restore {
    ~Restore() { TCustomPlayer::OpenRegularFilesOnly(false); }
  } restore;
  const std::string pipe = testsupport::TempFolder("player_pipe") + "/no_writer.mp4";
  // A pipe with no writer: opening it for reading would wait until some program writes.
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  // Without the refusal the open would wait for a writer: give up after a
  // while instead, so the test fails rather than hangs.
  const auto start = std::chrono::steady_clock::now();
  // Lets the open give up after 10 s, so a player that opened the pipe makes the test fail instead
  // of hanging.
  player.SetInterruptCheck(
      [start] { return std::chrono::steady_clock::now() - start > std::chrono::seconds(10); });
  EXPECT_FALSE(player.Open(pipe, &surface));
  // The refusal comes before the open, with a message that names the kind of file.
  EXPECT_EQ(player.LastErrMsg(), pipe + ": not a regular file (a named pipe)");
  // Removed before the next open, which must not be cut short by this check.
  player.SetInterruptCheck(nullptr);
  OpenOrFail(testsupport::PlayerClip2s());
  ASSERT_TRUE(WaitFor([&] { return !positions.empty(); }, 5));
}

TEST_F(PlayerTest, OpenWhilePlayingStopsTheOldFileFirst) {
  OpenOrFail(testsupport::PlayerClip10s());
  // One psPlay means the first clip is playing when the second open comes.
  ASSERT_TRUE(WaitFor([&] { return Count(psPlay) == 1; }, 5));
  OpenOrFail(testsupport::PlayerClip2s());
  ASSERT_TRUE(WaitFor([&] { return Count(psPlay) == 2; }, 5));
  // The second open stops the first file and sends psStop before its own psPlay.
  EXPECT_EQ(states, (std::vector<TPlayState>{psPlay, psStop, psPlay}));
  // The open event now reports the new 2 s clip, not the 10 s one.
  EXPECT_NEAR(openDuration, 2 * kSecond, 100000);
}

TEST_F(PlayerTest, OnlyOnePlayerPlaysAtATime) {
  OpenOrFail(testsupport::PlayerClip2s());
  // Declared after the first player has opened, and sharing its surface, which it never gets to
  // use.
  TMediaPlayer second;
  // A second player is refused while another one plays.
  EXPECT_FALSE(second.Open(testsupport::PlayerClip2s(), &surface));
  EXPECT_EQ(second.LastErrMsg(), "Only one player can play at a time.");
  ASSERT_TRUE(WaitFor([&] { return !positions.empty(); }, 5)) << "the first one plays on";
}

struct FailureCase {
  const char* name;
  std::string (*file)();
  // The text follows the file name and ": " in LastErrMsg.
  std::string text;  // after "<file>: "
};
void PrintTo(const FailureCase& c, std::ostream* os) {
  *os << c.name;
}
class PlayerOpenFailureTest : public PlayerTest,
                              public ::testing::WithParamInterface<FailureCase> {};

// A path in a fresh temporary folder where no file of that name is made.
std::string MissingFile() {
  return testsupport::TempFolder("missing") + "/none.mp4";
}

TEST_P(PlayerOpenFailureTest, FailsWithTheReasonAndStaysUsable) {
  const std::string file = GetParam().file();
  // Each bad open fails at once and leaves the player as if never opened.
  EXPECT_FALSE(player.Open(file, &surface));
  EXPECT_EQ(player.LastErrMsg(), file + ": " + GetParam().text);
  EXPECT_FALSE(player.FileOpen());
  EXPECT_TRUE(player.Paused());
  // The same player then opens and plays a good clip.
  OpenOrFail(testsupport::PlayerClip2s());
  ASSERT_TRUE(WaitFor([&] { return !positions.empty(); }, 5));
}

INSTANTIATE_TEST_SUITE_P(Cases, PlayerOpenFailureTest,
                         ::testing::Values(FailureCase{"NoStreamToPlay", testsupport::SubtitleOnly,
                                                       "could not open codecs, no stream to play."},
                                           FailureCase{"NotMedia", testsupport::TextFile,
                                                       "Invalid data found when processing input"},
                                           FailureCase{"Missing", MissingFile,
                                                       "No such file or directory"}),
                         [](const auto& info) { return std::string(info.param.name); });

class PlayerBadInputTest : public PlayerTest, public ::testing::WithParamInterface<EndCase> {};

// Damaged files may fail to open; if they open, playing must reach psEnd and stop normally.
TEST_P(PlayerBadInputTest, PlaysWhatItCanThenEndsOrFailsCleanly) {
  const std::string file = GetParam().file();
  if (!player.Open(file, &surface)) {
    // A refused open must always carry some message.
    EXPECT_FALSE(player.LastErrMsg().empty());
    return;
  }
  // 15 s leaves room for a reader that waits out damaged data before giving up.
  ASSERT_TRUE(WaitFor([&] { return Count(psEnd) > 0; }, 15)) << "no psEnd";
  player.Stop(true);
  Pump(0.1);
  EXPECT_EQ(states.back(), psStop);
}

INSTANTIATE_TEST_SUITE_P(
    Files, PlayerBadInputTest,
    ::testing::Values(EndCase{"TruncatedTs", testsupport::TruncatedTransportStream},
                      EndCase{"CorruptedTs", testsupport::CorruptedTransportStream},
                      EndCase{"TruncatedMp4", testsupport::TruncatedMp4}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlayerTest, StopReturnsWhileTheReadThreadIsBlocked) {
  // Sends the stream over a connection and then keeps it open without sending more, so the reader
  // blocks.
  testsupport::StallingServer server(testsupport::TransportStream());
  OpenOrFail(server.Url());
  ASSERT_TRUE(WaitFor([&] { return server.AllSent(); }, 10));
  // Every byte has been sent and read; the read thread now sits in a read with nothing more to
  // come.
  Pump(1.5);  // the read thread has read everything and waits for more
  ASSERT_TRUE(player.FileOpen());
  const auto start = Clock::now();
  // Stop must cut the blocked read short rather than wait for data that never comes.
  player.Stop(true);
  // Ten seconds is the limit for Stop to return while the reader is blocked.
  EXPECT_LT(std::chrono::duration<double>(Clock::now() - start).count(), 10.0);
  EXPECT_FALSE(player.FileOpen());
  Pump(0.1);
  EXPECT_EQ(states.back(), psStop);
}

TEST_F(PlayerTest, HundredOpenStopCycles) {
  // Each open while still playing the previous cycle's file is preceded by a full stop.
  for (int i = 0; i < 100; ++i) {
    ASSERT_TRUE(player.Open(testsupport::PlayerClip2s(), &surface)) << i << player.LastErrMsg();
    // Every tenth cycle waits for a picture, so some cycles stop while playing and the rest stop
    // right after the open.
    if (i % 10 == 0) {
      ASSERT_TRUE(WaitFor([&] { return player.FramesShown() > 0; }, 5));
    }
    player.Stop(true);
  }
  Pump(0.1);
  // Every cycle ends with exactly one psStop, including those stopped before any picture was
  // shown.
  EXPECT_EQ(Count(psStop), 100);
}

}  // namespace
