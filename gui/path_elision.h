// Fitting a file path into a width: the middle of its folders gives way to
// "…" first, so its start and the whole file name stay readable; when the
// name alone is too long for the width, "…/" and the name cut in its middle
// are shown.
#pragma once

#include <QFontMetrics>
#include <QString>

namespace app {

QString ElidedPath(const QFontMetrics& metrics, const QString& path, int width);

}  // namespace app
