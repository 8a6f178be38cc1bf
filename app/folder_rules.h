// The rules that keep a configured output or snapshot folder usable: when
// it is shown, before a file is written into it, when the user chooses a new
// one with "Browse", and the refusal of folders on optical discs.
#pragma once

#include <optional>
#include <string>

#include "app/settings_keys.h"
#include "platform/ini_file.h"

namespace app {

// When the folder is shown (main window, preferences): reads the folder
// stored under `key`; when a file cannot be created in it, it is replaced by
// platform::FallbackOutputFolder() and that is written back. Returns the
// folder to show.
std::string ApplyShowTimeFolderRule(platform::IniFile& ini, settings::Key key);

// Before a file is written into the folder stored under `key`: when the
// folder does not exist and cannot be created with all missing parents, a
// "Warning" box (OK button) says so through the message seam, the default
// output folder is created and stored under the same key. Returns the folder
// to write into: the stored one, or the default folder after a fallback.
std::string ApplyWriteTimeFolderRule(platform::IniFile& ini, settings::Key key);

// The warning text of the write-time rule for `folder`.
std::string CannotCreateFolderText(const std::string& folder);

// "Browse" of the main window (`OutPutDir`) and of the preferences
// (`SnapOutPutDir`): the picker returned `chosen` while the folder box shows
// `shown`. Nothing happens when `chosen` is empty or what the box shows. A
// folder of fewer than 4 characters gets the invalid-directory "Warning"
// and changes nothing. A folder a file can be created in is stored under
// `key`; any other gets the permission "Warning" and
// platform::FallbackOutputFolder() is stored instead. Returns the folder
// the box shows next, or none when it stays as it is.
std::optional<std::string> ApplyChosenFolder(platform::IniFile& ini, settings::Key key,
                                             const std::string& shown, const std::string& chosen);

// The two "Warning" texts of ApplyChosenFolder.
std::string InvalidDirectoryText(const std::string& folder);
std::string NoWritePermissionText(const std::string& loginName, const std::string& folder);

// The file system a folder lives on, as the folder picker reads it.
struct TFolderVolume {
  std::string FileSystemType;  // "ext4", "iso9660", ...
  std::string Device;          // "/dev/sda1", "/dev/sr0", ...
};

// Output folders may not lie on a CD-ROM: true for an iso9660 or udf file
// system and for any file system on an optical drive (/dev/sr*).
bool IsCdRomVolume(const TFolderVolume& volume);

// The picker's refusal of a folder on a CD-ROM (information icon, caption
// the application title).
inline constexpr const char* kCdRomFolderText =
    "Output folder cannot be located in CD-ROM.Please select another folder.";

}  // namespace app
