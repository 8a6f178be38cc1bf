/*
 * Holds the fixed format catalogue as one constexpr table indexed by category code and answers
 * every lookup from it: code = category × 100 + position, so a code splits back with / 100 and %
 * 100. Compile-time checks tie the table to its codes, to the drop-down order and to the settings'
 * category count, so a misplaced category stops the build. Entry counts are not stored but found
 * by scanning for the first null name. The name-table functions copy entry names into a
 * caller-owned 51 × 51 array that a list reads positions from.
 */
#include "app/format_catalogue.h"

#include "app/settings_keys.h"

namespace app {
namespace {

// The catalogue: every category with its entries in position order. An
// entry's code is its category number × 100 + its position. Codes never
// change meaning (settings files store them); categories added later take
// the next free codes.
constexpr TFormatCategory kCatalogue[kFormatCategoryCount] = {
    {0,
     "Apple iPod",
     {"iPod Video MPEG-4 (*.mp4)", "iPod Video H.264 (*.mp4)",
      "iPod MPEG-4 Excellent (320 x 240)(*.mp4)", "iPod MPEG-4 Normal (320 x 240)(*.mp4)",
      "iPod MPEG-4 Mini (320 x 240)(*.mp4)", "iPod Touch MPEG-4 Excellent (*.mp4)",
      "iPod Touch MPEG-4 (480 x 320) (*.mp4)", "iPod Touch MPEG-4 (320 x 240) (*.mp4)",
      "iPod Touch MPEG-4 Wide Screen (*.mp4)"}},
    {1,
     "Apple iPhone",
     {"iPhone MPEG-4 Extra Video (*.mp4)", "iPhone MPEG-4 Wide Screen (*.mp4)",
      "iPhone MPEG-4 Movie (*.mp4)", "iPhone Movie for 480p TV Out (*.mp4)",
      "iPhone Movie for 576p TV Out (*.mp4)"}},
    {2,
     "Apple TV",
     {"Apple TV (640 x 480) MPEG-4 Excellent (*.mp4)", "Apple TV (640 x 480) MPEG-4 Normal (*.mp4)",
      "Apple TV (640 x 480) MPEG-4 Mini (*.mp4)", "Apple H.264 (320 x 240) (*.mp4)",
      "Apple H.264 480P (640 x 480) (*.mp4)", "Apple H.264 720p (1280 x 720) (*.mp4)"}},
    {3, "GPhone", {"GPhone MPEG-4 Movie (*.mp4)"}},
    {4,
     "Sony PSP",
     {"PSP MPEG-4 Excellent Quality (*.mp4)", "PSP MPEG-4 Normal Quality (*.mp4)",
      "PSP MPEG-4 Mini Size (*.mp4)", "PSP H.264/AVC Video (*.mp4)", "PSP Video (480P) (*.mp4)"}},
    {5,
     "Sony PS3",
     {"PS3 MPEG-4 Video (480P) (*.mp4)", "PS3 MPEG-4 Video (480P) Excellent (*.mp4)",
      "PS3 MPEG-4 Video (720P) (*.mp4)", "PS3 MPEG-4 Video (1080P) (*.mp4)"}},
    {6,
     "Microsoft Zune",
     {"Microsoft Zune MPEG-4 Video (*.mp4)", "Microsoft Zune MPEG-4 AVC Video (*.mp4)",
      "Microsoft Zune Windows Media Video (*.wmv)"}},
    {7,
     "Sony Walkman",
     {"Sony Walkman MPEG-4 Video (*.mp4)", "Sony Walkman AVC Video (*.mp4)",
      "Sony Walkman WMV Video (*.wmv)"}},
    {8,
     "Archos",
     {"Archos H.264 Video (*.mp4)", "Archos MPEG4 Video (*.mp4)", "Archos 105 Video (*.wmv)",
      "Archos 404/405 Video (*.avi)", "Archos 504/604 Video (*.avi)",
      "Archos 605/705/TV+ Video (*.avi)", "Archos AV500/700 Video (*.avi)"}},
    {9,
     "Creative Zen",
     {"Creative Zen H.264 Video (*.mp4)", "Creative Zen MPEG4 Video (*.mp4)",
      "Creative Zen Xvid Video (*.avi)", "Creative Zen X-Fi Video (*.avi)",
      "Creative Zen Vison Video (*.avi)", "Creative Zen Vison M Video (*.avi)",
      "Creative Zen Vison W Video (*.avi)"}},
    {10,
     "iRiver",
     {"iRiver H.264 Video (*.mp4)", "iRiver MPEG4 Video (*.mp4)", "iRiver WMV Video (*.wmv)",
      "iRiver Xvid Video (*.avi)", "iRiver E10 Video (*.avi)", "iRiver U10/Clix Video (*.avi)",
      "iRiver B20/X20/Clix 2/E100/Lplayer Video (*.avi)",
      "iRiver Spinn/D28/DICPLE D30 Video (*.avi)", "iRiver P10/P20 Video (*.avi)",
      "iRiver PMP-120/140/IMP-1000/1100 Video (*.avi)"}},
    {11,
     "Sandisk Sansa",
     {"Sandisk Sansa AVI Video (*.avi)", "Sandisk Sansa WMV Video (*.wmv)",
      "Sandisk Sansa MPEG-4 Video (*.mp4)"}},
    {12,
     "Microsoft xbox 360",
     {"Microsoft Xbox WMV Video (*.wmv)", "Microsoft Xbox AVI Video (*.avi)",
      "Microsoft Xbox MPEG-4 Video (*.mp4)"}},
    {13, "Nitendeo WII", {"Nitendeo Wii AVI Video (*.avi)", "Nitendeo Wii MOV Video (*.mov)"}},
    {14,
     "Mobile Phone",
     {"Mobile Phone 3GP h263 Video(*.3gp)", "Mobile Phone 3GP MPEG-4 Video(*.3gp)",
      "Mobile Phone 3GP2 h263 Video(*.3gp)", "Mobile Phone 3GP2 MPEG-4 Video(*.3gp)",
      "Mobile Phone MPEG-4 Video(*.mp4)", "Nokia N Series MPEG-4 Video(*.mp4)"}},
    {15, "BlackBerry", {"BlackBerry MPEG-4 Video(*.mp4)"}},
    {16, "Nokia", {"Nokia N Series MPEG-4 Video (*.mp4)"}},
    {17,
     "Windows Mobile",
     {"Dell Axim 51 Video (*.wmv)", "Dell Axim 51V Video (*.wmv)",
      "HP iPAQ hw6500 Series Video (*.wmv)", "HP iPAQ hx2000/rx3000/rx1900 Series Video (*.wmv)",
      "HP iPAQ hx4700 Series Video (*.wmv)", "Palm Treo Series Video (*.wmv)",
      "HTC Touch Diamond Video (*.wmv)", "General Pocket PC Video (*.wmv)"}},
    {18, "Quick Time Video - MOV", {"MOV - Quick Time Video (*.mov)"}},
    {19, "Flash Video", {"Flash Video Format (*.flv)", "Flash SWF Format (*.swf)"}},
    {20, "Toshiba Gigabeat", {"Toshiba Gigabeat WMV Movie (*.wmv)"}},
    {21,
     "HD Video",
     {"HD AVI Video (*.avi)", "HD Divx Video (*.avi)", "HD H.264/MPEG-4 AVC Video (*.mp4)",
      "HD MOV Video (*.mov)", "HD WMV Video (*.wmv)", "HD MPEG-4 Video (*.mp4)",
      "HD Xvid Video (*.avi)", "HD MPEG2-PS Video (*.mpg)", "HD MPEG2-TS Video (*.ts)"}},
    {22, "DVD Video", {"DVD - NTSC MPEG-2 Moive (*.mpg)", "DVD - PAL MPEG-2 Moive (*.mpg)"}},
    {23, "SVCD Video", {"SVCD - NTSC MPEG-2 Moive (*.mpg)", "SVCD - PAL MPEG-2 Moive (*.mpg)"}},
    {24, "VCD Video", {"VCD - NTSC MPEG-1 Moive (*.mpg)", "VCD - PAL MPEG-1 Moive (*.mpg)"}},
    {25, "Matroska Video - MKV", {"MKV - Matroska Video (*.mkv)"}},
    {26,
     "General Video formates",
     {"MPEG-1 Video (*.mpg)", "MPEG-2 Video (*.mpg)", "MPEG-4 Video (*.mp4)",
      "H.264/MPEG-4 AVC Video (*.mp4)", "AVI Video (*.avi)", "WMV Video (*.wmv)",
      "Divx Video (*.avi)", "Xvid Video (*.avi)", "DV - NTSC -Digital Video Format (*.dv)",
      "DV - PAL -Digital Video Format (*.dv)", "Asf Video (*.asf)"}},
    {27,
     "General Audio formates",
     {"MP3 MPEG Layer-3 Audio (*.mp3)", "AAC Advenced Audio Codec (*.aac)",
      "AAC for iPod/iPhone/iPad/iTuns (*.m4a)", "WMA - Windows Meida Audio (*.wma)",
      "WAV - Waveform Audio (*.wav)", "OGG Vorbis Audio Codec (*.ogg)", "AC-3 Audio Codec (*.ac3)",
      "Amr Audio Codec (*.amr)", "ALAC - Apple Lossless Audio (*.m4a)", "Asf - audio only (*.asf)",
      "Aiff - Audio IFF (*.aiff)", "Au - SUN AU format (*.au)",
      "Voc - Creative Voice file format (*.voc)", "FLAC - audio (*.flac)",
      "FLV - audio only (*.flv)", "AVI - audio only (*.avi)", "MKA Matroska Audio (*.mka)",
      "MMF - Yamaha SMAF audio (*.mmf)"}},
    {28,
     "Everyday - Constant Quality",
     {"H.264 MP4 Same Size, Constant Quality (*.mp4)", "H.264 MP4 1080p, Constant Quality (*.mp4)",
      "H.264 MP4 720p, Constant Quality (*.mp4)", "H.265 MP4 1080p 10-bit (*.mp4)",
      "H.265 MP4 4K 10-bit (*.mp4)", "AV1 MP4 Same Size 10-bit (*.mp4)",
      "AV1 MKV Same Size 10-bit (*.mkv)"}},
    {29,
     "Phones and TVs Today",
     {"iPhone and iPad H.265 1080p (*.mp4)", "Android Phone H.264 1080p (*.mp4)",
      "TV and Streaming Stick H.264 1080p (*.mp4)",
      "TV and Streaming Stick H.265 4K 10-bit (*.mp4)"}},
    {30,
     "Web and Sharing",
     {"WebM VP9 + Opus (*.webm)", "Upload Master H.264 High Bit Rate (*.mp4)",
      "Animated GIF (*.gif)", "Fit 10 MB H.264 (*.mp4)", "Fit 25 MB H.264 (*.mp4)"}},
    {31,
     "Archive and Editing",
     {"H.265 MKV 10-bit Archive (*.mkv)", "Lossless FFV1 + FLAC (*.mkv)",
      "ProRes 422 + PCM (*.mov)", "Edit Proxy H.264 All-Intra (*.mov)"}},
    {32,
     "No Re-encoding",
     {"Same Streams, New Container MKV (*.mkv)", "Same Streams, New Container MP4 (*.mp4)"}},
    {33,
     "Audio Today",
     {"Opus Audio (*.opus)", "FLAC Lossless Audio (*.flac)", "M4A AAC 256 kbit/s (*.m4a)",
      "MP3 320 kbit/s (*.mp3)"}},
};

// Each slot's Number must equal its index, because every lookup indexes kCatalogue by the category
// code; a category inserted in the middle shifts the rest and fails this.
constexpr bool CatalogueInCodeOrder() {
  for (int i = 0; i < kFormatCategoryCount; ++i) {
    if (kCatalogue[i].Number != i) return false;
  }
  return true;
}
static_assert(CatalogueInCodeOrder(), "catalogue categories out of order");
// Stops the build when settings::kCategoryCount differs from the catalogue's 34 categories.
static_assert(settings::kCategoryCount == kFormatCategoryCount);

// The order of the drop-down: the formats people choose today first, then
// the device catalogue in code order.
constexpr std::array<int, kFormatCategoryCount> kListOrder = {
    28, 29, 30, 31, 32, 33, 0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10,
    11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27};

// True only for a permutation of 0 .. 33: the array has exactly 34 slots and each code must be in
// range and not seen before, so a duplicate or out-of-range code fails and none can be left out.
constexpr bool ListOrderHoldsEveryCategoryOnce() {
  std::array<bool, kFormatCategoryCount> seen{};
  for (int code : kListOrder) {
    if (code < 0 || code >= kFormatCategoryCount || seen[code]) return false;
    seen[code] = true;
  }
  return true;
}
static_assert(ListOrderHoldsEveryCategoryOnce(), "drop-down order must hold every category once");

// Slots past the listed names are value-initialised to nullptr by the aggregate initialiser, so
// counting stops at the first null; a category filling all 31 slots stops at the bound instead.
// Category 27 counts 18.
int EntryCount(const TFormatCategory& category) {
  int n = 0;
  while (n < kMaxCategoryEntries && category.Entries[n] != nullptr) ++n;
  return n;
}

}  // namespace

// Every lookup by category uses this range test; outside 0 .. 33 they return an empty vector,
// none, "" or do nothing.
bool IsFormatCategory(int category) {
  return category >= 0 && category < kFormatCategoryCount;
}

// The span views the static table itself, so it stays valid for the whole program and holds the 34
// categories in code order.
std::span<const TFormatCategory> FormatCategories() {
  return kCatalogue;
}

std::span<const int> CategoryListOrder() {
  return kListOrder;
}

// Builds a new vector on each call; for category 3 it holds the single entry {300, 3, 0, "GPhone
// MPEG-4 Movie (*.mp4)"}.
std::vector<TFormatEntry> CategoryEntries(int category) {
  std::vector<TFormatEntry> entries;
  if (!IsFormatCategory(category)) return entries;
  const TFormatCategory& c = kCatalogue[category];
  for (int p = 0; p < EntryCount(c); ++p) {
    // Name points into the static table, so an entry stays usable after the vector is gone.
    entries.push_back({FormatCode(category, p), category, p, c.Entries[p]});
  }
  return entries;
}

// Concatenated in code order, not in drop-down order: categories 0 .. 33, each in position order.
std::vector<TFormatEntry> FormatEntries() {
  std::vector<TFormatEntry> entries;
  for (int c = 0; c < kFormatCategoryCount; ++c) {
    auto more = CategoryEntries(c);
    entries.insert(entries.end(), more.begin(), more.end());
  }
  return entries;
}

std::optional<TFormatEntry> FindFormatEntry(int code) {
  // Needed because C++ division truncates toward zero: -5 would give category 0 and position -5,
  // which the tests below would accept.
  if (code < 0) return std::nullopt;
  // Positions stay below 31, well under 100, so quotient and remainder recover category and
  // position exactly.
  const int category = code / 100;
  const int position = code % 100;
  // Example: 2903 splits into category 29, position 3, "TV and Streaming Stick H.265 4K 10-bit
  // (*.mp4)"; 2904 fails because category 29 counts 4 entries; 3400 fails the category test.
  if (!IsFormatCategory(category) || position >= EntryCount(kCatalogue[category])) {
    return std::nullopt;
  }
  return TFormatEntry{code, category, position, kCatalogue[category].Entries[position]};
}

std::string FormatEntryName(int code) {
  auto entry = FindFormatEntry(code);
  return entry ? entry->Name : "";
}

// The caption is copied into a std::string; category 0 gives "Apple iPod", 34 gives "".
std::string FormatCategoryCaption(int category) {
  return IsFormatCategory(category) ? kCatalogue[category].Caption : "";
}

void ClearFormatNames(TFormatNames& names) {
  // Empties all 51 × 51 texts, including rows and positions the catalogue never uses, so no name
  // from an earlier fill survives.
  for (auto& row : names) {
    for (auto& name : row) name.clear();
  }
}

void FillCategoryNames(TFormatNames& names, int category) {
  if (!IsFormatCategory(category)) return;
  const TFormatCategory& c = kCatalogue[category];
  // Writes only positions 0 .. count - 1 from the table's const char*; with at most 31 entries it
  // stays inside the 51-wide row.
  for (int p = 0; p < EntryCount(c); ++p) names[category][p] = c.Entries[p];
}

}  // namespace app
