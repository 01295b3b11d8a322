#include "game/match/record.h"

#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

namespace {

// ---- Writing ------------------------------------------------------------------------

std::FILE* recordfile = nullptr;
std::string recordpath;
bool recordbegun = false;  // the header is written
uint32_t recordtick = 0;  // ticks recorded
bool havelast = false;
uint8_t lastcommand = 0;
uint8_t lastinputs[MATCH_MAXSLOTS] = {};
int16_t recordslots = 0;

// ---- Reading ------------------------------------------------------------------------

struct ENTRY {
  uint32_t tick;  // from 1
  uint8_t command;
  uint8_t inputs[MATCH_MAXSLOTS];
};
std::vector<ENTRY> entries;
MAPDATA replaymap{};  // the recording's arena, when replayhasmap
bool replayhasmap = false;
uint32_t replayend = 0;
bool replayescape = false;
uint32_t replaytick = 0;  // the tick being played, from 1
size_t replaynext = 0;    // the entry that comes next
ENTRY current{};

const char* const rulesnames[] = {"match", "classic"};
const char* const startnames[] = {"standard", "boosted"};
const char* const darknames[] = {"off", "on"};

std::string quoted(std::string_view s) {
  std::string q = "\"";
  for (char c : s) {
    if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) > 126) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", unsigned(static_cast<unsigned char>(c)));
      q += hex;
    } else {
      q += c;
    }
  }
  return q + "\"";
}

bool hexByte(std::string_view w, uint8_t& out) {
  if (w.size() != 2) return false;
  int v = 0;
  for (char c : w) {
    v <<= 4;
    if (c >= '0' && c <= '9') v |= c - '0';
    else if (c >= 'a' && c <= 'f') v |= c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') v |= c - 'A' + 10;
    else return false;
  }
  out = uint8_t(v);
  return true;
}

bool decimal(std::string_view w, uint32_t low, uint32_t high, uint32_t& out) {
  if (w.empty() || w.size() > 10) return false;
  uint64_t v = 0;
  for (char c : w) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + uint64_t(c - '0');
  }
  if (v < low || v > high) return false;
  out = uint32_t(v);
  return true;
}

std::vector<std::string_view> words(std::string_view line) {
  std::vector<std::string_view> out;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    size_t j = i;
    while (j < line.size() && line[j] != ' ' && line[j] != '\t') ++j;
    if (j > i) out.push_back(line.substr(i, j - i));
    i = j;
  }
  return out;
}

int pick(std::string_view v, const char* const* names, int n) {
  for (int i = 0; i < n; ++i)
    if (v == names[i]) return i;
  return -1;
}

// The options line's words after "options".
bool parseOptions(const std::vector<std::string_view>& w, MATCHOPTIONS& o, std::string& why) {
  bool players = false, seed = false;
  for (size_t i = 1; i < w.size(); ++i) {
    const size_t eq = w[i].find('=');
    if (eq == std::string_view::npos) {
      why = "expected NAME=VALUE, not " + quoted(w[i]);
      return false;
    }
    const std::string_view name = w[i].substr(0, eq), value = w[i].substr(eq + 1);
    for (size_t j = 1; j < i; ++j)
      if (w[j].substr(0, w[j].find('=')) == name) {
        why = std::string(name) + "= twice";
        return false;
      }
    uint32_t n = 0;
    int k = -1;
    if (name == "players") {
      std::string reason;
      if (!MATCH_parseSlotList(value, true, o, reason)) {
        why = "players: " + reason;
        return false;
      }
      players = true;
    } else if (name == "rules" && (k = pick(value, rulesnames, 2)) >= 0) {
      o.rules = uint8_t(k);
    } else if (name == "start" && (k = pick(value, startnames, 2)) >= 0) {
      o.start = uint8_t(k);
    } else if (name == "dark" && (k = pick(value, darknames, 2)) >= 0) {
      o.dark = uint8_t(k);
    } else if (name == "wins" && decimal(value, 1, 9, n)) {
      o.wins = int16_t(n);
    } else if (name == "time" && decimal(value, 30, 600, n)) {
      o.time = int16_t(n);
    } else if (name == "seed" && decimal(value, 0, 4294967295u, n)) {
      o.seed = n;
      seed = true;
    } else {
      why = "bad option " + quoted(w[i]);
      return false;
    }
  }
  if (!players || !seed) {
    why = std::string("the options line lacks ") + (players ? "seed=" : "players=");
    return false;
  }
  // As the command line: a match is played by two or more.
  int16_t playing = 0;
  for (int16_t i = 0; i < o.nrofslots; ++i) playing += o.slots[i].kind != SLOT_OFF;
  if (o.rules == RULES_MATCH && playing < 2) {
    why = "players: a match needs at least two players";
    return false;
  }
  return true;
}

