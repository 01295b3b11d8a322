// Where the programs' data files are found: FUSEBRAT_DATA, else beside the
// executable (build/bin holds both), else the working folder.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "pc/pc.h"

namespace pc {

std::FILE* openData(const char* name, const char* mode) {
  namespace fs = std::filesystem;
  if (const char* folder = std::getenv("FUSEBRAT_DATA"); folder && *folder)
    return std::fopen((fs::path(folder) / name).c_str(), mode);
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    const fs::path beside = exe.parent_path() / name;
    if (fs::exists(beside, ec)) return std::fopen(beside.c_str(), mode);
  }
  return std::fopen(name, mode);
}

}  // namespace pc
