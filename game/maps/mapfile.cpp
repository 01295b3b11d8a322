// The map file: a versioned text of "key: value" lines, read strictly (the
// first fault refuses the whole file, naming its line) and written in one
// fixed form.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "game/maps/map.h"
#include "game/maps/utf8.h"

namespace {

// Shared by Reader::header and MAP_write, so that what is written can be read back.
constexpr std::string_view HEADER = "fusebrat-map";

// The text is a view into the bytes given to Reader::split, which must outlive the reader.
struct LINE {
  std::string_view text;  // without its line end
  int number;             // from 1
};

std::string at(const char* filename, int line, const std::string& why) {
  return std::string(filename) + ", line " + std::to_string(line) + ": " + why;
}

// Takes off spaces and tabs at both ends only; the result is a view into the same bytes.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// A '#' counts only as the first character after the indent, so "name: Maze #2" keeps its '#'.
bool ignorable(std::string_view s) {
  s = trim(s);
  return s.empty() || s.front() == '#';
}

// Fields split at spaces and tabs.
std::vector<std::string_view> fields(std::string_view s) {
  // Runs of separators give no empty fields. A position must be written without spaces: "32, 28"
  // becomes the two fields "32," and "28".
  std::vector<std::string_view> out;
  size_t k = 0;
  while (k < s.size()) {
    while (k < s.size() && (s[k] == ' ' || s[k] == '\t')) ++k;
    size_t e = k;
    while (e < s.size() && s[e] != ' ' && s[e] != '\t') ++e;
    // Trailing separators leave e equal to k, which must not add an empty field.
    if (e > k) out.push_back(s.substr(k, e - k));
    k = e;
  }
  return out;
}

// Quotes text from the file for a message, cut to 24 bytes so that a long line does not fill it.
std::string quoted(std::string_view s) {
  if (s.size() > 24) return "'" + std::string(s.substr(0, 24)) + "...'";
  return "'" + std::string(s) + "'";
}

// A number 0 to 32767 in decimal digits.
bool number(std::string_view s, int16_t& out) {
  // Five digits at most keep v below 100000, so the sum cannot overflow. Leading zeros count:
  // "00032" is 32, "000032" is refused.
  if (s.empty() || s.size() > 5) return false;
  int v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  // Five digits still allow values such as 40000, which an int16_t cannot hold.
  if (v > 32767) return false;
  out = int16_t(v);
  return true;
}

// Splits at the first comma. In "32,28,5" the second part is "28,5", whose comma number() refuses.
// On failure out.x may already be set, so callers must drop the record.
bool position(std::string_view s, MAPPOS& out) {
  const size_t comma = s.find(',');
  return comma != std::string_view::npos && number(s.substr(0, comma), out.x) &&
         number(s.substr(comma + 1), out.y);
}

int tileOf(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  // With 15 tiles the bound is 'a' + 5, so the letters 'a' to 'e' stand for 10 to 14; capitals are
  // refused.
  if (c >= 'a' && c < 'a' + MAP_NROFTILES - 10) return c - 'a' + 10;
  return -1;
}

// Inverse of tileOf for tiles 0 to 14.
char tileDigit(int t) { return t < 10 ? char('0' + t) : char('a' + t - 10); }

// The values index keynames and seen_, so names and enumerators must keep the same order. It also
// decides which of several missing entries is reported.
enum KEY { KEY_NAME, KEY_TILES, KEY_PLAYERS, KEY_ONEPLAYER, KEY_ITEMS, KEY_WALKER, KEY_CHANCES, NROFKEYS };
constexpr const char* keynames[NROFKEYS] = {"name", "tiles", "players", "one-player", "items", "walker", "chances"};

// Reads a map in four steps that must run in this order: split, header, entries, rules. Each
// returns false with `error` set, and the next may run only after true. The record is filled along
// the way, so after a failure it holds parts of a refused map.
class Reader {
 public:
  Reader(const char* filename, MAPDATA& map) : filename_(filename), map_(map) {}

  // Returns false in every case, so that a caller can set the error and leave in one statement.
  bool fail(int line, const std::string& why) {
    error = at(filename_, line, why);
    return false;
  }

