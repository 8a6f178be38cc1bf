// The watermark dialog's choice fields as widgets: the colour boxes (the
// standard colours of app/watermark_items.h, each with a swatch, and a
// saved colour that is none of them added at the end) and the font size
// box. The dialog's members that fill, read and follow these fields are in
// watermark_field_choices.cpp too.
#pragma once

#include "app/edit_record.h"

class QComboBox;

namespace dialogs {

// Lists the standard colours, each with its swatch and name.
void FillColorBox(QComboBox* box);
// The colour the box shows.
app::TWmColor BoxColor(const QComboBox* box);
// Shows the colour in the box, adding it when it is not a standard one.
void SetBoxColor(QComboBox* box, const app::TWmColor& color);
// Lists the font sizes, smallest first.
void FillFontSizeBox(QComboBox* box);

}  // namespace dialogs
