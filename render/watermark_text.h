// Text watermarks as pictures: the Qt font of a saved font, the size of a
// text's box, and the layer picture the watermark dialog shows for a text
// entry (`RenderTextLayer`). Sizes are measured at 96 dots per inch, the
// resolution the converted frames are drawn at, so the box the dialog saves
// fits the text the conversion draws.
#pragma once

#include <QFont>
#include <QImage>
#include <QSize>
#include <string>

#include "app/edit_record.h"

namespace dialogs {

// 96 dots per inch, the resolution font sizes in points are meant for.
inline constexpr int kMarkDotsPerMeter = 3780;

// The font's name, size (points; a negative size is a height in pixels),
// styles.
QFont MarkQFont(const app::TWmFont& font);

// The width and height of the text's box in that font (one line).
QSize MarkTextSize(const std::string& text, const app::TWmFont& font);

// The layer of a text entry: a picture at the text's size, filled with the
// opaque background colour when the entry has one and fully transparent
// otherwise, with the text drawn anti-aliased from its top-left corner in
// the font colour. A null picture for an empty text.
QImage RenderTextLayer(const std::string& text, const app::TWmFont& font, bool hasBackColor,
                       const app::TWmColor& backColor);

}  // namespace dialogs
