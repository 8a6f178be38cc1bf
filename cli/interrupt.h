// Ctrl-C, SIGTERM and SIGHUP (the terminal was closed) for the commands
// that run media (transcode, convert, play): the handlers are installed
// when the command starts, so that a
// signal during set-up, before any task runs, ends the program in order
// (exit 130) instead of killing it half-way. The handler only records the
// signal; the commands test Interrupted() between steps.
#pragma once

namespace cli {

void InstallInterruptHandlers();
bool Interrupted();

}  // namespace cli
