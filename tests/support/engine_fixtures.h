// Clips and a task runner for the transcoding engine's tests.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "media/engine/transcoder.h"

namespace testsupport {

std::string Clip30sAv();        // 320x240 25 fps MPEG-4 + 48 kHz stereo AAC, 30 s (MP4)
std::string Clip10sAv();        // as Clip30sAv, 10 s
std::string Clip5sAv();         // as Clip30sAv, 5 s
std::string Clip4sGrey25fps();  // 160x120 flat grey 25 fps MPEG-4, 4 s, no audio (AVI)

// Clips for trims, 320x240 25 fps with 48 kHz stereo sound, 6 s: the
// picture changes every second (a test pattern with a seconds counter)
// and so does the sound (a 440 Hz tone of amplitude 0.1 × (1 + whole
// seconds)), so that where a cut lies can be told from content.
std::string ClipSteppingOneKeyFrame();   // MP4, H.264 with B-frames, one key frame at 0; AAC
std::string ClipSteppingTsKeyEvery2s();  // MPEG-TS, H.264 with B-frames, a key frame every 2 s; MP2
// MKV, MPEG-4 part 2 with a key frame every 2 s, MP2 (which starts at 0,
// unlike AAC with its priming), and SRT subtitles
// "Before" (1-2 s) and "After" (4-5 s).
std::string ClipSteppingMpeg4KeyEvery2s();

// 160x120 25 fps MPEG-4 with 48 kHz mono PCM in AVI, 3 s: black and silent
// except from 1.0 s to 1.4 s, where the picture is white and a 1 kHz tone
// sounds (both start exactly at 1.0 s).
std::string ClipFlashAndBeep();

// 640x360 25 fps moving pictures (testsrc2) at 6 Mbit/s of H.264 with
// pink noise for sound (AAC 192 kbit/s), `seconds` long (MP4): content a
// size-fitting run spends its whole rate on.
std::string MotionClip640x360(int seconds);

// Option lines for one side of a task.
struct TaskFiles {
  std::vector<std::string> Inputs;
  std::string InputOptions;  // applied before every input
  std::string Output;
  std::string OutputOptions;
  bool Join = false;
};

// Opens the inputs and the output of a task (failing the test when one
// does not open); `prepare` may set events before it runs.
void OpenTask(media::TCustomTranscoder& task, const TaskFiles& files);

// Opens a task (as OpenTask), lets `prepare` set it up, and runs it to the
// end: the engine's exception text, "" on success. `finished`, when given,
// receives the task's Finished flag.
std::string RunTask(const TaskFiles& files,
                    const std::function<void(media::TCustomTranscoder&)>& prepare = {},
                    bool* finished = nullptr);

// Seconds of the container as ffprobe reports them.
double ProbeDuration(const std::string& file, const std::string& stream = "");

// The mean luma of the top-left 16x16 block of a file's first picture, as
// the ffmpeg tool decodes it; -1 when nothing decodes.
int CornerLuma(const std::string& file);

// Where a stream's packets lie, in seconds, as ffprobe reads them: the
// earliest presentation time and the latest end (time + duration).
struct StreamSpan {
  double Start = 0, End = 0;
};
StreamSpan ProbeSpan(const std::string& file, const std::string& stream);

// The presentation times (seconds) of a stream's packets in file order, as
// ffprobe reads them.
std::vector<double> ProbePacketTimes(const std::string& file, const std::string& stream);

// The mean volume (dB) of the first audio stream's samples from `from` to
// `to` seconds after its first decoded sample, by the ffmpeg tool's
// volumedetect; +1000 when it cannot be measured.
double MeanVolume(const std::string& file, double from, double to);

// A Matroska file with one DVB subtitle stream: one cue, a 16x8 block shown
// from `startMs` for `lengthMs`. Written with the libraries' own DVB encoder
// (the ffmpeg tool cannot make bitmap subtitles from nothing); the
// libraries must be loaded.
void WriteDvbSource(const std::string& path, int startMs, int lengthMs);

// The integrated loudness (LUFS, EBU R128) of a file's first sound stream
// as the ffmpeg tool's ebur128 filter measures it; 1000 when none.
double IntegratedLoudness(const std::string& file);

// A picture of `file` decoded by the ffmpeg tool as 8-bit grey at 320x240:
// the first one, or with `seconds` >= 0 the one shown at that time.
std::string GreyPicture(const std::string& file, double seconds = -1);
// The mean absolute difference of two such pictures (255 when either is
// missing).
double PictureDifference(const std::string& a, const std::string& b);

}  // namespace testsupport
