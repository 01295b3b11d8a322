#include "game/menu/menu.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "game/maps/map.h"
#include "game/match/input.h"
#include "game/match/netmatch.h"
#include "game/menu/bindings.h"
#include "game/menu/menudraw.h"
#include "game/net/agree.h"
#include "game/net/connect.h"
#include "game/net/ipx.h"
#include "game/net/reset.h"
#include "game/platform/keyboard.h"
#include "game/sound/sound.h"
#include "game/world/happen.h"
#include "pc/pc.h"
#include "pc/settings.h"

MENUCHOICES menuchoices{};

namespace {

using namespace menudraw;

// ---- Screens and rows --------------------------------------------------------------

enum SCREEN : uint8_t {
  SCR_TITLE, SCR_PLAY, SCR_NETWORK, SCR_INTERNET, SCR_CONNECTING, SCR_SETTINGS, SCR_KEYS, NROFSCREENS
};

enum ROW : uint8_t {
  R_PLAY, R_NETWORK, R_SETTINGS, R_HELP, R_QUIT,
  R_SLOT1, R_SLOT2, R_SLOT3, R_SLOT4, R_RULES, R_WINS, R_TIME, R_START, R_DARK, R_ARENA, R_GO,
  R_NETWHERE, R_NETPLAYERS, R_NETHERE, R_CONNECT, R_NETADDRESS, R_NETROOM, R_NETPASSWORD, R_NETHOST, R_NETJOIN,
  R_NETFOUND, R_STATION1, R_STATION2, R_STATION3, R_STATION4, R_NETCANCEL,
  R_KEYS, R_SCALE, R_SCALING, R_FULLSCREEN, R_SOUND, R_EFFECTS, R_MUSIC, R_GAMEPADS,
  R_KEYSET, R_BINDUP, R_BINDDOWN, R_BINDLEFT, R_BINDRIGHT, R_BINDBOMB, R_BINDIGNITE, R_KEYDEFAULTS,
  R_BACK,
};

struct SCREENROWS {
  const char* title;
  const ROW* rows;
  int16_t count;
};

constexpr ROW titlerows[] = {R_PLAY, R_NETWORK, R_SETTINGS, R_HELP, R_QUIT};
constexpr ROW playrows[] = {R_SLOT1, R_SLOT2, R_SLOT3, R_SLOT4, R_RULES, R_WINS,
                            R_TIME,  R_START, R_DARK,  R_ARENA, R_GO,    R_BACK};
constexpr ROW networkrows[] = {R_NETWHERE, R_NETPLAYERS, R_NETHERE, R_CONNECT, R_BACK};
constexpr ROW internetrows[] = {R_NETWHERE,    R_NETPLAYERS, R_NETHERE, R_NETADDRESS, R_NETROOM,
                                R_NETPASSWORD, R_NETHOST,    R_NETJOIN, R_BACK};
constexpr ROW connectingrows[] = {R_NETFOUND, R_STATION1, R_STATION2, R_STATION3, R_STATION4, R_NETCANCEL};
constexpr ROW settingsrows[] = {R_KEYS,  R_SCALE, R_SCALING,  R_FULLSCREEN, R_SOUND,
                                R_EFFECTS, R_MUSIC, R_GAMEPADS, R_BACK};
constexpr ROW keysrows[] = {R_KEYSET,    R_BINDUP,    R_BINDDOWN,    R_BINDLEFT, R_BINDRIGHT,
                            R_BINDBOMB,  R_BINDIGNITE, R_KEYDEFAULTS, R_BACK};

constexpr SCREENROWS screens[NROFSCREENS] = {
    {"", titlerows, int16_t(std::size(titlerows))},
    {"play", playrows, int16_t(std::size(playrows))},
    {"network", networkrows, int16_t(std::size(networkrows))},
    {"network", internetrows, int16_t(std::size(internetrows))},
    {"connecting", connectingrows, int16_t(std::size(connectingrows))},
    {"settings", settingsrows, int16_t(std::size(settingsrows))},
    {"keys", keysrows, int16_t(std::size(keysrows))},
};

// What a row does with Enter: changes its value (a choice), or acts.
bool isChoice(ROW r) {
  switch (r) {
    case R_SLOT1: case R_SLOT2: case R_SLOT3: case R_SLOT4: case R_RULES: case R_WINS: case R_TIME:
    case R_START: case R_DARK: case R_ARENA: case R_NETWHERE: case R_NETPLAYERS: case R_NETHERE: case R_SCALE:
    case R_SCALING:
    case R_FULLSCREEN: case R_SOUND: case R_EFFECTS: case R_MUSIC: case R_GAMEPADS: case R_KEYSET:
      return true;
    default: return false;
  }
}

// ---- State ----------------------------------------------------------------------

struct MENUSTATE {
  SCREEN screen = SCR_TITLE;
  int16_t cursor[NROFSCREENS] = {};
  int16_t keyset = 0;          // the control set the keys screen shows
  int8_t binding = -1;         // the action waiting for its key, or -1
  pc::KeyMap bindingmap{};     // the key map while a key is asked for
  std::string message;         // the foot line
  bool messagebad = false;
  uint64_t messagesince = 0;   // the frame it was told (a long one runs through the box from there)
  // Held directions: the frame each went down, for the repeat.
  uint64_t heldsince[4] = {};
  bool held[4] = {};
  // The mouse.
  bool mousethere = false;
  bool mouseshown = false;
  int16_t mousex = 0, mousey = 0;
  int16_t lastmousex = -1, lastmousey = -1;
  // A text being typed into a row (the network's address, room, password), or -1.
  int16_t editrow = -1;
  std::string edittext;
  // The connection: 0 none, 1 the network is set up at the next frame
  // (after the screen has said so), 2 passes until the stations are there,
  // 3 to 5 connected (the screen with every station found stays up for a
  // few frames, so that it reaches the display before the menu is left).
  uint8_t connectstage = 0;
  bool hosting = false;       // the relay runs here (host it here)
  uint64_t connectsince = 0;  // the frame the connection began
  std::string saveproblem;    // the network's choices could not be saved: why
  // The frame the window last changed size (scale, scaling, full screen):
  // the pointer then stands elsewhere on the picture without having moved.
  uint64_t windowchanged = 0;
};
// How long after a change of the window the pointer's new place is only taken, not followed.
constexpr uint64_t WINDOW_SETTLES = 35;  // frames
MENUSTATE st;

// Left and right presses from the driver's handler, with where they were.
volatile uint8_t clicks = 0, rightclicks = 0;
volatile int16_t clickx = 0, clicky = 0;

void mouseEvent(uint16_t condition, uint16_t, int16_t x, int16_t y) {
  if (condition & 2) {
    clicks = uint8_t(clicks + 1);
    clickx = x;
    clicky = y;
  }
  if (condition & 8) rightclicks = uint8_t(rightclicks + 1);
}

struct MAPENTRY {
  std::string file;
  std::string name;
};
std::vector<MAPENTRY> maps;

const SCREENROWS& current() { return screens[st.screen]; }
ROW currentRow() { return current().rows[st.cursor[st.screen]]; }

void tell(const std::string& text, bool bad) {
  if (text != st.message) st.messagesince = pc::frames();
  st.message = text;
  st.messagebad = bad;
}

// A move or a choice is told as the world tells what happens: the sound
// module, listening, plays its effect at the volume it gives it.
void sound(int16_t effect) { HAPPEN_tell(effect == SFX_MENUCHOICE ? HAPPEN_MENUCHOICE : HAPPEN_MENUMOVE); }

// ---- Player slots ---------------------------------------------------------------------

struct KINDCHOICE {
  uint8_t kind, level;
  const char* name;
};
constexpr KINDCHOICE kindchoices[] = {
    {SLOT_KEYS1, BOT_NORMAL, "keys 1"},       {SLOT_KEYS2, BOT_NORMAL, "keys 2"},
    {SLOT_PAD1, BOT_NORMAL, "pad 1"},         {SLOT_PAD2, BOT_NORMAL, "pad 2"},
    {SLOT_PAD3, BOT_NORMAL, "pad 3"},         {SLOT_PAD4, BOT_NORMAL, "pad 4"},
    {SLOT_BOT, BOT_EASY, "computer easy"},    {SLOT_BOT, BOT_NORMAL, "computer normal"},
    {SLOT_BOT, BOT_HARD, "computer hard"},    {SLOT_OFF, BOT_NORMAL, "off"},
};
constexpr int NROFKINDS = int(std::size(kindchoices));

int kindIndex(const MATCHSLOT& s) {
  for (int i = 0; i < NROFKINDS; ++i)
    if (kindchoices[i].kind == s.kind && (s.kind != SLOT_BOT || kindchoices[i].level == s.level)) return i;
  return NROFKINDS - 1;
}

// Another slot plays with the control set of `kind`.
bool setTaken(int16_t slot, uint8_t kind) {
  const int16_t set = MATCH_controlSetOf(kind);
  if (set < 0) return false;
  for (int16_t i = 0; i < MATCH_MAXSLOTS; ++i)
    if (i != slot && MATCH_controlSetOf(menuchoices.options.slots[i].kind) == set) return true;
  return false;
}

bool kindOffered(int16_t slot, const KINDCHOICE& k) {
  if (k.kind == SLOT_BOT) return true;
  return !setTaken(slot, k.kind);
}

void changeSlot(int16_t slot, int dir) {
  MATCHSLOT& s = menuchoices.options.slots[slot];
  int i = kindIndex(s);
  for (int n = 0; n < NROFKINDS; ++n) {
    i = (i + dir + NROFKINDS) % NROFKINDS;
    if (kindOffered(slot, kindchoices[i])) break;
  }
  s = MATCHSLOT{kindchoices[i].kind, kindchoices[i].level};
}

// A control set's bomb key (a pad's A) on the play screen, where no slot
// plays with that set: the first slot that is off (else a computer's) is
// that pad's. True when a slot was claimed.
bool claimSlot(int16_t set) {
  for (int16_t i = 0; i < MATCH_MAXSLOTS; ++i)
    if (MATCH_controlSetOf(menuchoices.options.slots[i].kind) == set) return false;
  for (uint8_t wanted : {uint8_t(SLOT_OFF), uint8_t(SLOT_BOT)})
    for (int16_t i = 0; i < MATCH_MAXSLOTS; ++i)
      if (menuchoices.options.slots[i].kind == wanted) {
        menuchoices.options.slots[i] = MATCHSLOT{uint8_t(SLOT_PAD1 + set), BOT_NORMAL};
        char line[48];
        std::snprintf(line, sizeof line, "player %d plays with pad %d", i + 1, set + 1);
        tell(line, false);
        return true;
      }
  return false;
}

// ---- Settings ------------------------------------------------------------------------

void save(const std::vector<pc::SettingChange>& changes, const std::string& said) {
  std::string error;
  if (pc::saveSettings(changes, error)) {
    tell(said, false);
  } else {
    // The file stays as it was; the change holds until the program ends.
    std::fprintf(stderr, "fusebrat: %s (the change holds until fusebrat ends)\n", error.c_str());
    tell(error + " - kept for this run", true);
  }
}

void saveNumber(const char* name, long value, const std::string& said = "saved") {
  save({{name, std::to_string(value)}}, said);
}

int scaleNow() {
  const int s = int(pc::settingNumber("scale"));
  return s > 0 ? s : 3;  // the game's own window size
}

constexpr const char* scalings[] = {"sharp", "nearest", "integer"};

void changeSetting(ROW r, int dir) {
  auto step = [&](long v, long lo, long hi) { return std::clamp(v + dir, lo, hi); };
  if (r == R_SCALE || r == R_SCALING || r == R_FULLSCREEN) st.windowchanged = pc::frames();
  switch (r) {
    case R_SCALE: saveNumber("scale", step(scaleNow(), 1, 8)); break;
    case R_SCALING: {
      const long s = (long(pc::settingNumber("scaling")) + dir + 3) % 3;
      save({{"scaling", scalings[s]}}, "saved");
      break;
    }
    case R_FULLSCREEN: saveNumber("fullscreen", pc::settingNumber("fullscreen") ? 0 : 1); break;
    case R_SOUND:
      saveNumber("sound", pc::settingNumber("sound") ? 0 : 1, "saved: the sound card comes and goes at the next start");
      break;
    case R_EFFECTS: saveNumber("effects_volume", step(long(pc::settingNumber("effects_volume")), 0, 10)); break;
    case R_MUSIC: saveNumber("music_volume", step(long(pc::settingNumber("music_volume")), 0, 10)); break;
    case R_GAMEPADS: saveNumber("gamepads", pc::settingNumber("gamepads") ? 0 : 1); break;
    default: break;
  }
}

// ---- Changing and acting ---------------------------------------------------------------

void change(ROW r, int dir) {
  MATCHOPTIONS& o = menuchoices.options;
  switch (r) {
    case R_SLOT1: case R_SLOT2: case R_SLOT3: case R_SLOT4: changeSlot(int16_t(r - R_SLOT1), dir); break;
    case R_RULES: o.rules = o.rules == RULES_MATCH ? RULES_CLASSIC : RULES_MATCH; break;
    case R_WINS: o.wins = int16_t((o.wins - 1 + dir + 9) % 9 + 1); break;
    case R_TIME: o.time = int16_t(std::clamp(o.time + 30 * dir, 30, 600)); break;
    case R_START: o.start = o.start == START_STANDARD ? START_BOOSTED : START_STANDARD; break;
    case R_DARK: o.dark = o.dark ? 0 : 1; break;
    case R_ARENA: {
      const int n = int(maps.size()) + 1;
      menuchoices.map = int16_t((menuchoices.map + dir + n) % n);
      break;
    }
    case R_NETPLAYERS: menuchoices.netplayers = int16_t((menuchoices.netplayers - 2 + dir + 3) % 3 + 2); break;
    case R_NETHERE: menuchoices.nethere = int16_t(menuchoices.nethere % 2 + 1); break;
    case R_NETWHERE:
      menuchoices.netinternet = menuchoices.netinternet ? 0 : 1;
      st.screen = menuchoices.netinternet ? SCR_INTERNET : SCR_NETWORK;
      st.cursor[st.screen] = 0;
      break;
    case R_KEYSET: st.keyset = int16_t((st.keyset + dir + MATCH_CONTROLSETS) % MATCH_CONTROLSETS); break;
    default: changeSetting(r, dir); return;
  }
  st.message.clear();
}

void go(SCREEN s) {
  st.screen = s;
  st.message.clear();
}

void back() {
  switch (st.screen) {
    case SCR_TITLE: st.cursor[SCR_TITLE] = int16_t(std::size(titlerows) - 1); break;
    case SCR_KEYS: go(SCR_SETTINGS); break;
    default: go(SCR_TITLE); break;
  }
}

void startBinding(int8_t action) {
  st.binding = action;
  st.bindingmap = pc::currentKeyMap();
  // Host keys as they are while one is asked for: the key pressed is the key named.
  pc::useKeyMap(pc::defaultKeyMap());
  KEY_clearPresses();
  tell("press the key for keys " + std::to_string(st.keyset + 1) + " " + bindactionnames[action] +
           " - escape keeps it",
       false);
}

// ---- Typing a text (the network's address, room, password) -------------------------------

struct TEXTFIELD {
  char* text;
  size_t size;  // with its terminating zero
};

TEXTFIELD fieldOf(int16_t r) {
  switch (r) {
    case R_NETADDRESS: return {menuchoices.netaddress, sizeof menuchoices.netaddress};
    case R_NETROOM: return {menuchoices.netroom, sizeof menuchoices.netroom};
    case R_NETPASSWORD: return {menuchoices.netpassword, sizeof menuchoices.netpassword};
    default: return {nullptr, 0};
  }
}

// What the keys of a US keyboard type, by PC key, plain and with Shift.
char typed(uint8_t code, bool shift) {
  static constexpr struct {
    uint8_t first;
    const char* plain;
    const char* shifted;
  } runs[] = {
      {0x02, "1234567890-=", "!@#$%^&*()_+"}, {0x10, "qwertyuiop[]", "QWERTYUIOP{}"},
      {0x1E, "asdfghjkl;'`", "ASDFGHJKL:\"~"}, {0x2B, "\\zxcvbnm,./", "|ZXCVBNM<>?"},
      {0x39, " ", " "},                         {0x47, "789-456+1230.", "789-456+1230."},
  };
  for (const auto& run : runs) {
    const size_t n = std::strlen(run.plain);
    if (code >= run.first && code < run.first + n) return (shift ? run.shifted : run.plain)[code - run.first];
  }
  return 0;
}

void startEditing(ROW r) {
  st.editrow = int16_t(r);
  st.edittext = fieldOf(r).text;
  st.bindingmap = pc::currentKeyMap();
  // The keys as they are on the keyboard while a text is typed.
  pc::useKeyMap(pc::defaultKeyMap());
  KEY_clearPresses();
  tell("type - enter takes it - escape keeps it as it was", false);
}

void takeTyping() {
  const bool shift = KEY_isDown(0x2A) || KEY_isDown(0x36);
  const TEXTFIELD field = fieldOf(st.editrow);
  for (int code = 1; code < 256; ++code) {
    if (!KEY_takePress(uint8_t(code))) continue;
    if (code == KEY_ESCAPE || code == 0x1C || code == 0x9C) {
      if (code != KEY_ESCAPE) std::snprintf(field.text, field.size, "%s", st.edittext.c_str());
      pc::useKeyMap(st.bindingmap);
      st.editrow = -1;
      KEY_clearPresses();
      st.message.clear();
      return;
    }
    if (code == 0x0E) {
      if (!st.edittext.empty()) st.edittext.pop_back();
    } else if (const char c = typed(uint8_t(code), shift); c && st.edittext.size() + 1 < field.size) {
      st.edittext += c;
    }
  }
}

// ---- Network games ------------------------------------------------------------------------

constexpr uint16_t DEFAULT_NETPORT = 17770;

// This station's players for a network game: keys 1, and keys 2 with two
// here; with the play screen's rules.
MATCHOPTIONS networkPlayers() {
  MATCHOPTIONS o = menuchoices.options;
  o.nrofslots = menuchoices.nethere;
  for (int16_t i = 0; i < MATCH_MAXSLOTS; ++i)
    o.slots[i] = MATCHSLOT{uint8_t(i == 0 ? SLOT_KEYS1 : i == 1 && menuchoices.nethere == 2 ? SLOT_KEYS2 : SLOT_OFF),
                           BOT_NORMAL};
  return o;
}

// The network let go (every network module as at the start), the network
// screen back with `why`.
void stopConnecting(const std::string& why, bool bad) {
  MULTI_resetNetwork();
  st.connectstage = 0;
  go(menuchoices.netinternet ? SCR_INTERNET : SCR_NETWORK);
  // A settings file that took no choices is said unless something went wrong.
  if (!bad && !st.saveproblem.empty()) tell(st.saveproblem, true);
  else tell(why, bad);
  st.saveproblem.clear();
}

// While the host's answer is awaited: its address, and a dot more every second.
std::string joiningText() {
  const uint64_t seconds = (pc::frames() - st.connectsince) / 70;
  return "joining " + std::string(menuchoices.netaddress) + " " + std::string(size_t(seconds % 5 + 1), '.');
}

// The network game's choices into the settings file (last_net ...), so that
// the next start offers them again; never the password. A file that cannot
// be written is said when the network screen is back.
void rememberNetwork() {
  const std::vector<pc::SettingChange> changes = {
      {"last_net", menuchoices.netinternet ? "internet" : "lan"},
      {"last_net_players", std::to_string(menuchoices.netplayers)},
      {"last_net_here", std::to_string(menuchoices.nethere)},
      {"last_net_address", menuchoices.netaddress},
      {"last_net_room", menuchoices.netroom},
  };
  std::string error;
  if (!pc::saveSettings(changes, error)) {
    std::fprintf(stderr, "fusebrat: %s (the choices hold until fusebrat ends)\n", error.c_str());
    st.saveproblem = error + " - kept for this run";
  }
}

// Host (through a relay run here), join the relay at the address, or, on
// this network, look for the others: the settings for this run, then the
// connecting screen, whose next frame sets the network up.
void startConnecting(bool host) {
  const bool internet = menuchoices.netinternet != 0;
  const std::string address = menuchoices.netaddress;
  if (menuchoices.netplayers <= menuchoices.nethere) {
    tell("more players in all than here are needed", true);
    return;
  }
  uint16_t port = DEFAULT_NETPORT;
  if (internet && !host && address.empty()) {
    tell("type the host's address first", true);
    return;
  }
  if (internet && host) {
    // The host listens on the address's port, the one the others name (a
    // bare IPv6 address has none; in brackets, it follows "]:").
    const size_t colon = address.rfind(':');
    const bool bareipv6 = address[0] != '[' && std::count(address.begin(), address.end(), ':') >= 2;
    const bool bracketed = address[0] == '[' && colon != std::string::npos && colon > address.rfind(']');
    if (colon != std::string::npos && !bareipv6 && (address[0] != '[' || bracketed)) {
      const std::string digits = address.substr(colon + 1);
      char* end = nullptr;
      const long n = std::strtol(digits.c_str(), &end, 10);
      if (digits.empty() || *end || n < 1024 || n > 65535) {
        tell("the address's port must be 1024 to 65535", true);
        return;
      }
      port = uint16_t(n);
    }
  }
  const std::vector<pc::SettingChange> changes = {
      {"netplay", "1"},
      {"net_relay", internet && !host ? address : ""},
      {"net_host", internet && host ? std::to_string(port) : ""},
      {"net_room", internet ? menuchoices.netroom : ""},
      {"net_password", internet ? menuchoices.netpassword : ""},
  };
  std::string error;
  if (!pc::useSettings(changes, error)) {
    tell(error, true);
    return;
  }
  rememberNetwork();
  const MATCHOPTIONS here = networkPlayers();
  MATCH_prepareNetwork(menuchoices.netplayers, here, here);
  go(SCR_CONNECTING);
  st.cursor[SCR_CONNECTING] = int16_t(std::size(connectingrows) - 1);
  st.connectstage = 1;
  st.hosting = internet && host;
  st.connectsince = pc::frames();
  tell(!internet ? "looking for the others on this network"
       : host    ? "hosting on udp port " + std::to_string(port)
                 : joiningText(),
       false);
}

// Why the network could not be had, by MULTI_init's and MULTI_connect's codes.
std::string connectProblem(int16_t code) {
  switch (code) {
    case 1: return pc::networkProblem()[0] ? std::string(pc::networkProblem()) : "no network";
    case 2: return "the game's udp port is taken";
    case 4: return "no memory for the network's packets";
    case 11: return "too many players found";
    case MULTI_REFUSED: return "a station wants another number of players";
    default: return "no connection (" + std::to_string(code) + ")";
  }
}

MENUEXIT act(ROW r) {
  switch (r) {
    case R_PLAY: go(SCR_PLAY); break;
    case R_NETWORK: go(menuchoices.netinternet ? SCR_INTERNET : SCR_NETWORK); break;
    case R_SETTINGS: go(SCR_SETTINGS); break;
    case R_KEYS: go(SCR_KEYS); break;
    case R_HELP: return MENU_HELP;
    case R_QUIT: return MENU_QUIT;
    case R_BACK: back(); break;
    case R_GO:
      if (MATCH_playerCount(menuchoices.options) == 0) {
        tell("nobody plays: choose a player first", true);
        break;
      }
      return MENU_PLAY;
    case R_CONNECT: startConnecting(false); break;
    case R_NETHOST: startConnecting(true); break;
    case R_NETJOIN: startConnecting(false); break;
    case R_NETADDRESS: case R_NETROOM: case R_NETPASSWORD: startEditing(r); break;
    case R_NETCANCEL: stopConnecting("given up", false); break;
    case R_BINDUP: case R_BINDDOWN: case R_BINDLEFT: case R_BINDRIGHT: case R_BINDBOMB: case R_BINDIGNITE:
      startBinding(int8_t(r - R_BINDUP));
      break;
    case R_KEYDEFAULTS: {
      const BINDRESULT b = BIND_defaults(pc::currentKeyMap());
      if (b.changes.empty())
        tell("every key is as at first already", false);
      else
        save(b.changes, "every key as at first: saved");
      break;
    }
    default: change(r, 1); break;
  }
  return MENU_STAY;
}

// A key while one is asked for: Escape keeps the binding, Enter is the menu's.
void takeBindingKey() {
  for (int code = 1; code < 256; ++code) {
    if (!KEY_takePress(uint8_t(code))) continue;
    pc::useKeyMap(st.bindingmap);
    const int8_t action = st.binding;
    st.binding = -1;
    KEY_clearPresses();
    if (code == KEY_ESCAPE) {
      tell("kept as it was", false);
      return;
    }
    const BINDRESULT b = BIND_bind(st.bindingmap, st.keyset, BINDACTION(action), uint8_t(code));
    if (!b.refused.empty()) {
      tell(b.refused, true);
      return;
    }
    if (b.changes.empty()) {
      tell("keys " + std::to_string(st.keyset + 1) + " " + bindactionnames[action] + " is " +
               BIND_keyName(uint8_t(code)) + " already",
           false);
      return;
    }
    save(b.changes, b.conflict.empty() ? "saved" : b.conflict);
    if (!b.conflict.empty() && !st.messagebad) st.messagebad = true;  // shown in red: something lost a key
    sound(SFX_MENUCHOICE);
    return;
  }
}

// ---- Input -----------------------------------------------------------------------------

enum DIRECTION { D_UP, D_DOWN, D_LEFT, D_RIGHT };
constexpr int REPEAT_DELAY = 20, REPEAT_EVERY = 5;  // frames

// Every control set's direction keys (with the keypad and cursor keys
// among them: sets 1 and 2), and the cursor keys themselves: held now, and
// pressed since the last frame (a key that went down and up between two
// frames counts too).
bool directionHeld(DIRECTION d, bool& pressed) {
  static constexpr uint8_t plain[4] = {KEY_UP, KEY_DOWN, KEY_LEFT, KEY_RIGHT};
  bool down = KEY_isDown(plain[d]);
  pressed = KEY_takePress(plain[d]);
  for (int16_t s = 0; s < MATCH_CONTROLSETS; ++s) {
    const KEYSET& k = controlsets[s];
    const int16_t key = d == D_UP ? k.upkey : d == D_DOWN ? k.downkey : d == D_LEFT ? k.leftkey : k.rightkey;
    down |= KEY_isDown(uint8_t(key)) != 0;
    pressed |= KEY_takePress(uint8_t(key));
  }
  return down;
}

// Pressed anew this frame, or held long enough to repeat.
bool directionPressed(DIRECTION d) {
  bool pressed;
  const bool down = directionHeld(d, pressed);
  const uint64_t now = pc::frames();
  if (pressed || (down && !st.held[d])) {
    st.held[d] = down;
    st.heldsince[d] = now;
    return true;
  }
  if (!down) {
    st.held[d] = false;
    return false;
  }
  const uint64_t t = now - st.heldsince[d];
  return t >= REPEAT_DELAY && (t - REPEAT_DELAY) % REPEAT_EVERY == 0;
}

// The bomb keys of every set (a pad's A) and Enter; the set whose bomb key it was, or -1.
bool okPressed(int16_t& set) {
  set = -1;
  // Both presses are taken, the second even when the first was there.
  const bool enter = KEY_takePress(0x1C);
  const bool keypadenter = KEY_takePress(0x9C);
  bool ok = enter || keypadenter;
  for (int16_t s = 0; s < MATCH_CONTROLSETS; ++s)
    if (KEY_takePress(uint8_t(controlsets[s].bombkey))) {
      ok = true;
      if (set < 0) set = s;
    }
  return ok;
}

bool backPressed() {
  bool b = KEY_takePress(KEY_ESCAPE);
  for (int16_t s = 0; s < MATCH_CONTROLSETS; ++s) b |= KEY_takePress(uint8_t(controlsets[s].ignitekey));
  return b;
}

void readMouse() {
  pc::REGS r;
  r.eax = 3;
  pc::int386(0x33, r);
  const int16_t x = int16_t(int16_t(r.ecx) / 2), y = int16_t(r.edx);  // mode 13h: 640 x 200 driver columns
  const bool settling = st.windowchanged && pc::frames() - st.windowchanged < WINDOW_SETTLES;
  if (st.lastmousex >= 0 && (x != st.lastmousex || y != st.lastmousey) && !settling) st.mouseshown = true;
  st.lastmousex = x;
  st.lastmousey = y;
  st.mousex = x;
  st.mousey = y;
}

// The row under the mouse, or -1; `part` tells where across it is: -1 the
// value's left arrow, 1 its right arrow, 0 elsewhere.
int16_t rowAt(int x, int y, int& part) {
  const LAYOUT l = layoutOf(current().count, st.screen == SCR_TITLE);
  part = 0;
  if (x < l.left || x >= l.right) return -1;
  const int16_t i = int16_t((y - l.top) / ROW_HEIGHT);
  if (y < l.top || i >= current().count) return -1;
  if (isChoice(current().rows[i])) {
    if (x >= l.valuex - 10 && x < l.valuex) part = -1;
    if (x >= l.right - 14) part = 1;
  }
  return i;
}

MENUEXIT handleMouse() {
  readMouse();
  int part = 0;
  MENUEXIT exit = MENU_STAY;
  while (clicks) {
    clicks = uint8_t(clicks - 1);
    st.mouseshown = true;
    if (st.binding >= 0 || st.editrow >= 0) continue;
    const int16_t i = rowAt(clickx / 2, clicky, part);
    if (i < 0) continue;
    st.cursor[st.screen] = i;
    const ROW r = current().rows[i];
    sound(SFX_MENUCHOICE);
    if (isChoice(r) && part != 0)
      change(r, part);
    else
      exit = act(r);
    if (exit != MENU_STAY) break;
  }
  while (rightclicks) {
    rightclicks = uint8_t(rightclicks - 1);
    if (st.binding < 0 && st.editrow < 0 && st.screen != SCR_CONNECTING) back();
  }
  return exit;
}

// The pointer over a row chooses it when it moves there.
void hover(int16_t oldx, int16_t oldy) {
  if (!st.mouseshown || st.binding >= 0 || st.editrow >= 0 || (st.mousex == oldx && st.mousey == oldy)) return;
  if (st.windowchanged && pc::frames() - st.windowchanged < WINDOW_SETTLES) return;
  int part;
  const int16_t i = rowAt(st.mousex, st.mousey, part);
  if (i >= 0 && i != st.cursor[st.screen]) {
    st.cursor[st.screen] = i;
    sound(SFX_MENUMOVE);
  }
}

// The connecting screen, once a frame: the stations found as they come;
// Enter, Escape or a click gives up.
MENUEXIT connectingFrame() {
  if (st.connectstage >= 3) {
    if (++st.connectstage <= 5) return MENU_STAY;
    st.connectstage = 0;
    return MENU_NETWORK;
  }
  int16_t set;
  // Both are taken, the second even when the first was there.
  const bool ok = okPressed(set);
  const bool back = backPressed();
  const bool cancel = ok || back;
  for (DIRECTION d : {D_UP, D_DOWN, D_LEFT, D_RIGHT}) directionPressed(d);
  if (cancel) {
    stopConnecting("given up", false);
    return MENU_STAY;
  }
  if (st.connectstage == 1) {
    // The driver first. A relay's join is waited for here, a frame at a
    // time, while the menu draws (Escape gives up).
    const pc::NetworkSetUp setup = pc::setUpNetwork();
    if (setup == pc::NetworkSetUp::pending) {
      // Only the dots change: a long line's run through the foot's box goes on.
      if (menuchoices.netinternet && !st.hosting) st.message = joiningText();
      return MENU_STAY;
    }
    if (setup == pc::NetworkSetUp::unanswered) {
      stopConnecting(st.hosting ? "the relay run here did not answer"
                                : "nobody answered at " + std::string(menuchoices.netaddress),
                     true);
      return MENU_STAY;
    }
    st.connectstage = 2;
    int16_t r = MULTI_init(menuchoices.netplayers, menuchoices.nethere);
    if (r == 0) r = MULTI_beginConnect(menuchoices.netplayers, menuchoices.nethere);
    if (r != 0) stopConnecting(connectProblem(r), true);
    return MENU_STAY;
  }
  const int16_t r = MULTI_connectPass();
  if (r == MULTI_PENDING) return MENU_STAY;
  if (r != 0) {
    stopConnecting(connectProblem(r), true);
    return MENU_STAY;
  }
  tell("connected - agreeing on the game", false);
  st.connectstage = 3;
  return MENU_STAY;
}

// ---- Remembered choices ------------------------------------------------------------------

void readRemembered(const MATCHOPTIONS& fallback) {
  menuchoices.options = fallback;
  menuchoices.map = 0;
  menuchoices.netplayers = 2;
  menuchoices.nethere = 1;
  // The network as the settings file names it (a relay, its room and password).
  std::snprintf(menuchoices.netaddress, sizeof menuchoices.netaddress, "%s", pc::settingText("net_relay"));
  std::snprintf(menuchoices.netroom, sizeof menuchoices.netroom, "%s", pc::settingText("net_room"));
  std::snprintf(menuchoices.netpassword, sizeof menuchoices.netpassword, "%s",
                pc::settingText("net_password"));
  menuchoices.netinternet = menuchoices.netaddress[0] || pc::settingNumber("net_host") ? 1 : 0;
  // The last network game started from the menu, when there was one (its
  // password is never kept: only the settings file's own).
  if (pc::settingText("last_net")[0]) {
    menuchoices.netinternet = pc::settingNumber("last_net") == 1 ? 1 : 0;
    menuchoices.netplayers = int16_t(pc::settingNumber("last_net_players"));
    menuchoices.nethere = int16_t(pc::settingNumber("last_net_here"));
    std::snprintf(menuchoices.netaddress, sizeof menuchoices.netaddress, "%s", pc::settingText("last_net_address"));
    std::snprintf(menuchoices.netroom, sizeof menuchoices.netroom, "%s", pc::settingText("last_net_room"));
  }
  MATCHOPTIONS o = fallback;
  const std::string players = pc::settingText("last_players");
  if (!players.empty()) {
    std::string why;
    if (!MATCH_parseSlotList(players, false, o, why)) {
      std::fprintf(stderr, "fusebrat: the settings file's last_players (%s) is not taken: %s\n", players.c_str(),
                   why.c_str());
      o = fallback;
    }
  }
  // The menu always has four slots: the ones not listed are off.
  for (int16_t i = o.nrofslots; i < MATCH_MAXSLOTS; ++i) o.slots[i] = MATCHSLOT{SLOT_OFF, BOT_NORMAL};
  o.nrofslots = MATCH_MAXSLOTS;
  if (!players.empty() || pc::settingText("last_rules")[0]) {
    o.rules = pc::settingNumber("last_rules") ? RULES_CLASSIC : RULES_MATCH;
    o.wins = int16_t(pc::settingNumber("last_wins"));
    o.time = int16_t(pc::settingNumber("last_time"));
    o.start = pc::settingNumber("last_start") ? START_BOOSTED : START_STANDARD;
    o.dark = uint8_t(pc::settingNumber("last_dark"));
  }
  menuchoices.options = o;
  const std::string last = pc::settingText("last_map");
  for (size_t i = 0; i < maps.size(); ++i)
    if (maps[i].file == last) menuchoices.map = int16_t(i + 1);
}

// "The Classic" as the small font writes it: lower case, the accented
// letters of U+00C0 to U+00FF as their plain letters, any other character
// the font lacks as one blank (however many bytes of UTF-8 it takes).
std::string fontText(std::string_view text) {
  static constexpr char latin1[] = "aaaaaaaceeeeiiiidnooooo*ouuuuyts"
                                   "aaaaaaaceeeeiiiidnooooo*ouuuuyty";
  std::string out;
  for (size_t i = 0; i < text.size();) {
    const uint8_t c = uint8_t(text[i]);
    const size_t length = c < 0xC0 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    char l = ' ';
    if (c < 0x80) {
      l = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    } else if (length == 2 && i + 1 < text.size()) {
      const unsigned code = (c & 0x1Fu) << 6 | (uint8_t(text[i + 1]) & 0x3Fu);
      if (code >= 0xC0 && code <= 0xFF) l = latin1[code - 0xC0];
    }
    out += smallFontHas(l) ? l : ' ';
    i += length;
  }
  return out;
}

}  // namespace

