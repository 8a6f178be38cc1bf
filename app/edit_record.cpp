/*
 * Builds a job row's edit record from defaults plus the caller's file, duration and zoom. The
 * predicates report which kinds of edit differ from those defaults, and EditsText joins their
 * names for the Edits column.
 */
#include "app/edit_record.h"

#include "app/trim_range.h"

namespace app {

TlvFilesRecord NewFilesRecord(int32_t selectionIndex, const std::string& fileName,
                              const std::string& outputFile, int64_t durationMicroseconds,
                              const std::string& zoom) {
  TlvFilesRecord record;
  record.SelectionIndex = selectionIndex;
  record.FileName = fileName;
  record.OutputFile = outputFile;
  record.DurationSeconds = DurationInSeconds(durationMicroseconds);
  record.Zoom = zoom;
  return record;
}

bool EffectsNeutral(const TlvFilesRecord& record) {
  return record.Brightness == kNeutralBrightness && record.Contrast == kNeutralContrast &&
         record.Saturation == kNeutralSaturation && record.Exposure == kNeutralExposure;
}

std::string EditsText(const TlvFilesRecord& record) {
  std::string text;
  auto add = [&text](bool edited, const char* name) {
    if (!edited) return;
    if (!text.empty()) text += ", ";
    text += name;
  };
  add(HasCrop(record), "crop");
  // Either trim value above 0 counts as a trim; start 0 with length 0 covers the whole file.
  add(record.TrimStart > 0 || record.TrimLength > 0, "trim");
  add(!EffectsNeutral(record), "effects");
  // Any watermark item counts here, even one without text or picture; FirstWaterMarkHasContent is
  // the content check.
  add(!record.WaterMarks.empty(), "watermark");
  return text;
}

bool HasCrop(const TlvFilesRecord& record) {
  return record.CropTop > 0 || record.CropLeft > 0 || record.CropBottom > 0 || record.CropRight > 0;
}

bool FirstWaterMarkHasContent(const TlvFilesRecord& record) {
  if (record.WaterMarks.empty()) return false;
  const TWmRec& first = record.WaterMarks.front();
  return !first.Text.empty() || !first.ImageFile.empty();
}

}  // namespace app
