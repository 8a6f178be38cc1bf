// How the watermark dialog's entry list paints its rows: 24 pixels high,
// the entry's icon (text or picture) at the left, the text cut with an
// ellipsis; the current entry in a light blue box with a darker frame,
// the others on a pale background.
#pragma once

#include <QPixmap>
#include <QStyledItemDelegate>

namespace dialogs {

inline constexpr int kWaterMarkListRowHeight = 24;
// Item data role holding the entry's kind (app::kWmKindText / kWmKindImage).
inline constexpr int kWaterMarkKindRole = Qt::UserRole + 1;

class TWaterMarkListPainter : public QStyledItemDelegate {
 public:
  explicit TWaterMarkListPainter(QObject* parent);

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  QPixmap icons_[2];  // text entry, picture entry
};

}  // namespace dialogs