  bool split(const char* bytes, size_t size) {
    if (size > MAP_MAXFILESIZE) {
      // Names the line in which the limit is passed, by counting the line ends in the first 65536
      // bytes.
      const int line = 1 + int(std::count(bytes, bytes + MAP_MAXFILESIZE, '\n'));
      return fail(line, "the file is larger than 64 kB (" + std::to_string(MAP_MAXFILESIZE) + " bytes)");
    }
    std::string_view all(bytes, size);
    // Removed before the lines are cut, or the header's first word would not match.
    if (all.starts_with("\xEF\xBB\xBF")) all.remove_prefix(3);  // a byte order mark
    int number = 0;
    // A last line without '\n' runs to the end of the bytes. A final '\n' starts no further line:
    // "a\n" is one line, "a\n\n" is two.
    while (!all.empty()) {
      size_t end = all.find('\n');
      std::string_view text = all.substr(0, end);
      all.remove_prefix(end == std::string_view::npos ? all.size() : end + 1);
      // Taken off before the length is measured, so lines ending in "\r\n" may be as long as
      // others.
      if (text.ends_with('\r')) text.remove_suffix(1);
      ++number;
      if (number > MAP_MAXLINES) return fail(number, "more than " + std::to_string(MAP_MAXLINES) + " lines");
      if (text.size() > size_t(MAP_MAXLINELENGTH))
        return fail(number, "the line is longer than " + std::to_string(MAP_MAXLINELENGTH) + " bytes");
      if (!MAP_validUtf8(text.data(), text.size())) return fail(number, "not valid UTF-8");
      // k counts from 0 and is negative when there is no control character. The message counts
      // from 1, in bytes, not in characters.
      if (const long k = MAP_findControl(text.data(), text.size()); k >= 0) {
        char why[64];
        std::snprintf(why, sizeof why, "a control character (0x%02X) in column %ld", unsigned(uint8_t(text[size_t(k)])),
                      k + 1);
        return fail(number, why);
      }
      lines_.push_back({text, number});
    }
    return true;
  }

  bool header() {
    // Also reached by a file holding nothing but a byte order mark. The later steps rely on there
    // being at least one line.
    if (lines_.empty()) return fail(1, "the file is empty: a map starts with 'fusebrat-map 1'");
    const std::string_view h = trim(lines_[0].text);
    const std::vector<std::string_view> f = fields(h);
    if (f.size() != 2 || f[0] != HEADER) return fail(1, "not a map file: the first line must be 'fusebrat-map 1'");
    int16_t version;
    if (!number(f[1], version)) return fail(1, "the version " + quoted(f[1]) + " is not a number");
    if (version != MAP_VERSION)
      return fail(1, "map version " + std::to_string(version) + ": this game reads version " +
                         std::to_string(MAP_VERSION));
    return true;
  }

  bool entries() {
    size_t k = 1;
    while (k < lines_.size()) {
      const LINE& line = lines_[k++];
      if (ignorable(line.text)) continue;
      const std::string_view text = trim(line.text);
      // Only the first colon separates, so "name: Maze: two" gives the name "Maze: two".
      const size_t colon = text.find(':');
      if (colon == std::string_view::npos)
        return fail(line.number, "expected 'key: value' or a comment, found " + quoted(text));
      const std::string_view key = trim(text.substr(0, colon));
      const std::string_view value = trim(text.substr(colon + 1));
      int which = -1;
      for (int i = 0; i < NROFKEYS; ++i)
        if (key == keynames[i]) which = i;
      if (which < 0)
        return fail(line.number,
                    "unknown entry " + quoted(key) + " (name, tiles, players, one-player, items, walker, chances)");
      // Line numbers start at 1, so 0 in seen_ can mean "not yet".
      if (seen_[which])
        return fail(line.number, std::string("a second '") + keynames[which] + "' entry (the first is on line " +
                                     std::to_string(seen_[which]) + ")");
      seen_[which] = line.number;
      bool ok = true;
      // Entries may come in any order. The handlers check only form and count; what the values may
      // be is left to rules().
      switch (which) {
        case KEY_NAME: ok = name(line, value); break;
        case KEY_TILES: ok = tiles(line, value, k); break;
        case KEY_PLAYERS: ok = players(line, value); break;
        case KEY_ONEPLAYER: ok = single(line, value, map_.oneplayer); break;
        case KEY_ITEMS: ok = items(line, value); break;
        case KEY_WALKER: ok = single(line, value, map_.walker); break;
        case KEY_CHANCES: ok = chances(line, value); break;
      }
      // The handler has already put the fault and its line into `error`.
      if (!ok) return false;
    }
    // A missing entry has no line of its own, so the last line of the file is named.
    const int last = lines_.back().number;
    for (int i = 0; i < NROFKEYS; ++i)
      if (!seen_[i]) return fail(last, std::string("the file ends without a '") + keynames[i] + ":' entry");
    return true;
  }

