/*
 * Turns help markup into the paged byte format of the viewer. Sources are read line by line into
 * pages held in memory, with the text already converted to code page 437 and the markup to control
 * bytes. Links are kept by name and looked up only after the whole input is read, so a page may
 * link to a later one. Problems are collected as messages instead of ending the run, and the file
 * is produced only when there are none. It consists of the header, the pages, an index of names
 * and offsets, and a fixed-size tail that locates the index.
 */
#include "tools/helpc/helpc.h"

#include <cstddef>
#include <string_view>

#include "pc/cp437.h"

namespace helpc {

namespace {

// Messages past this number are dropped; the ones kept already make the result fail.
constexpr size_t MAXERRORS = 100;

// A position in the sources, for messages.
struct Place {
  // Points at the name inside the caller's Source, so a Place is valid only as long as the sources
  // are.
  const std::string* file;
  int line;
};

struct Line {
  std::vector<uint8_t> bytes;  // without the end byte
  // Counted while the line is read, so that finishPages() can add up a screenful without parsing
  // the bytes again.
  int links = 0;
  Place place;
};

// A link waiting for its check: its topic may be defined further down or in a later source.
struct LinkRef {
  std::string target;   // code page 437 bytes
  std::string shown;    // the target as written, for messages
  Place place;
};

struct Page {
  std::string name;     // code page 437 bytes
  std::string shown;    // as written
  Place place;
  // Kept apart from the title bytes, because a bare @title gives an empty title that still counts
  // as one.
  bool hastitle = false;
  std::vector<uint8_t> title;
  std::vector<Line> lines;
  std::vector<LinkRef> links;
};

// Unicode to code page 437; 0 means none. Index 0 of the table is the blank the
// VGA shows for NUL and is not a character of its own.
int cp437Byte(uint32_t code) {
  // A NUL in a source finds no match and is refused like a character without a byte. That keeps
  // zero free to end the strings in the help file.
  for (int b = 1; b < 256; b++)
    if (pc::cp437unicode[b] == code) return b;
  return 0;
}

// Reads one UTF-8 character at text[i]; false when the bytes are not UTF-8.
bool decodeUtf8(std::string_view text, size_t& i, uint32_t& code) {
  // The cast matters where char is signed: bytes from 0x80 up would otherwise be negative in the
  // tests below.
  auto byte = [&](size_t k) { return uint8_t(text[k]); };
  uint8_t first = byte(i);
  int extra;
  if (first < 0x80) {
    code = first;
    extra = 0;
  } else if ((first & 0xE0) == 0xC0) {
    code = first & 0x1F;
    extra = 1;
  } else if ((first & 0xF0) == 0xE0) {
    code = first & 0x0F;
    extra = 2;
  } else if ((first & 0xF8) == 0xF0) {
    code = first & 0x07;
    extra = 3;
  } else {
    return false;
  }
  // The last byte needed is at i + extra. With 3 bytes of text, a two-byte character at i = 2
  // needs byte 3 and fails here, before anything is read past the end.
  if (i + extra >= text.size()) return false;
  for (int k = 1; k <= extra; k++) {
    if ((byte(i + k) & 0xC0) != 0x80) return false;
    code = (code << 6) | (byte(i + k) & 0x3F);
  }
  // Smallest code that needs 0, 1, 2 or 3 extra bytes. Longer forms than necessary are refused: C0
  // 80 decodes to 0, which is below 0x80. Surrogates and codes above 0x10FFFF fail too, and i
  // moves only on success.
  static constexpr uint32_t least[4] = {0, 0x80, 0x800, 0x10000};
  if (code < least[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
  i += extra + 1;
  return true;
}

// Ignores case for A to Z only; other code page 437 letters must match byte for byte. Duplicate
// topics and link targets are both judged by this, so a link cannot match two topics.
bool sameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); i++) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

std::string quoted(std::string_view s) { return "\"" + std::string(s) + "\""; }

// Low byte first, whatever the host's byte order: 0x1234 becomes 34 12 00 00.
void put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int k = 0; k < 4; k++) out.push_back(uint8_t(v >> (8 * k)));
}

