#include "app/path_label.h"

#include <QEvent>
#include <QFontMetrics>

namespace app {

TPathLabel::TPathLabel(QWidget* parent) : QLabel(parent) {
  // A path is never markup, whatever characters its names hold.
  setTextFormat(Qt::PlainText);
}

void TPathLabel::SetPath(const QString& path) {
  path_ = path;
  setToolTip(path_);
  Fit();
}

void TPathLabel::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  Fit();
}

void TPathLabel::changeEvent(QEvent* event) {
  QLabel::changeEvent(event);
  if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) Fit();
}

void TPathLabel::Fit() {
  const QFontMetrics metrics = fontMetrics();
  const int width = contentsRect().width();
  const qsizetype slash = path_.lastIndexOf('/');
  if (slash > 0 && metrics.horizontalAdvance(path_) > width) {
    // The folders give way first, so a file name that fits stays whole.
    const QString name = path_.mid(slash);  // with its leading "/"
    const int room = width - metrics.horizontalAdvance(name);
    if (room >= metrics.horizontalAdvance(QStringLiteral("\u2026"))) {
      setText(metrics.elidedText(path_.left(slash), Qt::ElideMiddle, room) + name);
      return;
    }
  }
  setText(metrics.elidedText(path_, Qt::ElideMiddle, width));
}

}  // namespace app
