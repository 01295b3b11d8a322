/*
 * Reads a compiled help file back into topics, pages and lines for the tests. The read starts at
 * the end of the file, where the trailer gives the index offset and topic count, then walks the
 * index records, and last the pages from offset 4 up to the index. One position is handed by
 * reference through the line and string readers, each leaving it just after what it consumed. The
 * first mismatch stops the read with a reason, and the structure may then be partly filled. Topic
 * lookup works on the parsed result, while stepping back a line works on the raw bytes.
 */
#include "htcreader.h"

#include <fstream>
#include <iterator>

namespace htc {

namespace {

// Low byte first. The caller must make sure that four bytes are there. Each byte is widened before
// its shift, so a high top byte does not overflow a signed int.
uint32_t get32(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// A zero-terminated string starting at p, which must end before limit.
bool readString(const std::vector<uint8_t>& b, size_t& p, size_t limit, std::string& out) {
  out.clear();
  while (p < limit && b[p] != 0) out.push_back(char(b[p++]));
  // The limit was reached without a zero byte, so the string is not complete.
  if (p >= limit) return false;
  p++;
  return true;
}

// On success p stands after the line's end byte. Within the switch, continue goes on to the next
// byte, while break means a string or literal was cut off and leads to the shared error below the
// switch.
bool readLine(const std::vector<uint8_t>& b, size_t& p, size_t limit, Line& line, std::string& error) {
  line.start = p;
  while (true) {
    if (p >= limit) {
      error = "line at " + std::to_string(line.start) + " runs into the index";
      return false;
    }
    uint8_t c = b[p++];
    std::string s, t;
    switch (c) {
      case 2:
        line.end = p - 1;
        return true;
      case 3:
        if (!readString(b, p, limit, s)) break;
        line.hastitle = true;
        line.title = s;
        continue;
      case 5:
        if (!readString(b, p, limit, s)) break;
        line.highlights++;
        // The column is the width before this text is added; the links below do the same.
        line.highlighted.push_back(Span{line.width, int(s.size())});
        line.shown += s;
        line.width += int(s.size());
        continue;
      case 6:
        if (!readString(b, p, limit, s) || !readString(b, p, limit, t)) break;
        line.links.push_back(Link{s, t, line.width});
        line.shown += t;
        line.width += int(t.size());
        continue;
      case 7:
        if (p >= limit) break;
        // The byte after 7 is taken as it is, so a 2 here is shown and does not end the line.
        line.shown.push_back(char(b[p++]));
        line.width++;
        continue;
      default:
        // Other control bytes show nothing and take no column.
        if (c >= 0x20) {
          line.shown.push_back(char(c));
          line.width++;
        }
        continue;
    }
    error = "a string in the line at " + std::to_string(line.start) + " runs into the index";
    return false;
  }
}

}  // namespace

bool read(const std::vector<uint8_t>& b, File& file, std::string& error) {
  file = File();
  file.bytes = b;
  // Four header bytes and the six-byte trailer are the least a file can have; the reads from the
  // end below rely on it.
  if (b.size() < 4 + 6) {
    error = "file too short";
    return false;
  }
  file.indexoffset = get32(b, b.size() - 6);
  int16_t count = int16_t(b[b.size() - 2] | b[b.size() - 1] << 8);
  size_t indexend = b.size() - 6;
  if (file.indexoffset < 4 || file.indexoffset > indexend) {
    error = "index offset outside the file";
    return false;
  }
  size_t p = file.indexoffset;
  for (int k = 0; k < count; k++) {
    if (p >= indexend) {
      error = "index ends after " + std::to_string(k) + " topics";
      return false;
    }
    size_t length = b[p++];
    // After the length byte come the name, its zero and a four-byte offset. "First" needs 5 + 1 +
    // 4 = 10 more bytes.
    if (p + length + 1 + 4 > indexend) {
      error = "topic record " + std::to_string(k) + " runs past the index";
      return false;
    }
    Topic topic;
    for (size_t i = 0; i < length && b[p + i] != 0; i++) topic.name.push_back(char(b[p + i]));
    if (b[p + length] != 0) {
      error = "topic name " + std::to_string(k) + " is not followed by its zero byte";
      return false;
    }
    p += length + 1;
    topic.offset = get32(b, p);
    p += 4;
    file.topics.push_back(topic);
  }
  // The records must end exactly where the trailer begins, so a count that is too small or
  // negative is caught here when records are left over.
  if (p != indexend) {
    error = "bytes left between the index and its offset";
    return false;
  }
  p = 4;
  while (p < file.indexoffset) {
    Page page;
    page.start = p;
    // Byte 1 ends a page only where a line would start. Reading b[p] stays within the page area
    // because the outer loop and the check after each line both keep p below the index.
    while (b[p] != 1) {
      Line line;
      if (!readLine(b, p, file.indexoffset, line, error)) return false;
      page.lines.push_back(line);
      if (p >= file.indexoffset) {
        error = "page at " + std::to_string(page.start) + " has no end byte";
        return false;
      }
    }
    page.end = p++;
    file.pages.push_back(page);
  }
  return true;
}

int findTopic(const File& file, const std::string& name) {
  // Only A to Z are folded; accented letters of the code page must match exactly.
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; };
  for (size_t k = 0; k < file.topics.size(); k++) {
    const std::string& t = file.topics[k].name;
    if (t.size() != name.size()) continue;
    bool same = true;
    for (size_t i = 0; i < t.size() && same; i++) same = lower(t[i]) == lower(name[i]);
    if (same) return int(k);
  }
  return -1;
}

// p must be the start of a line that has another before it. With "ab", 2, "c", 2 from offset 4, p
// = 9 gives 7, the byte after the first end byte, and p = 7 runs back to 4.
size_t previousLine(const std::vector<uint8_t>& b, size_t p) {
  size_t q = p - 1;  // the previous line's end byte
  while (q > 4) {
    uint8_t c = b[q - 1];
    if (c == 1 || c == 2) return q;
    q--;
  }
  return 4;
}

bool loadFile(const std::string& path, std::vector<uint8_t>& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

}  // namespace htc
