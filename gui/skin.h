// The skin of every window: the one style sheet in the shipped resources
// and the pictures of resources/skin/ (names and sizes in skin_metrics.h).
#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>

class QApplication;

namespace app::skin {

// Full path of a picture of the skin folder.
QString PicturePath(const QString& name);
// The picture, or a null pixmap when the file is missing or unreadable.
QPixmap Picture(const QString& name);

// The style sheet with "@SKIN@" replaced by the skin folder's path; "" when
// the file is missing.
QString StyleSheet();
// Applies the style sheet and the program icon to the whole application.
void Apply(QApplication& application);

QIcon AppIcon();

}  // namespace app::skin