// Good for one run: the pages pile up in the members and run() moves the result out at the end.
class Compiler {
 public:
  Result run(const std::vector<Source>& sources) {
    for (const Source& s : sources) readSource(s);
    finishPages();
    checkLinks();
    // Stopping here leaves result.file empty. The steps below rely on what the checks established:
    // pages have lines, names fit the index and link targets exist.
    if (!result.ok()) return std::move(result);
    warnUnreachable();
    writeFile();
    return std::move(result);
  }

 private:
  Result result;
  std::vector<Page> pages;
  bool toomanytopics = false;

  void error(Place at, const std::string& message) {
    if (result.errors.size() < MAXERRORS)
      result.errors.push_back(*at.file + ":" + std::to_string(at.line) + ": " + message);
  }

  void readSource(const Source& source) {
    std::string_view text = source.text;
    int number = 0;
    size_t start = 0;
    // Text that ends in a newline gives no extra empty line: "a\nb\n" is two lines, and so is
    // "a\nb". Pages carry over between sources, so text at the top of a later source continues the
    // last page.
    while (start < text.size()) {
      size_t end = text.find('\n', start);
      if (end == std::string_view::npos) end = text.size();
      std::string_view line = text.substr(start, end - start);
      start = end + 1;
      number++;
      // The carriage return goes first, as it would hide the blanks before it. Without trailing
      // blanks a line of spaces becomes empty, which finishPages() needs to drop it at the end of
      // a page.
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      while (!line.empty() && line.back() == ' ') line.remove_suffix(1);
      readLine(line, Place{&source.name, number});
    }
  }

  void readLine(std::string_view line, Place at) {
    // Tested before the comment check, so a tab is refused in a # line as well.
    if (line.find('\t') != std::string_view::npos) {
      error(at, "tab character; indent with spaces");
      return;
    }
    if (!line.empty() && line[0] == '#') return;
    if (!line.empty() && line[0] == '@') {
      readDirective(line, at);
      return;
    }
    if (pages.empty()) {
      if (!line.empty()) error(at, "text before the first @topic");
      return;
    }
    Page& page = pages.back();
    Line out;
    out.place = at;
    // The title is put in front of the first line's own bytes and ends with a zero, so it takes up
    // no page line. It also makes that line non-empty, so finishPages() keeps it even if no text
    // follows.
    if (page.lines.empty() && page.hastitle) {
      out.bytes.push_back(HTC_TITLE);
      out.bytes.insert(out.bytes.end(), page.title.begin(), page.title.end());
      out.bytes.push_back(0);
    }
    if (!readText(line, at, page, out)) return;
    page.lines.push_back(std::move(out));
  }

  void readDirective(std::string_view line, Place at) {
    size_t space = line.find(' ');
    // Without a space, find() gives npos and the word is the whole line; the name or title is then
    // empty.
    std::string_view word = line.substr(0, space);
    std::string_view rest = space == std::string_view::npos ? std::string_view() : line.substr(space + 1);
    while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    if (word == "@topic") {
      readTopic(rest, at);
    } else if (word == "@title") {
      readTitle(rest, at);
    } else {
      error(at, "unknown directive " + quoted(word) + " (known: @topic, @title; write \\@ for the character)");
    }
  }

  void readTopic(std::string_view name, Place at) {
    if (name.empty()) {
      error(at, "@topic needs a name");
      return;
    }
    std::string bytes;
    if (!plainBytes(name, at, true, bytes)) return;
    // Measured after conversion, in code page 437 bytes: an accented letter that takes two bytes
    // in UTF-8 counts once.
    if (bytes.size() > size_t(MAXNAMELENGTH)) {
      error(at, "topic name is " + std::to_string(bytes.size()) + " characters long; at most " +
                    std::to_string(MAXNAMELENGTH) + " fit the index");
      return;
    }
    for (const Page& other : pages) {
      if (sameName(other.name, bytes)) {
        error(at, "topic " + quoted(name) + " is already defined at " + *other.place.file + ":" +
                      std::to_string(other.place.line));
        return;
      }
    }
    // The test comes before the page is added, so topic 501 sets it off. The page is added all the
    // same, which keeps links to it from being reported as unknown.
    if (pages.size() == size_t(MAXTOPICS) && !toomanytopics) {
      error(at, "more than " + std::to_string(MAXTOPICS) + " topics; the index holds " +
                    std::to_string(MAXTOPICS));
      toomanytopics = true;
    }
    Page page;
    page.name = bytes;
    page.shown = std::string(name);
    page.place = at;
    pages.push_back(std::move(page));
  }

