/*
 * Draws each row of the watermark entry list itself and fixes every row's height. paint fills the
 * row, using a framed light-blue box for the selected row and a pale fill for the others. It then
 * picks one of two skin icons by the kind stored under kWaterMarkKindRole and draws the display
 * text, elided to fit right of the icon. sizeHint keeps the base width but forces
 * kWaterMarkListRowHeight.
 */
#include "gui/dialogs/watermark_list_painter.h"

#include <QPainter>

#include "app/edit_record.h"
#include "gui/skin.h"
#include "gui/skin_metrics.h"

namespace dialogs {
namespace {

const QColor kCurrentFill{185, 204, 236};
const QColor kCurrentFrame{122, 160, 218};
const QColor kOtherFill{246, 247, 248};
const QColor kOtherTextBack{229, 236, 248};
constexpr int kTextLeft = 20;  // clear of the 16-pixel icon
constexpr int kIconLeft = 1;

}  // namespace

TWaterMarkListPainter::TWaterMarkListPainter(QObject* parent) : QStyledItemDelegate(parent) {
  // icons_[0] is the text-entry picture and icons_[1] the picture-entry one, in the order of
  // kWaterMarkListPictures.
  for (int i = 0; i < 2; ++i) icons_[i] = app::skin::Picture(app::skin::kWaterMarkListPictures[i]);
}

void TWaterMarkListPainter::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const {
  const QRect row = option.rect;
  const bool current = option.state.testFlag(QStyle::State_Selected);
  // save and restore bracket the pen and brush changes so the list's painter is left as it was.
  painter->save();
  if (current) {
    // The fill is inset 2 pixels and the frame 1, and the frame's right and bottom are pulled in
    // by 2 so its lines fall one pixel outside the fill on every side.
    painter->fillRect(row.adjusted(2, 2, -2, -2), kCurrentFill);
    painter->setPen(kCurrentFrame);
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(row.adjusted(1, 1, -2, -2));
  } else {
    painter->fillRect(row, kOtherFill);
  }

  const int kind = index.data(kWaterMarkKindRole).toInt();
  // Any kind other than the image kind gets the text icon, including a missing role, for which
  // toInt gives 0.
  const QPixmap& icon = icons_[kind == app::kWmKindImage ? 1 : 0];
  // An icon that failed to load is skipped; otherwise it is centred vertically in the row.
  if (!icon.isNull())
    painter->drawPixmap(row.left() + kIconLeft, row.top() + (row.height() - icon.height()) / 2,
                        icon);

  // Text starts 20 pixels in and stops 4 short of the right edge; a 200-pixel row leaves 176
  // pixels for the elided text.
  const QRect textArea(row.left() + kTextLeft, row.top(), row.width() - kTextLeft - 4,
                       row.height());
  const QString text = option.fontMetrics.elidedText(index.data(Qt::DisplayRole).toString(),
                                                     Qt::ElideRight, textArea.width());
  if (!current) {
    // Other entries: the text sits on its own pale-blue strip.
    QRect back = option.fontMetrics.boundingRect(textArea, Qt::AlignLeft | Qt::AlignVCenter, text);
    painter->fillRect(back, kOtherTextBack);
  }
  painter->setPen(Qt::black);
  painter->drawText(textArea, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
  painter->restore();
}

QSize TWaterMarkListPainter::sizeHint(const QStyleOptionViewItem& option,
                                      const QModelIndex& index) const {
  return {QStyledItemDelegate::sizeHint(option, index).width(), kWaterMarkListRowHeight};
}

}  // namespace dialogs
