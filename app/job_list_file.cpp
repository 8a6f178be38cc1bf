/*
 * Saves the job list as a versioned JSON document and reads it back, checking every field. Writing
 * turns each job into an object and wraps the objects in a document with a kind word, a version
 * and an optional format code. Texts that are not UTF-8 are stored as hex bytes on a second pass.
 * Reading parses the document, checks its kind and version, and rebuilds each job; any wrong field
 * throws EJobListFileError. WriteJobListFile replaces the file through a temporary file and keeps
 * the previous one as a backup, and ReadJobListFile moves an unusable file aside and starts empty.
 */
#include "app/job_list_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>
#include <tuple>

#include "platform/folders.h"
#include "platform/rename_no_replace.h"

namespace app {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// What the document says it is, so that another JSON file put there by
// mistake is not taken for a list.
constexpr const char* kDocumentKind = "veyvideoconverter job list";
// A list file larger than this is not one this program wrote.
constexpr std::uintmax_t kLargestListFile = 256u * 1024 * 1024;

// --- Writing ---------------------------------------------------------------

// Whether texts are checked for UTF-8 one by one: only when the whole
// document could not be written as it was (checking every text costs a
// second pass over it).
thread_local bool checkTexts = false;

// A text as JSON: a string when it is UTF-8, else {"bytes": hex} (a Linux
// file name may hold any bytes, and JSON strings only hold UTF-8).
json TextValue(const std::string& text) {
  // On the first pass texts go in unchecked. A non-UTF-8 one then makes dump throw, and
  // JobListJson answers that with the checked pass.
  if (!checkTexts) return text;
  try {
    (void)json(text).dump();
    return text;
  } catch (const json::type_error&) {
    static const char* digits = "0123456789abcdef";
    std::string hex;
    hex.reserve(text.size() * 2);
    // Each byte becomes two lowercase digits, high half first, so byte 0xff gives "ff"; TextOf
    // reverses this.
    for (unsigned char c : text) {
      hex += digits[c >> 4];
      hex += digits[c & 15];
    }
    return json{{"bytes", hex}};
  }
}

const char* StatusWord(TJobStatus status) {
  switch (status) {
    case TJobStatus::Waiting:
      return "waiting";
    case TJobStatus::Done:
      return "done";
    case TJobStatus::Failed:
      return "failed";
    case TJobStatus::Stopped:
      return "stopped";
    case TJobStatus::Incomplete:
      return "incomplete";
    // A job still converting is saved as interrupted, so no file holds a "converting" word and
    // StatusOf knows none.
    case TJobStatus::Converting:  // nothing of it was finished
    case TJobStatus::Interrupted:
      return "interrupted";
  }
  return "waiting";
}

json ColorValue(const TWmColor& color) {
  return json::array({color.Red, color.Green, color.Blue});
}

// Any kind but the image kind is written as "text", and WaterMark reads back only these two words.
// Boxes are four numbers in left, top, width, height order.
json WaterMarkValue(const TWmRec& mark) {
  return {
      {"kind", mark.Kind == kWmKindImage ? "image" : "text"},
      {"text", TextValue(mark.Text)},
      {"font",
       {{"name", TextValue(mark.Font.Name)},
        {"size", mark.Font.Size},
        {"bold", mark.Font.Bold},
        {"italic", mark.Font.Italic},
        {"underline", mark.Font.Underline},
        {"strikeOut", mark.Font.StrikeOut},
        {"color", ColorValue(mark.Font.Color)}}},
      {"textBox", json::array({mark.TextLeft, mark.TextTop, mark.TextWidth, mark.TextHeight})},
      {"textAlpha", mark.TextAlpha},
      {"backColor", ColorValue(mark.BackColor)},
      {"hasBackColor", mark.HasBackColor},
      {"imageFile", TextValue(mark.ImageFile)},
      {"imageBox", json::array({mark.ImageLeft, mark.ImageTop, mark.ImageWidth, mark.ImageHeight})},
      {"imageAlpha", mark.ImageAlpha},
      {"startSecond", mark.StartTime},
      {"endSecond", mark.EndTime},
  };
}

// These keys are the ones Job reads back; renaming one on one side only makes saved lists
// unreadable.
json JobValue(const TJob& job) {
  const TlvFilesRecord& r = job.Record;
  json marks = json::array();
  for (const TWmRec& mark : r.WaterMarks) marks.push_back(WaterMarkValue(mark));
  json value = {
      {"source", TextValue(r.FileName)},
      {"checked", job.Checked},
      {"status", StatusWord(job.Status)},
      {"destination", TextValue(job.Destination)},
      {"outputFile", TextValue(r.OutputFile)},
      {"trimmedLength", TextValue(job.Trimmed)},
      {"selectionIndex", r.SelectionIndex},
      {"durationSeconds", r.DurationSeconds},
      {"trim", {{"startMicroseconds", r.TrimStart}, {"lengthMicroseconds", r.TrimLength}}},
      {"zoom", TextValue(r.Zoom)},
      {"crop", json::array({r.CropTop, r.CropLeft, r.CropBottom, r.CropRight})},
      {"cropPreview", json::array({r.PreviewTop, r.PreviewLeft, r.PreviewBottom, r.PreviewRight})},
      {"effects",
       {{"brightness", r.Brightness},
        {"contrast", r.Contrast},
        {"saturation", r.Saturation},
        {"exposure", r.Exposure}}},
      {"processText", r.ProcessText},
      {"processImage", r.ProcessImage},
      {"watermarks", std::move(marks)},
  };
  // percent is left out while converting and when no report came (-1), and Job then keeps the
  // default -1.
  if (job.Status != TJobStatus::Converting && job.Percent >= 0) value["percent"] = job.Percent;
  // reason is written only when there is one, and reading leaves FailReason empty without it.
  if (!job.FailReason.empty()) value["reason"] = TextValue(job.FailReason);
  return value;
}

// --- Reading ---------------------------------------------------------------
// Every field is checked for its type and range; anything else ends the
// reading with EJobListFileError naming the field.

[[noreturn]] void Bad(const std::string& what) {
  throw EJobListFileError(what);
}

// A missing key throws with a message that names it.
const json& Field(const json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end()) Bad(std::string("no \"") + key + "\"");
  return *it;
}

