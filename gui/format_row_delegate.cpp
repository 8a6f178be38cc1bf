/*
 * Paints each row of a format list from the TFormatList returned by the rows callback, looking
 * rows up by index. The constructor loads each category's icon and the collapsed and expanded
 * glyphs once through skin::Picture. paint asks FormatRowLayout for positions from the row's
 * rectangle, its kind and its selection state. It then fills the background and focus box, draws a
 * category's glyph and icon, and finally draws the display text.
 */
#include "gui/format_row_delegate.h"

#include "app/display_spelling.h"

#include <QListWidget>
#include <QPainter>

#include "app/list_row_style.h"
#include "gui/skin.h"
#include "gui/skin_metrics.h"

namespace app {

namespace {

QColor ToColor(TRgb c) {
  return QColor(c.Red, c.Green, c.Blue);
}

QRect ToQRect(const TRect& r) {
  // TRect's Right and Bottom are exclusive, so the width is Right - Left.
  return QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
}

}  // namespace

TFormatRowDelegate::TFormatRowDelegate(QListWidget* view, std::function<const TFormatList&()> rows)
    : QStyledItemDelegate(view), view_(view), rows_(std::move(rows)) {
  for (int code = 0; code < kFormatCategoryCount; ++code)
    icons_.push_back(skin::Picture(QString::asprintf(skin::kCategoryIconPattern, code)));
  glyphs_[0] = skin::Picture(skin::kExpandGlyphCollapsed);
  glyphs_[1] = skin::Picture(skin::kExpandGlyphExpanded);
}

QSize TFormatRowDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
  // Every row has the same size: the full view width and kFormatRowHeight. This matches the list's
  // uniform item sizes.
  return QSize(view_->width(), kFormatRowHeight);
}

void TFormatRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
  const auto& rows = rows_().Rows();
  // Skips items the rows callback no longer covers, for instance while the widget's items and the
  // list are being rebuilt.
  if (index.row() < 0 || index.row() >= static_cast<int>(rows.size())) return;
  const TFormatListRow& row = rows[index.row()];
  const QRect r = option.rect;
  // QRect's right() and bottom() are inclusive, hence the +1. For example, a row at x 0 and 334
  // wide has right() 333, which becomes Right 334.
  const TRect rect{r.left(), r.top(), r.right() + 1, r.bottom() + 1};
  const bool focused = option.state & QStyle::State_Selected;
  const TFormatRowLayout layout = FormatRowLayout(rect, row.Info.IsCategory, focused);
  painter->save();
  if (layout.FocusFill) {
    painter->fillRect(r, ToColor(kFormatRowBack));
    painter->fillRect(ToQRect(*layout.FocusFill), ToColor(kFormatFocusFill));
    painter->setPen(ToColor(kFormatFocusFrame));
    // Shrinking the rectangle by one pixel keeps a 1-pixel outline inside the focus frame, because
    // drawRect covers width + 1 pixels.
    painter->drawRect(ToQRect(*layout.FocusFrame).adjusted(0, 0, -1, -1));
  } else {
    painter->fillRect(r, ToColor(kFormatRowBack));
  }
  QFont font = option.font;
  const int textHeight = rect.Bottom - layout.TextTop;
  if (row.Info.IsCategory) {
    const QPixmap& glyph = glyphs_[row.Info.Collapsed ? 0 : 1];
    if (!glyph.isNull())
      painter->drawPixmap(layout.GlyphLeft, CentredTop(rect, skin::kExpandGlyphSize), glyph);
    const int code = row.Info.Code;
    // A category code outside the loaded icons, or one whose image is missing, is drawn without an
    // icon.
    if (code >= 0 && code < static_cast<int>(icons_.size()) && !icons_[code].isNull())
      painter->drawPixmap(layout.IconLeft, CentredTop(rect, skin::kCategoryIconSize), icons_[code]);
    font.setBold(true);
    painter->setFont(font);
    painter->setPen(Qt::black);
  } else {
    painter->setFont(font);
    painter->setPen(ToColor(kFormatEntryText));
  }
  const QRect textRect(layout.TextLeft, layout.TextTop, layout.Inner.Right - layout.TextLeft,
                       textHeight);
  painter->drawText(textRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                    QString::fromStdString(DisplaySpelling(row.Text)));
  painter->restore();
}

}  // namespace app
