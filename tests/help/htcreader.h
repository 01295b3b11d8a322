// An independent reader of the help file, written from the file format alone,
// so the tests do not trust the compiler to read its own output.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace htc {

struct Topic {
  std::string name;
  uint32_t offset = 0;
};

struct Link {
  std::string target;
  std::string text;
  int column = 0;  // characters shown before it in its line
};

struct Span {
  int column = 0;  // characters shown before it in its line
  int length = 0;
};

struct Line {
  size_t start = 0;  // position of the line's first byte
  size_t end = 0;    // position of its end byte (2)
  int width = 0;     // characters shown
  std::string shown; // what the window shows, as code page 437 bytes
  bool hastitle = false;
  std::string title;
  int highlights = 0;
  std::vector<Span> highlighted;
  std::vector<Link> links;
};

struct Page {
  size_t start = 0;
  std::vector<Line> lines;
  size_t end = 0;  // position of the end byte (1)
};

struct File {
  std::vector<uint8_t> bytes;
  uint32_t indexoffset = 0;
  std::vector<Topic> topics;
  std::vector<Page> pages;  // in file order, from offset 4 to the index
};

// Reads the index (last six bytes, then the topic records) and every page;
// false with a reason when anything runs outside the file or the page area.
bool read(const std::vector<uint8_t>& bytes, File& file, std::string& error);

// The topic number for a name, ignoring the case of A to Z; -1 when none.
int findTopic(const File& file, const std::string& name);

// The viewer's way of stepping back from a line that is not the first of its page.
size_t previousLine(const std::vector<uint8_t>& bytes, size_t p);

bool loadFile(const std::string& path, std::vector<uint8_t>& bytes);

}  // namespace htc