// Accepts only integer JSON numbers within least .. most, so 1.5 and "3" are refused.
int64_t IntegerValue(const json& value, const char* key, int64_t least, int64_t most) {
  if (!value.is_number_integer()) Bad(std::string("\"") + key + "\" is not a whole number");
  int64_t number = 0;
  // An unsigned value is compared before conversion: 2^63 would turn negative as int64_t and slip
  // past the range test.
  if (value.is_number_unsigned()) {
    const uint64_t u = value.get<uint64_t>();
    if (u > static_cast<uint64_t>(most)) Bad(std::string("\"") + key + "\" is out of range");
    number = static_cast<int64_t>(u);
  } else {
    number = value.get<int64_t>();
  }
  if (number < least || number > most) Bad(std::string("\"") + key + "\" is out of range");
  return number;
}

int32_t Int32(const json& object, const char* key) {
  return static_cast<int32_t>(IntegerValue(Field(object, key), key,
                                           std::numeric_limits<int32_t>::min(),
                                           std::numeric_limits<int32_t>::max()));
}

int64_t Int64(const json& object, const char* key) {
  return IntegerValue(Field(object, key), key, std::numeric_limits<int64_t>::min(),
                      std::numeric_limits<int64_t>::max());
}

bool Bool(const json& object, const char* key) {
  const json& value = Field(object, key);
  if (!value.is_boolean()) Bad(std::string("\"") + key + "\" is not true or false");
  return value.get<bool>();
}

