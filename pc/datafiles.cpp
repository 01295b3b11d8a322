// Where the programs' data files are found: FUSEBRAT_DATA, else beside the
// executable (build/bin holds both), else the working folder.
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "pc/pc.h"

namespace pc {

namespace {
// A folder opens as a file on Linux, but reads from it fail and its length
// is nonsense; as on DOS, it is no file to open.
std::FILE* openFile(const std::filesystem::path& path, const char* mode) {
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) {
    errno = EISDIR;
    return nullptr;
  }
  return std::fopen(path.c_str(), mode);
}
}  // namespace

std::FILE* openData(const char* name, const char* mode) {
  namespace fs = std::filesystem;
  if (const char* folder = std::getenv("FUSEBRAT_DATA"); folder && *folder)
    return openFile(fs::path(folder) / name, mode);
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    const fs::path beside = exe.parent_path() / name;
    if (fs::exists(beside, ec)) return openFile(beside, mode);
  }
  return openFile(name, mode);
}

}  // namespace pc
