/*
 * Turns the program's arguments into a FUSEBRATCOMMAND, driven by one table that serves parsing,
 * error texts, duplicate detection and the help. For each argument the parser finds the row,
 * settles where the value comes from and hands it to the row's routine, which stores it or leaves
 * a reason. Combinations are judged only after the last argument, so the order of the options does
 * not affect them. The caller passes a fresh command: fields no option writes keep their defaults,
 * and the bits in `given` tell a default from a typed value.
 */
#include "game/fusebrat/cmdline.h"

#include <cstring>

namespace {

std::string quoted(std::string_view s) { return "\"" + std::string(s) + "\""; }

// A whole number from `low` to `high`, digits only.
bool number(std::string_view text, uint32_t low, uint32_t high, uint32_t& out) {
  // Ten digits hold the highest limit, 4294967295, and even 9999999999 fits the 64-bit sum, so it
  // cannot wrap. Leading zeros count towards the ten.
  if (text.empty() || text.size() > 10) return false;
  uint64_t v = 0;
  for (char ch : text) {
    if (ch < '0' || ch > '9') return false;
    v = v * 10 + uint64_t(ch - '0');
  }
  // Compared in 64 bits before the narrowing: 4294967296 is refused here instead of becoming 0.
  if (v < low || v > high) return false;
  out = uint32_t(v);
  return true;
}

// Leaves `out` unwritten on failure, so callers with an uninitialised number must return before
// reading it.
bool wholeNumber(const char* option, std::string_view text, uint32_t low, uint32_t high, uint32_t& out,
                 std::string& why) {
  if (number(text, low, high, out)) return true;
  why = std::string("--") + option + " must be a whole number from " + std::to_string(low) + " to " +
        std::to_string(high) + ", not " + quoted(text);
  return false;
}

// The position of the word is the value stored, 0 for `first` and 1 for `second`; swapping the two
// in a call reverses the option.
bool oneOf(const char* option, std::string_view text, const char* first, const char* second, uint8_t& out,
           std::string& why) {
  if (text == first) {
    out = 0;
  } else if (text == second) {
    out = 1;
  } else {
    why = std::string("--") + option + " must be " + first + " or " + second + ", not " + quoted(text);
    return false;
  }
  return true;
}

bool takePlayers(std::string_view v, FUSEBRATCOMMAND& c, std::string& why) {
  if (MATCH_parseSlotList(v, false, c.options, why)) return true;
  why = "--players: " + why;
  return false;
}
bool takeRules(std::string_view v, FUSEBRATCOMMAND& c, std::string& why) {
  return oneOf("rules", v, "match", "classic", c.options.rules, why);
}
bool takeWins(std::string_view v, FUSEBRATCOMMAND& c, std::string& why) {
  uint32_t n;
  if (!wholeNumber("wins", v, 1, 9, n, why)) return false;
  c.options.wins = int16_t(n);
  return true;
}
bool takeTime(std::string_view v, FUSEBRATCOMMAND& c, std::string& why) {
  uint32_t n;
  if (!wholeNumber("time", v, 30, 600, n, why)) return false;
  // The limit of 600 keeps this narrowing lossless; a raised limit must stay within 32767.
  c.options.time = int16_t(n);
  return true;
}
bool takeStart(std::string_view v, FUSEBRATCOMMAND& c, std::string& why) {
  return oneOf("start", v, "standard", "boosted", c.options.start, why);
}
bool takeDark(std::string_view v, FUSEBRATCOMMAND& c, std::string& why) {
  uint8_t off;
  if (!oneOf("dark", v, "on", "off", off, why)) return false;
  // oneOf numbers "on" as 0 and "off" as 1, the reverse of the field, hence the flip: --dark on
  // gives off = 0 and dark = 1.
  c.options.dark = off ? 0 : 1;
  return true;
}
bool takeSeed(std::string_view v, FUSEBRATCOMMAND& c, std::string& why) {
  uint32_t n;
  if (!wholeNumber("seed", v, 0, 4294967295u, n, why)) return false;
  c.options.seed = n;
  // 0 is a valid seed, so the number alone cannot show whether one was given; main takes the clock
  // only while this is false.
  c.seedgiven = true;
  return true;
}
bool takeFile(const char* option, std::string_view v, std::string& to, std::string& why) {
  // An empty name stands for "not given" in these fields, so --record= would otherwise pass as no
  // recording at all. Whether the file can be opened is not tested here.
  if (v.empty()) {
    why = std::string("--") + option + " needs a file name";
    return false;
  }
  to = std::string(v);
  return true;
}
bool takeRecord(std::string_view v, FUSEBRATCOMMAND& c, std::string& why) {
  return takeFile("record", v, c.record, why);
}
bool takeReplay(std::string_view v, FUSEBRATCOMMAND& c, std::string& why) {
  return takeFile("replay", v, c.replay, why);
}
bool takeMap(std::string_view v, FUSEBRATCOMMAND& c, std::string& why) {
  return takeFile("map", v, c.map, why);
}
bool takeNet(std::string_view v, FUSEBRATCOMMAND& c, std::string& why) {
  uint32_t n;
  if (!wholeNumber("net", v, 2, 4, n, why)) return false;
  c.net = int16_t(n);
  return true;
}

bool takeMenu(std::string_view, FUSEBRATCOMMAND& c, std::string&) {
  c.menu = true;
  return true;
}

struct OPTIONROW {
  const char* name;   // after the two dashes
  const char* value;  // the value's name in the help; null: a flag
  const char* help;
  bool (*take)(std::string_view value, FUSEBRATCOMMAND& c, std::string& why);
  bool matchoption;  // part of the match's options (a replay file holds its own)
};

// A row's index is its bit in `given`, and the help prints in this order. Rows may be moved, since
// checkTogether finds "players" by name, but renaming that row would make findRow return -1 there,
// an invalid shift.
constexpr OPTIONROW rows[] = {
    {"players", "LIST",
     "1 to 4 comma-separated slots in player order: keys1, keys2, pad1 ... pad4, bot (bot:easy, bot:hard),"
     " off (default keys1,keys2)",
     takePlayers, true},
    {"rules", "match|classic", "match: flames catch players (default); classic: nobody is ever hurt",
     takeRules, true},
    {"wins", "N", "round wins that take the match, 1 to 9 (default 3)", takeWins, true},
    {"time", "S", "seconds of a round before sudden death, 30 to 600 (default 150)", takeTime, true},
    {"start", "standard|boosted",
     "standard: one bomb, range 1, no pushing (default); boosted: 30 bombs, range 15, pushing", takeStart,
     true},
    {"dark", "on|off", "the darkened lower rows of the arena (default on)", takeDark, true},
    {"seed", "N", "the random generator's start (default: from the clock; printed at start)", takeSeed, true},
    {"map", "FILE",
     "the arena: a map file, or the name of one in $XDG_DATA_HOME/fusebrat/maps or the installed maps"
     " (default: the built-in arena, classic.map)",
     takeMap, true},
    {"record", "FILE", "write the options, the seed and every player's input to FILE", takeRecord, false},
    {"replay", "FILE", "play the match recorded in FILE again, tick for tick", takeReplay, false},
    {"net", "N",
     "a network game of N players in all (2 to 4), this station's players the slots of --players;"
     " it plays with FUSEBRAT_NETPLAY=1",
     takeNet, true},
    {"menu", nullptr,
     "open the title menu (as without options), the match options given its first choices;"
     " a --seed given plays every match of the run with that seed",
     takeMenu, false},
};
constexpr int NROFROWS = int(sizeof rows / sizeof rows[0]);
static_assert(NROFROWS <= 32, "FUSEBRATCOMMAND::given has a bit per row");

int findRow(std::string_view name) {
  for (int i = 0; i < NROFROWS; ++i)
    if (name == rows[i].name) return i;
  return -1;
}

// What the options say together, once all are read.
bool checkTogether(FUSEBRATCOMMAND& c, std::string& error) {
  if (!c.record.empty() && !c.replay.empty()) {
    error = "--record and --replay cannot be used together";
    return false;
  }
  if (c.menu && (!c.record.empty() || !c.replay.empty() || c.net > 0)) {
    error = std::string("--menu cannot be used with --") +
            (!c.record.empty() ? "record" : !c.replay.empty() ? "replay" : "net") +
            " (the menu starts its matches itself)";
    return false;
  }
  // The file's options are loaded after parsing, so match options typed beside it are refused, and
  // the early return skips the player counts, which would only judge defaults.
  if (!c.replay.empty()) {
    for (int i = 0; i < NROFROWS; ++i)
      if ((c.given & (1u << i)) && rows[i].matchoption) {
        error = std::string("--") + rows[i].name + " cannot be used with --replay (the file holds the match's options)";
        return false;
      }
    return true;
  }
  if (c.menu && !(c.given & (1u << findRow("players")))) {
    // A new player's first match from the menu: one at the keys against three computers.
    c.options.nrofslots = MATCH_MAXSLOTS;
    c.options.slots[0] = MATCHSLOT{SLOT_KEYS1, BOT_NORMAL};
    for (int16_t i = 1; i < MATCH_MAXSLOTS; ++i) c.options.slots[i] = MATCHSLOT{SLOT_BOT, BOT_NORMAL};
  }
  if (c.net > 0 && !(c.given & (1u << findRow("players")))) {
    // A station of a network game plays with the first control set unless told otherwise.
    c.options.nrofslots = 1;
    // The default list also fills the second slot with keys2; it is switched off to agree with the
    // count of one.
    c.options.slots[1] = MATCHSLOT{SLOT_OFF, BOT_NORMAL};
  }
  // Counted only now, after the defaults above have replaced the slots.
  const int16_t players = MATCH_playerCount(c.options);
  if (c.net > 0) {
    int16_t here = 0;
    // A station's own players: at its keys or pads, or computer players
    // (which every station computes alike).
    for (int16_t i = 0; i < c.options.nrofslots; ++i)
      if (MATCH_isStationKind(c.options.slots[i].kind)) ++here;
    if (here < 1 || here > 2) {
      error = "--net: a station has 1 or 2 players of its own in --players, not " + std::to_string(here);
      return false;
    }
    // At least one player must come from another station: two here with --net 2 is refused, with
    // --net 3 it passes.
    if (here >= c.net) {
      error = "--net " + std::to_string(c.net) + ": more players than this station's " + std::to_string(here) +
              " are needed";
      return false;
    }
    return true;
  }
  // Not reached by network games, where one local player is enough. With --menu it still applies,
  // so --menu --players keys1 is refused.
  if (c.options.rules == RULES_MATCH && players < 2) {
    error = "--players: a match needs at least two players (or --rules classic)";
    return false;
  }
  return true;
}

}  // namespace

