// What kind of file a name stands for, asked with stat() before anything
// opens it: a named pipe, a device or a socket would block or never end
// when read as a media file, and stat never blocks on them. The commands
// and the desktop program that read files only as files refuse the
// others with NotRegularFileText.
#pragma once

#include <string>

namespace platform {

// "a named pipe", "a character device", "a block device", "a socket", "a
// folder" for those; "" for a regular file (also through a symbolic link)
// and for a name stat() cannot see (the open that follows reports that).
std::string NonRegularKind(const std::string& fileName);

// The refusal of such a file: "NAME: not a regular file (a named pipe)";
// "" when NonRegularKind is "".
std::string NotRegularFileText(const std::string& fileName);

// The refusal of a name that cannot be read as a file, from stat() and
// access() alone: "NAME: No such file or directory", "NAME: Permission
// denied" (the system's text, as an open would report it); "" when it can.
std::string UnreadableFileText(const std::string& fileName);

}  // namespace platform
