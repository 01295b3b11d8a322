// Small help files built byte by byte for the viewer's tests, and a look at
// the text screen the viewer draws on.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace helpfix {

// Raw bytes, zeros included.
using Bytes = std::string;

inline Bytes zstr(const std::string& s) { return s + '\0'; }
inline Bytes title(const std::string& s) { return "\x03" + zstr(s); }
inline Bytes highlight(const std::string& s) { return "\x05" + zstr(s); }
inline Bytes linkTo(const std::string& target, const std::string& text) { return "\x06" + zstr(target) + zstr(text); }
inline Bytes literal(char c) { return Bytes("\x07") + c; }

inline void put32(Bytes& b, uint32_t v) {
  for (int k = 0; k < 4; ++k) b += char(v >> (8 * k));
}
inline void put16(Bytes& b, int v) {
  b += char(v & 0xFF);
  b += char((v >> 8) & 0xFF);
}

using Page = std::vector<Bytes>;  // lines, without their end bytes

// "line 0", "line 1", ...
inline Page plainLines(int n, const std::string& prefix = "line ") {
  Page p;
  for (int i = 0; i < n; ++i) p.push_back(prefix + std::to_string(i));
  return p;
}

struct Built {
  Bytes file;
  std::vector<uint32_t> pagestart;
  uint32_t indexoffset = 0;
};

// The header, the pages one after another, then an index naming page k as
// names[k] (fewer names leave later pages unnamed), then its trailer.
inline Built build(const std::vector<Page>& pages, const std::vector<std::string>& names) {
  Built b;
  b.file = "HTC\x1a";
  for (const Page& page : pages) {
    b.pagestart.push_back(uint32_t(b.file.size()));
    for (const Bytes& line : page) b.file += line + '\x02';
    b.file += '\x01';
  }
  b.indexoffset = uint32_t(b.file.size());
  for (size_t k = 0; k < names.size(); ++k) {
    b.file += char(names[k].size());
    b.file += zstr(names[k]);
    put32(b.file, b.pagestart[k]);
  }
  put32(b.file, b.indexoffset);
  put16(b.file, int(names.size()));
  return b;
}

}  // namespace helpfix
