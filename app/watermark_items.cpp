/*
 * Implements the widget-free watermark dialog logic: visibility windows in whole seconds, new text
 * and picture entries centred on the frame, the selection after a deletion, and the mapping
 * between source pixels and the fitted preview. New entries take their window end from
 * DurationInSeconds, so a 9.8 s file gives 0 to 9. TViewMapping computes its scale and offsets
 * once per source and view size; ToView, ToSource and DraggedCorner all read them.
 */
#include "app/watermark_items.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "app/clock_text.h"
#include "app/trim_range.h"

namespace dialogs {

bool MarkShownAt(const app::TWmRec& mark, int64_t pts) {
  // Integer division truncates: 5,999,999 µs gives second 5.
  const int64_t seconds = pts / 1000000;
  return mark.StartTime <= seconds && seconds <= mark.EndTime;
}

std::optional<int32_t> TypedWindowSecond(const std::string& text, int32_t lastSecond) {
  const std::optional<int64_t> typed = app::ParseMarkClock(text);
  // Values with a fractional second are refused: 5,500,000 gives nothing, while 5,000,000 gives 5.
  if (!typed || *typed % 1000000 != 0 || *typed / 1000000 > lastSecond) return std::nullopt;
  return static_cast<int32_t>(*typed / 1000000);
}

std::pair<int32_t, int32_t> CentredCorner(int frameWidth, int frameHeight, int boxWidth,
                                          int boxHeight) {
  // Floor division keeps odd differences on the same side for negative
  // values (a box larger than the frame).
  const auto half = [](int difference) {
    // For example, frame 100 and box 103 give floor(-1.5) = -2, whereas integer division would
    // give -1.
    return static_cast<int32_t>(std::floor(difference / 2.0));
  };
  return {half(frameWidth - boxWidth), half(frameHeight - boxHeight)};
}

app::TWmRec NewTextMark(const TNewMarkLooks& looks, int textWidth, int textHeight, int frameWidth,
                        int frameHeight, int64_t durationMicroseconds) {
  app::TWmRec mark;
  mark.Kind = app::kWmKindText;
  mark.Text = kNewTextEntry;
  mark.Font = looks.Font;
  mark.BackColor = looks.BackColor;
  mark.HasBackColor = false;
  // Alpha is clamped into 0 to 255 however the control reports it.
  mark.TextAlpha = std::clamp(looks.Alpha, 0, kWmMaxAlpha);
  mark.TextWidth = textWidth;
  mark.TextHeight = textHeight;
  std::tie(mark.TextLeft, mark.TextTop) =
      CentredCorner(frameWidth, frameHeight, textWidth, textHeight);
  mark.StartTime = 0;
  mark.EndTime = app::DurationInSeconds(durationMicroseconds);
  return mark;
}

app::TWmRec NewImageMark(const std::string& file, int pictureWidth, int pictureHeight,
                         int32_t alpha, int frameWidth, int frameHeight,
                         int64_t durationMicroseconds) {
  app::TWmRec mark;
  mark.Kind = app::kWmKindImage;
  mark.ImageFile = file;
  mark.ImageAlpha = std::clamp(alpha, 0, kWmMaxAlpha);
  mark.ImageWidth = pictureWidth;
  mark.ImageHeight = pictureHeight;
  std::tie(mark.ImageLeft, mark.ImageTop) =
      CentredCorner(frameWidth, frameHeight, pictureWidth, pictureHeight);
  mark.StartTime = 0;
  mark.EndTime = app::DurationInSeconds(durationMicroseconds);
  return mark;
}

int SelectionAfterDelete(int index, int countBefore) {
  // A count of 1 or less before deleting leaves the list empty. Otherwise, with 3 entries,
  // deleting index 0 selects 0 and deleting index 2 selects 1.
  if (countBefore <= 1) return -1;
  return index > 0 ? index - 1 : 0;
}

TViewMapping::TViewMapping(int sourceWidth, int sourceHeight, int viewWidth, int viewHeight) {
  // A non-positive size leaves scale 1 and offsets 0, so points map unchanged.
  if (sourceWidth <= 0 || sourceHeight <= 0 || viewWidth <= 0 || viewHeight <= 0) return;
  // The smaller ratio makes the whole source fit. For example, 1920×1080 into 640×480 gives scale
  // 1/3, offsetX 0 and offsetY (480 − 360) / 2 = 60.
  scale_ = std::min(static_cast<double>(viewWidth) / sourceWidth,
                    static_cast<double>(viewHeight) / sourceHeight);
  offsetX_ = (viewWidth - scale_ * sourceWidth) / 2.0;
  offsetY_ = (viewHeight - scale_ * sourceHeight) / 2.0;
}

std::pair<double, double> TViewMapping::ToView(double x, double y) const {
  return {offsetX_ + scale_ * x, offsetY_ + scale_ * y};
}

std::pair<double, double> TViewMapping::ToSource(double x, double y) const {
  // Exact inverse of ToView.
  return {(x - offsetX_) / scale_, (y - offsetY_) / scale_};
}

std::pair<int32_t, int32_t> TViewMapping::DraggedCorner(std::pair<int32_t, int32_t> corner,
                                                        std::pair<double, double> grab,
                                                        std::pair<double, double> drop) const {
  // Only the view difference is scaled, so the offsets cancel. At scale 0.5, a 10-pixel view drag
  // moves the corner 20 source pixels; lround rounds halves away from zero.
  const double dx = (drop.first - grab.first) / scale_;
  const double dy = (drop.second - grab.second) / scale_;
  return {static_cast<int32_t>(std::lround(corner.first + dx)),
          static_cast<int32_t>(std::lround(corner.second + dy))};
}

}  // namespace dialogs
