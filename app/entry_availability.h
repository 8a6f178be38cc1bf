// The check of a catalogue entry against the loaded media libraries: whether
// its default container and encoders are there, and what is missing.
#pragma once

#include <string>
#include <vector>

#include "app/format_sections.h"

namespace app {

struct TEntryAvailability {
  bool Available = true;
  // What is missing, one text each: "encoder libopencore_amrnb",
  // "muxer dvd", "muxer for .xyz".
  std::vector<std::string> Missing;
};

// Checks the entry's default container and encoders against the loaded
// libraries (avcodec and avformat must be loaded). Encoders are looked up as
// the engine looks them up (old names under their current ones, so a missing
// one is named as the libraries would know it); a container word stands for
// the muxer's own default video codec.
TEntryAvailability CheckEntryAvailability(const TEntryDefaults& defaults);

}  // namespace app
