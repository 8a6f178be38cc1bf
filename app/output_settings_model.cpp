/*
 * Holds the output settings dialog's state for one format entry: each box's items, selection and
 * typed text, plus the rate control and loudness choices. Show reads the chosen format from the
 * settings file and calls LoadFormatLists. That fills the lists from the preset section and the
 * positions from the user's section of the same name. ChooseRow repeats the load for another
 * entry, and Default reloads from the preset alone. FilterKey and Leave check typed values, and Ok
 * writes every box back together with the chosen format.
 */
#include "app/output_settings_model.h"

#include "app/zoom_rules.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "app/ascii_text.h"
#include "app/format_sections.h"
#include "app/global_object.h"
#include "app/loudness_target.h"
#include "app/number_text.h"
#include "app/output_setting_items.h"
#include "app/settings_keys.h"
#include "app/size_fit.h"
#include "platform/message_box.h"

namespace app {
namespace {

// One row per box: where its list and position come from and which text
// key a stored -1 falls back to when the dialog is shown.
struct TBoxKeys {
  TSettingsBox Box;
  const char* ListKey;      // preset file; null for the zoom box
  const char* PositionKey;  // both files; null for the zoom box
  const char* TextKey;      // user section text shown for a typed value; null: none
  const char* TextDefault;  // when that key is absent
};

// KeysOf indexes this table by the enum's value, so the rows must stay in the enum's order; the
// Box field is not read here. TextKey and TextDefault are used only when a stored position of -1
// is shown.
constexpr TBoxKeys kBoxKeys[kSettingsBoxCount] = {
    {TSettingsBox::VideoSize, "VideoSize", "iVideoSize", "paraVideoSize", "320x240"},
    {TSettingsBox::VideoEncoder, "VideoEncoder", "iVideoEncoder", nullptr, nullptr},
    {TSettingsBox::VideoBitRate, "VideoBitRate", "iVideoBitRate", "paraVideoBitRate", "800"},
    {TSettingsBox::FrameRate, "FrameRate", "iFrameRate", "paraFrameRate", "25"},
    {TSettingsBox::Zoom, nullptr, nullptr, nullptr, nullptr},
    {TSettingsBox::SampleRate, "SampleRate", "iSampleRate", "paraSampleRate", "44100"},
    {TSettingsBox::AudioEncoder, "AudioEncoder", "iAudioEncoder", nullptr, nullptr},
    {TSettingsBox::AudioBitRate, "AudioBitRate", "iAudioBitRate", "paraAudioBitRate", "96"},
    {TSettingsBox::Channel, "Channel", "iChannel", nullptr, nullptr},
    {TSettingsBox::Volume, "Volume", "iVolume", nullptr, nullptr},
};

constexpr const TBoxKeys& KeysOf(TSettingsBox box) {
  return kBoxKeys[static_cast<size_t>(box)];
}

// The order in which the lists are filled from the preset file.
constexpr TSettingsBox kListOrder[] = {
    TSettingsBox::VideoSize,    TSettingsBox::VideoBitRate, TSettingsBox::FrameRate,
    TSettingsBox::VideoEncoder, TSettingsBox::AudioBitRate, TSettingsBox::SampleRate,
    TSettingsBox::AudioEncoder, TSettingsBox::Channel,      TSettingsBox::Volume,
};

// The order in which Ok writes the positions.
constexpr TSettingsBox kPositionWriteOrder[] = {
    TSettingsBox::VideoSize, TSettingsBox::VideoBitRate, TSettingsBox::VideoEncoder,
    TSettingsBox::FrameRate, TSettingsBox::SampleRate,   TSettingsBox::AudioBitRate,
    TSettingsBox::Channel,   TSettingsBox::Volume,       TSettingsBox::AudioEncoder,
};

// The zoom words by item position; "center" names a position without item.
constexpr const char* kZoomWords[] = {"full", "lbox", "pan", "center"};

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Every check message is a warning with a single Ok button.
void ShowCheckMessage(const std::string& caption, const std::string& text) {
  platform::ShowMessage(caption, text, platform::MsgIcon::Warning, platform::MsgButtons::Ok);
}

// The H.264 keys copied from the preset file at Ok, with the test each
// value must pass.
enum class TCopyTest { IsTrue, AboveZero, ZeroOrAbove };
struct TH264Copy {
  PresetKey Key;
  TCopyTest Test;
};
constexpr TH264Copy kH264Copies[] = {
    {PresetKey::paraBitExact, TCopyTest::IsTrue},
    {PresetKey::paraMaxBitrate, TCopyTest::AboveZero},
    {PresetKey::paraBufferSize, TCopyTest::AboveZero},
    {PresetKey::paraLevel, TCopyTest::AboveZero},
    {PresetKey::paraQscale, TCopyTest::AboveZero},
    {PresetKey::paraGop, TCopyTest::AboveZero},
    {PresetKey::paraCoder, TCopyTest::ZeroOrAbove},
};

// Examples: paraGop "250" and paraCoder "0" pass, paraGop "0" fails, and paraBitExact "TRUE"
// passes because case is folded. An empty value never passes.
bool PassesCopyTest(const std::string& value, TCopyTest test) {
  if (value.empty()) return false;
  if (test == TCopyTest::IsTrue) return Lower(value) == "true";
  int32_t number = 0;
  if (!IsIntegerText(value, &number)) return false;  // not settled: such a value is not copied
  return test == TCopyTest::AboveZero ? number > 0 : number >= 0;
}

}  // namespace

bool IsEditableBox(TSettingsBox box) {
  return box == TSettingsBox::VideoSize || box == TSettingsBox::VideoBitRate ||
         box == TSettingsBox::SampleRate || box == TSettingsBox::AudioBitRate;
}

bool IsVideoBox(TSettingsBox box) {
  // Relies on the enum placing every video box, Zoom included, before the audio boxes, as the rows
  // of kBoxKeys do.
  return static_cast<int>(box) <= static_cast<int>(TSettingsBox::Zoom);
}

TOutputSettingsModel::TOutputSettingsModel(std::string settingsFile, std::string presetFile)
    : settings_(std::move(settingsFile)), presets_(std::move(presetFile)) {
  // The zoom items are fixed here. LoadFormatLists never replaces them because Zoom is absent from
  // kListOrder.
  TSettingsBoxState& zoom = At(TSettingsBox::Zoom);
  zoom.Items.assign(kZoomItems.begin(), kZoomItems.end());
}

std::string TOutputSettingsModel::SectionName() const {
  // Code "12" gives "formatInfo12", the section read in both the preset file and the settings
  // file.
  return "formatInfo" + chosenCode_;
}

void TOutputSettingsModel::Show() {
  platform::IniFile::ReadScope scope(settings_);
  list_.Build(settings_);
  formatBoxText_ = settings::ReadText(settings_, settings::Key::FormatName);
  chosenCode_ = settings_.ReadString(settings::kSettingsSection, "FormatCode", "1");
  chosenName_ =
      settings_.ReadString(settings::kSettingsSection, "FormatName", kDialogDefaultFormatName);
  // With ShowTime, a box whose stored position is -1 shows the text Ok stored beside it, so a
  // typed value reappears.
  LoadFormatLists(TPositionRule::ShowTime);
}

bool TOutputSettingsModel::ChooseRow(int row) {
  // Rows out of range and rows that are not entries are refused, and the current choice and lists
  // stay as they were.
  if (row < 0 || row >= list_.RowCount()) return false;
  const TFormatListRow& chosen = list_.Rows()[row];
  if (!chosen.Info.IsEntry) return false;
  chosenName_ = chosen.Text;
  chosenCode_ = std::to_string(chosen.Info.Code);
  formatBoxText_ = chosen.Text;
  // With the Stored rule, a position of -1 clears the box instead of restoring typed text.
  LoadFormatLists(TPositionRule::Stored);
  return true;
}

void TOutputSettingsModel::SetPosition(TSettingsBox box, int position) {
  TSettingsBoxState& state = At(box);
  // Any position outside the items, -1 included, clears both selection and text. A valid position
  // copies the item into Text, which Ok writes out.
  if (position >= 0 && position < static_cast<int>(state.Items.size())) {
    state.ItemIndex = position;
    state.Text = state.Items[position];
  } else {
    state.ItemIndex = -1;
    state.Text.clear();
  }
}

void TOutputSettingsModel::SetShownText(TSettingsBox box, const std::string& text) {
  TSettingsBoxState& state = At(box);
  // Editable boxes take any text and drop their selection. List-only boxes can only select a
  // matching item, or clear when none matches.
  if (IsEditableBox(box)) {
    state.ItemIndex = -1;
    state.Text = text;
    return;
  }
  // A list-only box can only show one of its items.
  auto found = std::find(state.Items.begin(), state.Items.end(), text);
  SetPosition(box, found == state.Items.end() ? -1 : static_cast<int>(found - state.Items.begin()));
}

void TOutputSettingsModel::ApplyZoomWord(const std::string& word) {
  // The position follows the kZoomWords order, so "pan" selects position 2. SetPosition clears the
  // box when that position has no item.
  for (size_t i = 0; i < std::size(kZoomWords); ++i) {
    if (word == kZoomWords[i]) {
      SetPosition(TSettingsBox::Zoom, static_cast<int>(i));
      return;
    }
  }
  // Any other word leaves the box as it was.
}

void TOutputSettingsModel::LoadFormatLists(TPositionRule rule) {
  platform::IniFile::ReadScope presetScope(presets_);
  platform::IniFile::ReadScope settingsScope(settings_);
  const std::string section = SectionName();

  // First pass: each list is rebuilt from the preset section and its selection cleared. A missing
  // list key reads kNoList.
  for (TSettingsBox box : kListOrder) {
    TPresetList list;
    list.Text = presets_.ReadString(section, KeysOf(box).ListKey, kNoList);
    TSettingsBoxState& state = At(box);
    state.Items = list.Items();
    state.ItemIndex = -1;
    state.Text.clear();
  }

  for (TSettingsBox box : kListOrder) {
    const TBoxKeys& keys = KeysOf(box);
    // A missing position reads 0, which selects the first item.
    const int position = settings_.ReadInteger(section, keys.PositionKey, 0);
    // A stored -1 restores typed text only at show time and only for boxes with a text key.
    // Otherwise -1 clears the box.
    if (rule == TPositionRule::ShowTime && keys.TextKey != nullptr && position < 0) {
      SetShownText(box, settings_.ReadString(section, keys.TextKey, keys.TextDefault));
    } else {
      SetPosition(box, position);
    }
  }
  ApplyZoomWord(settings_.ReadString(section, "paraZoom", "full"));

  // Video boxes, Zoom included, are enabled only when the format lists video encoders. Audio boxes
  // are enabled only when it lists audio encoders.
  const bool videoOn = !Box(TSettingsBox::VideoEncoder).Items.empty();
  const bool audioOn = !Box(TSettingsBox::AudioEncoder).Items.empty();
  for (int i = 0; i < kSettingsBoxCount; ++i) {
    const auto box = static_cast<TSettingsBox>(i);
    At(box).Enabled = IsVideoBox(box) ? videoOn : audioOn;
  }
  // The audio bit rate box is also disabled when it has no items, even if audio encoders exist.
  if (Box(TSettingsBox::AudioBitRate).Items.empty()) At(TSettingsBox::AudioBitRate).Enabled = false;
  // These run last on purpose. Rate control reads the selected video encoder, and loudness reads
  // whether the audio encoder box is enabled; both are set above.
  LoadRateControl(false);
  LoadLoudness(false);
}

void TOutputSettingsModel::LoadLoudness(bool fromPresetOnly) {
  platform::IniFile::ReadScope presetScope(presets_);
  platform::IniFile::ReadScope settingsScope(settings_);
  const std::string section = SectionName();
  // Sound that is copied as it is cannot be normalised.
  loudnessOffered_ =
      Box(TSettingsBox::AudioEncoder).Enabled && !Box(TSettingsBox::AudioEncoder).Items.empty() &&
      Lower(TrimBlanks(presets_.ReadString(section, "paraStreamCopy", ""))) != "true";
  loudness_ = kLoudnessOff;
  // An absent or unrecognised word, and every Default call, leaves loudness off.
  if (loudnessOffered_ && !fromPresetOnly)
    loudness_ =
        LoudnessFromWord(settings_.ReadString(section, "paraLoudness", "")).value_or(kLoudnessOff);
}

void TOutputSettingsModel::SetLoudness(int target) {
  const auto targets = LoudnessTargets();
  // A target outside LoudnessTargets is ignored, and so is any target when loudness is not
  // offered.
  if (loudnessOffered_ && std::find(targets.begin(), targets.end(), target) != targets.end())
    loudness_ = target;
}

void TOutputSettingsModel::LoadRateControl(bool fromPresetOnly) {
  platform::IniFile::ReadScope presetScope(presets_);
  platform::IniFile::ReadScope settingsScope(settings_);
  const std::string section = SectionName();
  auto value = [&](const char* key) {
    // A non-blank user value wins over the preset's. With fromPresetOnly, only the preset is read.
    std::string text = fromPresetOnly ? "" : TrimBlanks(settings_.ReadString(section, key, ""));
    return text.empty() ? TrimBlanks(presets_.ReadString(section, key, "")) : text;
  };
  // Read from the preset only, so neither Default nor the user's settings change it.
  // LeaveFrameSize consults it.
  keepsShape_ = Lower(TrimBlanks(presets_.ReadString(section, "paraFitWithin", ""))) == "true";
  rate_ = TRateControlState{};
  const auto encoder = VideoEncoderForItem(SelectedItem(TSettingsBox::VideoEncoder));
  const TEncoderQuality* quality = encoder ? EncoderQuality(*encoder) : nullptr;
  const auto mode = QualityModeFromWord(value("paraQualityMode"));
  // Not offered when the item maps to no encoder, the encoder has no quality table, or the mode
  // word is not recognised. rate_ then keeps its reset values.
  if (!mode || quality == nullptr) return;
  rate_.Offered = true;
  rate_.Modes.assign(QualityModes().begin(), QualityModes().end());
  // The size-fitting mode is added only for encoders that can fit a size.
  if (FitsSizeWith(*encoder)) rate_.Modes.push_back(TQualityMode::FitSize);
  // A stored mode missing from the list, such as FitSize for an encoder that cannot fit a size,
  // falls back to constant quality.
  rate_.Mode = std::find(rate_.Modes.begin(), rate_.Modes.end(), *mode) != rate_.Modes.end()
                   ? *mode
                   : TQualityMode::ConstantQuality;
  const auto bytes = SizeFromText(value("paraTargetSize"));
  rate_.TargetMegabytes =
      bytes ? static_cast<double>(*bytes) / kBytesPerMegabyte : kDefaultFitMegabytes;
  rate_.Lowest = quality->Lowest;
  rate_.Highest = quality->Highest;
  rate_.QualityOption = quality->QualityOption;
  rate_.Speeds.assign(quality->Speeds.begin(), quality->Speeds.end());
  int32_t number = 0;
  // A non-integer stored quality starts at the encoder's lowest value. SetQuality then clamps it:
  // 60 with a range of 0..51 becomes 51.
  rate_.Quality = IsIntegerText(value("paraQuality"), &number) ? number : quality->Lowest;
  SetQuality(rate_.Quality);
  // A speed the encoder does not list leaves Speed at its reset value.
  SetSpeed(value("paraSpeed"));
}

void TOutputSettingsModel::SetQualityMode(TQualityMode mode) {
  // A mode not offered for this encoder is ignored.
  if (std::find(rate_.Modes.begin(), rate_.Modes.end(), mode) != rate_.Modes.end())
    rate_.Mode = mode;
}

void TOutputSettingsModel::SetTargetMegabytes(double megabytes) {
  // Clamped to 0.1 .. 100000 megabytes, and ignored when rate control is not offered.
  if (rate_.Offered) rate_.TargetMegabytes = std::clamp(megabytes, 0.1, 100000.0);
}

void TOutputSettingsModel::SetQuality(int value) {
  if (rate_.Offered) rate_.Quality = std::clamp(value, rate_.Lowest, rate_.Highest);
}

void TOutputSettingsModel::SetSpeed(const std::string& speed) {
  if (std::find(rate_.Speeds.begin(), rate_.Speeds.end(), speed) != rate_.Speeds.end())
    rate_.Speed = speed;
}

void TOutputSettingsModel::SelectItem(TSettingsBox box, int index) {
  SetPosition(box, index);
}

void TOutputSettingsModel::SetText(TSettingsBox box, const std::string& text) {
  // List-only boxes ignore typed text. Typed text drops the selection, so Ok stores -1 beside the
  // text and the next Show brings it back.
  if (!IsEditableBox(box)) return;
  TSettingsBoxState& state = At(box);
  state.ItemIndex = -1;
  state.Text = text;
}

TKeyVerdict TOutputSettingsModel::FilterKey(TSettingsBox box, char key) {
  // Keys are never filtered for list-only boxes. Editable boxes always pass backspace and digits.
  if (!IsEditableBox(box)) return TKeyVerdict::Pass;
  if (key == '\b' || IsDigit(key)) return TKeyVerdict::Pass;
  if (box == TSettingsBox::VideoSize) {
    const bool hasX = Box(box).Text.find('x') != std::string::npos;
    // The frame size box takes a single 'x' and silently drops every other key, a second 'x'
    // included.
    return key == 'x' && !hasX ? TKeyVerdict::Pass : TKeyVerdict::Discard;
  }
  // Other editable boxes show a warning for each refused key.
  platform::ShowMessage(kProductTitle, kEnterNumericalText, platform::MsgIcon::Warning,
                        platform::MsgButtons::Ok);
  return TKeyVerdict::Discard;
}

bool TOutputSettingsModel::RefuseText(TSettingsBox box, const char* message) {
  ShowCheckMessage(kProductTitle, message);
  // The refused box moves to its second item when it has more than one item; otherwise its text
  // stays. The result is always false.
  if (Box(box).Items.size() > 1) SetPosition(box, 1);
  return false;
}

bool TOutputSettingsModel::LeaveFrameSize() {
  const std::string text = Box(TSettingsBox::VideoSize).Text;
  // Any text that holds kAsSource after lower-casing is accepted unchanged.
  if (Lower(text).find(kAsSource) != std::string::npos) return true;
  // The text splits at the last 'x': "640x480" reads width 640 and height 480. A missing 'x' or a
  // non-integer side is refused.
  const size_t x = text.rfind('x');
  int32_t width = 0, height = 0;
  if (x == std::string::npos || !IsIntegerText(text.substr(0, x), &width) ||
      !IsIntegerText(text.substr(x + 1), &height)) {
    return RefuseText(TSettingsBox::VideoSize, kFrameSizeInvalidText);
  }
  if (width % 2 == 0 && height % 2 == 0 && width != 0 && height != 0) return true;
  // An entry that keeps the picture's shape also takes a width alone (any
  // height).
  if (keepsShape_ && height == 0 && width > 0 && width % 2 == 0) return true;
  // Rounds toward zero to an even number and turns 0 into 2: "321x241" is corrected to "320x240",
  // and "0x0" to "2x2".
  auto even = [](int32_t value) {
    const int32_t result = value / 2 * 2;
    return result == 0 ? 2 : result;
  };
  const std::string corrected = std::to_string(even(width)) + "x" + std::to_string(even(height));
  ShowCheckMessage(kFrameSizeEvenCaption,
                   std::string(kFrameSizeEvenText) + "\n" + kFrameSizeCorrectText + corrected);
  // The box shows the correction, but Leave still fails, so the user sees the corrected size
  // before moving on.
  SetText(TSettingsBox::VideoSize, corrected);
  return false;
}

bool TOutputSettingsModel::Leave(TSettingsBox box) {
  const std::string& text = Box(box).Text;
  switch (box) {
    case TSettingsBox::VideoSize:
      return LeaveFrameSize();
    case TSettingsBox::VideoBitRate:
      // Accepts an integer or exactly kAsSource. The audio bit rate below also accepts non-integer
      // numbers.
      if (IsIntegerText(text) || text == kAsSource) return true;
      return RefuseText(box, kVideoBitRateInvalidText);
    case TSettingsBox::SampleRate:
      if (IsIntegerText(text) || text == kAsSource) return true;
      return RefuseText(box, kSampleRateInvalidText);
    case TSettingsBox::AudioBitRate:
      if (IsNumberText(text) || text == kAsSource) return true;
      return RefuseText(box, kAudioBitRateInvalidText);
    default:
      return true;
  }
}

void TOutputSettingsModel::Default() {
  platform::IniFile::ReadScope scope(presets_);
  const std::string section = SectionName();
  for (TSettingsBox box : kListOrder) {
    // Positions come from the preset's own position keys, and a missing key selects the first
    // item. Typed texts are not restored.
    SetPosition(box, presets_.ReadInteger(section, KeysOf(box).PositionKey, 0));
  }
  // The entry's own zoom; without one, the zoom a conversion uses when none
  // is stored.
  ApplyZoomWord(presets_.ReadString(section, "paraZoom", kZoomLetterbox));
  // Both reload from the preset alone. This drops the user's rate control values and resets
  // loudness to off.
  LoadRateControl(true);
  LoadLoudness(true);
}

std::string TOutputSettingsModel::SelectedItem(TSettingsBox box) const {
  const TSettingsBoxState& state = Box(box);
  // Returns "" when nothing is selected. The item lookups in Ok map "" to none, so the key is left
  // as it is.
  if (state.ItemIndex < 0 || state.ItemIndex >= static_cast<int>(state.Items.size())) return "";
  return state.Items[state.ItemIndex];
}

void TOutputSettingsModel::Ok() {
  const std::string section = SectionName();
  auto write = [&](const char* key, const std::string& value) {
    settings_.WriteString(section, key, value);
  };
  auto writeFound = [&](const char* key, const std::optional<std::string>& value) {
    if (value) write(key, *value);
  };

  write("Description", chosenName_);
  // Zoom is not in this order; its choice is written as a word below.
  for (TSettingsBox box : kPositionWriteOrder) {
    settings_.WriteInteger(section, KeysOf(box).PositionKey, Box(box).ItemIndex);
  }
  // The texts are written verbatim, either a selected item's text or the typed value.
  write("paraVideoSize", Box(TSettingsBox::VideoSize).Text);
  write("paraVideoBitRate", Box(TSettingsBox::VideoBitRate).Text);
  write("paraFrameRate", Box(TSettingsBox::FrameRate).Text);

  const int zoom = Box(TSettingsBox::Zoom).ItemIndex;
  // Written only for a zoom position that has an item; otherwise the stored word stays.
  if (zoom >= 0 && zoom < static_cast<int>(kZoomItems.size())) write("paraZoom", kZoomWords[zoom]);

  const std::string videoItem = SelectedItem(TSettingsBox::VideoEncoder);
  writeFound("paraVideoEncoder", VideoEncoderForItem(videoItem));
  // For h264, the preset's tuning keys that pass their tests are copied into the user section, so
  // later reads of that section find them there.
  if (Lower(videoItem) == "h264") {
    platform::IniFile::ReadScope scope(presets_);
    for (const TH264Copy& copy : kH264Copies) {
      const char* key = KeyInfo(copy.Key).Name;
      const std::string value = presets_.ReadString(section, key, "");
      if (PassesCopyTest(value, copy.Test)) write(key, value);
    }
  }

  write("paraSampleRate", Box(TSettingsBox::SampleRate).Text);
  write("paraAudioBitRate", Box(TSettingsBox::AudioBitRate).Text);
  writeFound("paraChannel", ChannelForItem(SelectedItem(TSettingsBox::Channel)));
  writeFound("paraVolume", VolumeForItem(SelectedItem(TSettingsBox::Volume)));

  const std::string audioItem = SelectedItem(TSettingsBox::AudioEncoder);
  const auto audioEncoder = AudioEncoderForItem(audioItem);
  writeFound("paraAudioEncoder", audioEncoder);
  // Must follow the writes above, because gsm overwrites the sample rate and channel already
  // written.
  if (Lower(audioItem) == "gsm") {
    write("paraSampleRate", "8000");
    write("paraChannel", "1");
  }

  if (rate_.Offered) {
    write("paraQualityMode", QualityModeWord(rate_.Mode));
    write("paraQuality", std::to_string(rate_.Quality));
    write("paraSpeed", rate_.Speed);
    // The target size is written only in size-fitting mode. "%g" keeps it short: 700 gives "700"
    // and 4.7 gives "4.7".
    if (rate_.Mode == TQualityMode::FitSize) {
      char megabytes[32];
      std::snprintf(megabytes, sizeof megabytes, "%g", rate_.TargetMegabytes);
      write("paraTargetSize", megabytes);
    }
  }

  // Off is written only over a stored target: a section that never chose
  // one keeps no key.
  if (loudnessOffered_ && (loudness_ != kLoudnessOff ||
                           !TrimBlanks(settings_.ReadString(section, "paraLoudness", "")).empty()))
    write("paraLoudness", LoudnessWord(loudness_));

  // Last, the list's collapsed state and the chosen format name and code are saved.
  list_.SaveCollapsed(settings_);
  settings::WriteText(settings_, settings::Key::FormatName, chosenName_);
  settings::WriteText(settings_, settings::Key::FormatCode, chosenCode_);
}

}  // namespace app
