// Fitting a file path into a width: the middle of its folders gives way to
// "…" first, so its start and the whole file name stay readable; a name too
// long for the width is cut in its middle too.
#pragma once

#include <QFontMetrics>
#include <QString>

namespace app {

QString ElidedPath(const QFontMetrics& metrics, const QString& path, int width);

}  // namespace app