  void readTitle(std::string_view title, Place at) {
    if (pages.empty()) {
      error(at, "@title before the first @topic");
      return;
    }
    Page& page = pages.back();
    if (page.hastitle) {
      error(at, "the page already has a title");
      return;
    }
    if (!page.lines.empty()) {
      error(at, "@title must come before the page's first line");
      return;
    }
    std::string bytes;
    if (!plainBytes(title, at, false, bytes)) return;
    if (bytes.size() > size_t(LINEWIDTH)) {
      error(at, "title is " + std::to_string(bytes.size()) + " characters wide; at most " +
                    std::to_string(LINEWIDTH) + " fit the window's frame");
      return;
    }
    // Only stored here; readLine() writes it out with the page's first line, which is why a title
    // after that line is refused.
    page.hastitle = true;
    page.title.assign(bytes.begin(), bytes.end());
  }

  // Reads the next character of text at i, undoing a backslash escape; escaped
  // tells whether it was one. False, with a message, when there is none to read.
  bool nextChar(std::string_view text, size_t& i, Place at, uint32_t& code, bool& escaped) {
    escaped = false;
    if (text[i] == '\\') {
      if (i + 1 >= text.size()) {
        error(at, "backslash at the end of the line; write \\\\ for the character");
        return false;
      }
      i++;
      escaped = true;
    }
    if (!decodeUtf8(text, i, code)) {
      error(at, "bytes that are not UTF-8");
      return false;
    }
    return true;
  }

  // The code page 437 byte of a character, or 0 with a message.
  int characterByte(uint32_t code, std::string_view text, size_t from, size_t to, Place at) {
    // Callers pass the range without the backslash of an escape, so the message shows only the
    // character itself.
    int b = cp437Byte(code);
    std::string shown(text.substr(from, to - from));
    if (b == 0) {
      error(at, "character " + quoted(shown) + " has no code page 437 form");
      return 0;
    }
    if (b == HTC_ENDOFPAGE || b == HTC_ENDOFLINE) {
      // The viewer finds line starts by scanning for these two bytes.
      error(at, "character " + quoted(shown) + " cannot be shown: its code " + std::to_string(b) +
                    " ends lines and pages in the help file");
      return 0;
    }
    return b;
  }

  // Text without markup (names, titles): escapes only. Names take no control symbols.
  bool plainBytes(std::string_view text, Place at, bool isname, std::string& out) {
    size_t i = 0;
    while (i < text.size()) {
      uint32_t code;
      bool escaped;
      size_t from = i;
      if (!nextChar(text, i, at, code, escaped)) return false;
      int b = characterByte(code, text, escaped ? from + 1 : from, i, at);
      if (b == 0) return false;
      // Codes below 0x20 are symbols in code page 437, such as the heart at 3. Titles may hold
      // them.
      if (b < 0x20 && isname) {
        error(at, "topic name holds the control symbol " + quoted(text.substr(from, i - from)));
        return false;
      }
      out.push_back(char(b));
    }
    return true;
  }

  // One string of a highlight or link, up to an unescaped stop character.
  // Returns false with a message when the line ends first or markup is nested.
  bool markupString(std::string_view text, size_t& i, Place at, std::string_view stops, const char* what,
                    std::string& out, char& stop) {
    while (i < text.size()) {
      uint32_t code;
      bool escaped;
      size_t from = i;
      if (!nextChar(text, i, at, code, escaped)) return false;
      // Stops are tested before the nesting rule, because '*' and '}' are themselves stops for a
      // highlight and a link. The range test keeps a larger code from being cut down to a stop
      // character by the cast. On return i is just past the stop.
      if (!escaped && code < 0x80 && stops.find(char(code)) != std::string_view::npos) {
        stop = char(code);
        return true;
      }
      if (!escaped && (code == '*' || code == '{' || code == '}')) {
        error(at, std::string("'") + char(code) + "' inside a " + what +
                      "; markup does not nest (write \\" + char(code) + " for the character)");
        return false;
      }
      int b = characterByte(code, text, escaped ? from + 1 : from, i, at);
      if (b == 0) return false;
      out.push_back(char(b));
    }
    error(at, std::string(what) + " is not closed on this line");
    return false;
  }

