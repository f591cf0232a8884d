// Output paths made before the work.
#include "OutputPaths.h"

#include <fstream>

namespace brannoc::tool {

namespace fs = std::filesystem;

bool makeFolder(const std::string& option, const fs::path& folder, std::string& error) {
  if (folder.empty()) return true;
  std::error_code ec;
  fs::create_directories(folder, ec);
  // A folder that already exists passes too; when ec is clear, the path exists but is not a
  // folder, which the message reports.
  if (fs::is_directory(folder, ec)) return true;
  error = option + ": '" + folder.string() + "' cannot be made a folder" +
          (ec ? ": " + ec.message() : ": a file of that name exists");
  return false;
}

bool makeFile(const std::string& option, const fs::path& file, std::string& error) {
  if (file.empty()) return true;
  if (!makeFolder(option, file.parent_path(), error)) return false;
  // Opening with trunc creates or empties the file, and the temporary stream closes at once; a
  // bare file name has an empty parent, which makeFolder passes.
  if (std::ofstream(file, std::ios::binary | std::ios::trunc)) return true;
  error = option + ": '" + file.string() + "' cannot be written";
  return false;
}

}  // namespace brannoc::tool
