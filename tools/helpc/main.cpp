// Compiles help sources into the viewer's help file.
//
//   helpc OUTPUT.htc SOURCE [MORE SOURCES ...]
//
// Prints every problem as "source:line: message" and writes nothing when there
// is one; an older OUTPUT is removed then, so a build never ships a stale file.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/helpc/helpc.h"

namespace {

bool readFile(const std::string& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

bool writeFile(const std::string& path, const std::vector<uint8_t>& data) {
  std::string temp = path + ".part";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
    out.close();
    if (!out) {
      std::remove(temp.c_str());
      return false;
    }
  }
  if (std::rename(temp.c_str(), path.c_str()) != 0) {
    std::remove(temp.c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: helpc OUTPUT.htc SOURCE [MORE SOURCES ...]\n");
    return 2;
  }
  std::string output = argv[1];
  std::vector<helpc::Source> sources;
  for (int k = 2; k < argc; k++) {
    helpc::Source source;
    source.name = argv[k];
    if (!readFile(source.name, source.text)) {
      std::fprintf(stderr, "helpc: cannot read %s\n", source.name.c_str());
      std::remove(output.c_str());
      return 1;
    }
    sources.push_back(std::move(source));
  }
  helpc::Result result = helpc::compile(sources);
  for (const std::string& w : result.warnings) std::fprintf(stderr, "%s (warning)\n", w.c_str());
  if (!result.ok()) {
    for (const std::string& e : result.errors) std::fprintf(stderr, "%s\n", e.c_str());
    std::fprintf(stderr, "helpc: %zu problem%s; %s not written\n", result.errors.size(),
                 result.errors.size() == 1 ? "" : "s", output.c_str());
    std::remove(output.c_str());
    return 1;
  }
  if (!writeFile(output, result.file)) {
    std::fprintf(stderr, "helpc: cannot write %s\n", output.c_str());
    return 1;
  }
  return 0;
}
