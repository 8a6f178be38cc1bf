/*
 * Decides whether the settings file can be used from its existence, its type, whether it opens,
 * and whether a non-empty file yields any section, returning the reason as text.
 * SetAsideDamagedSettingsFile reuses that text and acts only on the no-settings reason, renaming
 * the file and installing the shipped one.
 */
#include "app/settings_file_check.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "app/global_object.h"
#include "platform/ini_file.h"

namespace app {

namespace {

constexpr const char* kHoldsNoSettings = "it holds no settings";

}  // namespace

std::string UnreadableSettingsText(const std::string& fileName) {
  std::error_code error;
  // A missing file is no problem here, and an error while checking also counts as missing.
  if (!std::filesystem::exists(fileName, error)) return "";
  const std::string problem = "cannot read the settings file " + fileName + ": ";
  if (std::filesystem::is_directory(fileName, error)) return problem + "it is a folder";
  std::ifstream file(fileName, std::ios::binary);
  if (!file) return problem + std::strerror(errno);
  // An empty file passes; only content in which IniFile finds no section counts as holding no
  // settings.
  if (std::filesystem::file_size(fileName, error) > 0 &&
      platform::IniFile(fileName).ReadSections().empty())
    return problem + kHoldsNoSettings;
  return "";
}

std::string SetAsideDamagedSettingsFile(const std::string& resourcesFolder,
                                        const std::string& settingsFolder) {
  const std::string fileName = settingsFolder + kSettingsFileName;
  const std::string problem = UnreadableSettingsText(fileName);
  // A folder or a file without read permission is the user's to mend;
  // only a file that reads as junk is replaced.
  if (problem.size() < std::strlen(kHoldsNoSettings) ||
      problem.compare(problem.size() - std::strlen(kHoldsNoSettings), std::string::npos,
                      kHoldsNoSettings) != 0)
    return "";
  const std::string kept = fileName + ".bak";
  // If the rename fails, the file stays as it is and nothing is installed.
  if (std::rename(fileName.c_str(), kept.c_str()) != 0) return "";
  InstallDefaultSettingsFile(resourcesFolder, settingsFolder);
  return "The settings file " + fileName + " held no settings. It was kept as " + kept +
         " and the settings were reset.";
}

}  // namespace app
