/*
 * Fixed tables of the job list's columns and the open dialog's filters, plus helpers built on
 * them. The first two filters decide what counts as a supported media file: FilterPatterns splits
 * them, MatchesPattern compares name endings, and SupportedFilesInFolder and ExpandDroppedPaths
 * use that test to turn dropped folders into file lists.
 */
#include "app/job_list_rules.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <system_error>

#include "app/ascii_text.h"
#include "app/output_naming.h"

namespace app {
namespace {

// One entry per TJobColumn in enum order (caption, width, alignment); the array's size is jcCount,
// so a new column needs a new entry here.
constexpr std::array<TJobColumnInfo, jcCount> kColumns{{
    {"Source", 140, TJobColumnInfo::Left},
    {"Length", 65, TJobColumnInfo::Right},
    {"Trimmed Length", 90, TJobColumnInfo::Right},
    {"Destination File", 120, TJobColumnInfo::Left},
    {"Progress", 60, TJobColumnInfo::Centre},
    {"Edits", 110, TJobColumnInfo::Left},
}};

// Indexes 0 and 1 must stay the video and audio sets, since IsSupportedMediaName reads only those
// two; the repeated *.OGG in the audio set is dropped by FilterPatterns.
constexpr std::array<TOpenFilter, 36> kFilters{{
    {"All Supported Video Formats",
     "*.AVI;*.AVM;*.ASF;*.WMV;*.AVS;*.FLV;*.MKV;*.MOV;*.3GP;*.3G2;*.M4V;*.MP4;*.MPG;*.MPEG;*.DAT;"
     "*.OGM;*.VOB;*.RM;*.RMVB;*.TS;*.TP;*.IFO;*.NSV;*.SWF;"},
    {"All Supported Audio Formats",
     "*.MP3;*.AAC;*.WAV;*.WMA;*.OGG;*.CDA;*.FLAC;*.M4A;*.MID;*.MKA;*.MP2;*.MPA;*.MPC;*.APE;*.OFR;"
     "*.OGG;*.RA;*.WV;*.TTA;*.AC3;*.DTS;"},
    {"AVI files (*.avi)", "*.avi"},
    {"MPEG4 files (*.mp4)", "*.mp4"},
    {"MPEG files (*.mpg,*.mpeg)", "*.mpg;*.mpeg"},
    {"3GP files (*.3gp,*.3g2)", "*.3gp;*.3g2"},
    {"Itunes Video files (*.m4v)", "*.m4v"},
    {"Windows Media files (*.wmv,*.asf)", "*.wmv;*.asf"},
    {"Real Media files (*.rm,*.rmvb)", "*.rm;*.rmvb"},
    {"Video CD files (*.dat)", "*.dat"},
    {"Quick Time files (*.mov)", "*.mov"},
    {"Flash Video files (*.flv)", "*.flv"},
    {"Matroska Video files (*.mkv)", "*.mkv"},
    {"MJPEG Video files (*.mjpg,*.mjpeg)", "*.mjpg;*.mjpeg"},
    {"Animated GIF files (*.gif)", "*.gif"},
    {"H.264/MPEG4 AVC Video files (*.mts,*.m2ts)", "*.mts;*.m2ts"},
    {"DVD video object files (*.vob)", "*.vob"},
    {"MPEG-1 Video files (*.mpv)", "*.mpv"},
    {"Video Transport Stream files (*.ts)", "*.ts"},
    {"TP Video files (*.tp)", "*.tp"},
    {"Macromedia Flash files (*.swf)", "*.swf"},
    {"MP3 Audio files (*.mp3)", "*.mp3"},
    {"Advanced Audio Coding files (*.aac)", "*.aac"},
    {"Monkey's Audio files (*.ape)", "*.ape"},
    {"Ogg Vorbis Audio files (*.ogg)", "*.ogg"},
    {"Windows Media Audio files (*.wma)", "*.wma"},
    {"MusePack Audio files (*.mpc)", "*.mpc"},
    {"MPEG Audio files (*.mpa)", "*.mpa"},
    {"MPEG-4 Audio files (*.m4a)", "*.m4a"},
    {"Matroska Audio files (*.mka)", "*.mka"},
    {"DTS Audio files (*.dts)", "*.dts"},
    {"Audio Codec 3 files (*.ac3)", "*.ac3"},
    {"Speex Audio files (*.spx)", "*.spx"},
    {"Real Audio files (*.ra,*.ram)", "*.ra;*.ram"},
    {"MPEG Layer II Compressed Audio files (*.mp2)", "*.mp2"},
    {"All files (*.*)", "*.*"},
}};

// "*.ext" patterns only; the supported lists hold nothing else.
bool MatchesPattern(const std::string& lowerName, const std::string& pattern) {
  if (pattern.size() < 2 || pattern.compare(0, 2, "*.") != 0) return false;
  // The suffix keeps its dot and is lowercased: "*.AVI" gives ".avi".
  const std::string suffix = Lower(pattern.substr(1));
  // The name must be longer than the suffix, so "clip.avi" (8 > 4) matches but a bare ".avi" does
  // not.
  return lowerName.size() > suffix.size() &&
         lowerName.compare(lowerName.size() - suffix.size(), suffix.size(), suffix) == 0;
}

}  // namespace

std::span<const TJobColumnInfo> JobColumns() {
  return kColumns;
}

int RowAfterRemove(int removed, int rowsLeft) {
  // With no rows left there is nothing to select.
  if (rowsLeft <= 0) return -1;
  // Removing row 5 of six leaves 5 rows and selects row 4; removing row 2 selects the row that
  // moved into place 2.
  return std::clamp(removed, 0, rowsLeft - 1);
}

bool JobCommandsEnabled(int rowCount, int selectedRow) {
  return rowCount > 0 && selectedRow >= 0 && selectedRow < rowCount;
}

std::span<const TOpenFilter> OpenDialogFilters() {
  return kFilters;
}

std::vector<std::string> FilterPatterns(const TOpenFilter& filter) {
  std::vector<std::string> patterns;
  std::string text = filter.Patterns;
  size_t start = 0;
  // Using <= also handles the text after the last ';'. For "*.avi;" the items are "*.avi" and then
  // "" (dropped), and the loop ends at start 7.
  while (start <= text.size()) {
    // With no further ';' find gives npos, which min turns into the text's end.
    const size_t end = std::min(text.find(';', start), text.size());
    std::string item = text.substr(start, end - start);
    if (!item.empty() && std::find(patterns.begin(), patterns.end(), item) == patterns.end())
      patterns.push_back(item);
    start = end + 1;
  }
  return patterns;
}

bool IsSupportedMediaName(const std::string& fileName) {
  // Only the file name part counts, lowercased to match the lowercased suffixes.
  const std::string name = Lower(FileNamePart(fileName));
  for (int f = 0; f < 2; ++f)
    for (const auto& pattern : FilterPatterns(kFilters[f]))
      if (MatchesPattern(name, pattern)) return true;
  return false;
}

std::vector<std::string> SupportedFilesInFolder(const std::string& folder) {
  namespace fs = std::filesystem;
  std::vector<std::string> files;
  std::error_code ec;
  fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
  // An error while advancing ends the walk; the files found so far are still returned.
  for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    // An entry whose type cannot be read counts as not a regular file and is left out.
    std::error_code typeError;
    if (it->is_regular_file(typeError) && IsSupportedMediaName(it->path().filename().string()))
      files.push_back(it->path().string());
  }
  // Sorting gives path order whatever order the directory walk yields.
  std::sort(files.begin(), files.end());
  return files;
}

std::vector<std::string> ExpandDroppedPaths(const std::vector<std::string>& paths,
                                            std::vector<std::string>* emptyFolders) {
  std::vector<std::string> out;
  for (const auto& path : paths) {
    std::error_code ec;
    // If the folder test fails, the path is handled as a file and passed through unchanged.
    if (std::filesystem::is_directory(path, ec)) {
      auto inside = SupportedFilesInFolder(path);
      if (inside.empty() && emptyFolders != nullptr) emptyFolders->push_back(path);
      out.insert(out.end(), inside.begin(), inside.end());
    } else {
      // A dropped file is passed on without checking its extension or that it exists.
      out.push_back(path);
    }
  }
  return out;
}

}  // namespace app