  // The rules of MAP_check, each fault named at its line; the earliest wins.
  bool rules() {
    // Runs only after entries() has found all seven keys and all rows, so every line number looked
    // up here is set.
    const std::vector<MAPPROBLEM> problems = MAP_check(map_);
    const MAPPROBLEM* first = nullptr;
    int firstline = 0;
    for (const MAPPROBLEM& p : problems) {
      int line = 0;
      switch (p.part) {
        case MAPPART_NAME: line = seen_[KEY_NAME]; break;
        // For tiles the problem's index is the row, which leads to that row's own line rather than
        // to the "tiles:" line.
        case MAPPART_TILES: line = rowlines_[p.index]; break;
        case MAPPART_PLAYERS: line = seen_[KEY_PLAYERS]; break;
        case MAPPART_ONEPLAYER: line = seen_[KEY_ONEPLAYER]; break;
        case MAPPART_ITEMS: line = seen_[KEY_ITEMS]; break;
        case MAPPART_WALKER: line = seen_[KEY_WALKER]; break;
        case MAPPART_CHANCES: line = seen_[KEY_CHANCES]; break;
      }
      if (!first || line < firstline) first = &p, firstline = line;
    }
    return first ? fail(firstline, first->text) : true;
  }

  std::string error;

 private:
  bool name(const LINE& line, std::string_view value) {
    if (value.empty()) return fail(line.number, "the name is empty");
    if (value.size() >= size_t(MAP_NAMESIZE))
      return fail(line.number, "the name is longer than " + std::to_string(MAP_NAMESIZE - 1) + " bytes");
    // No 0 is copied: the record starts zeroed and the name has at most 63 bytes, so its end and
    // the rest are 0 already.
    std::memcpy(map_.name, value.data(), value.size());
    return true;
  }

  // The rows follow the "tiles:" line; comments and blank lines among them are skipped.
  bool tiles(const LINE& line, std::string_view value, size_t& k) {
    // The value after the colon must be empty; a row written there would otherwise be lost.
    if (!value.empty()) return fail(line.number, "the rows of the tiles go on the lines after 'tiles:'");
    int r = 0;
    while (r < MAP_ROWS) {
      // r counts the rows taken, k the lines read, so skipped comments move k alone.
      if (k >= lines_.size())
        return fail(lines_.back().number, "the file ends after " + std::to_string(r) + " rows of tiles; " +
                                              std::to_string(MAP_ROWS) + " are needed");
      const LINE& row = lines_[k++];
      if (ignorable(row.text)) continue;
      const std::string_view cells = trim(row.text);
      // No tile is written as ':', so a colon means that the next entry has begun. Tested before
      // the length, it gives the clearer message.
      if (cells.find(':') != std::string_view::npos)
        return fail(row.number, "the tiles end after " + std::to_string(r) + " rows; " + std::to_string(MAP_ROWS) +
                                    " are needed");
      // Blanks inside a row count as cells here and are then refused as tiles.
      if (cells.size() != size_t(MAP_COLUMNS))
        return fail(row.number, "row " + std::to_string(r) + " of the tiles has " + std::to_string(cells.size()) +
                                    " cells, not " + std::to_string(MAP_COLUMNS));
      for (int q = 0; q < MAP_COLUMNS; ++q) {
        const int t = tileOf(cells[size_t(q)]);
        if (t < 0)
          return fail(row.number, "row " + std::to_string(r) + ", column " + std::to_string(q) + ": " +
                                      quoted(cells.substr(size_t(q), 1)) + " is not a tile (0-9, a-e)");
        map_.tiles[r * MAP_COLUMNS + q] = uint8_t(t);
      }
      // Kept so that rules() can name the line of a faulty row, which comments may have moved
      // down.
      rowlines_[r++] = row.number;
    }
    return true;
  }

  bool positionAt(const LINE& line, std::string_view s, MAPPOS& out) {
    if (position(s, out)) return true;
    return fail(line.number, quoted(s) + " is not a position x,y (two whole numbers from 0 to 32767)");
  }