void writeLine(uint32_t tick, uint8_t command, const uint8_t* inputs) {
  std::fprintf(recordfile, "%u %02x", unsigned(tick), unsigned(command));
  for (int16_t i = 0; i < recordslots; ++i) std::fprintf(recordfile, " %02x", unsigned(inputs[i]));
  std::fputc('\n', recordfile);
}

}  // namespace

bool RECORD_open(const std::string& path, std::string& error) {
  recordfile = std::fopen(path.c_str(), "w");
  if (!recordfile) {
    error = "--record " + path + ": " + std::strerror(errno);
    return false;
  }
  recordpath = path;
  // A program that ends another way (its window closed, a fatal error)
  // still leaves a recording that replays: up to there, as if Escape had
  // stopped the match.
  static bool registered = false;
  if (!registered) {
    registered = true;
    std::atexit([] {
      if (recordfile && recordbegun) {
        RECORD_finish(true);
      } else if (recordfile) {
        // Nothing was played: no file of ours is left behind.
        std::fclose(recordfile);
        recordfile = nullptr;
        std::remove(recordpath.c_str());
      }
    });
  }
  return true;
}

bool RECORD_active() { return recordfile != nullptr; }

void RECORD_begin(const MATCHOPTIONS& o) {
  if (!recordfile) return;
  recordbegun = true;
  recordslots = o.nrofslots;
  recordtick = 0;
  havelast = false;
  std::fprintf(recordfile, "%s %d\n", RECORD_MAGIC, RECORD_VERSION);
  std::fprintf(recordfile, "options players=%s rules=%s wins=%d time=%d start=%s dark=%s seed=%u\n",
               MATCH_slotList(o).c_str(), rulesnames[o.rules ? 1 : 0], o.wins, o.time, startnames[o.start ? 1 : 0],
               darknames[o.dark ? 1 : 0], unsigned(o.seed));
  // An arena of a map file goes along whole, so that the replay plays on it.
  const MAPDATA& map = MAP_current();
  if (std::memcmp(&map, &MAP_builtin(), sizeof map) != 0) {
    const std::string text = MAP_write(map);
    for (size_t at = 0; at < text.size();) {
      const size_t nl = text.find('\n', at);
      std::fprintf(recordfile, "map %s\n", text.substr(at, nl - at).c_str());
      at = nl + 1;
    }
  }
  std::fprintf(recordfile, "# tick command input... (hex), a line when something changed\n");
}

void RECORD_tick(uint8_t command, const uint8_t* inputs, int16_t count) {
  if (!recordfile) return;
  ++recordtick;
  uint8_t in[MATCH_MAXSLOTS] = {};
  for (int16_t i = 0; i < count && i < MATCH_MAXSLOTS; ++i) in[i] = inputs[i];
  if (havelast && command == lastcommand && std::memcmp(in, lastinputs, sizeof in) == 0) return;
  writeLine(recordtick, command, in);
  havelast = true;
  lastcommand = command;
  std::memcpy(lastinputs, in, sizeof in);
}

bool RECORD_finish(bool escaped) {
  if (!recordfile) return true;
  std::fprintf(recordfile, "end %u%s\n", unsigned(recordtick), escaped ? " escape" : "");
  const bool failed = std::ferror(recordfile) != 0;
  const bool closed = std::fclose(recordfile) == 0;
  recordfile = nullptr;
  if (failed || !closed) {
    std::fprintf(stderr, "fusebrat: --record %s: the recording could not be written whole\n", recordpath.c_str());
    return false;
  }
  return true;
}