std::string TextOf(const json& value, const char* key) {
  if (value.is_string()) return value.get<std::string>();
  // Besides a plain string, a one-member object {"bytes": hex} holds a text that was not UTF-8.
  if (value.is_object() && value.size() == 1 && value.contains("bytes") &&
      value["bytes"].is_string()) {
    const std::string& hex = value["bytes"].get_ref<const std::string&>();
    if (hex.size() % 2 != 0) Bad(std::string("\"") + key + "\" holds odd hex digits");
    std::string text;
    for (size_t i = 0; i < hex.size(); i += 2) {
      int byte = 0;
      for (size_t k = i; k < i + 2; ++k) {
        const char c = hex[k];
        // Only lowercase hex digits count, as TextValue writes them, and uppercase is refused;
        // "ff" gives one byte of 255.
        const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (digit < 0) Bad(std::string("\"") + key + "\" holds a byte that is not hex");
        byte = byte * 16 + digit;
      }
      text += static_cast<char>(byte);
    }
    return text;
  }
  // Bad never returns, so the function needs no final return.
  Bad(std::string("\"") + key + "\" is not a text");
}

std::string Text(const json& object, const char* key) {
  return TextOf(Field(object, key), key);
}

// Four 32-bit numbers (a box or a set of margins), for std::tie.
std::tuple<int32_t, int32_t, int32_t, int32_t> Four(const json& object, const char* key) {
  // The four numbers come back in array order for the caller's std::tie, and each must fit in 32
  // bits.
  const json& value = Field(object, key);
  if (!value.is_array() || value.size() != 4)
    Bad(std::string("\"") + key + "\" is not a list of 4 numbers");
  int32_t numbers[4] = {};
  for (size_t i = 0; i < 4; ++i)
    numbers[i] = static_cast<int32_t>(IntegerValue(
        value[i], key, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
  return {numbers[0], numbers[1], numbers[2], numbers[3]};
}

TWmColor Color(const json& object, const char* key) {
  const json& value = Field(object, key);
  if (!value.is_array() || value.size() != 3)
    Bad(std::string("\"") + key + "\" is not a colour of 3 numbers");
  TWmColor color;
  // Each channel is checked against 0 .. 255 before the cast, so it cannot wrap.
  color.Red = static_cast<uint8_t>(IntegerValue(value[0], key, 0, 255));
  color.Green = static_cast<uint8_t>(IntegerValue(value[1], key, 0, 255));
  color.Blue = static_cast<uint8_t>(IntegerValue(value[2], key, 0, 255));
  return color;
}

const json& Object(const json& object, const char* key) {
  const json& value = Field(object, key);
  if (!value.is_object()) Bad(std::string("\"") + key + "\" is not an object");
  return value;
}

// Every watermark field is required: the first wrong one throws, and the whole list is refused.
TWmRec WaterMark(const json& value) {
  if (!value.is_object()) Bad("a watermark is not an object");
  TWmRec mark;
  const std::string kind = Text(value, "kind");
  if (kind == "text")
    mark.Kind = kWmKindText;
  else if (kind == "image")
    mark.Kind = kWmKindImage;
  else
    Bad("unknown watermark kind \"" + kind + "\"");
  mark.Text = Text(value, "text");
  const json& font = Object(value, "font");
  mark.Font.Name = Text(font, "name");
  mark.Font.Size = Int32(font, "size");
  mark.Font.Bold = Bool(font, "bold");
  mark.Font.Italic = Bool(font, "italic");
  mark.Font.Underline = Bool(font, "underline");
  mark.Font.StrikeOut = Bool(font, "strikeOut");
  mark.Font.Color = Color(font, "color");
  std::tie(mark.TextLeft, mark.TextTop, mark.TextWidth, mark.TextHeight) = Four(value, "textBox");
  mark.TextAlpha = Int32(value, "textAlpha");
  mark.BackColor = Color(value, "backColor");
  mark.HasBackColor = Bool(value, "hasBackColor");
  mark.ImageFile = Text(value, "imageFile");
  std::tie(mark.ImageLeft, mark.ImageTop, mark.ImageWidth, mark.ImageHeight) =
      Four(value, "imageBox");
  mark.ImageAlpha = Int32(value, "imageAlpha");
  mark.StartTime = Int32(value, "startSecond");
  mark.EndTime = Int32(value, "endSecond");
  return mark;
}

// No "converting" word is known, as StatusWord never writes one.
TJobStatus StatusOf(const std::string& word) {
  const std::pair<const char*, TJobStatus> words[] = {
      {"waiting", TJobStatus::Waiting},       {"done", TJobStatus::Done},
      {"failed", TJobStatus::Failed},         {"stopped", TJobStatus::Stopped},
      {"incomplete", TJobStatus::Incomplete}, {"interrupted", TJobStatus::Interrupted},
  };
  for (const auto& [name, status] : words)
    if (word == name) return status;
  Bad("unknown status \"" + word + "\"");
}

TJob Job(const json& value) {
  if (!value.is_object()) Bad("a job is not an object");
  TJob job;
  TlvFilesRecord& r = job.Record;
  r.FileName = Text(value, "source");
  // An empty source is refused even though it is a valid text.
  if (r.FileName.empty()) Bad("a job has no source");
  job.Checked = Bool(value, "checked");
  job.Status = StatusOf(Text(value, "status"));
  job.Destination = Text(value, "destination");
  r.OutputFile = Text(value, "outputFile");
  job.Trimmed = Text(value, "trimmedLength");
  r.SelectionIndex = Int32(value, "selectionIndex");
  r.DurationSeconds = Int32(value, "durationSeconds");
  const json& trim = Object(value, "trim");
  r.TrimStart = Int64(trim, "startMicroseconds");
  r.TrimLength = Int64(trim, "lengthMicroseconds");
  r.Zoom = Text(value, "zoom");
  std::tie(r.CropTop, r.CropLeft, r.CropBottom, r.CropRight) = Four(value, "crop");
  std::tie(r.PreviewTop, r.PreviewLeft, r.PreviewBottom, r.PreviewRight) =
      Four(value, "cropPreview");
  const json& effects = Object(value, "effects");
  r.Brightness = Int32(effects, "brightness");
  r.Contrast = Int32(effects, "contrast");
  r.Saturation = Int32(effects, "saturation");
  r.Exposure = Int32(effects, "exposure");
  r.ProcessText = Bool(value, "processText");
  r.ProcessImage = Bool(value, "processImage");
  const json& marks = Field(value, "watermarks");
  if (!marks.is_array()) Bad("\"watermarks\" is not a list");
  for (const json& mark : marks) r.WaterMarks.push_back(WaterMark(mark));
  // percent and reason are the only optional job fields, and percent must lie in -1 .. 100.
  if (value.contains("percent"))
    job.Percent = static_cast<int>(IntegerValue(value["percent"], "percent", -1, 100));
  if (value.contains("reason")) job.FailReason = Text(value, "reason");
  // Queued is not in the file and keeps its default of false.
  return job;
}

// --- Files -----------------------------------------------------------------

std::string ErrnoText(const std::string& what, int error) {
  return what + ": " + std::strerror(error);
}

// Flushes a folder, so that a rename in it is on the disk.
void SyncFolder(const std::string& folder) {
  // Failure to open or sync the folder is ignored, because the rename has already been made.
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

std::string FolderOf(const std::string& path) {
  const fs::path parent = fs::path(path).parent_path();
  // A bare file name has no parent, so the current folder "." is used.
  return parent.empty() ? std::string(".") : parent.string();
}

// "<path>.damaged-20261213-181500", or with "-2", "-3" ... when taken.
std::string MoveAside(const std::string& path) {
  // The stamp is UTC, so its text does not change with the local time zone.
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &utc);
  const std::string base = path + ".damaged-" + stamp;
  // Tries the plain name, then -2 up to -999, never replacing a file. Any error other than an
  // existing name gives up with "", which means nothing was moved.
  for (int n = 1; n < 1000; ++n) {
    const std::string aside = n == 1 ? base : base + "-" + std::to_string(n);
    const int error = platform::RenameNoReplace(path, aside);
    if (error == 0) return aside;
    if (error != EEXIST) return {};
  }
  return {};
}

json Document(const TJobList& jobs, std::optional<int> formatCode) {
  json list = json::array();
  for (int row = 0; row < jobs.RowCount(); ++row) list.push_back(JobValue(jobs.Job(row)));
  json document = {{"kind", kDocumentKind}, {"version", kJobListFileVersion}};
  // formatCode is written only when given, and ParseJobListJson treats it as optional.
  if (formatCode) document["formatCode"] = *formatCode;
  document["jobs"] = std::move(list);
  return document;
}

}  // namespace

std::string JobListJson(const TJobList& jobs, std::optional<int> formatCode) {
  // No line break after the closing brace: every shorter prefix of the text
  // is then an incomplete document.
  try {
    return Document(jobs, formatCode).dump(1);
  } catch (const json::type_error&) {
    // A text that is not UTF-8: again, with each text checked.
    checkTexts = true;
    // checkTexts is thread-local, so only this thread's TextValue calls hex-encode during the
    // rebuild.
    json document = Document(jobs, formatCode);
    checkTexts = false;
    return document.dump(1);
  }
}

TSavedJobList ParseJobListJson(const std::string& text) {
  json document;
  try {
    // A parse error becomes EJobListFileError with the parser's message.
    document = json::parse(text);
  } catch (const json::exception& e) {
    Bad(std::string("not valid JSON (") + e.what() + ")");
  }
  if (!document.is_object()) Bad("not a job list");
  const auto kind = document.find("kind");
  // The kind word must match exactly, so any other JSON object is refused as not a job list.
  if (kind == document.end() || !kind->is_string() || kind->get<std::string>() != kDocumentKind)
    Bad("not a job list");
  const auto version = document.find("version");
  if (version == document.end() || !version->is_number_integer()) Bad("the list has no version");
  // Only the exact version is read: older and newer lists are both refused, with both numbers in
  // the message.
  if (*version != kJobListFileVersion)
    Bad("the list has version " + version->dump() + "; this program reads version " +
        std::to_string(kJobListFileVersion));
  TSavedJobList saved;
  if (document.contains("formatCode")) saved.FormatCode = Int32(document, "formatCode");
  const json& jobs = Field(document, "jobs");
  if (!jobs.is_array()) Bad("\"jobs\" is not a list");
  saved.Jobs.reserve(jobs.size());
  // One bad job refuses the whole list, so no partial list comes back.
  for (const json& job : jobs) saved.Jobs.push_back(Job(job));
  return saved;
}

// Prepares a saved job for a new session. A converting job becomes interrupted and a done one
// comes back unchecked. Queued is cleared, so a waiting row shows nothing in Progress until a
// batch queues it again.
TJob RestoredJob(TJob job) {
  if (job.Status == TJobStatus::Converting) job.Status = TJobStatus::Interrupted;
  if (job.Status == TJobStatus::Done) job.Checked = false;
  job.Queued = false;
  return job;
}

std::string WriteJobListFile(const std::string& path, const std::string& text) {
  const std::string folder = FolderOf(path);
  // The temporary file sits beside the list, so the later rename stays within one file system and
  // replaces the list in one step.
  std::string temporary = path + ".XXXXXX";
  // mkostemp replaces the six X's with a unique suffix and opens the new file, and O_CLOEXEC keeps
  // the descriptor out of child processes.
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) return ErrnoText("cannot create a file in " + folder, errno);
  auto fail = [&](const std::string& what, int error) {
    ::close(fd);
    ::unlink(temporary.c_str());
    return ErrnoText(what, error);
  };
  // The list is the user's own: readable by them alone, as mkstemp made it.
  for (size_t written = 0; written < text.size();) {
    // write may take only part of the text, so the loop goes on from where it stopped, and a call
    // cut short by a signal is retried.
    const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail("cannot write " + temporary, errno);
    }
    written += static_cast<size_t>(n);
  }
  // The data must be on the disk before the rename points the list's name at it.
  if (::fsync(fd) != 0) return fail("cannot flush " + temporary, errno);
  if (::close(fd) != 0) {
    const int error = errno;
    ::unlink(temporary.c_str());
    return ErrnoText("cannot write " + temporary, error);
  }
  // The previous list stays as the backup: a second name for the same file,
  // so that the list's own name never goes missing in between.
  struct stat old {};
  // Only a regular file is backed up; a symbolic link or a missing list is not.
  if (::lstat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
    const std::string backup = path + kJobListBackupSuffix;
    ::unlink(backup.c_str());
    // link fails on an existing name, which is why the old backup was removed just before.
    if (::link(path.c_str(), backup.c_str()) != 0) {
      std::error_code ignored;
      // Where a hard link cannot be made, a copy serves as the backup. A failed copy is ignored
      // and saving goes on.
      fs::copy_file(path, backup, fs::copy_options::overwrite_existing, ignored);
    }
  }
  // rename replaces the list in one step, so a reader sees either the old file or the new one,
  // never part of one.
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    const int error = errno;
    ::unlink(temporary.c_str());
    return ErrnoText("cannot replace " + path, error);
  }
  SyncFolder(folder);
  // An empty text means success; otherwise the text says what failed.
  return {};
}

