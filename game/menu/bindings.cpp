#include "game/menu/bindings.h"

#include <cstdio>

#include "game/match/input.h"
#include "pc/script.h"

const char* const bindactionnames[NROFBINDACTIONS] = {"up", "down", "left", "right", "bomb", "ignite"};

namespace {

// Keys the game reads for itself in a match, by what they do.
struct GAMEKEY {
  uint8_t code;
  const char* does;
};
constexpr GAMEKEY gamekeys[] = {
    {0x31, "sets normal weather"}, {0x1F, "sets snow"},           {0x13, "sets rain"},
    {0x14, "sets a storm"},        {0x30, "wobbles the view"},    {0x2C, "zooms the view"},
    {0x58, "shows the plain view"}, {0x39, "pauses"},             {0x0C, "zooms out"},
    {0x0D, "zooms in"},            {0x32, "walks the walker"},    {0x25, "walks the walker"},
    {0x44, "clears the dark rows"}, {0x57, "darkens the rows"},
};

const char* gameKeyDoes(uint8_t code) {
  for (const GAMEKEY& k : gamekeys)
    if (k.code == code) return k.does;
  return nullptr;
}

std::vector<pc::SettingChange> changesBetween(const pc::KeyMap& from, const pc::KeyMap& to) {
  std::vector<pc::SettingChange> changes;
  const pc::KeyMap plain = pc::defaultKeyMap();
  for (int h = 1; h < 256; ++h) {
    if (from[size_t(h)] == to[size_t(h)] || plain[size_t(h)] == 0) continue;
    const uint8_t sends = to[size_t(h)];
    // A key back at itself needs no line.
    std::string value = sends == plain[size_t(h)] ? "" : sends == 0 ? "none" : BIND_keyName(sends);
    changes.push_back({"key " + BIND_keyName(uint8_t(h)), value});
  }
  return changes;
}

}  // namespace

uint8_t BIND_pcKey(int16_t set, BINDACTION action) {
  if (set < 0 || set >= MATCH_CONTROLSETS) return 0;
  const KEYSET& k = controlsets[set];
  switch (action) {
    case BIND_UP: return uint8_t(k.upkey);
    case BIND_DOWN: return uint8_t(k.downkey);
    case BIND_LEFT: return uint8_t(k.leftkey);
    case BIND_RIGHT: return uint8_t(k.rightkey);
    case BIND_BOMB: return uint8_t(k.bombkey);
    case BIND_IGNITE: return uint8_t(k.ignitekey);
    case NROFBINDACTIONS: break;
  }
  return 0;
}

bool BIND_actionOf(uint8_t pckey, int16_t& set, BINDACTION& action) {
  for (int16_t s = 0; s < MATCH_CONTROLSETS; ++s)
    for (int a = 0; a < NROFBINDACTIONS; ++a)
      if (pckey != 0 && BIND_pcKey(s, BINDACTION(a)) == pckey) {
        set = s;
        action = BINDACTION(a);
        return true;
      }
  return false;
}

uint8_t BIND_hostKeyOf(const pc::KeyMap& map, uint8_t pckey) {
  if (pckey == 0) return 0;
  // The key at the PC key's own place first, as a user reads the keyboard.
  if (map[pckey] == pckey) return pckey;
  for (int h = 1; h < 256; ++h)
    if (map[size_t(h)] == pckey) return uint8_t(h);
  return 0;
}

std::string BIND_keyName(uint8_t code) {
  int count = 0;
  const pc::KeyName* names = pc::keyNames(&count);
  for (int i = 0; i < count; ++i)
    if (names[i].code == code) return names[i].name;
  char hex[8];
  std::snprintf(hex, sizeof hex, "0x%02X", code);
  return hex;
}

BINDRESULT BIND_bind(const pc::KeyMap& map, int16_t set, BINDACTION action, uint8_t host) {
  BINDRESULT r{map, {}, "", ""};
  const uint8_t pckey = BIND_pcKey(set, action);
  if (pckey == 0 || host == 0) return r;
  // The keys that steer the menu itself: with them bound, it could not be left.
  if (host == 0x1C || host == 0x9C || host == 0x01) {
    r.refused = BIND_keyName(host) + " is the menu's: choose another key";
    return r;
  }
  const uint8_t before = map[host];
  for (int h = 1; h < 256; ++h)
    if (r.map[size_t(h)] == pckey && h != host) r.map[size_t(h)] = 0;
  r.map[host] = pckey;
  const std::string name = BIND_keyName(host);
  int16_t otherset;
  BINDACTION other;
  if (before != pckey && BIND_actionOf(before, otherset, other)) {
    const bool left = BIND_hostKeyOf(r.map, before) != 0;
    r.conflict = name + " was keys " + std::to_string(otherset + 1) + " " + bindactionnames[other] +
                 (left ? "" : ": that has no key now");
  } else if (before != pckey && before != 0) {
    if (const char* does = gameKeyDoes(before)) r.conflict = name + " no longer " + does;
  }
  r.changes = changesBetween(map, r.map);
  return r;
}

BINDRESULT BIND_defaults(const pc::KeyMap& map) {
  BINDRESULT r{pc::defaultKeyMap(), {}, "", ""};
  r.changes = changesBetween(map, r.map);
  return r;
}