  // Appends the encoded line to out and records its links in the page. The width counts only what
  // is shown: "see {Bombs|the bombs}" is 4 + 9 = 13 wide, though the target is stored too. A false
  // return makes readLine() drop the line.
  bool readText(std::string_view text, Place at, Page& page, Line& out) {
    int width = 0;
    size_t i = 0;
    while (i < text.size()) {
      uint32_t code;
      bool escaped;
      size_t from = i;
      if (!nextChar(text, i, at, code, escaped)) return false;
      if (!escaped && code == '*') {
        std::string words;
        char stop;
        if (!markupString(text, i, at, "*", "highlight", words, stop)) return false;
        out.bytes.push_back(HTC_HIGHLIGHT);
        out.bytes.insert(out.bytes.end(), words.begin(), words.end());
        out.bytes.push_back(0);
        width += int(words.size());
      } else if (!escaped && code == '{') {
        std::string target, words;
        char stop;
        size_t targetfrom = i;
        if (!markupString(text, i, at, "|}", "link", target, stop)) return false;
        // Here i is one past the stop, hence the - 1. In "{a|b}" the target starts at 1 and i is
        // 3, so one character is taken.
        std::string_view shown = text.substr(targetfrom, i - 1 - targetfrom);
        bool hastext = stop == '|';
        if (hastext && !markupString(text, i, at, "}", "link", words, stop)) return false;
        trimSpaces(target);
        while (!shown.empty() && shown.front() == ' ') shown.remove_prefix(1);
        while (!shown.empty() && shown.back() == ' ') shown.remove_suffix(1);
        if (target.empty()) {
          error(at, "link without a topic name");
          return false;
        }
        // Applied after trimming, so blanks around the name do not count. A longer target could
        // match no topic, as names obey the same limit.
        if (target.size() > size_t(MAXNAMELENGTH)) {
          error(at, "link target is " + std::to_string(target.size()) + " characters long; topic names hold at most " +
                        std::to_string(MAXNAMELENGTH));
          return false;
        }
        // The trimmed target is shown, so "{ Bombs }" displays "Bombs". Words given after the bar
        // keep their blanks.
        if (!hastext) words = target;
        if (words.empty()) {
          error(at, "link to " + quoted(shown) + " shows no text");
          return false;
        }
        out.bytes.push_back(HTC_LINK);
        out.bytes.insert(out.bytes.end(), target.begin(), target.end());
        out.bytes.push_back(0);
        out.bytes.insert(out.bytes.end(), words.begin(), words.end());
        out.bytes.push_back(0);
        out.links++;
        // Recorded before the line's width is known, so the target is checked even if the line is
        // refused below.
        page.links.push_back(LinkRef{target, std::string(shown), at});
        width += int(words.size());
      } else if (!escaped && code == '}') {
        error(at, "'}' without '{' (write \\} for the character)");
        return false;
      } else {
        int b = characterByte(code, text, escaped ? from + 1 : from, i, at);
        if (b == 0) return false;
        // Bytes 3 to 7 would otherwise read as markup: a heart, byte 3, equals HTC_TITLE and is
        // written as 7, 3. Titles, highlights and link strings go without this mark and run up to
        // their zero.
        if (b < 0x20) out.bytes.push_back(HTC_LITERAL);
        out.bytes.push_back(uint8_t(b));
        width++;
      }
    }
    if (width > LINEWIDTH) {
      error(at, "line is " + std::to_string(width) + " characters wide; the help window shows " +
                    std::to_string(LINEWIDTH));
      return false;
    }
    return true;
  }