TLoadedJobList ReadJobListFile(const std::string& path) {
  TLoadedJobList loaded;
  std::error_code error;
  const fs::file_status status = fs::symlink_status(path, error);
  // A missing file is a fresh start: an empty list with no message and nothing moved.
  if (status.type() == fs::file_type::not_found) return loaded;
  std::string reason;
  try {
    // status follows links, so a link to a regular file is read, while a folder, a device or a
    // dangling link is refused.
    if (!fs::is_regular_file(fs::status(path, error))) Bad("not a regular file");
    // The size is checked before reading, so no huge file is pulled into memory.
    if (fs::file_size(path, error) > kLargestListFile) Bad("far too large for a job list");
    std::ifstream file(path, std::ios::binary);
    if (!file) Bad(ErrnoText("cannot be opened", errno));
    std::ostringstream text;
    text << file.rdbuf();
    // bad() catches a read error during the copy into the string.
    if (file.bad()) Bad("cannot be read");
    loaded.List = ParseJobListJson(text.str());
    return loaded;
  } catch (const EJobListFileError& e) {
    reason = e.what();
  } catch (const std::exception& e) {
    // Other exceptions, such as those from the file system or memory allocation, are handled the
    // same way.
    reason = e.what();
  }
  // Anything partly read is dropped before the message is built.
  loaded.List = {};
  // The unusable file keeps its contents under a new name, which leaves the list's name free for
  // the next save.
  loaded.MovedAside = MoveAside(path);
  loaded.Message = "The saved job list " + path + " could not be used (" + reason + "). ";
  // The message names the new place or, when the move failed, the backup copy that is still kept.
  loaded.Message += loaded.MovedAside.empty()
                        ? "It could not be moved aside either; it is left where it is, and its "
                          "previous copy stays as " +
                              path + kJobListBackupSuffix + "."
                        : "It was moved to " + loaded.MovedAside + ".";
  loaded.Message += " The list starts empty.";
  return loaded;
}

// The list's file inside the platform's state folder.
std::string DefaultJobListFile() {
  return platform::StateFolder() + kJobListFileName;
}

}  // namespace app
