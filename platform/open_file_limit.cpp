/*
 * Raises this process's soft limit on open files to the hard limit and reports the resulting
 * limit, clamped to long.
 */
#include "platform/open_file_limit.h"

#include <sys/resource.h>

#include <limits>

namespace platform {

long RaiseOpenFileLimit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return -1;
  if (limit.rlim_cur < limit.rlim_max) {
    rlimit raised = limit;
    raised.rlim_cur = limit.rlim_max;
    // When the raise is refused, the old soft limit is what gets returned.
    if (setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
  }
  if (limit.rlim_cur == RLIM_INFINITY ||
      limit.rlim_cur > static_cast<rlim_t>(std::numeric_limits<long>::max()))
    return std::numeric_limits<long>::max();
  return static_cast<long>(limit.rlim_cur);
}

}  // namespace platform
