/*
 * Fills, reads and sets the dialog's colour and font-size combo boxes, and links its text fields
 * to the selected watermark entry. Each colour item keeps its QColor as item data, so BoxColor
 * reads the colour from that data rather than the shown name, and SetBoxColor finds an item by it.
 * ConnectFieldChoices wraps each field change in a function that edits a TWmRec and hands it to
 * ApplyToSelected, except while loading_ is set. ShowTextChoices writes an entry's values into the
 * same fields, and FontOfControls reads them back into a TWmFont.
 */
#include "gui/dialogs/watermark_field_choices.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontComboBox>
#include <QLineEdit>
#include <QPixmap>
#include <QRadioButton>
#include <QSlider>
#include <functional>
#include <string>

#include "app/watermark_items.h"
#include "gui/dialogs/watermark_dialog.h"

namespace dialogs {
namespace {

QColor ToQColor(const app::TWmColor& color) {
  return QColor(color.Red, color.Green, color.Blue);
}

QPixmap ColorSwatch(const app::TWmColor& color) {
  // A 16 x 12 pixel block filled with the colour, used as the item's icon.
  QPixmap swatch(16, 12);
  swatch.fill(ToQColor(color));
  return swatch;
}

}  // namespace

void FillColorBox(QComboBox* box) {
  // Each item stores its QColor as user data, which BoxColor and SetBoxColor rely on instead of
  // the name.
  for (const TWmNamedColor& entry : kWmColors)
    box->addItem(QIcon(ColorSwatch(entry.Color)), entry.Name, ToQColor(entry.Color));
}

app::TWmColor BoxColor(const QComboBox* box) {
  // Takes the colour from the current item's data and narrows each channel to uint8_t, dropping
  // alpha.
  const QColor color = box->currentData().value<QColor>();
  return {static_cast<uint8_t>(color.red()), static_cast<uint8_t>(color.green()),
          static_cast<uint8_t>(color.blue())};
}

void SetBoxColor(QComboBox* box, const app::TWmColor& color) {
  const QColor wanted = ToQColor(color);
  // findData compares stored QColor values, so a colour equal to a standard one selects that item;
  // -1 means no item matches.
  int index = box->findData(wanted);
  if (index < 0) {
    // A colour outside the list is appended, named by its #rrggbb text; a later call with the same
    // colour finds this item instead of adding another.
    box->addItem(QIcon(ColorSwatch(color)), wanted.name(), wanted);
    index = box->count() - 1;
  }
  box->setCurrentIndex(index);
}

void FillFontSizeBox(QComboBox* box) {
  // One item per whole size, both ends included; the text is the only data, so readers parse it
  // back with toInt.
  for (int size = kWmSmallestFontSize; size <= kWmLargestFontSize; ++size)
    box->addItem(QString::number(size));
}

// The fields' starting values; they stay disabled until an entry exists.
void TfrmWaterMark::ShowStartingChoices() {
  // If the start size is not listed, findText gives -1 and the box is left with no current item.
  suiFontSizeCmb->setCurrentIndex(suiFontSizeCmb->findText(QString::number(kWmStartFontSize)));
  // The start colours are item indexes into the list FillColorBox built, not colour values.
  suiColorBoxcmb->setCurrentIndex(kWmStartFontColor);
  suiColorBoxbackground->setCurrentIndex(kWmStartBackColor);
  trcTextTran->setValue(kWmStartAlpha);
  edtTextTran->setText(QString::number(kWmStartAlpha));
  rb1->setChecked(true);
}

// A change in a text field re-renders the selected text entry's layer.
void TfrmWaterMark::ConnectFieldChoices() {
  // Every handler below goes through this: while loading_ is set the change is dropped, otherwise
  // ApplyToSelected applies it to the selected entry.
  const auto textChange = [this](std::function<void(app::TWmRec&)> change) {
    if (!loading_) ApplyToSelected(change, true);
  };
  connect(rb1, &QRadioButton::toggled, this, [this, textChange](bool on) {
    // The background colour box is usable only while rb1 is both checked and enabled itself.
    suiColorBoxbackground->setEnabled(on && rb1->isEnabled());
    textChange([on](app::TWmRec& mark) { mark.HasBackColor = on; });
  });
  connect(suiColorBoxbackground, &QComboBox::currentIndexChanged, this, [this, textChange] {
    const app::TWmColor color = BoxColor(suiColorBoxbackground);
    textChange([color](app::TWmRec& mark) { mark.BackColor = color; });
  });
  connect(suiColorBoxcmb, &QComboBox::currentIndexChanged, this, [this, textChange] {
    const app::TWmColor color = BoxColor(suiColorBoxcmb);
    textChange([color](app::TWmRec& mark) { mark.Font.Color = color; });
  });
  connect(suiFontCmb, &QFontComboBox::currentFontChanged, this, [textChange](const QFont& font) {
    const std::string name = font.family().toStdString();
    textChange([name](app::TWmRec& mark) { mark.Font.Name = name; });
  });
  connect(suiFontSizeCmb, &QComboBox::currentTextChanged, this, [textChange](const QString& text) {
    // Text that is empty, non-numeric or not positive gives a size of 0 or less and changes
    // nothing.
    const int size = text.toInt();
    if (size > 0) textChange([size](app::TWmRec& mark) { mark.Font.Size = size; });
  });
  // Connects one check box to the matching bool member of TWmFont through a member pointer, so
  // each of the four boxes sets its own flag.
  const auto style = [textChange](QCheckBox* box, bool app::TWmFont::*flag) {
    QObject::connect(box, &QCheckBox::toggled, box, [textChange, flag](bool on) {
      textChange([flag, on](app::TWmRec& mark) { mark.Font.*flag = on; });
    });
  };
  style(suiChkBold, &app::TWmFont::Bold);
  style(suiChkItalic, &app::TWmFont::Italic);
  style(suiChkUnderline, &app::TWmFont::Underline);
  style(suiChkStrikeOut, &app::TWmFont::StrikeOut);
}

// Shows a text entry's font and background in the fields.
void TfrmWaterMark::ShowTextChoices(const app::TWmRec& mark) {
  SetBoxColor(suiColorBoxbackground, mark.BackColor);
  SetBoxColor(suiColorBoxcmb, mark.Font.Color);
  // A size missing from the list leaves the box on its previous size, so the box can differ from
  // the entry.
  const int sizeEntry = suiFontSizeCmb->findText(QString::number(mark.Font.Size));
  if (sizeEntry >= 0) suiFontSizeCmb->setCurrentIndex(sizeEntry);
  suiFontCmb->setCurrentFont(QFont(QString::fromStdString(mark.Font.Name)));
  suiChkBold->setChecked(mark.Font.Bold);
  suiChkItalic->setChecked(mark.Font.Italic);
  suiChkUnderline->setChecked(mark.Font.Underline);
  suiChkStrikeOut->setChecked(mark.Font.StrikeOut);
  (mark.HasBackColor ? rb1 : rb2)->setChecked(true);
}

app::TWmFont TfrmWaterMark::FontOfControls() const {
  app::TWmFont font;
  font.Name = suiFontCmb->currentFont().family().toStdString();
  // Size text that does not parse gives 0; unlike the change handler, nothing checks it here.
  font.Size = suiFontSizeCmb->currentText().toInt();
  font.Bold = suiChkBold->isChecked();
  font.Italic = suiChkItalic->isChecked();
  font.Underline = suiChkUnderline->isChecked();
  font.StrikeOut = suiChkStrikeOut->isChecked();
  font.Color = BoxColor(suiColorBoxcmb);
  return font;
}

}  // namespace dialogs
