// Output files are written under a temporary name in their own folder and
// put in place by a rename only when the task ends with a readable file,
// so that a task that fails, never starts or is killed leaves no empty or
// broken file behind and never touches an existing file of the real name.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>

#include "media/binding/entry_table.h"
#include "media/binding/media_text.h"
#include "media/binding/unicode_protocol.h"
#include "media/engine/engine_exception.h"
#include "media/engine/file_identity.h"
#include "media/engine/partial_output.h"
#include "media/engine/transcode_records.h"
#include "platform/rename_no_replace.h"

namespace media {
namespace {

std::string FolderOf(const std::string& fileName) {
  const std::filesystem::path folder = std::filesystem::path(fileName).parent_path();
  return folder.empty() ? std::string(".") : folder.string();
}

// Creates a new, empty file "<folder>/.<name>.<random>.part" that no one
// else has and locks it (`lock`) for as long as the task writes it; returns
// its name, or "" with errno set.
std::string CreateWorkFile(const std::string& fileName, TWorkFileLock& lock) {
  thread_local std::mt19937 random{std::random_device{}()};
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string name = std::filesystem::path(fileName).filename().string();
  if (name.size() > 200) name.resize(200);  // the whole name must stay within NAME_MAX
  const std::string stem = FolderOf(fileName) + "/." + name + ".";
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string candidate = stem;
    for (int i = 0; i < 6; ++i) candidate += kLetters[random() % (sizeof kLetters - 1)];
    candidate += ".part";
    const int fd = open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      close(fd);
      // A batch starting in this folder just now may have taken the new
      // file for a left-over one; then another name is made.
      if (lock.Acquire(candidate)) return candidate;
      const int error = errno;
      unlink(candidate.c_str());
      if (error == EMFILE || error == ENFILE || error == ENOMEM) {
        errno = error;
        return {};
      }
      continue;
    }
    if (errno != EEXIST) return {};
  }
  errno = EEXIST;
  return {};
}

// Renames a kept output's temporary file to its name (a stopped task's to
// the partial name) without replacing anything that was not there when the
// name was given: a file the output was named after on purpose is
// replaced, as long as it is still that file; a name taken while the task
// ran gets the owner's next name (`nextName`), else a numbered one.
// Returns the name the file is kept under ("" when the rename failed, with
// `error` set); `error` is set too when an explicitly named output had to
// be kept under another name.
std::string PlaceOutputFile(const TOutputFile& output,
                            const std::function<std::string(const std::string&)>& nextName,
                            std::string& error) {
  const std::string wanted = output.Partial ? PartialOutputName(output.FileName) : output.FileName;
  std::string target = wanted;
  if (!output.Partial && output.Identity.Exists &&
      SameFile(output.Identity, IdentifyFile(target))) {
    if (std::rename(output.WorkName.c_str(), target.c_str()) == 0) return target;
    error = target + ": " + std::strerror(errno);
    return "";
  }
  int number = 0;
  for (int attempt = 0; attempt < 1000; ++attempt) {
    const int result = platform::RenameNoReplace(output.WorkName, target);
    if (result == 0) {
      if (target != wanted && !output.Partial && !nextName)
        error = "Output file " + wanted +
                " was created by another program while the task ran and is left as it was; "
                "the output is kept as " +
                target;
      return target;
    }
    if (result != EEXIST) {
      error = target + ": " + std::strerror(result);
      return "";
    }
    const std::string next = !output.Partial && nextName ? nextName(target) : std::string();
    target = next.empty() || next == target ? NumberedOutputName(wanted, ++number) : next;
  }
  error = wanted + ": no free name to keep the output under";
  return "";
}

}  // namespace

int CheckOutputWritable(const std::string& fileName) {
  if (IsUrlName(fileName)) return 0;
  struct stat st {};
  if (stat(fileName.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return AVERROR(EISDIR);
  const std::string folder = FolderOf(fileName);
  if (stat(folder.c_str(), &st) != 0) return AVERROR(errno);
  if (!S_ISDIR(st.st_mode)) return AVERROR(ENOTDIR);
  if (access(folder.c_str(), W_OK | X_OK) != 0) return AVERROR(errno);
  return 0;
}

void OpenOutputFiles(TTranscodeFiles& files) {
  for (auto& output : files.Outputs) {
    AVFormatContext* context = output.Context.get();
    if (context == nullptr || context->pb != nullptr || (context->oformat->flags & AVFMT_NOFILE))
      continue;
    std::string target = output.FileName;
    if (!IsUrlName(output.FileName)) {
      output.WorkName = CreateWorkFile(output.FileName, output.WorkLock);
      if (output.WorkName.empty())
        throw EngineException(LibraryErrorText(output.FileName, AVERROR(errno)));
      target = output.WorkName;
    }
    const std::string libraryName = ToLibraryFileName(target);
    const int result = OpenLibraryIo(&context->pb, libraryName, AVIO_FLAG_WRITE);
    if (result < 0) throw EngineException(LibraryErrorText(output.FileName, result));
    // Muxers that read their file back (MP4 with faststart) find it by name.
    lib::av_free(context->url);
    context->url = lib::av_strdup(libraryName.c_str());
  }
}

std::string SettleOutputFiles(TTranscodeFiles& files) {
  std::string error;
  for (auto& output : files.Outputs) {
    if (output.WorkName.empty()) continue;
    std::string kept;
    if (output.Keep) {
      std::string placeError;
      kept = PlaceOutputFile(output, files.NextOutputName, placeError);
      if (!placeError.empty() && error.empty()) error = placeError;
    }
    if (kept.empty()) unlink(output.WorkName.c_str());
    output.WorkLock.Release();
    output.WorkName.clear();
    files.KeptFiles.push_back(kept);
  }
  return error;
}

}  // namespace media
