// The watermark dialog's rules and choices, free of widgets: the choices
// its fields offer (standard colours, font sizes, transparency, picture
// files) and their starting values, when an entry is shown, what a new
// text or picture entry starts as, how Up, Down and Delete move the entries
// and the selection, and how a point of the fitted preview maps to source
// pixels and back (positions are always kept in source pixels, whatever the
// zoom of the view).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/edit_record.h"

namespace dialogs {

// The entries are text (app::kWmKindText) or a picture (app::kWmKindImage).

// The colour boxes' standard colours, in their list order.
struct TWmNamedColor {
  const char* Name;
  app::TWmColor Color;
};
inline constexpr TWmNamedColor kWmColors[] = {
    {"Black", {0, 0, 0}},       {"Maroon", {128, 0, 0}},    {"Green", {0, 128, 0}},
    {"Olive", {128, 128, 0}},   {"Navy", {0, 0, 128}},      {"Purple", {128, 0, 128}},
    {"Teal", {0, 128, 128}},    {"Gray", {128, 128, 128}},  {"Silver", {192, 192, 192}},
    {"Red", {255, 0, 0}},       {"Lime", {0, 255, 0}},      {"Yellow", {255, 255, 0}},
    {"Blue", {0, 0, 255}},      {"Fuchsia", {255, 0, 255}}, {"Aqua", {0, 255, 255}},
    {"White", {255, 255, 255}},
};
// The colours the boxes start on: blue for the font, green behind it.
inline constexpr int kWmStartFontColor = 12;
inline constexpr int kWmStartBackColor = 2;
// The font size box lists 7 to 70 points and starts on 26.
inline constexpr int kWmSmallestFontSize = 7;
inline constexpr int kWmLargestFontSize = 70;
inline constexpr int kWmStartFontSize = 26;
// Transparency: 0 (invisible) to 255 (opaque); the bar starts half way.
inline constexpr int kWmMaxAlpha = 255;
inline constexpr int kWmStartAlpha = 125;
// The position bars' range before a file gives them the frame size.
inline constexpr int kWmStartPositionRange = 100;
// The pictures Add Image offers.
inline constexpr const char* kWmPictureFilter =
    "Picture files (*.png *.bmp *.jpg *.jpeg *.gif *.tif *.tiff *.webp)";

// An entry is shown on every picture whose time, truncated to whole
// seconds, lies in StartTime .. EndTime (both inclusive): StartTime =
// EndTime = 5 covers 5.000 s to 5.999 s. `pts` in microseconds.
bool MarkShownAt(const app::TWmRec& mark, int64_t pts);

// The rule above as the dialog states it.
inline constexpr const char* kWmWindowRule =
    "A watermark shows from the start of its Start second to the end of its End second.";

// A typed second of a window: "5", "0:00:05" (a fraction of 0 allowed),
// from 0 to `lastSecond`; nothing for any other text.
std::optional<int32_t> TypedWindowSecond(const std::string& text, int32_t lastSecond);

// The starting values the dialog's controls give a new entry.
struct TNewMarkLooks {
  app::TWmFont Font;              // name, size, styles and colour of the font controls
  app::TWmColor BackColor;        // the background colour box
  int32_t Alpha = kWmStartAlpha;  // the transparency bar
};

// The top-left corner that centres a box of the given size on the frame.
std::pair<int32_t, int32_t> CentredCorner(int frameWidth, int frameHeight, int boxWidth,
                                          int boxHeight);

// The text every new text entry reads.
inline constexpr const char* kNewTextEntry = "Add Text";

// A new text entry: "Add Text", transparent (no background), centred on the
// frame at the size of its text, the controls' looks and opacity, shown from
// 0 to the duration in whole seconds (truncated).
app::TWmRec NewTextMark(const TNewMarkLooks& looks, int textWidth, int textHeight, int frameWidth,
                        int frameHeight, int64_t durationMicroseconds);

// A new picture entry: the file at its own size, centred, the opacity of
// the transparency bar, shown over the whole file.
app::TWmRec NewImageMark(const std::string& file, int pictureWidth, int pictureHeight,
                         int32_t alpha, int frameWidth, int frameHeight,
                         int64_t durationMicroseconds);

// Up: the entry at `index` trades places with the one above; Down with the
// one below. Both return the index the moved entry now has (it stays
// selected); an entry already at the edge, or an index outside the list,
// stays where it is.
template <typename T>
int MoveEntryUp(std::vector<T>& entries, int index) {
  if (index <= 0 || index >= static_cast<int>(entries.size())) return index;
  std::swap(entries[index - 1], entries[index]);
  return index - 1;
}
template <typename T>
int MoveEntryDown(std::vector<T>& entries, int index) {
  if (index < 0 || index + 1 >= static_cast<int>(entries.size())) return index;
  std::swap(entries[index], entries[index + 1]);
  return index + 1;
}

// The selection after deleting entry `index` from a list of `countBefore`
// entries: the entry above, or the new first entry when the first one went;
// -1 when the list is empty.
int SelectionAfterDelete(int index, int countBefore);

// Deletes the entry and returns the new selection (SelectionAfterDelete);
// an index outside the list deletes nothing and keeps it.
template <typename T>
int DeleteEntry(std::vector<T>& entries, int index) {
  const int count = static_cast<int>(entries.size());
  if (index < 0 || index >= count) return index;
  entries.erase(entries.begin() + index);
  return SelectionAfterDelete(index, count);
}

// The source picture fitted into the preview, keeping its aspect ratio and
// centred: view = offset + scale x source.
class TViewMapping {
 public:
  TViewMapping() = default;
  TViewMapping(int sourceWidth, int sourceHeight, int viewWidth, int viewHeight);

  double Scale() const { return scale_; }
  double OffsetX() const { return offsetX_; }
  double OffsetY() const { return offsetY_; }
  // A source point in the view, and a view point in source pixels.
  std::pair<double, double> ToView(double x, double y) const;
  std::pair<double, double> ToSource(double x, double y) const;
  // Where a layer grabbed at `grab` (view) and dropped at `drop` (view) puts
  // its top-left corner, which was at `corner` (source), in whole source
  // pixels.
  std::pair<int32_t, int32_t> DraggedCorner(std::pair<int32_t, int32_t> corner,
                                            std::pair<double, double> grab,
                                            std::pair<double, double> drop) const;

 private:
  double scale_ = 1.0;
  double offsetX_ = 0.0;
  double offsetY_ = 0.0;
};

}  // namespace dialogs
