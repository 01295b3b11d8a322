/*
 * Reads a text font into a map of named glyphs, line by line. A "= NAME" line starts a glyph and
 * the rows after it are appended to it. The first error stops the load with a message, leaving the
 * glyphs read so far in the font.
 */
#include "glyphs.h"

#include <fstream>

namespace {
// A glyph whose rows hold no '#' (rows that start with ';' are comments, not
// empty rows) would leave a letter out of every picture that uses it.
bool drawsSomething(const GLYPHBITMAP& g) {
  for (const std::string& row : g.rows)
    if (row.find('#') != std::string::npos) return true;
  return false;
}
}  // namespace

bool loadPixelFont(const std::string& path, PIXELFONT& font, std::string& error) {
  std::ifstream in(path);
  if (!in) {
    error = path + ": cannot open";
    return false;
  }
  std::string line, name;
  int lineno = 0, nameline = 0;
  auto finished = [&] {
    // The name is empty until the first header, when there is no glyph to check yet.
    if (name.empty() || drawsSomething(font.glyphs[name])) return true;
    error = path + ":" + std::to_string(nameline) + ": glyph \"" + name + "\" draws nothing";
    return false;
  };
  while (std::getline(in, line)) {
    lineno++;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Blank lines are skipped too, so an empty row within a glyph has to be written with dots.
    if (line.empty() || line[0] == ';') continue;  // comment
    if (line.rfind("= ", 0) == 0) {
      if (!finished()) return false;
      name = line.substr(2);
      nameline = lineno;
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
    // The first row sets the width; height is still 0 then, so it has nothing to match.
    if (g.height > 0 && int(line.size()) != g.width) {
      error = path + ":" + std::to_string(lineno) + ": row of glyph \"" + name + "\" is " +
              std::to_string(line.size()) + " wide, the first was " + std::to_string(g.width);
      return false;
    }
    g.width = int(line.size());
    g.rows.push_back(line);
    g.height++;
  }
  // No header follows the last glyph, so it is checked here.
  return finished();
}