const char* const FUSEBRAT_USAGE = "usage: fusebrat [OPTIONS]  (fusebrat --help lists them; see fusebrat(6))";

// Stops at the first argument that decides the outcome: --help wins over a mistake after it, but
// not over one before it. After a refusal `c` may be partly filled.
CMDLINE FUSEBRAT_parseCommandLine(int argc, char** argv, FUSEBRATCOMMAND& c, std::string& error) {
  if (argc <= 1) c.menu = true;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") return CMDLINE::help;
    if (arg == "--version") return CMDLINE::version;
    if (!arg.starts_with("--") || arg.size() == 2) {
      // A bare word or "--" alone is an unexpected argument; something like -x is an unknown
      // option.
      error = arg == "--" || !arg.starts_with("-") ? "unexpected argument " + quoted(arg)
                                                   : "unknown option " + quoted(arg);
      return CMDLINE::refused;
    }
    std::string_view name = arg.substr(2);
    std::string_view value;
    // Kept apart from `value` because --seed= has an inline value that is empty; testing for
    // emptiness would make it swallow the next argument.
    bool inline_value = false;
    // Splits at the first equals sign, so --map=a=b gives the name map and the value a=b.
    if (const size_t eq = name.find('='); eq != std::string_view::npos) {
      value = name.substr(eq + 1);
      name = name.substr(0, eq);
      inline_value = true;
    }
    const int r = findRow(name);
    if (r < 0) {
      // --help=x fails the exact comparison above and has no row, so it ends up here.
      error = name == "help" || name == "version" ? "--" + std::string(name) + " takes no value"
                                                  : "unknown option " + quoted("--" + std::string(name));
      return CMDLINE::refused;
    }
    if (!rows[r].value) {
      if (inline_value) {
        error = std::string("--") + rows[r].name + " takes no value";
        return CMDLINE::refused;
      }
    } else if (!inline_value) {
      if (i + 1 >= argc) {
        error = std::string("--") + rows[r].name + " needs a value (" + rows[r].value + ")";
        return CMDLINE::refused;
      }
      // The next argument is taken whatever it looks like, even with leading dashes, and the
      // increment keeps the loop from reading it as an option.
      value = argv[++i];
    }
    // Tested before the value is taken, so a repeated option never overwrites the first one.
    if (c.given & (1u << r)) {
      error = std::string("--") + rows[r].name + " is given twice";
      return CMDLINE::refused;
    }
    c.given |= 1u << r;
    if (!rows[r].take(value, c, error)) return CMDLINE::refused;
  }
  return checkTogether(c, error) ? CMDLINE::play : CMDLINE::refused;
}

void FUSEBRAT_printHelp(std::FILE* out) {
  std::fprintf(out, "usage: fusebrat [OPTIONS]\n\n");
  std::fprintf(out,
               "Plays a match of Fuse-Brat at once: rounds until a player has won enough of them.\n"
               "Without options (or with --menu) it opens the title menu instead.\n\n");
  for (const OPTIONROW& r : rows) {
    std::string head = std::string("  --") + r.name + (r.value ? std::string(" ") + r.value : "");
    // The width pads but never cuts: "  --wins N" is 10 characters and gets 18 spaces more, while
    // a head over 28 would push its help text to the right.
    std::fprintf(out, "%-28s %s\n", head.c_str(), r.help);
  }
  // These two have no row, as the parser answers them before the table lookup, so their lines are
  // written by hand.
  std::fprintf(out, "%-28s %s\n", "  --help", "print this and exit");
  std::fprintf(out, "%-28s %s\n", "  --version", "print the version and exit");
  std::fprintf(out,
               "\nThe settings file and the FUSEBRAT_ variables work as for the game (see fusebrat(6)).\n");
}

void FUSEBRAT_printVersion(std::FILE* out) { std::fprintf(out, "fusebrat (Fuse-Brat) V0.0\n"); }
