/*
 * Reads the glyph file into a PIXELFONT. A "= NAME" line opens a glyph and the rows after it are
 * added to that glyph until the next name. The first bad line ends the reading with false and a
 * message giving path and line number; glyphs read before it stay in the font.
 */
#include "glyphs.h"

#include <fstream>

bool loadPixelFont(const std::string& path, PIXELFONT& font, std::string& error) {
  std::ifstream in(path);
  if (!in) {
    error = path + ": cannot open";
    return false;
  }
  std::string line, name;
  int lineno = 0;
  while (std::getline(in, line)) {
    lineno++;
    // Without this, a file with Windows line ends could fail the row test below.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == ';') continue;  // comment
    if (line.rfind("= ", 0) == 0) {
      name = line.substr(2);
      if (font.glyphs.count(name)) {
        error = path + ":" + std::to_string(lineno) + ": glyph \"" + name + "\" defined twice";
        return false;
      }
      font.glyphs[name] = GLYPHBITMAP{};
      continue;
    }
    if (name.empty() || line.find_first_not_of("#.") != std::string::npos) {
      error = path + ":" + std::to_string(lineno) + ": expected \"= NAME\" or a row of '#' and '.'";
      return false;
    }
    GLYPHBITMAP& g = font.glyphs[name];
    // Height 0 marks the first row, which sets the width for the rest.
    if (g.height > 0 && int(line.size()) != g.width) {
      error = path + ":" + std::to_string(lineno) + ": row of glyph \"" + name + "\" is " +
              std::to_string(line.size()) + " wide, the first was " + std::to_string(g.width);
      return false;
    }
    g.width = int(line.size());
    g.rows.push_back(line);
    g.height++;
  }
  return true;
}
