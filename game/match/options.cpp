/*
 * Turns match options into two outside forms and back: the fixed byte record that stations of a
 * network game exchange, and the comma-separated slot list that a player types. Both readers check
 * the whole input before they write to the caller's options, so a refused record or list leaves
 * them as they were. A record carries the slot count and up to two station players, but decoding
 * leaves the slot table alone. Names and slots are matched through one table, which parsing and
 * printing share.
 */
#include "game/match/options.h"

MATCHOPTIONS matchoptions{};

namespace {
constexpr int16_t MINWINS = 1, MAXWINS = 9;
constexpr int16_t MINTIME = 30, MAXTIME = 600;

// Record layout.
constexpr int R_VERSION = 0, R_RULES = 1, R_WINS = 2, R_START = 3, R_DARK = 4, R_TIME = 5, R_SEED = 7,
              R_SLOTS = 11, R_STATIONPLAYERS = 12;
}  // namespace

MATCHOPTIONS MATCH_defaultOptions() {
  // Value initialisation leaves the slots past the first two at kind 0, which is SLOT_OFF.
  MATCHOPTIONS o{};
  o.active = 0;
  o.rules = RULES_MATCH;
  o.nrofslots = 2;
  o.slots[0] = MATCHSLOT{SLOT_KEYS1, BOT_NORMAL};
  o.slots[1] = MATCHSLOT{SLOT_KEYS2, BOT_NORMAL};
  o.wins = 3;
  o.time = 150;
  o.start = START_STANDARD;
  o.dark = 1;
  o.seed = 0;
  return o;
}

int16_t MATCH_playerCount(const MATCHOPTIONS& o) {
  int16_t n = 0;
  for (int16_t i = 0; i < o.nrofslots && i < MATCH_MAXSLOTS; ++i)
    if (o.slots[i].kind != SLOT_OFF) ++n;
  return n;
}

void MATCH_encodeOptions(const MATCHOPTIONS& o, uint8_t record[MATCH_RECORDSIZE]) {
  // Bytes no field fills, such as 14 and 15, go out as 0, so equal options give equal records.
  for (int i = 0; i < MATCH_RECORDSIZE; ++i) record[i] = 0;
  record[R_VERSION] = MATCH_RECORDVERSION;
  record[R_RULES] = o.rules;
  record[R_WINS] = uint8_t(o.wins);
  record[R_START] = o.start;
  record[R_DARK] = o.dark;
  // Low byte first: 600 seconds is 0x258, stored as 0x58 and then 0x02.
  record[R_TIME] = uint8_t(o.time);
  record[R_TIME + 1] = uint8_t(uint16_t(o.time) >> 8);
  for (int i = 0; i < 4; ++i) record[R_SEED + i] = uint8_t(o.seed >> (8 * i));
  record[R_SLOTS] = uint8_t(o.nrofslots);
  // Counts station players, not slots: off and remote slots take no place, so keys1,off,bot puts
  // the bot in byte 13. A third station player is not recorded.
  int16_t place = 0;
  for (int16_t i = 0; i < o.nrofslots && i < MATCH_MAXSLOTS && place < 2; ++i)
    if (MATCH_isStationKind(o.slots[i].kind))
      record[R_STATIONPLAYERS + place++] = o.slots[i].kind == SLOT_BOT ? uint8_t(1 + o.slots[i].level) : 0;
}

// A 0 byte, a level above BOT_HARD and a place other than 0 or 1 all come back as SLOT_REMOTE. An
// absent second player reads the same, so the caller has to know how many players the station has.
MATCHSLOT MATCH_stationPlayer(const uint8_t record[MATCH_RECORDSIZE], int16_t place) {
  const uint8_t v = place >= 0 && place < 2 ? record[R_STATIONPLAYERS + place] : 0;
  if (v >= 1 && v <= 1 + BOT_HARD) return MATCHSLOT{SLOT_BOT, uint8_t(v - 1)};
  return MATCHSLOT{SLOT_REMOTE, BOT_NORMAL};
}

bool MATCH_decodeOptions(const uint8_t record[MATCH_RECORDSIZE], MATCHOPTIONS& o) {
  if (record[R_VERSION] != MATCH_RECORDVERSION) return false;
  const uint8_t rules = record[R_RULES], start = record[R_START], dark = record[R_DARK];
  const int16_t wins = record[R_WINS];
  // A high byte of 0x80 or more makes this negative, which the MINTIME test then refuses.
  const int16_t time = int16_t(record[R_TIME] | record[R_TIME + 1] << 8);
  const int16_t slots = record[R_SLOTS];
  if (rules > RULES_CLASSIC || start > START_BOOSTED || dark > 1 || wins < MINWINS || wins > MAXWINS ||
      time < MINTIME || time > MAXTIME || slots < 1 || slots > MATCH_MAXSLOTS)
    return false;
  uint32_t seed = 0;
  for (int i = 0; i < 4; ++i) seed |= uint32_t(record[R_SEED + i]) << (8 * i);
  o.rules = rules;
  o.wins = wins;
  o.time = time;
  o.start = start;
  o.dark = dark;
  o.seed = seed;
  return true;
}

