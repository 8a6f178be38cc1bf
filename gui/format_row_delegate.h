// Draws the rows of a format catalogue list (the main window's drop-down
// and the output settings dialog's own): background or focus frame, then a
// category's expand glyph, icon and bold caption, or an entry's navy name,
// at the positions of FormatRowLayout.
#pragma once

#include <QPixmap>
#include <QStyledItemDelegate>
#include <functional>
#include <vector>

#include "app/format_list.h"

class QListWidget;

namespace app {

class TFormatRowDelegate : public QStyledItemDelegate {
 public:
  // `rows` gives the catalogue rows the view shows, row for row.
  TFormatRowDelegate(QListWidget* view, std::function<const TFormatList&()> rows);

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;

 private:
  QListWidget* view_;
  std::function<const TFormatList&()> rows_;
  std::vector<QPixmap> icons_;  // by category code
  QPixmap glyphs_[2];           // collapsed, expanded
};

}  // namespace app