  bool players(const LINE& line, std::string_view value) {
    const std::vector<std::string_view> f = fields(value);
    // The count must be exact: the loop below reads f[0] to f[3].
    if (f.size() != size_t(MAP_NROFPLAYERS))
      return fail(line.number, std::to_string(MAP_NROFPLAYERS) + " start positions x,y are needed, found " +
                                   std::to_string(f.size()));
    for (int k = 0; k < MAP_NROFPLAYERS; ++k)
      if (!positionAt(line, f[size_t(k)], map_.players[k])) return false;
    return true;
  }

  bool single(const LINE& line, std::string_view value, MAPPOS& out) {
    const std::vector<std::string_view> f = fields(value);
    if (f.size() != 1) return fail(line.number, "one position x,y is needed, found " + std::to_string(f.size()));
    return positionAt(line, f[0], out);
  }

  bool items(const LINE& line, std::string_view value) {
    // nrofitems is still 0 from the zeroed record.
    if (value.empty()) return true;  // no starting items
    int16_t n = 0;
    size_t k = 0;
    // At k equal to the size there is still one entry, the empty one after a closing ';', which is
    // refused for its missing fields. After the last real entry e is the size, so k becomes size +
    // 1 and the loop ends.
    while (k <= value.size()) {
      size_t e = value.find(';', k);
      if (e == std::string_view::npos) e = value.size();
      const std::string_view entry = trim(value.substr(k, e - k));
      k = e + 1;
      // Must come before items[n] is touched: a 33rd entry would lie beyond the array.
      if (n == MAP_MAXITEMS) return fail(line.number, "more than " + std::to_string(MAP_MAXITEMS) + " items");
      const std::string what = "item " + std::to_string(n + 1);
      const std::vector<std::string_view> f = fields(entry);
      if (f.size() != 3)
        return fail(line.number, what + ": " + quoted(entry) + " is not 'x,y type image'");
      MAPITEM& it = map_.items[n];
      MAPPOS p;
      if (!positionAt(line, f[0], p)) return false;
      it.x = p.x;
      it.y = p.y;
      if (!number(f[1], it.itemtype)) return fail(line.number, what + ": the type " + quoted(f[1]) + " is not a number");
      if (!number(f[2], it.imagenr)) return fail(line.number, what + ": the image " + quoted(f[2]) + " is not a number");
      ++n;
    }
    // Set once all entries are read; the entries after them remain 0, as MAP_check demands.
    map_.nrofitems = n;
    return true;
  }

  bool chances(const LINE& line, std::string_view value) {
    const std::vector<std::string_view> f = fields(value);
    // All ten are needed, even the zeros of types 7 to 10. number() takes up to 32767; the limit
    // of 1000 comes with rules().
    if (f.size() != size_t(MAP_NROFCHANCES))
      return fail(line.number, std::to_string(MAP_NROFCHANCES) + " chances are needed, found " +
                                   std::to_string(f.size()));
    for (int k = 0; k < MAP_NROFCHANCES; ++k)
      if (!number(f[size_t(k)], map_.chances[k]))
        return fail(line.number, "the chance " + quoted(f[size_t(k)]) + " is not a whole number from 0");
    return true;
  }

  const char* filename_;
  // Written while reading, therefore MAP_parse hands in a record of its own.
  MAPDATA& map_;
  std::vector<LINE> lines_;
  // Line of each key's entry, 0 until it is found.
  int seen_[NROFKEYS] = {};
  // Line of each tile row, filled by tiles().
  int rowlines_[MAP_ROWS] = {};
};

// The form that position() reads: no space around the comma.
std::string pos(const MAPPOS& p) { return std::to_string(p.x) + "," + std::to_string(p.y); }

// write may take only part of the text, so the rest is offered again from `done`. An interrupted
// call is repeated; a result of 0 counts as failure, or the loop could run forever.
bool writeAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += size_t(n);
  }
  return true;
}

}  // namespace

bool MAP_parse(const char* bytes, size_t size, const char* filename, MAPDATA& map, std::string& error) {
  // Zeroed, because the reader leaves unused name bytes and items alone and MAP_check wants them
  // 0.
  MAPDATA read{};
  Reader reader(filename, read);
  if (!reader.split(bytes, size) || !reader.header() || !reader.entries() || !reader.rules()) {
    error = reader.error;
    return false;
  }
  // The caller's record changes only here, after every rule has passed.
  map = read;
  return true;
}

