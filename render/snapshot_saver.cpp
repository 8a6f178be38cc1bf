/*
 * Turns two pictures into as many as four snapshot files, chosen by flags in the settings. The
 * folder comes from the write-time folder rule. Four pairs of flags decide which of the full and
 * small pictures go out as BMP and as JPEG. One free number is found for the whole shot first, so
 * all of its files share a suffix. Each file is then saved through a QImage that shares the
 * picture's buffer. Every path lands in Written or Failed, and SnapshotStatusText turns that into
 * one status line.
 */
#include "render/snapshot_saver.h"

#include <QImage>
#include <QString>
#include <filesystem>
#include <system_error>

#include "app/folder_rules.h"
#include "app/settings_keys.h"
#include "platform/folders.h"

namespace app {
namespace {

// The picture's pixels as a QImage on the same buffer (no copy).
QImage Wrap(const platform::Bitmap24& picture) {
  // Format_BGR888 is three bytes a pixel in blue, green, red order, and the stride is passed so
  // any row padding is skipped. The image borrows the buffer, so it is used only within the save
  // call.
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
      {fullSize && bmp, full, "Snapshot_full", "BMP"},
      {smallSize && bmp, small, "Snapshot_small", "BMP"},
      {fullSize && jpg, full, "Snapshot_full", "JPG"},
      {smallSize && jpg, small, "Snapshot_small", "JPG"},
  };
  // One number for all the files of a shot: the first with none of its
  // names taken ("Snapshot_full.jpg", then "Snapshot_full_2.jpg", ...).
  auto name = [&folder](const TWrite& write, int number) {
    return folder + write.name + (number > 1 ? "_" + std::to_string(number) : std::string()) +
           (std::string(write.format) == "JPG" ? ".jpg" : ".bmp");
  };
  // Only wanted, non-empty writes are checked, so a file the shot would not write never raises the
  // number. symlink_status looks at a link itself, so a dangling link also makes a number taken.
  auto taken = [&](int number) {
    for (const TWrite& write : writes) {
      std::error_code error;
      if (write.wanted && !write.picture.Empty() &&
          std::filesystem::symlink_status(name(write, number), error).type() !=
              std::filesystem::file_type::not_found)
        return true;
    }
    return false;
  };
  // With Snapshot_full.jpg and Snapshot_full_2.jpg present and only the full JPEG wanted, number
  // ends at 3.
  int number = 1;
  while (taken(number)) ++number;
  TSnapshotResult result;
  for (const TWrite& write : writes) {
    if (!write.wanted || write.picture.Empty()) continue;
    const std::string path = name(write, number);
    const bool jpeg = std::string(write.format) == "JPG";
    // For BMP, -1 asks Qt for its default quality.
    const bool saved =
        Wrap(write.picture).save(QString::fromStdString(path), write.format, jpeg ? quality : -1);
    (saved ? result.Written : result.Failed).push_back(path);
  }
  return result;
}

std::string SnapshotStatusText(const TSnapshotResult& result) {
  if (result.Written.empty() && result.Failed.empty())
    return "No snapshot file is chosen in the settings.";
  auto names = [](const std::vector<std::string>& paths) {
    std::string text;
    for (const std::string& path : paths)
      text += (text.empty() ? "" : ", ") + std::filesystem::path(path).filename().string();
    return text;
  };
  std::string text;
  if (!result.Written.empty())
    text = "Snapshot saved: " + names(result.Written) + " in " +
           std::filesystem::path(result.Written.front()).parent_path().string();
  if (!result.Failed.empty())
    text += (text.empty() ? "Snapshot not written: " : "; not written: ") + names(result.Failed);
  return text;
}

}  // namespace app
