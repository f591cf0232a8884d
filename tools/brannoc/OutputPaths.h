// Output paths of the vector commands, made and checked before any work starts, so that a
// path that cannot be written is refused at once (a usage error) rather than after the run.
#ifndef BRANNOC_TOOLS_OUTPUTPATHS_H
#define BRANNOC_TOOLS_OUTPUTPATHS_H

#include <filesystem>
#include <string>

namespace brannoc::tool {

// Makes folder and its parents (nothing for an empty path); false, with a message naming
// option and path, when it cannot be made or is not a folder.
bool makeFolder(const std::string& option, const std::filesystem::path& folder, std::string& error);

// Makes the folder of file and checks that file can be written, leaving it empty (nothing
// for an empty path); false with a message naming option and path otherwise.
bool makeFile(const std::string& option, const std::filesystem::path& file, std::string& error);

}  // namespace brannoc::tool

#endif
