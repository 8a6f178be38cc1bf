/* The interface of a frame-hook plug-in: a shared library that the option
 * `vhook` loads ("path arg1 arg2", or "path|arg1|arg2" when an argument
 * holds blanks) and that may change every decoded picture of a task in
 * place before crop, scale and encoding. Entry points, by name, with C
 * linkage:
 *
 *   int Configure(void** context, int argc, char* argv[]);
 *     Optional (required when arguments follow the path). argv[0] is the
 *     library path as given, argv[argc] is NULL. Store the plug-in's own
 *     state in *context. 0 = success; anything else fails the option.
 *     Called with the current folder set to the library's folder.
 *   void Process(void* context, AVFrame* picture, enum AVPixelFormat format,
 *                int width, int height, int64_t pts);
 *     Required. `picture` is writable; pts is in microseconds.
 *   void Release(void* context);
 *     Optional. Called once when the task ends.
 *
 * A library is loaded once per path and stays loaded for the life of the
 * process; each `vhook` option adds an entry with a context of its own.
 */
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>

typedef int (*FrameHookConfigureFn)(void** context, int argc, char* argv[]);
typedef void (*FrameHookProcessFn)(void* context, struct AVFrame* picture,
                                   enum AVPixelFormat format, int width, int height, int64_t pts);
typedef void (*FrameHookReleaseFn)(void* context);

#ifdef __cplusplus
}
#endif
