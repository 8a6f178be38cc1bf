// The preferences dialog without widgets: the snapshot folder, sizes,
// formats and JPEG quality and the worker priority of section "settings",
// with the linked check boxes, "Default", "Ok", "Open" and "Browse".
// Nothing is written before Ok(), except a folder chosen with Browse.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "platform/ini_file.h"

namespace app {

inline constexpr int kMinJpegQuality = 1;
inline constexpr int kMaxJpegQuality = 100;
inline constexpr int kDefaultDialogJpegQuality = 20;

// The priority choices in the order of their indexes (0 idle .. 3 lowest).
inline constexpr std::array<const char*, 4> kPriorityItems = {"Idle", "Normal", "Lower", "Lowest"};

// The spin edit's hint, line breaks as written.
inline constexpr const char* kJpegQualityHint =
    "Use Compression Quality to set the compression quality of the \r\nJPEG image when writing "
    "out a snapshot jpeg image. Higher compression \r\nresults in a poorer picture quality, but a "
    "smaller file size. \r\n\r\n The higher the Compression Quality value (up to a maximum of "
    "100), \r\nthe better the image quality, but the larger the file size. \r\nThe lower the "
    "Compression Quality value (to a minimum of 1),\r\n the smaller the resulting file size, but "
    "at the expense of picture quality.";

struct TPreferenceState {
  std::string Folder;  // the read-only folder box
  // The check boxes start checked, as the keys' defaults are.
  bool FullSize = true;
  bool SmallSize = true;
  bool Bmp = true;
  bool Jpg = true;
  bool QualityEnabled = true;  // the spin edit and the track bar
  int Quality = 30;            // 1 .. 100, shared by both
  int Priority = 1;            // -1 (none) .. 3
};

class TPreferenceModel {
 public:
  explicit TPreferenceModel(std::string settingsFile);

  // Reads the settings: the snapshot folder (replaced by the fallback
  // folder, and stored, when no file can be created in it), the four flags
  // (1 checks a box, 0 unchecks it, anything else leaves it), the quality
  // and the priority.
  void Show();

  const TPreferenceState& State() const { return state_; }

  // The linked boxes: unchecking the last checked size (or format) box
  // re-checks it. Setting JPG enables or disables the quality controls.
  void SetFullSize(bool checked);
  void SetSmallSize(bool checked);
  void SetBmp(bool checked);
  void SetJpg(bool checked);
  // The spin edit or the track bar moved; the value is kept inside 1..100.
  void SetQuality(int value);
  void SetPriority(int index);

  // BMP and full size only, quality 20, priority "Normal", the default
  // folder. Writes nothing.
  void Default();
  // Writes every value to section "settings".
  void Ok();

  // "Open": the stored snapshot folder when the folder box shows more than
  // two characters; none otherwise.
  std::optional<std::string> FolderToOpen() const;

  // "Browse" returned `chosen` (empty after Cancel): the chosen-folder rule
  // of the snapshot folder; the folder box follows.
  void Browse(const std::string& chosen);

 private:
  platform::IniFile settings_;
  TPreferenceState state_;
};

}  // namespace app
