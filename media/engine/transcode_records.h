// The records of one task's files and streams, shared by file set-up, the
// transcode loop and the audio and video paths, with one owner for every
// library handle (the deleters below free it through the entry table).
#pragma once

#include <array>
#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "media/binding/bitmap_converter.h"
#include "media/binding/display_rotation.h"
#include "media/binding/entry_table.h"
#include "media/binding/library_handles.h"
#include "media/engine/file_identity.h"
#include "media/engine/frame_hook_plugin.h"
#include "media/engine/option_state.h"
#include "media/engine/preview_window.h"
#include "media/engine/work_file_lock.h"

namespace media {

struct AudioFifoDeleter {
  void operator()(AVAudioFifo* fifo) const { lib::av_audio_fifo_free(fifo); }
};
struct BsfDeleter {
  void operator()(AVBSFContext* bsf) const { lib::av_bsf_free(&bsf); }
};
// An output container with its byte stream (closed through the Unicode
// file protocol's close).
struct OutputContextDeleter {
  void operator()(AVFormatContext* context) const;
};

using AudioFifoPtr = std::unique_ptr<AVAudioFifo, AudioFifoDeleter>;
using BsfPtr = std::unique_ptr<AVBSFContext, BsfDeleter>;
using OutputContextPtr = std::unique_ptr<AVFormatContext, OutputContextDeleter>;

FramePtr NewFrame();  // raises EngineException when out of memory
PacketPtr NewPacket();

struct TInputStream {
  int FileIndex = 0;
  AVStream* Stream = nullptr;
  const AVCodec* ForcedDecoder = nullptr;  // vcodec/acodec/scodec given before the input
  CodecContextPtr Decoder;                 // opened when some output encodes from it
  bool Decoding = false;
  bool Used = false;                 // some output stream maps to it
  bool Ignored = false;              // cover art, or impossible parameters: never read
  int64_t Pts = 0;                   // microseconds on the task's time line
  int64_t NextPts = AV_NOPTS_VALUE;  // microseconds
  bool AtStart = true;               // no audio block handed on yet (async)
  bool PastRecordingTime = false;
  int64_t WallStart = 0;  // option re
  double TsScale = 0;     // itsscale given for this stream before its input; 0 = none
  // Decoding times of the packets read (microseconds), for finding
  // timestamp discontinuities: the last one, and where the next should be.
  int64_t LastDts = AV_NOPTS_VALUE;
  int64_t NextDts = AV_NOPTS_VALUE;
  // Seconds of media decoded (samples, or pictures with their durations),
  // whatever their time stamps say.
  double DecodedSeconds = 0;
  // Video: the clockwise quarter turn its display matrix asks for; decoded
  // pictures are turned upright before anything else sees them.
  int Rotation = 0;
  TPictureRotator Rotator;
};

struct TInputFile {
  InputContextPtr Context;
  std::string FileName;
  TFileIdentity Identity;
  int64_t TsOffset = 0;  // microseconds added to every time stamp
  // Where the seek target (ss given before the input) lies on the task's
  // time line; AV_NOPTS_VALUE without one. Nothing decoded before it is
  // handed on.
  int64_t StartPts = AV_NOPTS_VALUE;
  int FirstStream = 0;  // index into TTranscodeFiles::InputStreams
  // Streams known when the input was opened; streams a file announces
  // later (an MPEG-TS program update) have no record and are not read.
  int StreamCount = 0;
  int64_t LastDts = AV_NOPTS_VALUE;  // microseconds: the last audio or video packet read
  bool Ended = false;
  // The first read or decoding error of the input ("" none): named when
  // the input ends early.
  std::string FirstError;
  bool NoPacket = false;  // the last read said to try again
};

// The video geometry and sync of one encoded video output stream.
struct TVideoState {
  FilterGraphPtr Graph;
  AVFilterContext* Source = nullptr;
  AVFilterContext* Sink = nullptr;
  int GraphWidth = 0, GraphHeight = 0;  // the decoded picture the graph was built for
  AVPixelFormat GraphFormat = AV_PIX_FMT_NONE;
  int TopBand = 0, BottomBand = 0, LeftBand = 0, RightBand = 0;
  // The input reported no picture size (a stream cut before its first
  // sequence header): the graph and the encoder are set up on the first
  // decoded picture, and the file's header waits for that.
  bool AwaitingPicture = false;
  // Output frames left out of the frame-rate sync where one input picture
  // would have been repeated for longer than dts_delta_threshold (a time
  // stamp jump): later pictures follow on without the gap.
  double SkippedFrames = 0;
  // Constant rate: the last filtered picture, written once the next one
  // shows how many output slots it covers; the time between the last two.
  FramePtr Held;
  int64_t HeldPts = 0;
  int64_t LastInterval = 0;
};

struct TAudioState {
  // A sample_fmt option line chose the encoder's format: no negotiation
  // (audio_sample_format.h).
  bool SampleFormatGiven = false;
  SwrPtr Resampler;
  AudioFifoPtr Fifo;
  int InRate = 0;
  AVSampleFormat InFormat = AV_SAMPLE_FMT_NONE;
  AVChannelLayout InLayout{};
  double SkippedSamples = 0;  // a time stamp jump not filled with silence
  // The loudness normalisation's graph (audio_loudness.h), built on the
  // first block when the option is set.
  FilterGraphPtr LoudnessGraph;
  AVFilterContext* LoudnessIn = nullptr;
  AVFilterContext* LoudnessOut = nullptr;
};

struct TOutputFile;

// What the video encoder reported about its coded pictures, and its
// two-pass log (video_statistics.cpp).
struct TVideoStatistics {
  std::ofstream PassLog;        // pass 1: the encoder's statistics text
  std::string PassStats;        // pass 2: the whole log, the encoder's stats_in
  bool PassLogWritten = false;  // pass 1: statistics came with a coded picture
  float Quality = 0;            // last coded picture's quality / FF_QP2LAMBDA
  int PictureType = 0;
  int64_t LastError[3] = {}, TotalError[3] = {};  // squared-error sums per plane
};

struct TOutputStream {
  int FileIndex = 0;
  int Index = 0;  // within the file
  AVMediaType Type = AVMEDIA_TYPE_UNKNOWN;
  AVStream* Stream = nullptr;
  bool Copy = false;
  const AVCodec* Encoder = nullptr;
  TVideoStatistics Statistics;  // before the encoder: it reads PassStats until closed
  CodecContextPtr EncoderContext;
  bool EncoderOpen = false;
  std::vector<BsfPtr> Filters;  // the bitstream filter chain
  std::vector<int> Sources;     // input stream per input file block (join), else one
  int SyncSource = -1;          // the map's sync input stream, -1: the source itself
  int64_t SyncCounter = 0;      // frames or samples written
  int64_t FramesWritten = 0;    // packets or pictures written
  double EndTime = 0;           // seconds: end of the last packet written
  bool Active = true;
  int64_t LastCopyDts = AV_NOPTS_VALUE;
  TVideoState Video;
  TAudioState Audio;
  float LastQuality = 0;  // the last coded picture's quality / FF_QP2LAMBDA
};

struct TOutputFile {
  OutputContextPtr Context;
  std::string FileName;
  TFileIdentity Identity;
  // The file is written under a temporary name in its folder (created when
  // the task starts) and renamed to FileName when the task ends with a
  // readable file; otherwise the temporary file is removed. An existing
  // file of the real name is never touched before that.
  std::string WorkName;
  TWorkFileLock WorkLock;  // held on WorkName while the task writes it
  bool Keep = false;
  // A stopped task's readable part is put at PartialOutputName(FileName)
  // instead of FileName, so an unfinished file never takes the real name.
  bool Partial = false;
  TOptionState Settings;  // the option state as the output was opened
  bool Join = false;
  bool HeaderWritten = false;
  std::vector<TOutputStream> Streams;
  // Packets made before the header could be written (a video encoder still
  // waits for its first picture), each with the time base it is in.
  struct TPendingPacket {
    PacketPtr Packet;
    AVRational TimeBase;
  };
  std::vector<TPendingPacket> Pending;
  int64_t PendingBytes = 0;
  // Microseconds added to every packet's time: an audio encoder's start-up
  // delay, in containers that store no negative times (see WriteHeader).
  int64_t TimeShift = 0;
};

// One loaded frame-hook plug-in of the task's chain.
struct TFrameHook {
  void* Library = nullptr;  // handle of the process-wide list
  void* Context = nullptr;  // the plug-in's own, from Configure
  FrameHookProcessFn Process = nullptr;
  FrameHookReleaseFn Release = nullptr;
};

struct TTranscodeFiles {
  std::vector<TInputFile> Inputs;
  std::vector<TInputStream> InputStreams;
  std::vector<TOutputFile> Outputs;
  std::vector<TFrameHook> FrameHooks;
  bool Join = false;
  // Asked, on the task's thread, for another name when a kept output's
  // name was taken by a file that appeared while the task ran; "" (or no
  // function) keeps it under NumberedOutputName and fails the task saying
  // so. A stopped task's partial name always takes the numbered rule.
  std::function<std::string(const std::string& takenName)> NextOutputName;
  // The names the outputs of the last run were kept under, in output order
  // ("" for an output that was not kept).
  std::vector<std::string> KeptFiles;
  // Task-wide counters of the progress report.
  int64_t VideoBytes = 0, AudioBytes = 0, ExtraBytes = 0;
  int DupFrames = 0, DropFrames = 0;
  bool LogNextReport = false;  // one-shot: frames were duplicated or dropped
  int64_t StartWallTime = 0;
  int64_t LastPreviewTime = INT64_MIN;
  BitmapConverter HookConverter, PreviewConverter;
  std::ofstream VstatsFile;                       // opened on the first coded picture
  std::array<int, 52> QpHistogram{};              // qphist: reports per rounded q
  std::unique_ptr<TPreviewWindow> PreviewWindow;  // created on the first preview shown
  ~TTranscodeFiles();
};

// Transcode steps implemented in their own files.
class TCustomTranscoder;
void WritePacket(TCustomTranscoder& task, TOutputStream& ost, AVPacket* packet);
void FlushBitstreamFilters(TCustomTranscoder& task, TOutputStream& ost);
void DrainEncoder(TCustomTranscoder& task, TOutputStream& ost);
// True when some of the frame's samples were kept (not all dropped by
// the async rule, no conversion failure).
bool AudioOut(TCustomTranscoder& task, TOutputStream& ost, const TInputStream& ist,
              const AVFrame* frame, int64_t framePts);
void FlushAudio(TCustomTranscoder& task, TOutputStream& ost);
// width, height: of the pictures as they reach the graph (turned upright).
void SetUpVideoFilters(TCustomTranscoder& task, TOutputStream& ost, const TInputStream& ist,
                       int width, int height, AVPixelFormat format);
void VideoFrameIn(TCustomTranscoder& task, TOutputStream& ost, const TInputStream& ist,
                  AVFrame* frame, int64_t framePts);
void FlushVideo(TCustomTranscoder& task, TOutputStream& ost, const TInputStream& ist);
void PreProcessPicture(TCustomTranscoder& task, const TInputStream& ist, AVFrame* frame,
                       int64_t pts);
void ReleaseFrameHooks(TTranscodeFiles& files);
// Releases the frame hooks, closes every codec (under the codec lock,
// through the deleters) and every output file, then settles the output
// files (SettleOutputFiles); returns an error text when a finished file
// could not be put in place. The inputs stay open.
std::string CloseCodecsAndOutputs(TTranscodeFiles& files);
// Output files (output_files.cpp). CheckOutputWritable: 0, or a negative
// error code when no file can be created under `fileName` (a missing or
// read-only folder, a folder of that name). OpenOutputFiles: creates the
// temporary file of every output that writes one and opens it for the
// muxer (raises EngineException). SettleOutputFiles, once the outputs are
// closed: kept outputs are renamed into place (a Partial one to its
// partial name) without replacing a file that appeared meanwhile (see
// TTranscodeFiles::NextOutputName), their names added to KeptFiles, the
// others' temporary files removed; returns an error text when a rename
// failed or an explicitly named output was kept under another name.
int CheckOutputWritable(const std::string& fileName);
void OpenOutputFiles(TTranscodeFiles& files);
std::string SettleOutputFiles(TTranscodeFiles& files);
// An input that was read to its end but gave far less than its probed
// duration (input_end_check.cpp): "the input ended at 13.4 s of 60 s"
// (with its first read or decoding error), "" when every input that ended
// gave what it promised (or its duration is unknown). The decoded end is
// what the outputs received from the input; it may fall short of the
// expected end (the probed duration, or the trim's end) by max(1 s, 2 %
// of the span converted). Join tasks are not checked.
std::string IncompleteInputText(const TTranscodeFiles& files, const TOptionState& state);
// Container metadata (map_meta_data, else the first input's) and chapters
// of the outputs (output_metadata.cpp); logMapping runs before a map error
// is raised.
void CopyOutputMetadata(TCustomTranscoder& task, const std::function<void()>& logMapping);
void CopyChapters(TCustomTranscoder& task);
// Video encoder statistics (video_statistics.cpp). OpenPassLog runs before
// the encoder opens; NoteEncodedPicture for every coded picture, with the
// packet still in the encoder's time base.
void OpenPassLog(TCustomTranscoder& task, TOutputStream& ost, int overallIndex);
void NoteEncodedPicture(TCustomTranscoder& task, TOutputStream& ost, const AVPacket* packet);
// After the encoder's last packet: an encoder that gives its first-pass
// statistics only as it ends (libvpx, which then has written no packet)
// has them written to the log.
void FinishPassLog(TOutputStream& ost);
// The QP histogram and PSNR parts of a progress line for `ost` (q: the
// quality shown in the line).
std::string QualityReportText(TCustomTranscoder& task, TOutputStream& ost, float q, bool final);

}  // namespace media
