// Container-level metadata and chapters of the outputs, set up before the
// headers are written: metadata maps (map_meta_data) copy an input's
// metadata into an output without overwriting what the output has; without
// maps the first input's metadata is taken. Chapters of every input are
// copied into every output, shifted by the input's start offset and cut to
// the recording time.
#include <algorithm>

#include "media/binding/engine_log.h"
#include "media/engine/engine_exception.h"
#include "media/engine/transcode_records.h"
#include "media/engine/transcoder.h"

namespace media {
namespace {

void CopyChapter(AVFormatContext* output, const AVChapter* source, int64_t start, int64_t end) {
  auto* chapter = static_cast<AVChapter*>(lib::av_mallocz(sizeof(AVChapter)));
  if (chapter == nullptr) throw EngineException("Out of memory");
  chapter->id = source->id;
  chapter->time_base = source->time_base;
  chapter->start = start;
  chapter->end = end;
  lib::av_dict_copy(&chapter->metadata, source->metadata, 0);
  auto* list = static_cast<AVChapter**>(
      lib::av_realloc(output->chapters, (output->nb_chapters + 1) * sizeof(AVChapter*)));
  if (list == nullptr) {
    lib::av_dict_free(&chapter->metadata);
    lib::av_free(chapter);
    throw EngineException("Out of memory");
  }
  output->chapters = list;
  output->chapters[output->nb_chapters++] = chapter;
}

}  // namespace

void CopyOutputMetadata(TCustomTranscoder& task, const std::function<void()>& logMapping) {
  auto& files = task.Files();
  const auto& maps = task.State().MetaDataMaps;
  for (const auto& map : maps) {
    if (map.OutFile < 0 || map.OutFile >= static_cast<int>(files.Outputs.size())) {
      logMapping();
      throw EngineException::Format("Invalid output file index %d map_meta_data(%d,%d)",
                                    map.OutFile, map.OutFile, map.InFile);
    }
    if (map.InFile < 0 || map.InFile >= static_cast<int>(files.Inputs.size())) {
      logMapping();
      throw EngineException::Format("Invalid input file index %d map_meta_data(%d,%d)", map.InFile,
                                    map.OutFile, map.InFile);
    }
    lib::av_dict_copy(&files.Outputs[map.OutFile].Context->metadata,
                      files.Inputs[map.InFile].Context->metadata, AV_DICT_DONT_OVERWRITE);
  }
  if (maps.empty())
    for (auto& output : files.Outputs)
      lib::av_dict_copy(&output.Context->metadata, files.Inputs[0].Context->metadata,
                        AV_DICT_DONT_OVERWRITE);
}

void CopyChapters(TCustomTranscoder& task) {
  auto& files = task.Files();
  const TOptionState& state = task.State();
  for (const auto& input : files.Inputs) {
    const AVFormatContext* is = input.Context.get();
    if (is->nb_chapters == 0) continue;
    const int64_t offset = state.StartTime - input.TsOffset;  // microseconds
    for (auto& output : files.Outputs) {
      if (output.Join && &output != &files.Outputs.front()) continue;
      for (unsigned c = 0; c < is->nb_chapters; ++c) {
        const AVChapter* chapter = is->chapters[c];
        const int64_t shift = lib::av_rescale_q(offset, AV_TIME_BASE_Q, chapter->time_base);
        const int64_t limit =
            state.RecordingTime == INT64_MAX
                ? INT64_MAX
                : lib::av_rescale_q(state.RecordingTime, AV_TIME_BASE_Q, chapter->time_base);
        if (chapter->end < shift) continue;  // ends before the part read
        if (limit != INT64_MAX && shift + limit < chapter->start) break;  // after the end
        CopyChapter(output.Context.get(), chapter, std::max<int64_t>(0, chapter->start - shift),
                    std::min(limit, chapter->end - shift));
      }
    }
  }
}

}  // namespace media
