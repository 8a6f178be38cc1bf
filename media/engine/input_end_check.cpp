// Tells a task whose input ended early (truncated or overwritten while it
// was read, or damaged so that most of it does not decode) from one that
// converted all its input promised.
#include <algorithm>
#include <cstdint>

#include "media/binding/entry_table.h"
#include "media/engine/engine_exception.h"
#include "media/engine/transcode_records.h"

namespace media {
namespace {

constexpr int64_t kLeastShortfall = 1000000;  // microseconds
constexpr int64_t kShortfallPercent = 2;      // of the span converted

}  // namespace

std::string IncompleteInputText(const TTranscodeFiles& files, const TOptionState& state) {
  if (files.Join) return "";
  for (size_t i = 0; i < files.Inputs.size(); ++i) {
    const TInputFile& input = files.Inputs[i];
    const AVFormatContext* context = input.Context.get();
    // Only an input read to its end; a limit or a stop ends the reading
    // before that. A duration guessed from the bit rate is no promise.
    if (!input.Ended || context == nullptr || context->duration == AV_NOPTS_VALUE ||
        context->duration <= 0 ||
        context->duration_estimation_method == AVFMT_DURATION_FROM_BITRATE)
      continue;
    const int64_t fileStart = context->start_time == AV_NOPTS_VALUE ? 0 : context->start_time;
    // On the task's time line: where the input's end lies, and where the
    // converted span begins and ends (output trims included).
    int64_t expectedEnd = fileStart + context->duration + input.TsOffset;
    if (state.RecordingTime != INT64_MAX)
      expectedEnd = std::min(expectedEnd, state.StartTime + state.RecordingTime);
    const int64_t spanStart = std::max<int64_t>(state.StartTime, 0);
    // What the outputs received from this input, or the media decoded from
    // it (a time line that steps back gives less of the first).
    int64_t reached = INT64_MIN;
    for (int s = input.FirstStream; s < input.FirstStream + input.StreamCount; ++s) {
      const TInputStream& ist = files.InputStreams[static_cast<size_t>(s)];
      if (ist.Used && ist.DecodedSeconds > 0)
        reached = std::max(reached, static_cast<int64_t>(ist.DecodedSeconds * 1e6));
    }
    for (const auto& output : files.Outputs)
      for (const auto& ost : output.Streams) {
        const int source = ost.Sources.empty() ? -1 : ost.Sources[0];
        if (source < 0 || files.InputStreams[source].FileIndex != static_cast<int>(i)) continue;
        reached = std::max(reached, static_cast<int64_t>(ost.EndTime * 1e6) + state.StartTime);
      }
    if (reached == INT64_MIN || expectedEnd <= spanStart) continue;
    const int64_t tolerance =
        std::max(kLeastShortfall, (expectedEnd - spanStart) * kShortfallPercent / 100);
    if (expectedEnd - reached <= tolerance) continue;
    // Said in the source's own seconds.
    const double origin = static_cast<double>(fileStart + input.TsOffset);
    std::string text = FormatText("the input ended at %.1f s of %.1f s",
                                  (static_cast<double>(reached) - origin) / 1e6,
                                  (static_cast<double>(expectedEnd) - origin) / 1e6);
    if (!input.FirstError.empty()) text += " (" + input.FirstError + ")";
    return text;
  }
  return "";
}

}  // namespace media
