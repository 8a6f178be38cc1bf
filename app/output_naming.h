// Output file names: the first free "<source>_(new)<extension>" name in a
// folder (or in the output folder of the settings file), the extension a new
// job's destination is shown with, and the file name part of a path.
#pragma once

#include <functional>
#include <string>

#include "platform/ini_file.h"

namespace app {

// The first free name in `folder` (a trailing "/" is added when missing):
// the source's name without folder and extension + "_(new)" + extension,
// else + "_(new_1)", "_(new_2)", ... A name is taken when anything of that
// name exists there, or when `reserved` says so (names given to earlier
// jobs of the same batch, whose files are only created when they run).
using TNameReserved = std::function<bool(const std::string&)>;
std::string MakeOutputFileNameIn(const std::string& folder, const std::string& sourcePath,
                                 const std::string& extension, const TNameReserved& reserved = {});

// The same in the folder `OutPutDir` of the settings file. When that folder
// does not exist and cannot be created, the "Warning" box of the write-time
// folder rule is shown, the default output folder is created and stored, and
// the name is formed there (the folder that failed could not take the file).
std::string MakeOutputFileName(platform::IniFile& settings, const std::string& sourcePath,
                               const std::string& extension, const TNameReserved& reserved = {});

// The extension a new row's destination is written with: "." + the
// format's FileExt (the name the batch really writes).
std::string DisplayExtension(const std::string& fileExt);

// The file name part (no folder) of a path.
std::string FileNamePart(const std::string& path);

}  // namespace app
