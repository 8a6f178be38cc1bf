// The output settings dialog without widgets: its ten parameter boxes as
// item lists with a position and a text, filled from the format preset
// file's section of the chosen catalogue entry; the key filters and the
// checks on leaving an editable box with their messages; "Default"; and the
// "Ok" write of the user's "formatInfo" section in the settings file.
//
// The dialog shows this state and forwards every user action to it. Nothing
// is written to the settings file before Ok(). Messages go through the
// message seam (platform/message_box.h).
#pragma once

#include <array>
#include <string>
#include <vector>

#include "app/format_list.h"
#include "app/quality_mode.h"
#include "platform/ini_file.h"

namespace app {

// The ten boxes, video group first.
enum class TSettingsBox {
  VideoSize,
  VideoEncoder,
  VideoBitRate,
  FrameRate,
  Zoom,
  SampleRate,
  AudioEncoder,
  AudioBitRate,
  Channel,
  Volume,
};
inline constexpr int kSettingsBoxCount = 10;

// Boxes that take typed text beside their list (frame size, both bit rates
// and the sample rate); the others offer their items alone.
bool IsEditableBox(TSettingsBox box);
bool IsVideoBox(TSettingsBox box);

// The zoom box's fixed items.
inline constexpr std::array<const char*, 3> kZoomItems = {"Full screen", "Letterbox",
                                                          "Pan and Scan"};

// The format box's text and the chosen name when the settings hold none.
inline constexpr const char* kDialogDefaultFormatName = "iPod Video MPEG-4";

// Messages of the key filters and of the checks on leaving a box.
inline constexpr const char* kEnterNumericalText = "Please enter numerical.";
inline constexpr const char* kFrameSizeInvalidText = "Frame Size is not a valid value!";
inline constexpr const char* kFrameSizeEvenText = "Frame Size must be a multiple of 2.";
inline constexpr const char* kFrameSizeCorrectText = "The correct value:";
inline constexpr const char* kFrameSizeEvenCaption = "Input Error!";
inline constexpr const char* kVideoBitRateInvalidText = "Video BitRate is not a valid value!";
inline constexpr const char* kSampleRateInvalidText = "Audio SampleRate is not a valid value!";
inline constexpr const char* kAudioBitRateInvalidText = "Audio BitRate is not a valid value!";

// The rate control of an entry of today's formats, for its chosen encoder.
struct TRateControlState {
  bool Offered = false;  // the entry and its encoder have one
  TQualityMode Mode = TQualityMode::ConstantQuality;
  int Quality = 0;
  int Lowest = 0;  // the encoder's valid range
  int Highest = 0;
  std::string QualityOption;        // "crf"
  std::vector<std::string> Speeds;  // slowest first
  std::string Speed;                // "" = the encoder's own default
  // The modes the encoder offers (fitting a size: the two-pass encoders),
  // in the dialog's order, and the size of that mode in MB (10^6 bytes).
  std::vector<TQualityMode> Modes;
  double TargetMegabytes = 0;
};

struct TSettingsBoxState {
  std::vector<std::string> Items;
  int ItemIndex = -1;  // -1: a typed value or nothing chosen
  std::string Text;    // what the box shows
  bool Enabled = true;
};

// What a key typed into an editable box does.
enum class TKeyVerdict {
  Pass,
  Discard,  // discarded with a warning beep (a message may have been shown)
};

class TOutputSettingsModel {
 public:
  TOutputSettingsModel(std::string settingsFile, std::string presetFile);

  // Rebuilds everything from the two files: the dialog's own catalogue
  // list, the format box text (`FormatName`), the chosen name and code, and
  // the boxes with the stored positions, where a stored -1 shows the user
  // section's text (or its default) instead.
  void Show();

  // The dialog's own catalogue list (expanding and collapsing change only
  // this list until Ok).
  TFormatList& List() { return list_; }
  const TFormatList& List() const { return list_; }

