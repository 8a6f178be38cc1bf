/*
 * Returns a null image without opening the file when the file-kind check gives any text; otherwise
 * Qt reads it.
 */
#include "render/picture_file.h"

#include <QString>

#include "platform/file_kind.h"

namespace dialogs {

QImage ReadPictureFile(const std::string& file) {
  if (!platform::NotRegularFileText(file).empty()) return QImage();
  return QImage(QString::fromStdString(file));
}

}  // namespace dialogs