  static void trimSpaces(std::string& s) {
    while (!s.empty() && s.front() == ' ') s.erase(s.begin());
    while (!s.empty() && s.back() == ' ') s.pop_back();
  }

  void finishPages() {
    // Trimming comes first, so a page made only of empty lines is reported as having none.
    for (Page& page : pages) {
      while (!page.lines.empty() && page.lines.back().bytes.empty()) page.lines.pop_back();
      if (page.lines.empty()) {
        error(page.place, "topic " + quoted(page.shown) + " has no lines");
        continue;
      }
      // The viewer keeps the links of the lines on screen in a table of 100.
      int onscreen = 0;
      for (size_t k = 0; k < page.lines.size(); k++) {
        onscreen += page.lines[k].links;
        if (k >= size_t(SCREENLINES)) onscreen -= page.lines[k - SCREENLINES].links;
        if (onscreen > MAXSCREENLINKS) {
          error(page.lines[k].place, "more than " + std::to_string(MAXSCREENLINKS) + " links within " +
                                         std::to_string(SCREENLINES) + " lines; the viewer tracks " +
                                         std::to_string(MAXSCREENLINKS) + " on screen");
          break;
        }
      }
    }
  }

  // Position of the topic in pages, which is also its position in the index, or -1.
  int findTopic(std::string_view name) const {
    for (size_t k = 0; k < pages.size(); k++)
      if (sameName(pages[k].name, name)) return int(k);
    return -1;
  }

  void checkLinks() {
    for (const Page& page : pages)
      for (const LinkRef& link : page.links)
        if (findTopic(link.target) < 0) error(link.place, "link to unknown topic " + quoted(link.shown));
  }

  void warnUnreachable() {
    // Walks the links from the first page. A page is marked when it is put on the list, so it gets
    // there at most once and pages that link to each other do not loop.
    std::vector<bool> reached(pages.size(), false);
    std::vector<size_t> todo;
    if (!pages.empty()) {
      reached[0] = true;
      todo.push_back(0);
    }
    while (!todo.empty()) {
      size_t k = todo.back();
      todo.pop_back();
      for (const LinkRef& link : pages[k].links) {
        int t = findTopic(link.target);
        if (t >= 0 && !reached[size_t(t)]) {
          reached[size_t(t)] = true;
          todo.push_back(size_t(t));
        }
      }
    }
    for (size_t k = 0; k < pages.size(); k++)
      if (!reached[k])
        result.warnings.push_back(*pages[k].place.file + ":" + std::to_string(pages[k].place.line) + ": topic " +
                                  quoted(pages[k].shown) + " cannot be reached from the first page");
  }

  // Needs pages that passed the checks: the name length goes into one byte and the topic count
  // into two.
  void writeFile() {
    std::vector<uint8_t>& out = result.file;
    out.assign(HTC_HEADER, HTC_HEADER + 4);
    std::vector<uint32_t> offsets;
    for (const Page& page : pages) {
      // Counted from the start of the file, header included, so the first page is at 4.
      offsets.push_back(uint32_t(out.size()));
      for (const Line& line : page.lines) {
        out.insert(out.end(), line.bytes.begin(), line.bytes.end());
        out.push_back(HTC_ENDOFLINE);
      }
      out.push_back(HTC_ENDOFPAGE);
    }
    uint32_t index = uint32_t(out.size());
    for (size_t k = 0; k < pages.size(); k++) {
      // An entry is the length, the name, a zero and the page's offset. For "MAIN" that makes 1 +
      // 4 + 1 + 4 = 10 bytes.
      out.push_back(uint8_t(pages[k].name.size()));
      out.insert(out.end(), pages[k].name.begin(), pages[k].name.end());
      out.push_back(0);
      put32(out, offsets[k]);
    }
    // The last six bytes have a fixed layout, so a reader can find the index from the end of the
    // file: its offset, then the topic count, low byte first. 500 topics give F4 01.
    put32(out, index);
    out.push_back(uint8_t(pages.size()));
    out.push_back(uint8_t(pages.size() >> 8));
  }
};

}  // namespace

Result compile(const std::vector<Source>& sources) { return Compiler().run(sources); }

}  // namespace helpc
