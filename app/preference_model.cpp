/*
 * Keeps the preferences dialog's state, which Show fills from the settings file, the setters
 * change, Default resets without writing and Ok writes back. The size boxes form one pair and the
 * format boxes another, both joined by SetLinked, so unchecking one box re-checks it while its
 * partner is unchecked.
 */
#include "app/preference_model.h"

#include <algorithm>

#include "app/folder_rules.h"
#include "app/settings_keys.h"
#include "platform/folders.h"

namespace app {
namespace {

using settings::Key;

// A flag as stored: 1 checks its box, 0 unchecks it, anything else leaves
// the box as it was.
void ReadFlag(const platform::IniFile& ini, Key key, bool& box) {
  // A stored 2, say, leaves the box as it was, which on a first Show is its checked default.
  const int value = settings::ReadInteger(ini, key);
  if (value == 1) box = true;
  if (value == 0) box = false;
}

// Unchecking one of a pair while the other is unchecked checks it again.
void SetLinked(bool& box, bool other, bool checked) {
  // Other unchecked and checked false gives true, so the box stays on; with the other checked, the
  // box takes the value asked for.
  box = checked || !other;
}

}  // namespace

TPreferenceModel::TPreferenceModel(std::string settingsFile) : settings_(std::move(settingsFile)) {}

void TPreferenceModel::Show() {
  state_.Folder = ApplyShowTimeFolderRule(settings_, Key::SnapOutPutDir);
  platform::IniFile::ReadScope scope(settings_);
  ReadFlag(settings_, Key::SnapFullSize, state_.FullSize);
  ReadFlag(settings_, Key::SnapSmallSize, state_.SmallSize);
  ReadFlag(settings_, Key::SnapBmp, state_.Bmp);
  ReadFlag(settings_, Key::SnapJpg, state_.Jpg);
  // Taken from the stored value, not from state_.Jpg: a stored 2 leaves Jpg checked yet disables
  // the quality controls.
  state_.QualityEnabled = settings::ReadInteger(settings_, Key::SnapJpg) == 1;
  // Out-of-range values are clamped by the setters: quality 0 becomes 1, and a priority of 7
  // becomes 3.
  SetQuality(settings::ReadInteger(settings_, Key::JpgCmp));
  SetPriority(settings::ReadInteger(settings_, Key::Priority));
}

void TPreferenceModel::SetFullSize(bool checked) {
  SetLinked(state_.FullSize, state_.SmallSize, checked);
}
void TPreferenceModel::SetSmallSize(bool checked) {
  SetLinked(state_.SmallSize, state_.FullSize, checked);
}
void TPreferenceModel::SetBmp(bool checked) {
  SetLinked(state_.Bmp, state_.Jpg, checked);
}
void TPreferenceModel::SetJpg(bool checked) {
  SetLinked(state_.Jpg, state_.Bmp, checked);
  // Follows the resulting Jpg: unchecking JPG while BMP is unchecked keeps both JPG and the
  // quality controls on.
  state_.QualityEnabled = state_.Jpg;
}

void TPreferenceModel::SetQuality(int value) {
  state_.Quality = std::clamp(value, kMinJpegQuality, kMaxJpegQuality);
}

void TPreferenceModel::SetPriority(int index) {
  state_.Priority = std::clamp(index, -1, static_cast<int>(kPriorityItems.size()) - 1);
}

void TPreferenceModel::Default() {
  state_.Folder = platform::DefaultOutputFolder();
  state_.Bmp = true;
  state_.Jpg = false;
  state_.QualityEnabled = false;
  state_.FullSize = true;
  state_.SmallSize = false;
  state_.Priority = 1;
  state_.Quality = kDefaultDialogJpegQuality;
}

void TPreferenceModel::Ok() {
  settings::WriteText(settings_, Key::SnapOutPutDir,
                      state_.Folder.empty() ? platform::DefaultOutputFolder() : state_.Folder);
  settings::WriteInteger(settings_, Key::SnapBmp, state_.Bmp ? 1 : 0);
  settings::WriteInteger(settings_, Key::SnapJpg, state_.Jpg ? 1 : 0);
  settings::WriteInteger(settings_, Key::SnapFullSize, state_.FullSize ? 1 : 0);
  settings::WriteInteger(settings_, Key::SnapSmallSize, state_.SmallSize ? 1 : 0);
  if (state_.Quality > 0) settings::WriteInteger(settings_, Key::JpgCmp, state_.Quality);
  settings::WriteInteger(settings_, Key::Priority, state_.Priority);
}

std::optional<std::string> TPreferenceModel::FolderToOpen() const {
  if (state_.Folder.size() <= 2) return std::nullopt;
  // The answer is the folder as stored, not the folder box's text.
  return settings::ReadText(settings_, Key::SnapOutPutDir);
}

void TPreferenceModel::Browse(const std::string& chosen) {
  // An empty result, as after Cancel, leaves the folder box unchanged.
  if (auto folder = ApplyChosenFolder(settings_, Key::SnapOutPutDir, state_.Folder, chosen)) {
    state_.Folder = *folder;
  }
}

}  // namespace app