// ---- The menu's face --------------------------------------------------------------------

void MENU_init(const MATCHOPTIONS& fallback) {
  MATCH_initControlSets();
  maps.clear();
  for (const std::string& file : MAP_listAll()) {
    MAPDATA m;
    std::string error;
    if (!MAP_read(file.c_str(), m, error)) continue;  // the list names only maps that play
    const std::string base = std::filesystem::path(file).stem().string();
    maps.push_back({file, fontText(m.name[0] ? std::string_view(m.name) : std::string_view(base))});
  }
  readRemembered(fallback);
  st = MENUSTATE{};
  // The mouse driver: its pointer is drawn by the menu.
  pc::REGS r;
  r.eax = 0;
  pc::int386(0x33, r);
  st.mousethere = uint16_t(r.eax) == 0xFFFF;
}

void MENU_open() {
  KEY_clearPresses();
  for (bool& h : st.held) h = false;
  st.binding = -1;
  st.editrow = -1;
  clicks = 0;
  rightclicks = 0;
  if (st.mousethere) pc::mouseSetHandler(2 | 8, mouseEvent);
  readMouse();
}

MENUEXIT MENU_frame() {
  const int16_t oldx = st.mousex, oldy = st.mousey;
  MENUEXIT exit = handleMouse();
  if (exit != MENU_STAY) return exit;
  hover(oldx, oldy);
  if (st.binding >= 0) {
    takeBindingKey();
    return MENU_STAY;
  }
  if (st.editrow >= 0) {
    takeTyping();
    return MENU_STAY;
  }
  if (st.screen == SCR_CONNECTING) return connectingFrame();
  const int16_t count = current().count;
  int16_t& cursor = st.cursor[st.screen];
  if (directionPressed(D_UP)) {
    cursor = int16_t((cursor + count - 1) % count);
    sound(SFX_MENUMOVE);
  }
  if (directionPressed(D_DOWN)) {
    cursor = int16_t((cursor + 1) % count);
    sound(SFX_MENUMOVE);
  }
  const ROW r = currentRow();
  for (DIRECTION d : {D_LEFT, D_RIGHT})
    if (directionPressed(d) && isChoice(r)) {
      change(r, d == D_LEFT ? -1 : 1);
      sound(SFX_MENUCHOICE);
    }
  int16_t set;
  if (okPressed(set)) {
    sound(SFX_MENUCHOICE);
    if (st.screen == SCR_PLAY && set >= 0 && claimSlot(set)) return MENU_STAY;
    exit = act(currentRow());
    if (exit != MENU_STAY) return exit;
  }
  if (backPressed()) {
    sound(SFX_MENUMOVE);
    if (st.screen == SCR_TITLE && currentRow() == R_QUIT) return MENU_QUIT;
    back();
  }
  return MENU_STAY;
}