bool MAP_read(const char* path, MAPDATA& map, std::string& error) {
  // O_NONBLOCK keeps the open from waiting for a writer when the path is a named pipe, which the
  // test for a plain file then refuses.
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    error = std::string(path) + ": " + std::strerror(errno);
    return false;
  }
  struct stat st{};
  // Asks about the open descriptor, not the path, so the file tested is the one that is read.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    error = std::string(path) + ": not a plain file";
    return false;
  }
  // One byte more than allowed tells a file that is too large.
  std::string bytes(MAP_MAXFILESIZE + 1, '\0');
  size_t got = 0;
  // Ends at the end of the file or with the buffer full. A full buffer means 65537 bytes, which
  // Reader::split refuses.
  while (got < bytes.size()) {
    const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // The message is built before close, which could change errno.
      error = std::string(path) + ": " + std::strerror(errno);
      ::close(fd);
      return false;
    }
    if (n == 0) break;
    got += size_t(n);
  }
  ::close(fd);
  return MAP_parse(bytes.data(), got, path, map, error);
}

std::string MAP_write(const MAPDATA& map) {
  std::string s = std::string(HEADER) + " " + std::to_string(MAP_VERSION) + "\n";
  // strnlen stops at the field's end when the name has no 0.
  s += "name: " + std::string(map.name, strnlen(map.name, MAP_NAMESIZE)) + "\n";
  s += "tiles:\n";
  for (int r = 0; r < MAP_ROWS; ++r) {
    // The remainder keeps the digit within 0 to e for an unchecked record too: 15 is written as 0.
    for (int q = 0; q < MAP_COLUMNS; ++q) s += tileDigit(map.tiles[r * MAP_COLUMNS + q] % MAP_NROFTILES);
    s += "\n";
  }
  s += "players:";
  for (const MAPPOS& p : map.players) s += " " + pos(p);
  s += "\none-player: " + pos(map.oneplayer) + "\n";
  s += "items:";
  for (int k = 0; k < map.nrofitems && k < MAP_MAXITEMS; ++k) {
    const MAPITEM& it = map.items[k];
    // The ';' goes between items only, since a closing one would not be read back.
    s += (k ? "; " : " ") + pos({it.x, it.y}) + " " + std::to_string(it.itemtype) + " " + std::to_string(it.imagenr);
  }
  s += "\nwalker: " + pos(map.walker) + "\n";
  s += "chances:";
  for (int16_t c : map.chances) s += " " + std::to_string(c);
  s += "\n";
  return s;
}

