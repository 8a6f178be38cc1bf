#include "render/snapshot_saver.h"

#include <QImage>
#include <QString>

#include "app/folder_rules.h"
#include "app/settings_keys.h"
#include "platform/folders.h"

namespace app {
namespace {

// The picture's pixels as a QImage on the same buffer (no copy).
QImage Wrap(const platform::Bitmap24& picture) {
  return QImage(picture.Bits(), picture.Width(), picture.Height(), picture.Stride(),
                QImage::Format_BGR888);
}

bool FlagOn(const platform::IniFile& settings, settings::Key key) {
  return settings::ReadInteger(settings, key) == 1;
}

}  // namespace

TSnapshotResult SaveSnapshot(platform::IniFile& settings, const platform::Bitmap24& full,
                             const platform::Bitmap24& small) {
  const std::string folder =
      platform::WithTrailingSlash(ApplyWriteTimeFolderRule(settings, settings::Key::SnapOutPutDir));
  const bool fullSize = FlagOn(settings, settings::Key::SnapFullSize);
  const bool smallSize = FlagOn(settings, settings::Key::SnapSmallSize);
  const bool bmp = FlagOn(settings, settings::Key::SnapBmp);
  const bool jpg = FlagOn(settings, settings::Key::SnapJpg);
  const int quality = settings::ReadInteger(settings, settings::Key::JpgCmp);

  struct TWrite {
    bool wanted;
    const platform::Bitmap24& picture;
    const char* name;
    const char* format;
  };
  const TWrite writes[] = {
      {fullSize && bmp, full, "Snapshot_full.bmp", "BMP"},
      {smallSize && bmp, small, "Snapshot_small.bmp", "BMP"},
      {fullSize && jpg, full, "Snapshot_full.jpg", "JPG"},
      {smallSize && jpg, small, "Snapshot_small.jpg", "JPG"},
  };
  TSnapshotResult result;
  for (const TWrite& write : writes) {
    if (!write.wanted || write.picture.Empty()) continue;
    const std::string path = folder + write.name;
    const bool jpeg = std::string(write.format) == "JPG";
    const bool saved =
        Wrap(write.picture).save(QString::fromStdString(path), write.format, jpeg ? quality : -1);
    (saved ? result.Written : result.Failed).push_back(path);
  }
  return result;
}

}  // namespace app
