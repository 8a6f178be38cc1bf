#include "gui/path_elision.h"

namespace app {

QString ElidedPath(const QFontMetrics& metrics, const QString& path, int width) {
  const qsizetype slash = path.lastIndexOf('/');
  if (slash > 0 && metrics.horizontalAdvance(path) > width) {
    const QString name = path.mid(slash);  // with its leading "/"
    const int room = width - metrics.horizontalAdvance(name);
    if (room >= metrics.horizontalAdvance(QStringLiteral("\u2026")))
      return metrics.elidedText(path.left(slash), Qt::ElideMiddle, room) + name;
    // Not even the name fits: the folders go entirely, the name is cut in
    // its middle.
    return metrics.elidedText(QStringLiteral("\u2026") + name, Qt::ElideMiddle, width);
  }
  return metrics.elidedText(path, Qt::ElideMiddle, width);
}

}  // namespace app