  const std::string& FormatBoxText() const { return formatBoxText_; }
  const std::string& ChosenName() const { return chosenName_; }
  const std::string& ChosenCode() const { return chosenCode_; }
  // The list row the format box's text names (-1: none).
  int FormatBoxRow() const { return list_.FindRowByText(formatBoxText_); }
  // The row an opening list selects: the one whose text is the chosen
  // name (-1: none).
  int ChosenRow() const { return list_.FindRowByText(chosenName_); }

  // A press on a list row: an entry row becomes the chosen entry, the
  // format box shows its name and the boxes are filled from the stored
  // positions (a stored -1 leaves an editable box empty). False, changing
  // nothing, for a category row.
  bool ChooseRow(int row);

  const TSettingsBoxState& Box(TSettingsBox box) const { return boxes_[Index(box)]; }

  // Entries of today's formats: the picture keeps its shape inside the
  // frame size (the zoom box does not apply), and the rate control the
  // entry offers, from the user's section or else the preset.
  bool KeepsShape() const { return keepsShape_; }
  const TRateControlState& RateControl() const { return rate_; }
  // One of RateControl().Modes; others are ignored.
  void SetQualityMode(TQualityMode mode);
  // MB of 10^6 bytes, kept within 0.1 .. 100000.
  void SetTargetMegabytes(double megabytes);
  // Kept inside the encoder's range.
  void SetQuality(int value);
  // One of the encoder's speed presets; others are ignored.
  void SetSpeed(const std::string& speed);

  // The loudness normalisation (loudness_target.h), offered for entries
  // that encode sound; off unless the user's section chose a target.
  bool LoudnessOffered() const { return loudnessOffered_; }
  int Loudness() const { return loudness_; }
  // One of LoudnessTargets(); others are ignored.
  void SetLoudness(int target);

  // The user picks an item (-1 clears the choice).
  void SelectItem(TSettingsBox box, int index);
  // The user edited the text of an editable box: it becomes a typed value.
  void SetText(TSettingsBox box, const std::string& text);

  // A key typed into an editable box ('\b' is backspace), judged against
  // the box's current text. The numerical boxes show kEnterNumericalText
  // for a refused key.
  TKeyVerdict FilterKey(TSettingsBox box, char key);

  // The check when the focus leaves an editable box: true when the text is
  // accepted. A refused text shows its message and then selects the second
  // item when the box has more than one; an odd frame size is corrected.
  bool Leave(TSettingsBox box);

  // The preset file's default positions for the chosen entry, and its zoom
  // (Letterbox when it names none); the preset's rate control; loudness
  // off. Writes nothing.
  void Default();

  // Writes the user section of the chosen entry (with its rate control
  // and loudness where it has them), the dialog list's
  // collapsed state and the chosen format into the settings file. The
  // caller then rebuilds the main window's catalogue and closes.
  void Ok();

 private:
  enum class TPositionRule { ShowTime, Stored };
  static size_t Index(TSettingsBox box) { return static_cast<size_t>(box); }
  TSettingsBoxState& At(TSettingsBox box) { return boxes_[Index(box)]; }
  std::string SectionName() const;
  void LoadFormatLists(TPositionRule rule);
  void SetPosition(TSettingsBox box, int position);
  void SetShownText(TSettingsBox box, const std::string& text);
  void ApplyZoomWord(const std::string& word);
  std::string SelectedItem(TSettingsBox box) const;
  bool RefuseText(TSettingsBox box, const char* message);
  void LoadRateControl(bool fromPresetOnly);
  void LoadLoudness(bool fromPresetOnly);
  bool LeaveFrameSize();

  platform::IniFile settings_;
  platform::IniFile presets_;
  TFormatList list_;
  std::string formatBoxText_;
  std::string chosenName_;
  std::string chosenCode_ = "1";
  std::array<TSettingsBoxState, kSettingsBoxCount> boxes_;
  bool keepsShape_ = false;
  TRateControlState rate_;
  bool loudnessOffered_ = false;
  int loudness_ = 0;  // LUFS; 0 = off
};

}  // namespace app
