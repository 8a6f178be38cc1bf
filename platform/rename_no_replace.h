// Puts a file in place under a new name only when nothing of that name
// exists: the rename of a finished output never replaces a file another
// program (or another batch) created there in the meantime.
#pragma once

#include <string>

namespace platform {

// Renames `from` to `to` unless `to` exists; 0, or the errno value (EEXIST
// when the name is taken). Uses renameat2(RENAME_NOREPLACE); where the
// file system lacks it, link() then unlink() of the old name (link refuses
// an existing name just as well); where hard links are not supported
// either, a check for the name followed by a plain rename (the one case
// with a short window in which a file appearing could still be replaced).
int RenameNoReplace(const std::string& from, const std::string& to);

}  // namespace platform