void MENU_tell(const std::string& text) { tell(text, true); }

void MENU_endNetwork(const std::string& why, bool bad) { stopConnecting(why, bad); }

int16_t MENU_mapCount() { return int16_t(maps.size()); }
const char* MENU_mapFile(int16_t i) { return maps[size_t(i)].file.c_str(); }
const char* MENU_mapName(int16_t i) { return maps[size_t(i)].name.c_str(); }

bool MENU_rememberChoices(std::string& error) {
  const MATCHOPTIONS& o = menuchoices.options;
  const std::vector<pc::SettingChange> changes = {
      {"last_players", MATCH_slotList(o)},
      {"last_rules", o.rules == RULES_MATCH ? "match" : "classic"},
      {"last_wins", std::to_string(o.wins)},
      {"last_time", std::to_string(o.time)},
      {"last_start", o.start == START_BOOSTED ? "boosted" : "standard"},
      {"last_dark", o.dark ? "1" : "0"},
      {"last_map", menuchoices.map > 0 ? maps[size_t(menuchoices.map - 1)].file : ""},
  };
  return pc::saveSettings(changes, error);
}

// ---- Drawing -------------------------------------------------------------------------------

namespace {

std::string onOff(bool on) { return on ? "on" : "off"; }

std::string labelOf(ROW r) {
  switch (r) {
    case R_PLAY: return "play";
    case R_NETWORK: return "network";
    case R_SETTINGS: return "settings";
    case R_HELP: return "help";
    case R_QUIT: return "quit";
    case R_SLOT1: case R_SLOT2: case R_SLOT3: case R_SLOT4: return "player " + std::to_string(r - R_SLOT1 + 1);
    case R_RULES: return "rules";
    case R_WINS: return "wins to take it";
    case R_TIME: return "round time";
    case R_START: return "start";
    case R_DARK: return "dark rows";
    case R_ARENA: return "arena";
    case R_GO: return "start the match!";
    case R_NETWHERE: return "game";
    case R_NETPLAYERS: return "players in all";
    case R_NETHERE: return "players here";
    case R_CONNECT: return "find the others";
    case R_NETADDRESS: return "host address";
    case R_NETROOM: return "room";
    case R_NETPASSWORD: return "password";
    case R_NETHOST: return "host it here";
    case R_NETJOIN: return "join the host";
    case R_NETFOUND: return "players found";
    case R_STATION1: case R_STATION2: case R_STATION3: case R_STATION4:
      return "station " + std::to_string(r - R_STATION1 + 1);
    case R_NETCANCEL: return "give up";
    case R_KEYS: return "keys of the players";
    case R_SCALE: return "window scale";
    case R_SCALING: return "scaling";
    case R_FULLSCREEN: return "full screen";
    case R_SOUND: return "sound card";
    case R_EFFECTS: return "effects volume";
    case R_MUSIC: return "music volume";
    case R_GAMEPADS: return "gamepads";
    case R_KEYSET: return "control set";
    case R_BINDUP: case R_BINDDOWN: case R_BINDLEFT: case R_BINDRIGHT: case R_BINDBOMB: case R_BINDIGNITE:
      return bindactionnames[r - R_BINDUP];
    case R_KEYDEFAULTS: return "every key as at first";
    case R_BACK: return "back";
  }
  return "";
}

// The value of a row, and whether it is wrong (shown in red).
std::string valueOf(ROW r, bool& bad) {
  bad = false;
  const MATCHOPTIONS& o = menuchoices.options;
  switch (r) {
    case R_SLOT1: case R_SLOT2: case R_SLOT3: case R_SLOT4:
      return kindchoices[kindIndex(o.slots[r - R_SLOT1])].name;
    case R_RULES: return o.rules == RULES_MATCH ? "match" : "classic";
    case R_WINS: return std::to_string(o.wins);
    case R_TIME: return std::to_string(o.time) + " s";
    case R_START: return o.start == START_BOOSTED ? "boosted" : "standard";
    case R_DARK: return onOff(o.dark);
    case R_ARENA: return menuchoices.map == 0 ? "built-in" : maps[size_t(menuchoices.map - 1)].name;
    case R_NETWHERE: return menuchoices.netinternet ? "over the internet" : "on this network";
    case R_NETPLAYERS: return std::to_string(menuchoices.netplayers);
    case R_NETHERE: return menuchoices.nethere == 2 ? "keys 1 and keys 2" : "keys 1";
    case R_NETADDRESS: case R_NETROOM: case R_NETPASSWORD: {
      const std::string text = st.editrow == r ? st.edittext : std::string(fieldOf(r).text);
      std::string shown = r == R_NETPASSWORD ? std::string(text.size(), '.') : fontText(text);
      if (st.editrow == r) shown += "_";
      else if (shown.empty()) shown = r == R_NETADDRESS ? "none" : "-";
      bad = r == R_NETADDRESS && shown == "none";
      // The end of a long text, where it is typed.
      return shown.size() > 20 ? shown.substr(shown.size() - 20) : shown;
    }
    case R_NETFOUND: return std::to_string(nodeinfo[0].foundplayers) + " of " + std::to_string(menuchoices.netplayers);
    case R_STATION1: case R_STATION2: case R_STATION3: case R_STATION4: {
      const int16_t k = int16_t(r - R_STATION1);
      if (k >= nodecount) return "-";
      const int16_t n = nodeinfo[k].localplayers;
      std::string who = k == 0 ? "this one" : "found";
      if (k > 0 && !menuchoices.netinternet) {
        const uint8_t* ip = nodeaddress[k] + 4;
        who = std::to_string(ip[0]) + "." + std::to_string(ip[1]) + "." + std::to_string(ip[2]) + "." +
              std::to_string(ip[3]);
      }
      return who + " - " + std::to_string(n) + (n == 1 ? " player" : " players");
    }
    case R_SCALE: return std::to_string(scaleNow());
    case R_SCALING: return scalings[std::min<uint64_t>(pc::settingNumber("scaling"), 2)];
    case R_FULLSCREEN: return onOff(pc::settingNumber("fullscreen"));
    case R_SOUND: return onOff(pc::settingNumber("sound"));
    case R_EFFECTS: return std::to_string(pc::settingNumber("effects_volume"));
    case R_MUSIC: return std::to_string(pc::settingNumber("music_volume"));
    case R_GAMEPADS: return onOff(pc::settingNumber("gamepads"));
    case R_KEYSET: return std::to_string(st.keyset + 1);
    case R_BINDUP: case R_BINDDOWN: case R_BINDLEFT: case R_BINDRIGHT: case R_BINDBOMB: case R_BINDIGNITE: {
      if (st.binding == r - R_BINDUP) return "press a key";
      const uint8_t host = BIND_hostKeyOf(pc::currentKeyMap(), BIND_pcKey(st.keyset, BINDACTION(r - R_BINDUP)));
      bad = host == 0;
      return host ? fontText(BIND_keyName(host)) : "none";
    }
    default: return "";
  }
}

}  // namespace

void MENU_draw() {
  const SCREENROWS& s = current();
  const bool title = st.screen == SCR_TITLE;
  const LAYOUT l = layoutOf(s.count, title);
  drawTitle(title);
  drawPanel(l, s.title);
  for (int16_t i = 0; i < s.count; ++i) {
    const ROW r = s.rows[i];
    bool bad = false;
    const std::string value = valueOf(r, bad);
    drawRow(l, i, labelOf(r), value, i == st.cursor[st.screen], isChoice(r), bad);
  }
  if (!st.message.empty()) drawFoot(fontText(st.message), st.messagebad, pc::frames() - st.messagesince);
  else if (title) drawFoot("arrows and enter - or a pad - or the mouse", false);
  if (st.mouseshown) drawPointer(st.mousex, st.mousey);
}