bool MAP_save(const char* path, const MAPDATA& map, std::string& error) {
  namespace fs = std::filesystem;
  // Checked before anything is created, so a refused map leaves no trace on disk.
  const std::vector<MAPPROBLEM> problems = MAP_check(map);
  if (!problems.empty()) {
    error = std::string(path) + ": not saved: " + problems.front().text;
    return false;
  }
  // Through a link, the file it names is the one replaced.
  std::error_code ec;
  fs::path target = path;
  if (fs::is_symlink(target, ec)) {
    // If the link cannot be resolved, target stays the link itself.
    const fs::path resolved = fs::canonical(target, ec);
    if (!ec) target = resolved;
  }
  fs::path folder = target.parent_path();
  // A bare "maze.map" has no parent path; its folder is the current one.
  if (folder.empty()) folder = ".";
  // The new file lies in the target's folder because rename cannot cross file systems. For
  // maze.map it is named like .maze.map.Ab12Cd, which does not end in .map and so stays out of
  // MAP_listFolder.
  std::string temp = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
  // mkstemp writes the name it chose into temp, which the later rename and unlink use.
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) {
    error = std::string(path) + ": cannot write in " + folder.string() + ": " + std::strerror(errno);
    return false;
  }
  // The new file keeps the old one's permissions; a new map gets the usual ones.
  struct stat st{};
  mode_t mode;
  if (::stat(target.c_str(), &st) == 0) {
    mode = st.st_mode & 07777;
  } else {
    // umask tells the old mask only by setting a new one, so the old one is put back at once. A
    // mask of 022 gives 0666 & ~022 = 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  // mkstemp creates the file for its owner only, hence the fchmod. The fsync has to precede the
  // rename, so that the map's name does not come to stand for data not yet on disk.
  const bool written = writeAll(fd, MAP_write(map)) && ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0;
  const int saved = errno;
  // close comes first in the condition so that it runs after a failed write as well. It may change
  // errno, which is why the write's own was saved.
  if (::close(fd) != 0 || !written) {
    error = std::string(path) + ": " + std::strerror(written ? errno : saved);
    ::unlink(temp.c_str());
    return false;
  }
  // Replaces the old file in one step: whoever opens the map sees either the old or the new one
  // whole.
  if (::rename(temp.c_str(), target.c_str()) != 0) {
    error = std::string(path) + ": " + std::strerror(errno);
    ::unlink(temp.c_str());
    return false;
  }
  // The rename itself lasts once the folder is on disk.
  if (const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

std::string MAP_userFolder() {
  namespace fs = std::filesystem;
  // XDG: a relative XDG_DATA_HOME is to be ignored.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/') return (fs::path(xdg) / "fusebrat" / "maps").string();
  if (const char* home = std::getenv("HOME"); home && home[0] == '/')
    return (fs::path(home) / ".local" / "share" / "fusebrat" / "maps").string();
  // Without an absolute path in either variable there is no folder; MAP_folders leaves the empty
  // name out.
  return "";
}

std::vector<std::string> MAP_folders() {
  namespace fs = std::filesystem;
  std::vector<std::string> out;
  std::error_code ec;
  // Leaves out empty paths and folders that are not there, so callers get only existing ones.
  auto add = [&](const fs::path& p) {
    if (!p.empty() && fs::is_directory(p, ec)) out.push_back(p.string());
  };
  add(MAP_userFolder());
  // When set and not empty, the variable settles the search: the program's folders are not tried
  // even if it has no maps folder.
  if (const char* data = std::getenv("FUSEBRAT_DATA"); data && *data) {
    add(fs::path(data) / "maps");
    return out;
  }
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return out;
  // A program /usr/bin/fusebrat without /usr/bin/maps leads to /usr/share/fusebrat/maps.
  if (fs::is_directory(exe.parent_path() / "maps", ec)) add(exe.parent_path() / "maps");
  else add(exe.parent_path().parent_path() / "share" / "fusebrat" / "maps");
  return out;
}

std::vector<std::string> MAP_listAll() {
  namespace fs = std::filesystem;
  std::vector<std::string> out, names;
  for (const std::string& folder : MAP_folders())
    for (const std::string& file : MAP_listFolder(folder.c_str())) {
      const std::string name = fs::path(file).filename().string();
      // The folders come with the player's first, so the file already listed is the one that hides
      // this one. Names are compared without their folder.
      if (std::find(names.begin(), names.end(), name) != names.end()) continue;
      names.push_back(name);
      out.push_back(file);
    }
  return out;
}

std::string MAP_resolve(const char* name) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // A name with '/' is returned even when no such file exists; the fault then shows when it is
  // opened.
  if (std::strchr(name, '/') || fs::exists(name, ec)) return name;
  // "maze" means maze.map, as the menu and the docs name the maps.
  std::vector<std::string> names{name};
  // "maze.v2" has an extension already and is looked for only as it stands.
  if (!fs::path(name).has_extension()) names.push_back(std::string(name) + ".map");
  // Both spellings are tried in one folder before the next, so the player's maze.map comes before
  // an installed file named just "maze".
  for (const std::string& folder : MAP_folders())
    for (const std::string& n : names)
      if (fs::exists(fs::path(folder) / n, ec)) return (fs::path(folder) / n).string();
  return "";
}

std::vector<std::string> MAP_listFolder(const char* folder) {
  namespace fs = std::filesystem;
  std::vector<std::string> out;
  std::error_code ec;
  // With an error code, a missing folder gives no exception and no entries. An error on the way
  // ends the walk and keeps the files found so far.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path& p = it->path();
    // The extension must match in case: MAZE.MAP is not listed.
    if (p.extension() == ".map" && it->is_regular_file(ec)) out.push_back(p.string());
  }
  // Directories are read in no fixed order, so sorting keeps the list the same from call to call.
  std::sort(out.begin(), out.end(), [](const std::string& a, const std::string& b) {
    return fs::path(a).filename() < fs::path(b).filename();
  });
  return out;
}
