// Hand-drawn pixel glyphs read from a readable source file.
#pragma once

#include <map>
#include <string>
#include <vector>

// Hand-drawn pixel glyphs, from data/art/glyphs.txt (';' starts a comment): the 5 x 7 letters and
// digits of both fonts, the panel's 5 x 5 digits and a few tiny letters.
struct GLYPHBITMAP {
  int width = 0, height = 0;
  std::vector<std::string> rows;  // '#' drawn, '.' empty
  bool at(int x, int y) const {
    return x >= 0 && y >= 0 && y < height && x < int(rows[y].size()) && rows[y][x] == '#';
  }
};
struct PIXELFONT {
  std::map<std::string, GLYPHBITMAP> glyphs;
  const GLYPHBITMAP* find(const std::string& name) const {
    auto it = glyphs.find(name);
    return it == glyphs.end() ? nullptr : &it->second;
  }
};
bool loadPixelFont(const std::string& path, PIXELFONT& font, std::string& error);
