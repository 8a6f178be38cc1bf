// A watermark picture file read as Qt reads it, for the watermark dialog
// and the converted frames alike. A name that is not a regular file (a
// named pipe, a device) is not opened: reading it would wait for a writer
// and hold the window or the conversion.
#pragma once

#include <QImage>
#include <string>

namespace dialogs {

// The picture; a null image when it is not a regular file or Qt cannot
// read it.
QImage ReadPictureFile(const std::string& file);

}  // namespace dialogs
