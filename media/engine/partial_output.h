// The name under which the readable part of a stopped task is kept:
// "<folder>/<stem>.partial<extension>" beside the name the task was meant
// to write ("clip_(new).mp4" -> "clip_(new).partial.mp4"). A stopped task
// never takes the real name, so an existing file there is never replaced
// by an unfinished one.
#pragma once

#include <string>

namespace media {

std::string PartialOutputName(const std::string& fileName);

}  // namespace media
