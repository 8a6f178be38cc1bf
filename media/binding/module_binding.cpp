#include "media/binding/module_binding.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace media {
namespace {

bool IsRegularFile(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

// Puts `folder` in front of LD_LIBRARY_PATH unless it already appears there
// (compared as a substring, without regard to case), so that programs this
// process starts find the same libraries.
void PrependToLibraryPath(const std::string& folder) {
  const char* old = std::getenv("LD_LIBRARY_PATH");
  std::string current = old ? old : "";
  auto upper = [](std::string s) {
    for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
  };
  if (upper(current).find(upper(folder)) != std::string::npos) return;
  std::string value = current.empty() ? folder : folder + ":" + current;
  setenv("LD_LIBRARY_PATH", value.c_str(), 1);
}

std::string BindErrorText(const char* format, const char* entryName,
                          const std::string& libraryFileName) {
  const char* err = dlerror();
  std::string text = format;
  text += entryName;
  text += "@";
  text += libraryFileName;
  text += " error: ";
  text += SystemErrorText(err);
  return text;
}

void Bind(const std::string& libraryFileName, void* handle, const char* entryName, bool optional,
          void*& slot, const char* format) {
  dlerror();
  slot = handle ? dlsym(handle, entryName) : nullptr;
  if (slot == nullptr && !optional)
    throw LibraryBindError(BindErrorText(format, entryName, libraryFileName));
}

// A file that is cut short or not a shared library of this machine's word
// size: the system loader would map pages past its end and fault on first
// touch (SIGBUS) instead of failing. Checked before it gets the file: the
// ELF header, and every loaded segment and the program header table within
// the file's size.
bool LooksLoadable(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return true;  // the system loader reports why it cannot open it
  struct stat st {};
  ElfW(Ehdr) header{};
  bool ok = fstat(fd, &st) == 0 && pread(fd, &header, sizeof header, 0) == sizeof header &&
            std::memcmp(header.e_ident, ELFMAG, SELFMAG) == 0 &&
            header.e_ident[EI_CLASS] == (sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32) &&
            header.e_type == ET_DYN && header.e_phentsize == sizeof(ElfW(Phdr));
  const auto size = static_cast<uint64_t>(st.st_size);
  ok = ok && uint64_t{header.e_phoff} + uint64_t{header.e_phnum} * sizeof(ElfW(Phdr)) <= size;
  for (unsigned i = 0; ok && i < header.e_phnum; ++i) {
    ElfW(Phdr) segment{};
    ok = pread(fd, &segment, sizeof segment,
               static_cast<off_t>(header.e_phoff + i * sizeof(ElfW(Phdr)))) == sizeof segment;
    if (ok && segment.p_type == PT_LOAD)
      ok = uint64_t{segment.p_offset} + uint64_t{segment.p_filesz} <= size;
  }
  close(fd);
  return ok;
}

}  // namespace

std::string SystemErrorText(const char* text) {
  std::string s = text ? text : "unknown error";
  while (!s.empty() && (s.back() == ' ' || s.back() == '.' || s.back() == '\n' || s.back() == '\t'))
    s.pop_back();
  return s;
}

void* LoadLibraryFrom(const std::string& folder, const std::string& fileName,
                      std::string& errorText) {
  void* handle = nullptr;
  dlerror();
  if (!folder.empty()) {
    std::string dir = folder.back() == '/' ? folder : folder + "/";
    std::string full = dir + fileName;
    if (IsRegularFile(full)) {
      if (!LooksLoadable(full)) {
        errorText = "truncated or not a library";
        return nullptr;
      }
      PrependToLibraryPath(dir.substr(0, dir.size() - 1));
      handle = dlopen(full.c_str(), RTLD_NOW | RTLD_LOCAL);
      if (!handle) errorText = SystemErrorText(dlerror());
      return handle;
    }
  }
  handle = dlopen(fileName.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    // The text names what was really tried: the bare name, through the
    // system's search order.
    errorText = SystemErrorText(dlerror());
    if (!folder.empty())
      errorText = "not in that folder, and loading " + fileName +
                  " through the system search order failed: " + errorText;
  }
  return handle;
}

void BindFunction(const std::string& libraryFileName, void* handle, const char* entryName,
                  bool optional, void*& slot) {
  Bind(libraryFileName, handle, entryName, optional, slot, "Load function ");
}

void BindVariable(const std::string& libraryFileName, void* handle, const char* entryName,
                  bool optional, void*& slot) {
  Bind(libraryFileName, handle, entryName, optional, slot, "Load variable ");
}

}  // namespace media
