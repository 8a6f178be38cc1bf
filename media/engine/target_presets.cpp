/*
 * Applies a disc or DV target to the option state from a table with one row per target type. The
 * norm comes from an explicit name, else the frame rate already in the state, else the host's
 * input video time bases, else the default name. PAL picks a row's Pal sizes and GOP, and every
 * other norm picks its Other ones. Null or zero row values leave settings unchanged. Quoted rate
 * and size texts go through the generic option store, and the rest go into the state directly.
 */
#include "media/engine/target_presets.h"

#include <cmath>

#include "media/binding/engine_log.h"
#include "media/binding/option_store.h"
#include "media/engine/engine_exception.h"

namespace media {

namespace {

// Film counts as non-PAL everywhere below: it takes a row's Other sizes and GOP, with a 24000/1001
// frame rate.
enum class TNorm { Pal, Ntsc, Film };

// StereoWhenMono raises only a channel count of exactly 1 to 2; any other count, 0 included, is
// kept.
enum class TChannels { Unchanged, Stereo, StereoWhenMono };

// One target. Null texts and zero numbers leave the setting unchanged;
// the quoted options go through the generic option store.
struct TTargetDef {
  const char* Type;
  const char* VideoCodec;
  const char* AudioCodec;
  const char* Format;
  int PalWidth, PalHeight, OtherWidth, OtherHeight;
  const char* GopPal;
  const char* GopOther;
  const char* BitRate;       // "b"
  const char* MaxRate;       // "maxrate"
  const char* MinRate;       // "minrate"
  const char* BufSize;       // "bufsize"
  bool ScanOffset;           // SVCD scan offset user data
  const char* AudioBitRate;  // "ab"
  int SampleRate;
  TChannels Channels;
  const char* PacketSize;  // "packetsize"
  const char* MuxRate;     // "muxrate"
  float MuxPreload;        // seconds; 0 unchanged
  double AssumedAspect;    // when no aspect is set; 0 unchanged
  const char* AspectText;  // its log line
};

// Rows are matched by Type; dv and dv50 share the dv format and differ only in the pixel format
// that ApplyTarget sets by type name.
constexpr TTargetDef kTargets[] = {
    {"vcd",
     "mpeg1video",
     "mp2",
     "vcd",
     352,
     288,
     352,
     240,
     "15",
     "18",
     "1150000",
     "1150000",
     "1150000",
     "327680",
     false,
     "224000",
     44100,
     TChannels::Stereo,
     "2324",
     "1411200",
     0.44f,
     4.0 / 3.0,
     "Assuming 4:3 for aspect ratio"},
    {"svcd",
     "mpeg2video",
     "mp2",
     "svcd",
     480,
     576,
     480,
     480,
     "15",
     "18",
     "2040000",
     "2516000",
     "0",
     "1835008",
     true,
     "224000",
     44100,
     TChannels::StereoWhenMono,
     "2324",
     nullptr,
     0.0f,
     4.0 / 3.0,
     "Assuming 4:3 for aspect ratio"},
    {"dvd",
     "mpeg2video",
     "ac3",
     "dvd",
     720,
     576,
     720,
     480,
     "15",
     "18",
     "6000000",
     "9000000",
     "0",
     "1835008",
     false,
     "448000",
     48000,
     TChannels::StereoWhenMono,
     "2048",
     "10080000",
     0.0f,
     16.0 / 9.0,
     "Assuming 16:9 for aspect ratio"},
    {"dv",    nullptr,           nullptr, "dv",    720,     576,     720,    480,
     nullptr, nullptr,           nullptr, nullptr, nullptr, nullptr, false,  nullptr,
     48000,   TChannels::Stereo, nullptr, nullptr, 0.0f,    0.0,     nullptr},
    {"dv50",  nullptr,           nullptr, "dv",    720,     576,     720,    480,
     nullptr, nullptr,           nullptr, nullptr, nullptr, nullptr, false,  nullptr,
     48000,   TChannels::Stereo, nullptr, nullptr, 0.0f,    0.0,     nullptr},
};

// 1000 x a rate, rounded; 25000 means PAL, 29970 and 23976 NTSC.
bool NormFromMilliHertz(long milliHertz, TNorm& norm) {
  // Only exact matches count after rounding. 30000/1001 gives 29970.03, rounded to 29970 (NTSC).
  // 24000/1001 gives 23976, also NTSC, so film is never detected here. 30 gives 30000 and matches
  // nothing. `norm` is left untouched when false is returned.
  if (milliHertz == 25000) {
    norm = TNorm::Pal;
    return true;
  }
  if (milliHertz == 29970 || milliHertz == 23976) {
    norm = TNorm::Ntsc;
    return true;
  }
  return false;
}

TNorm DecideNorm(TOptionContext& context, const std::string& norm, const std::string& defaultNorm) {
  if (norm == "pal") return TNorm::Pal;
  if (norm == "ntsc") return TNorm::Ntsc;
  if (norm == "film") return TNorm::Film;

  const AVRational rate = context.State.FrameRate;
  // A zero denominator is refused before av_q2d divides by it.
  if (rate.den == 0) throw EngineException("frame_rate is invalid.");
  TNorm decided = TNorm::Pal;
  bool found = NormFromMilliHertz(std::lrint(av_q2d(rate) * 1000), decided);
  if (!found && context.Host) {
    for (const AVRational timeBase : context.Host->InputVideoTimeBases()) {
      if (timeBase.num == 0) continue;
      // A time base is the inverse of a rate: 1/25 gives 25000 (PAL) and 1001/30000 gives 29970
      // (NTSC). A 1/90000 clock gives 90000000 and is passed over. The first match wins.
      found = NormFromMilliHertz(std::lrint(1000.0 * timeBase.den / timeBase.num), decided);
      if (found) break;
    }
  }
  if (!found) {
    // Any default other than film or ntsc, an empty one included, means PAL.
    decided = defaultNorm == "film"   ? TNorm::Film
              : defaultNorm == "ntsc" ? TNorm::Ntsc
                                      : TNorm::Pal;
  }
  if (context.State.Verbose > 0) {
    EngineLog().LogMessage(
        context.LogSender, llVerbose,
        decided == TNorm::Pal ? "Assuming PAL for target." : "Assuming NTSC for target.");
  }
  return decided;
}

void SetStored(TOptionContext& context, const char* name, const char* value) {
  // A null row value leaves the stored option as it was.
  if (value) context.Store.SetGenericOption(name, value);
}

}  // namespace

void ApplyTarget(TOptionContext& context, const std::string& type, const std::string& norm,
                 const std::string& defaultNorm) {
  const TNorm standard = DecideNorm(context, norm, defaultNorm);
  const TTargetDef* target = nullptr;
  // The comparison is case-sensitive; a type that matches no row throws below, after the norm was
  // already decided and possibly logged.
  for (const TTargetDef& candidate : kTargets) {
    if (type == candidate.Type) target = &candidate;
  }
  if (!target) throw EngineException("Unknown target type");

  TOptionState& state = context.State;
  const bool pal = standard == TNorm::Pal;
  if (target->VideoCodec) SetCodecName(state, AVMEDIA_TYPE_VIDEO, target->VideoCodec);
  if (target->AudioCodec) SetCodecName(state, AVMEDIA_TYPE_AUDIO, target->AudioCodec);
  state.FileFormat = target->Format;
  state.FrameWidth = pal ? target->PalWidth : target->OtherWidth;
  state.FrameHeight = pal ? target->PalHeight : target->OtherHeight;
  // Only the dv types set a pixel format; for the other rows the state keeps the one it has.
  if (type == "dv50") {
    state.FramePixFmt = AV_PIX_FMT_YUV422P;
  } else if (type == "dv") {
    state.FramePixFmt = pal ? AV_PIX_FMT_YUV420P : AV_PIX_FMT_YUV411P;
  }
  state.FrameRate = standard == TNorm::Pal    ? AVRational{25, 1}
                    : standard == TNorm::Ntsc ? AVRational{30000, 1001}
                                              : AVRational{24000, 1001};
  state.FrameRateGiven = true;
  SetStored(context, "g", pal ? target->GopPal : target->GopOther);
  SetStored(context, "b", target->BitRate);
  SetStored(context, "maxrate", target->MaxRate);
  SetStored(context, "minrate", target->MinRate);
  SetStored(context, "bufsize", target->BufSize);
  if (target->ScanOffset) SetStored(context, "scan_offset", "1");
  SetStored(context, "ab", target->AudioBitRate);
  state.AudioSampleRate = target->SampleRate;
  if (target->Channels == TChannels::Stereo ||
      (target->Channels == TChannels::StereoWhenMono && state.AudioChannels == 1)) {
    state.AudioChannels = 2;
  }
  SetStored(context, "packetsize", target->PacketSize);
  SetStored(context, "muxrate", target->MuxRate);
  if (target->MuxPreload > 0) state.MuxPreload = target->MuxPreload;
  // An aspect is assumed only while the state has none (0): a dvd target with no aspect gets 16/9
  // and logs it, while the dv rows assume nothing.
  if (target->AssumedAspect > 0 && state.FrameAspectRatio == 0) {
    state.FrameAspectRatio = target->AssumedAspect;
    EngineLog().LogMessage(context.LogSender, llInfo, target->AspectText);
  }
}

void ApplyTargetFields(TOptionContext& context, int target, int targetNorm, int targetDefaultNorm) {
  static constexpr const char* kTypes[] = {"vcd", "svcd", "dvd"};
  // 1, 2 and 3 pick vcd, svcd and dvd; any other value does nothing. A targetNorm other than 1 or
  // 2 becomes "auto", which matches no explicit norm and so leads to detection. The default is PAL
  // for 1 and NTSC otherwise, never film.
  if (target < 1 || target > 3) return;
  const char* norm = targetNorm == 1 ? "pal" : targetNorm == 2 ? "ntsc" : "auto";
  ApplyTarget(context, kTypes[target - 1], norm, targetDefaultNorm == 1 ? "pal" : "ntsc");
}

}  // namespace media
