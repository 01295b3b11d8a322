#include "game/datafile.h"

#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

std::FILE* openIn(const std::string& folder, const char* name) {
  if (folder.empty()) return nullptr;
  std::string path = folder;
  if (path.back() != '/') path += '/';
  path += name;
  return std::fopen(path.c_str(), "rb");
}

std::string executableFolder() {
  char path[4096];
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return {};
  std::string s(path, size_t(n));
  size_t slash = s.rfind('/');
  return slash == std::string::npos ? std::string() : s.substr(0, slash);
}

}  // namespace

std::FILE* openDataFile(const char* name) {
  // An explicit folder is the only place looked in: a file missing there is
  // reported rather than taken from somewhere else.
  if (const char* folder = std::getenv("FUSEBRAT_DATA"); folder && *folder)
    return openIn(folder, name);
  if (std::FILE* f = openIn(executableFolder(), name)) return f;
  return std::fopen(name, "rb");
}
