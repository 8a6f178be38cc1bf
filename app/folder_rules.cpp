/*
 * Reads a folder text stored under a settings key, tests it with the platform folder checks and,
 * when a test fails, writes a replacement back under the same key so later reads already get it.
 * Display and Browse fall back to FallbackOutputFolder without creating anything; the write-time
 * rule falls back to DefaultOutputFolder and creates it first. The message texts are built apart
 * from the rules, and IsCdRomVolume classifies a picked volume.
 */
#include "app/folder_rules.h"

#include <cctype>

#include "app/ascii_text.h"
#include "platform/folders.h"
#include "platform/message_box.h"

namespace app {

std::string ApplyShowTimeFolderRule(platform::IniFile& ini, settings::Key key) {
  std::string folder = settings::ReadText(ini, key);
  if (!platform::CanWriteFolder(folder)) {
    folder = platform::FallbackOutputFolder();
    settings::WriteText(ini, key, folder);
  }
  return folder;
}

std::string CannotCreateFolderText(const std::string& folder) {
  return "Cannot create output directory:" + folder + ".It will create default directory " +
         platform::DefaultOutputFolder() + "!";
}

std::string ApplyWriteTimeFolderRule(platform::IniFile& ini, settings::Key key) {
  std::string folder = settings::ReadText(ini, key);
  // CreateFolderWithParents runs only when the folder is missing, so an existing folder returns at
  // once with no write to the settings.
  if (platform::FolderExists(folder) || platform::CreateFolderWithParents(folder)) return folder;
  platform::ShowMessage("Warning", CannotCreateFolderText(folder), platform::MsgIcon::Warning,
                        platform::MsgButtons::Ok);
  // The file goes to the default folder that is stored now: writing it into
  // the folder that could not be created would only fail.
  const std::string fallback = platform::DefaultOutputFolder();
  platform::CreateFolderWithParents(fallback);
  settings::WriteText(ini, key, fallback);
  return fallback;
}

namespace {

// Length in characters (UTF-8 code points).
size_t CharacterCount(const std::string& text) {
  // Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx): "/é" is 3 bytes but 2
  // characters.
  return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

std::string Trimmed(const std::string& text) {
  // The lambda takes unsigned char so std::isspace never sees a negative value; NUL bytes count as
  // blank too, and an all-blank text gives "".
  auto blank = [](unsigned char c) { return std::isspace(c) || c == 0; };
  size_t first = 0, last = text.size();
  while (first < last && blank(text[first])) ++first;
  while (last > first && blank(text[last - 1])) --last;
  return text.substr(first, last - first);
}

}  // namespace

std::string InvalidDirectoryText(const std::string& folder) {
  return "The path " + folder + " is not a valid directory.";
}

std::string NoWritePermissionText(const std::string& loginName, const std::string& folder) {
  return "You login as " + loginName +
         " .You don't have permission to write to directory:" + folder;
}

std::optional<std::string> ApplyChosenFolder(platform::IniFile& ini, settings::Key key,
                                             const std::string& shown, const std::string& chosen) {
  if (chosen.empty() || chosen == shown) return std::nullopt;
  // Counted in characters, so "/ab" (3) is refused while "/tmp" (4) goes on to the write test.
  if (CharacterCount(chosen) < 4) {
    platform::ShowMessage("Warning", InvalidDirectoryText(chosen), platform::MsgIcon::Warning,
                          platform::MsgButtons::Ok);
    return std::nullopt;
  }
  std::string folder = chosen;
  if (!platform::CanWriteFolder(folder)) {
    // The warning names the folder the user chose, before it is replaced by the fallback.
    platform::ShowMessage("Warning", NoWritePermissionText(Trimmed(platform::LoginName()), folder),
                          platform::MsgIcon::Warning, platform::MsgButtons::Ok);
    folder = platform::FallbackOutputFolder();
  }
  settings::WriteText(ini, key, folder);
  return folder;
}

bool IsCdRomVolume(const TFolderVolume& volume) {
  const std::string type = Lower(volume.FileSystemType);
  if (type == "iso9660" || type == "udf") return true;
  return volume.Device.rfind("/dev/sr", 0) == 0;
}

}  // namespace app
