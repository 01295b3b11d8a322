// Where the programs' data files are found: FUSEBRAT_DATA, else beside the
// executable (build/bin holds both), else in ../share/fusebrat from the
// executable's folder (an installed tree), else the working folder.
#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>

#include "pc/machine.h"
#include "pc/pc.h"

namespace pc {

namespace {
// Only a plain file is a data file, as on DOS: a folder opens on Linux but
// reads fail and its length is nonsense, and a named pipe would wait for a
// writer for ever.
std::FILE* openFile(const std::filesystem::path& path, const char* mode) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::file_status status = fs::status(path, ec);
  if (fs::exists(status) && !fs::is_regular_file(status)) {
    errno = fs::is_directory(status) ? EISDIR : EINVAL;
    return nullptr;
  }
  return std::fopen(path.c_str(), mode);
}
}  // namespace

std::FILE* openData(const char* name, const char* mode) {
  namespace fs = std::filesystem;
  if (const std::string& folder = machine::settings().data; !folder.empty())
    return openFile(fs::path(folder) / name, mode);
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    const fs::path beside = exe.parent_path() / name;
    if (fs::exists(beside, ec)) return openFile(beside, mode);
    // Installed: PREFIX/bin/game reads PREFIX/share/fusebrat/.
    const fs::path installed = exe.parent_path().parent_path() / "share" / "fusebrat" / name;
    if (fs::exists(installed, ec)) return openFile(installed, mode);
  }
  return openFile(name, mode);
}

}  // namespace pc
