// The process's limit of open files. Every task of a batch keeps its input
// open from set-up to its end, so a large batch needs more than the usual
// soft limit of 1024: programs raise it to the hard limit at start.
#pragma once

namespace platform {

// Raises the soft limit of open files to the hard limit; returns the soft
// limit in force afterwards (-1 when it cannot be read; a very large value
// for no limit).
long RaiseOpenFileLimit();

}  // namespace platform