bool REPLAY_parse(const std::string& text, const std::string& name, MATCHOPTIONS& o, std::string& error) {
  entries.clear();
  replayend = 0;
  replayescape = false;
  replaytick = 0;
  replaynext = 0;
  MATCHOPTIONS opts = MATCH_defaultOptions();
  replayhasmap = false;
  std::string maptext;
  int mapline = 0;
  int lineno = 0;
  bool header = false, options = false, ended = false;
  uint32_t lasttick = 0;
  std::string_view rest = text;
  auto fail = [&](const std::string& why) {
    error = "replay file " + name + ", line " + std::to_string(lineno) + ": " + why;
    entries.clear();
    return false;
  };
  while (!rest.empty()) {
    const size_t nl = rest.find('\n');
    std::string_view line = rest.substr(0, nl);
    rest = nl == std::string_view::npos ? std::string_view() : rest.substr(nl + 1);
    ++lineno;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!header) {
      const std::string want = std::string(RECORD_MAGIC) + " " + std::to_string(RECORD_VERSION);
      if (line == want) {
        header = true;
        continue;
      }
      if (line.starts_with(RECORD_MAGIC))
        return fail("a recording of another version (" + quoted(line) + "; this fusebrat reads version " +
                    std::to_string(RECORD_VERSION) + ")");
      return fail("not a fusebrat recording (it starts " + quoted(line.substr(0, 40)) + ")");
    }
    if (line.empty() || line.front() == '#') continue;
    if (ended) return fail("more after the end line");
    if (line.starts_with("map ")) {
      if (!options || !entries.empty()) return fail("a map line goes between the options line and the first tick");
      if (!mapline) mapline = lineno;
      maptext.append(line.substr(4)).append("\n");
      continue;
    }
    const std::vector<std::string_view> w = words(line);
    if (w.empty()) continue;
    if (!options) {
      if (w[0] != "options") return fail("expected the options line, not " + quoted(line.substr(0, 40)));
      std::string why;
      if (!parseOptions(w, opts, why)) return fail(why);
      options = true;
      continue;
    }
    if (w[0] == "end") {
      uint32_t t = 0;
      if (w.size() < 2 || w.size() > 3 || !decimal(w[1], 0, 0xFFFFFFFFu, t) || (w.size() == 3 && w[2] != "escape"))
        return fail("expected end TICK [escape], not " + quoted(line.substr(0, 40)));
      if (t < lasttick) return fail("the end tick " + std::to_string(t) + " comes before the last line's tick");
      replayend = t;
      replayescape = w.size() == 3;
      ended = true;
      continue;
    }
    ENTRY e{};
    if (!decimal(w[0], 1, 0xFFFFFFFFu, e.tick)) return fail("expected a tick number, not " + quoted(w[0]));
    if (e.tick <= lasttick) return fail("tick " + std::to_string(e.tick) + " does not come after tick " + std::to_string(lasttick));
    if (int(w.size()) != 2 + opts.nrofslots)
      return fail("expected the tick, the command and " + std::to_string(opts.nrofslots) + " inputs, not " +
                  std::to_string(w.size()) + " words");
    if (!hexByte(w[1], e.command)) return fail("expected a command as two hex digits, not " + quoted(w[1]));
    for (int16_t i = 0; i < opts.nrofslots; ++i)
      if (!hexByte(w[2 + size_t(i)], e.inputs[i])) return fail("expected an input as two hex digits, not " + quoted(w[2 + size_t(i)]));
    entries.push_back(e);
    lasttick = e.tick;
  }
  ++lineno;  // what is missing would come after the last line
  if (!header) return fail("the file is empty");
  if (!options) return fail("the file ends before the options line");
  if (!ended) return fail("the file ends without its end line (a recording cut short?)");
  if (!maptext.empty()) {
    std::string why;
    if (!MAP_parse(maptext.data(), maptext.size(), "its map", replaymap, why)) {
      lineno = mapline;
      return fail(why);
    }
    replayhasmap = true;
  }
  o = opts;
  return true;
}

bool REPLAY_load(const std::string& path, MATCHOPTIONS& o, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "replay file " + path + ": " + std::strerror(errno);
    return false;
  }
  // A recording is a few hundred kilobytes; a device that never ends is none.
  constexpr size_t LIMIT = size_t(64) << 20;
  std::string text;
  char buffer[65536];
  while (in) {
    in.read(buffer, sizeof buffer);
    text.append(buffer, size_t(in.gcount()));
    if (text.size() > LIMIT) {
      error = "replay file " + path + ": larger than 64 MB";
      return false;
    }
  }
  if (in.bad()) {
    error = "replay file " + path + ": cannot be read";
    return false;
  }
  return REPLAY_parse(text, path, o, error);
}

bool REPLAY_hasMap() { return replayhasmap; }
const MAPDATA& REPLAY_map() { return replaymap; }

bool REPLAY_nextTick() {
  if (replaytick >= replayend) return false;
  ++replaytick;
  if (replaynext < entries.size() && entries[replaynext].tick == replaytick) current = entries[replaynext++];
  return true;
}

uint8_t REPLAY_command() { return current.command; }
uint8_t REPLAY_input(int16_t slot) { return slot >= 0 && slot < MATCH_MAXSLOTS ? current.inputs[slot] : 0; }
bool REPLAY_escaped() { return replayescape; }
uint32_t REPLAY_length() { return replayend; }