namespace {
struct SLOTNAME {
  const char* name;
  MATCHSLOT slot;
};
// Order matters for printing: the first match wins, so a normal bot prints as "bot" although
// "bot:normal" parses to the same slot.
constexpr SLOTNAME slotnames[] = {
    {"off", {SLOT_OFF, BOT_NORMAL}},      {"keys1", {SLOT_KEYS1, BOT_NORMAL}},  {"keys2", {SLOT_KEYS2, BOT_NORMAL}},
    {"pad1", {SLOT_PAD1, BOT_NORMAL}},    {"pad2", {SLOT_PAD2, BOT_NORMAL}},    {"pad3", {SLOT_PAD3, BOT_NORMAL}},
    {"pad4", {SLOT_PAD4, BOT_NORMAL}},    {"bot", {SLOT_BOT, BOT_NORMAL}},      {"bot:easy", {SLOT_BOT, BOT_EASY}},
    {"bot:normal", {SLOT_BOT, BOT_NORMAL}}, {"bot:hard", {SLOT_BOT, BOT_HARD}}, {"net", {SLOT_REMOTE, BOT_NORMAL}},
};

std::string quoted(std::string_view s) { return "\"" + std::string(s) + "\""; }

bool parseSlot(std::string_view text, bool remote, MATCHSLOT& slot, std::string& why) {
  for (const SLOTNAME& n : slotnames)
    if (text == n.name && (n.slot.kind != SLOT_REMOTE || remote)) {
      slot = n.slot;
      return true;
    }
  why = "unknown slot " + quoted(text) + " (slots: keys1, keys2, pad1, pad2, pad3, pad4, bot, bot:easy, bot:hard, off)";
  return false;
}
}  // namespace

const char* MATCH_slotName(const MATCHSLOT& s) {
  for (const SLOTNAME& n : slotnames)
    if (n.slot.kind == s.kind && (s.kind != SLOT_BOT || n.slot.level == s.level)) return n.name;
  return "?";
}

bool MATCH_parseSlotList(std::string_view list, bool remote, MATCHOPTIONS& o, std::string& why) {
  MATCHSLOT slots[MATCH_MAXSLOTS];
  int16_t n = 0;
  const std::string_view whole = list;
  for (;;) {
    const size_t comma = list.find(',');
    const std::string_view item = list.substr(0, comma);
    // Tested before parseSlot writes to slots[n], so a fifth name cannot land past the array.
    if (n == MATCH_MAXSLOTS) {
      why = "at most " + std::to_string(MATCH_MAXSLOTS) + " slots, not more (" + quoted(whole) + ")";
      return false;
    }
    // Also catches an empty list and a trailing comma, as in "keys1,".
    if (item.empty()) {
      why = "an empty slot in " + quoted(whole) + " (name it off to leave a player out)";
      return false;
    }
    if (!parseSlot(item, remote, slots[n], why)) return false;
    ++n;
    if (comma == std::string_view::npos) break;
    list = list.substr(comma + 1);
  }
  int16_t players = 0;
  for (int16_t i = 0; i < n; ++i) {
    if (slots[i].kind != SLOT_OFF) ++players;
    const int16_t set = MATCH_controlSetOf(slots[i].kind);
    // Compares each slot with those before it. Bots, remote and off slots have set -1 and may
    // repeat; keys1 and pad1 both have set 0 and clash.
    for (int16_t j = 0; j < i && set >= 0; ++j) {
      if (MATCH_controlSetOf(slots[j].kind) != set) continue;
      if (slots[j].kind == slots[i].kind)
        why = std::string(MATCH_slotName(slots[i])) + " twice";
      else
        why = std::string(MATCH_slotName(slots[j])) + " and " + MATCH_slotName(slots[i]) +
              " play with the same keys (pad N sends the keys of control set N: beside keys1 and keys2,"
              " use pad3 and pad4)";
      return false;
    }
  }
  if (players == 0) {
    why = "nobody plays (every slot is off)";
    return false;
  }
  o.nrofslots = n;
  // Slots past the list are switched off, so none keeps a player from earlier options.
  for (int16_t i = 0; i < MATCH_MAXSLOTS; ++i) o.slots[i] = i < n ? slots[i] : MATCHSLOT{SLOT_OFF, BOT_NORMAL};
  return true;
}

std::string MATCH_slotList(const MATCHOPTIONS& o) {
  std::string list;
  for (int16_t i = 0; i < o.nrofslots; ++i) list += (i ? "," : "") + std::string(MATCH_slotName(o.slots[i]));
  return list;
}
