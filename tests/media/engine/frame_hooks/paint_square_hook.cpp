// A frame-hook plug-in for the engine's tests. Arguments after the path:
//   luma=N   value painted into the top-left square of the first plane (235)
//   size=N   side of the square in pixels (32)
//   log=FILE Configure appends "configure cwd=<current folder>", Release
//            "release pictures=<count>"
//   fail     Configure fails
// Built three times: complete; with -DHOOK_WITHOUT_CONFIGURE; with
// -DHOOK_WITHOUT_PROCESS.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "media/engine/frame_hook_plugin.h"

namespace {

struct HookState {
  int luma = 235;
  int size = 32;
  std::string log;
  long pictures = 0;
};

void AppendLine(const std::string& file, const std::string& line) {
  if (file.empty()) return;
  if (FILE* f = std::fopen(file.c_str(), "a")) {
    std::fprintf(f, "%s\n", line.c_str());
    std::fclose(f);
  }
}

}  // namespace

extern "C" {

#ifndef HOOK_WITHOUT_CONFIGURE
__attribute__((visibility("default"))) int Configure(void** context, int argc, char* argv[]) {
  auto* state = new HookState;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "fail") == 0) {
      delete state;
      return 1;
    }
    if (std::strncmp(argv[i], "luma=", 5) == 0) state->luma = std::atoi(argv[i] + 5);
    if (std::strncmp(argv[i], "size=", 5) == 0) state->size = std::atoi(argv[i] + 5);
    if (std::strncmp(argv[i], "log=", 4) == 0) state->log = argv[i] + 4;
  }
  char cwd[4096] = {};
  if (getcwd(cwd, sizeof cwd) == nullptr) cwd[0] = 0;
  AppendLine(state->log, std::string("configure cwd=") + cwd);
  *context = state;
  return 0;
}
#endif

#ifndef HOOK_WITHOUT_PROCESS
__attribute__((visibility("default"))) void Process(void* context, AVFrame* picture, AVPixelFormat,
                                                    int width, int height, int64_t) {
  HookState fallback;
  auto* state = context != nullptr ? static_cast<HookState*>(context) : &fallback;
  ++state->pictures;
  for (int y = 0; y < state->size && y < height; ++y)
    std::memset(picture->data[0] + y * picture->linesize[0], state->luma,
                state->size < width ? state->size : width);
}
#endif

__attribute__((visibility("default"))) void Release(void* context) {
  auto* state = static_cast<HookState*>(context);
  if (state == nullptr) return;
  AppendLine(state->log, "release pictures=" + std::to_string(state->pictures));
  delete state;
}

}  // extern "C"
