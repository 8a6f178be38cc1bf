// Whether two file names lead to the same file: by device and inode when
// the file exists (so "./a.mp4", "$PWD/a.mp4", a hard link and a symbolic
// link to it all match), else by the absolute, normalised path.
#pragma once

#include <sys/types.h>

#include <string>

namespace media {

struct TFileIdentity {
  bool Exists = false;
  dev_t Device = 0;
  ino_t Inode = 0;
  std::string Path;  // absolute and normalised; links in existing folders resolved
};

// "scheme:..." names (pipe:, http://, rtp://) are handled by the media
// libraries' protocols, not as files.
bool IsUrlName(const std::string& name);

TFileIdentity IdentifyFile(const std::string& name);
bool SameFile(const TFileIdentity& a, const TFileIdentity& b);

}  // namespace media
