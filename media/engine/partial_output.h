// The name under which the readable part of a stopped task is kept:
// "<folder>/<stem>.partial<extension>" beside the name the task was meant
// to write ("clip_(new).mp4" -> "clip_(new).partial.mp4"). A stopped task
// never takes the real name, so an existing file there is never replaced
// by an unfinished one. And the numbered names an output is kept under
// when its name was taken while the task ran.
#pragma once

#include <string>

namespace media {

std::string PartialOutputName(const std::string& fileName);

// "<folder>/<stem>.<n><extension>" ("movie.mp4", 2 -> "movie.2.mp4"): where
// an output is kept when its own name (given by the user, or the partial
// name) was taken by a file that appeared while the task ran.
std::string NumberedOutputName(const std::string& fileName, int n);

}  // namespace media
