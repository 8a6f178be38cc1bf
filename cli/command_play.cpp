/*
 * Plays one media file through the player, with options parsed into a shared PlayOptions that the
 * run lambda reads once CLI11 is done. RunPlay sets volume and mute and hooks state and position
 * callbacks that print and raise flags. It opens the file, into a surface in memory when headless,
 * then polls every 20 ms until the end, a stop, an interrupt or the --for limit, doing a one-time
 * seek on the way. Afterwards it can write the picture as BMP, reads the counters, stops the
 * player and picks the exit code.
 */
#include "cli/command_play.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/number_text.h"
#include "cli/interrupt.h"
#include "cli/media_libraries.h"
#include "media/player/media_player.h"
#include "media/player/memory_surface.h"
#include "platform/main_thread.h"

namespace cli {
namespace {

using Clock = std::chrono::steady_clock;

// Filled by the option callbacks as each option is parsed; files is a vector so that extra names
// can be counted and refused by the run lambda.
struct PlayOptions {
  std::vector<std::string> files;  // one to play
  bool headless = false;
  double start = 0;
  double playFor = 0;  // 0: to the end
  std::optional<double> seekTo;
  std::string snapshot;
  int volume = 128;
  bool mute = false;
};

// Accepts only text strtod consumes to its end with a result of zero or more: "1.5" passes, while
// "1.5s", "-2" and "" fail.
bool ParseSeconds(const std::string& text, double& value) {
  char* end = nullptr;
  value = std::strtod(text.c_str(), &end);
  return !text.empty() && end != nullptr && *end == '\0' && value >= 0;
}

// Declares the options; each value is checked where it stands.
void AddOptions(CLI::App& command, PlayOptions& o) {
  command.add_flag("--headless", o.headless,
                   "SDL's dummy sound driver and a picture in memory instead of a window");
  // The three time options share one parser and one error text and differ only in where the
  // seconds go; each store holds a reference to o, which the shared pointer in AddPlayCommand
  // keeps alive.
  const struct {
    const char* name;
    const char* description;
    std::function<void(double)> store;
  } times[] = {
      {"--start", "seek to S seconds first", [&o](double s) { o.start = s; }},
      {"--for", "stop after S seconds of playing (default: at the end)",
       [&o](double s) { o.playFor = s; }},
      {"--seek-to",
       "seek to S seconds once, after one second of playing (or halfway through --for when "
       "that is shorter)",
       [&o](double s) { o.seekTo = s; }},
  };
  for (const auto& time : times) {
    const std::string name = time.name;
    AddValueOption(command, name, "S", time.description,
                   [name, store = time.store](const std::string& value) {
                     double seconds = 0;
                     if (!ParseSeconds(value, seconds))
                       throw CLI::ValidationError(name + " needs a number of seconds");
                     store(seconds);
                   });
  }
  AddValueOption(command, "--snapshot", "FILE.bmp", "write the picture on screen at the end as BMP",
                 [&o](const std::string& value) {
                   if (value.empty()) throw CLI::ValidationError("--snapshot needs a file name");
                   o.snapshot = value;
                 });
  AddValueOption(command, "--volume", "0..128", "sound volume (128: unchanged)",
                 [&o](const std::string& value) {
                   int32_t n = 0;
                   if (!app::IsIntegerText(value, &n) || n < 0 || n > 128)
                     throw CLI::ValidationError("--volume needs a value 0..128");
                   o.volume = n;
                 });
  command.add_flag("--mute", o.mute, "play without sound");
  command.add_option("FILE", o.files, "media file")->type_name("");
}

// Little-endian, low byte first: 0x0118 is written as 0x18, 0x01.
void Put16(std::ofstream& out, uint16_t v) {
  const char b[2] = {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
  out.write(b, 2);
}

void Put32(std::ofstream& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.put(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// A 24-bit uncompressed BMP (rows bottom-up, padded to 4 bytes like ours).
bool WriteBmp(const std::string& path, const platform::Bitmap24& bitmap) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  // Padded stride times height: a stride of 12 with 2 rows gives 24 bytes of pixels and a file
  // size of 54 + 24 = 78.
  const uint32_t imageSize = static_cast<uint32_t>(bitmap.Stride()) * bitmap.Height();
  out.write("BM", 2);
  // The 14-byte file header plus the 40-byte info header place the pixels at offset 54.
  Put32(out, 14 + 40 + imageSize);
  Put32(out, 0);
  Put32(out, 14 + 40);
  Put32(out, 40);
  Put32(out, static_cast<uint32_t>(bitmap.Width()));
  // A positive height marks the rows as bottom-up, which is why the loop below writes the last
  // scan line first.
  Put32(out, static_cast<uint32_t>(bitmap.Height()));
  Put16(out, 1);
  Put16(out, 24);
  Put32(out, 0);  // no compression
  Put32(out, imageSize);
  Put32(out, 2835);  // 72 dpi
  Put32(out, 2835);
  Put32(out, 0);
  Put32(out, 0);
  for (int y = bitmap.Height() - 1; y >= 0; --y)
    out.write(reinterpret_cast<const char*>(bitmap.ScanLine(y)), bitmap.Stride());
  // The stream's state after every write reports whether any of them failed.
  return static_cast<bool>(out);
}

double Seconds(Clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

int RunPlay(const PlayOptions& o) {
  const std::string& file = o.files.front();
  // Set before the player libraries load and the file opens, so SDL finds it when its audio
  // starts.
  if (o.headless) ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  if (!LoadMediaLibraries(media::PlayerLibraries, DefaultLibraryFolder())) return 1;

  media::TMemorySurface memory;
  media::TMediaPlayer player;
  player.SetAudioVolume(o.volume);
  player.SetMute(o.mute);
  bool ended = false, stopped = false;
  auto lastPrint = Clock::now();
  // The flags latch: once a state sets them they stay set for the loop below.
  player.SetOnState([&](media::TCustomPlayer*, media::TPlayState state) {
    std::cout << "state " << media::PlayStateName(state) << std::endl;
    ended = ended || state == media::psEnd;
    stopped = stopped || state == media::psStop;
  });
  player.SetOnPosition([&](media::TCustomPlayer*, int64_t pts) {
    // At most one line per second since the last one; pts is in microseconds, so 1500000 prints
    // "position 1.500".
    if (Seconds(Clock::now() - lastPrint) < 1.0) return;
    lastPrint = Clock::now();
    std::printf("position %.3f\n", pts / 1e6);
    std::fflush(stdout);
  });
  // A named pipe waits for its writer while it opens: Ctrl-C and SIGTERM
  // end that wait as they end playing.
  player.SetInterruptCheck(Interrupted);
  if (!player.Open(file, o.headless ? &memory : nullptr)) {
    if (Interrupted()) {
      std::cerr << "vvc-cli: play: stopped while opening " << file << "\n";
      return 130;
    }
    std::cerr << "vvc-cli: " << player.LastErrMsg() << "\n";
    return 1;
  }
  // Seconds become microseconds: --start 2.5 seeks to 2500000.
  if (o.start > 0) player.Seek(0, true, static_cast<int64_t>(o.start * 1e6));
  const auto began = Clock::now();
  // Reset so the first position line comes a second after playing begins rather than after the
  // open.
  lastPrint = began;
  // --for 1.2 seeks at 0.6 s, --for 4 at 1.0 s, and no --for at 1.0 s.
  const double seekAt = o.playFor > 0 ? std::min(1.0, o.playFor / 2) : 1.0;
  // Starts as done when --seek-to is absent, so the seek branch never runs.
  bool sought = !o.seekTo.has_value();
  bool playedOut = false;  // to the end, or for all of --for
  while (!ended && !stopped && !Interrupted()) {
    const double elapsed = Seconds(Clock::now() - began);
    // Reaching the --for limit counts as played out for the decode check after the loop.
    if (o.playFor > 0 && elapsed >= o.playFor) {
      playedOut = true;
      break;
    }
    if (!sought && elapsed >= seekAt) {
      sought = true;
      player.Seek(0, true, static_cast<int64_t>(*o.seekTo * 1e6));
    }
    platform::WaitAndProcessMessages(std::chrono::milliseconds(20));
  }

  int rc = 0;
  if (!o.snapshot.empty()) {
    int64_t pts = 0;
    // Captured before Stop, while the player still holds the picture last shown.
    const platform::Bitmap24& picture = player.CaptureFrame(pts);
    if (picture.Empty()) {
      std::cerr << "vvc-cli: no picture to write to " << o.snapshot << "\n";
      rc = 1;
    } else if (!WriteBmp(o.snapshot, picture)) {
      std::cerr << "vvc-cli: cannot write " << o.snapshot << "\n";
      rc = 1;
    }
  }
  // The counters and position are read before Stop(true), so the summary describes the run as it
  // played.
  const int shown = player.FramesShown(), dropped = player.FramesDropped();
  const int sound = player.AudioFramesDecoded();
  const int64_t position = player.Position();
  player.Stop(true);
  std::printf("shown %d dropped %d position %.3f\n", shown, dropped, position / 1e6);
  // An interrupt gives 130 whether or not the snapshot was written.
  if (Interrupted()) return 130;
  // Played out without one picture or one block of sound decoded: the file
  // could not be played, whatever the states said.
  if ((ended || playedOut) && shown == 0 && dropped == 0 && sound == 0) {
    std::cerr << "vvc-cli: play: " << file
              << ": nothing could be decoded (no picture shown, no sound played)\n";
    return 1;
  }
  // Otherwise 0, or 1 when the snapshot could not be captured or written.
  return rc;
}

}  // namespace

Command AddPlayCommand(CLI::App& app) {
  CLI::App* command = AddCommand(app, "play",
                                 "[--] FILE [--headless] [--start S] [--for S] [--seek-to S] "
                                 "[--snapshot FILE.bmp] [--volume 0..128] [--mute]",
                                 "play a file, printing states and positions");
  // Shared so the option callbacks' reference and the Run lambda both point at one PlayOptions
  // that outlives parsing.
  auto options = std::make_shared<PlayOptions>();
  AddOptions(*command, *options);
  return {
      .Options = command, .Files = &options->files, .RunsTasks = true, .Run = [command, options] {
        // File counts are checked here, since names given after "--" reach the same vector through
        // Files.
        if (options->files.empty()) return UsageError(*command, "no file given");
        if (options->files.size() > 1) return UsageError(*command, "takes one file");
        return RunPlay(*options);
      }};
}

}  // namespace cli
