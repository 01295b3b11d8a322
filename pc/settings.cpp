// The table of the port's settings and the one parser that reads them from
// the settings file and from the environment.
//
// To add a setting, add its row below, where the documentation should list it:
// its name in the file (lower case, words joined by `_`), its variable
// (FUSEBRAT_ and the name in capitals), the kind and range or choices, the
// default as a user would write it, and the help line. Then read it:
// - a device of the PC: give the row a `store` that puts the value into a
//   field of Settings (settings.h), which the device reads from
//   machine::settings();
// - a program (game/, editor/): leave `store` out and read the value with
//   pc::settingNumber("name") or pc::settingText("name") (pc/pc.h).
// The parser, the messages, the defaults and the file's list of names come
// from the row; a rule the kind cannot say (an address, a folder that must
// exist) is the row's `check`. Document the setting where the others are.
#include "pc/settings.h"

#include <arpa/inet.h>

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "pc/envelope.h"
#include "pc/lines.h"
#include "pc/machine.h"
#include "pc/pc.h"
#include "pc/script.h"

namespace pc {

namespace {

using lines::quoted;
using lines::same;
using lines::trim;

constexpr uint64_t ANY = UINT64_MAX - 1;  // a count without a bound of its own

const char* dataFolder(SettingValue& v) {
  // Every data file would be missing; say why once, not as a missing file.
  std::error_code ec;
  return std::filesystem::is_directory(v.text, ec) ? nullptr : "no such folder";
}

const char* broadcastAddress(SettingValue& v) {
  in_addr a{};
  const uint32_t ip = inet_pton(AF_INET, v.text.c_str(), &a) == 1 ? ntohl(a.s_addr) : 0;
  // Never the limited broadcast, never multicast (or the reserved class E).
  if (ip == 0 || ip == 0xFFFFFFFFu || ip >> 28 >= 0xE) return "";
  v.number = ip;
  return nullptr;
}

const char* zeroOrTwoOrMore(SettingValue& v) { return v.number == 1 ? "" : nullptr; }

const char* relayAddress(SettingValue& v) {
  std::string host, why;
  uint16_t port = 0;
  return envelope::splitHostPort(v.text, host, port, why) ? nullptr : "";
}

const char* roomName(SettingValue& v) {
  if (v.text.size() > envelope::ROOMSIZE) return "";
  for (unsigned char c : v.text)
    if (c < 0x20 || c == 0x7F) return "";
  return nullptr;
}

// A host address as the title menu takes it typed (HOST:PORT, or :PORT to host).
const char* typedAddress(SettingValue& v) {
  if (v.text.size() > 63) return "";
  for (unsigned char c : v.text)
    if (c < 0x20 || c == 0x7F) return "";
  return nullptr;
}

using K = SettingKind;

constexpr SettingRow rows[] = {
    {"display", "FUSEBRAT_DISPLAY", K::choice, "sdl|headless", 0, 0, "sdl",
     "sdl: a window; headless: no window, virtual time", nullptr,
     [](Settings& s, const SettingValue& v) { s.headless = v.number == 1; }},
    {nullptr, "FUSEBRAT_SETTINGS", K::text, nullptr, 0, 0, "",
     "the settings file to read (default: $XDG_CONFIG_HOME/fusebrat/settings, else "
     "~/.config/fusebrat/settings)"},
    {"scale", "FUSEBRAT_SCALE", K::number, nullptr, 1, 16, "",
     "window size: 320 N x 240 N pixels (default: the program's own, 3 for the game, 4 for the editor)", nullptr,
     [](Settings& s, const SettingValue& v) { s.window.scale = int(v.number); }},
    {"fullscreen", "FUSEBRAT_FULLSCREEN", K::flag, nullptr, 0, 0, "0", "1: full screen; 0: a window", nullptr,
     [](Settings& s, const SettingValue& v) { s.window.fullscreen = v.number != 0; }},
    {"scaling", "FUSEBRAT_SCALING", K::choice, "sharp|nearest|integer", 0, 0, "sharp",
     "how the picture fills the window's 4:3 box", nullptr,
     [](Settings& s, const SettingValue& v) { s.window.scaling = Scaling(v.number); }},
    {"presenter", "FUSEBRAT_PRESENTER", K::choice, "auto|renderer|surface", 0, 0, "auto",
     "how a window shows the picture: SDL's renderer, the window's surface, or auto (measured)", nullptr,
     [](Settings& s, const SettingValue& v) { s.window.presentation = Presentation(v.number); }},
    {"gamepads", "FUSEBRAT_GAMEPADS", K::flag, nullptr, 0, 0, "1", "1: gamepads play; 0: they are ignored",
     nullptr, [](Settings& s, const SettingValue& v) { s.window.gamepads = v.number != 0; }},
    {"key", nullptr, K::key, nullptr, 0, 0, "", "key HOSTKEY = PCKEY: the host key at HOSTKEY's place sends PCKEY",
     nullptr, [](Settings& s, const SettingValue& v) { s.window.keymap[size_t(v.what)] = uint8_t(v.number); }},
    {"pad1", nullptr, K::pad, nullptr, 0, 0, "", "pad1 BUTTON = PCKEY: a button of the first pad sends PCKEY",
     nullptr, [](Settings& s, const SettingValue& v) { s.window.pads[0][size_t(v.what)] = uint8_t(v.number); }},
    {"pad2", nullptr, K::pad, nullptr, 0, 0, "", "pad2 BUTTON = PCKEY: a button of the second pad sends PCKEY",
     nullptr, [](Settings& s, const SettingValue& v) { s.window.pads[1][size_t(v.what)] = uint8_t(v.number); }},
    {"pad3", nullptr, K::pad, nullptr, 0, 0, "",
     "pad3 BUTTON = PCKEY: a button of the third pad (fusebrat's player with pad3) sends PCKEY", nullptr,
     [](Settings& s, const SettingValue& v) { s.window.pads[2][size_t(v.what)] = uint8_t(v.number); }},
    {"pad4", nullptr, K::pad, nullptr, 0, 0, "",
     "pad4 BUTTON = PCKEY: a button of the fourth pad (fusebrat's player with pad4) sends PCKEY", nullptr,
     [](Settings& s, const SettingValue& v) { s.window.pads[3][size_t(v.what)] = uint8_t(v.number); }},
    {"data", "FUSEBRAT_DATA", K::text, nullptr, 0, 0, "",
     "the folder of the data files (default: beside the program, then ../share/fusebrat, then the working folder)",
     "must name the folder of the data files", [](Settings& s, const SettingValue& v) { s.data = v.text; },
     dataFolder},
    {"keys", "FUSEBRAT_KEYS", K::text, nullptr, 0, 0, "", "an input script", nullptr,
     [](Settings& s, const SettingValue& v) { s.keys = v.text; }},
    {"shots", "FUSEBRAT_SHOTS", K::text, nullptr, 0, 0, "", "the folder for pictures of the monitor (made when missing)",
     nullptr, [](Settings& s, const SettingValue& v) { s.shots = v.text; }},
    {"shot_frames", "FUSEBRAT_SHOT_FRAMES", K::frames, nullptr, 0, 0, "", "at which frames to take pictures",
     nullptr, [](Settings& s, const SettingValue& v) { s.shotframes = v.frames; }},
    {"max_frames", "FUSEBRAT_MAX_FRAMES", K::number, nullptr, 1, ANY, "",
     "headless: stop with exit code 3 after that many frames (default 200000 headless, none in a window)", nullptr,
     [](Settings& s, const SettingValue& v) { s.maxframes = v.number; }},
    {"ipx", "FUSEBRAT_IPX", K::flag, nullptr, 0, 0, "1", "1: the PC has an IPX driver; 0: it has none", nullptr,
     [](Settings& s, const SettingValue& v) { s.ipx = v.number != 0; }},
    {"net_broadcast", "FUSEBRAT_NET_BROADCAST", K::text, nullptr, 0, 0, "127.255.255.255",
     "where network broadcasts go: this machine's stations, or a LAN's broadcast address",
     "must be the IPv4 broadcast address of a network (for example 192.168.1.255; not 255.255.255.255, not "
     "multicast)",
     [](Settings& s, const SettingValue& v) { s.netbroadcast = uint32_t(v.number); }, broadcastAddress},
    {"netplay", "FUSEBRAT_NETPLAY", K::flag, nullptr, 0, 0, "0",
     "1: a connected network game is played; 0: it stops after connecting",
     "must be 1 (a connected network game plays) or 0 (it stops)"},
    {"net_drop", "FUSEBRAT_NET_DROP", K::number, nullptr, 0, 1000, "0",
     "a test of a lossy network: every Nth datagram sent is lost (0: none)",
     "must be 0 or a whole number from 2 to 1000 (every Nth datagram sent is lost)",
     [](Settings& s, const SettingValue& v) { s.netdrop = uint16_t(v.number); }, zeroOrTwoOrMore},
    {"sound", "FUSEBRAT_SOUND", K::flag, nullptr, 0, 0, "1",
     "1: the PC has a Sound Blaster with an FM chip (BLASTER=A220 I7 D1 T3); 0: it has no sound card", nullptr,
     [](Settings& s, const SettingValue& v) { s.sound = v.number != 0; }},
    {"effects_volume", "FUSEBRAT_EFFECTS_VOLUME", K::number, nullptr, 0, 10, "8",
     "the volume of the sound effects (the card's DSP), 0 (off) to 10", nullptr,
     [](Settings& s, const SettingValue& v) { s.effectsvolume = int(v.number); }},
    {"music_volume", "FUSEBRAT_MUSIC_VOLUME", K::number, nullptr, 0, 10, "6",
     "the volume of the music (the card's FM chip), 0 (off) to 10", nullptr,
     [](Settings& s, const SettingValue& v) { s.musicvolume = int(v.number); }},
    {"audio_out", "FUSEBRAT_AUDIO_OUT", K::text, nullptr, 0, 0, "",
     "a WAV file to write what the machine plays into (16-bit mono, 44100 Hz); the same run gives the same file",
     nullptr, [](Settings& s, const SettingValue& v) { s.audioout = v.text; }},
    {"net_relay", "FUSEBRAT_NET_RELAY", K::text, nullptr, 0, 0, "",
     "HOST or HOST:PORT of a fusebrat-relay: the stations meet there rather than by broadcasts on this network "
     "(port 17770 when none is named; an IPv6 address with a port in brackets, [2001:db8::1]:17770)",
     "must be HOST or HOST:PORT (a name, an IPv4 address or an IPv6 address, [::1]:PORT with a port; a port from "
     "1 to 65535)",
     [](Settings& s, const SettingValue& v) { s.netrelay = v.text; }, relayAddress},
    {"net_host", "FUSEBRAT_NET_HOST", K::number, nullptr, 0, 65535, "0",
     "a UDP port: this station runs a relay on it itself (every address) and joins it; the others name this "
     "machine and port in net_relay (0: no relay here)",
     "must be 0 or a UDP port from 1 to 65535 (a relay run by this station)",
     [](Settings& s, const SettingValue& v) { s.nethost = uint16_t(v.number); }},
    {"net_room", "FUSEBRAT_NET_ROOM", K::text, nullptr, 0, 0, "",
     "the room at the relay where this game's stations meet (default: the relay's one room)",
     "must be a name of at most 32 bytes without control characters",
     [](Settings& s, const SettingValue& v) { s.netroom = v.text; }, roomName},
    {"net_password", "FUSEBRAT_NET_PASSWORD", K::text, nullptr, 0, 0, "",
     "the room's password: only stations that have it play together, and nothing anyone else sends is taken "
     "(never printed; keep it in the settings file rather than on a command line)",
     nullptr, [](Settings& s, const SettingValue& v) { s.netpassword = v.text; }},
    // fusebrat's title menu keeps the choices of the last match started from it.
    {"last_players", nullptr, K::text, nullptr, 0, 0, "",
     "the title menu's last players, as --players lists them (keys1,bot,off,off)"},
    {"last_rules", nullptr, K::choice, "match|classic", 0, 0, "match", "the title menu's last rules"},
    {"last_wins", nullptr, K::number, nullptr, 1, 9, "3", "the title menu's last wins that take the match"},
    {"last_time", nullptr, K::number, nullptr, 30, 600, "150", "the title menu's last round time in seconds"},
    {"last_start", nullptr, K::choice, "standard|boosted", 0, 0, "standard", "the title menu's last start"},
    {"last_dark", nullptr, K::flag, nullptr, 0, 0, "1", "the title menu's last dark rows (1 on)"},
    {"last_map", nullptr, K::text, nullptr, 0, 0, "", "the title menu's last arena: a map file (empty: the built-in one)"},
    // ... and of the last network game it started (never the password).
    {"last_net", nullptr, K::choice, "lan|internet", 0, 0, "",
     "the title menu's last network game: on this network (lan) or over the internet"},
    {"last_net_players", nullptr, K::number, nullptr, 2, 4, "2", "the title menu's last players in all of a network game"},
    {"last_net_here", nullptr, K::number, nullptr, 1, 2, "1", "the title menu's last players here of a network game"},
    {"last_net_address", nullptr, K::text, nullptr, 0, 0, "",
     "the title menu's last host address, as typed (HOST:PORT, or :PORT to host)",
     "must be at most 63 bytes without control characters", nullptr, typedAddress},
    {"last_net_room", nullptr, K::text, nullptr, 0, 0, "", "the title menu's last room at the host",
     "must be a name of at most 32 bytes without control characters", nullptr, roomName},
    {"bot_stats", "FUSEBRAT_BOT_STATS", K::text, nullptr, 0, 0, "",
     "fusebrat: a file it writes, at its end, how long its computer players thought (for ./dev bots)"},
    {"net_port", "FUSEBRAT_NET_PORT", K::number, nullptr, 1024, 65535, "17770",
     "the UDP port of the game's IPX socket 0x456A; the same on every station", "must be a UDP port from 1024 to 65535",
     [](Settings& s, const SettingValue& v) { s.netport = uint16_t(v.number); }},
};

// "sharp, nearest or integer"
std::string choiceList(std::string_view choices) {
  std::string list;
  for (size_t start = 0; start <= choices.size();) {
    const size_t bar = std::min(choices.find('|', start), choices.size());
    const std::string_view choice = choices.substr(start, bar - start);
    start = bar + 1;
    if (!list.empty()) list += start > choices.size() ? " or " : ", ";
    list += choice;
  }
  return list;
}

std::string mustBe(const SettingRow& row) {
  if (row.must) return row.must;
  switch (row.kind) {
    case K::flag: return "must be 0 or 1";
    case K::choice: return "must be " + choiceList(row.choices);
    case K::number:
      if (row.max == ANY) return "must be a whole number of " + std::to_string(row.min) + " or more";
      return "must be a whole number from " + std::to_string(row.min) + " to " + std::to_string(row.max);
    case K::frames: return "must be a comma list of frame numbers";
    case K::text: return "must not be empty";
    case K::key: case K::pad: return "must name a PC key or none";
  }
  return "";
}

// A PC key to send: a key name, 0xNN or `none`.
int targetKey(std::string_view text) {
  if (same(text, "none")) return 0;
  return keyByText(text);
}

int padButton(std::string_view name) { return padButtonByName(name); }

std::string buttonList() {
  std::string list;
  for (int i = 0; i < PAD_BUTTONS; i++) list += (list.empty() ? "" : ", ") + std::string(padButtonName(i));
  return list;
}

// The value of `row` in `text`, which is trimmed and not empty; the keyed
// rows of the file have done their key part already.
// `why` may say more of a refusal.
bool parseValue(const SettingRow& row, std::string_view text, SettingValue& v, const char** why) {
  v.text = std::string(text);
  switch (row.kind) {
    case K::flag:
      if (text != "0" && text != "1") return false;
      v.number = text == "1";
      return true;
    case K::choice: {
      std::string_view choices = row.choices;
      for (uint64_t i = 0; !choices.empty(); ++i) {
        const size_t bar = choices.find('|');
        if (same(text, choices.substr(0, bar))) {
          v.number = i;
          return true;
        }
        choices = bar == std::string_view::npos ? std::string_view() : choices.substr(bar + 1);
      }
      return false;
    }
    case K::number:
      switch (lines::parseNumber(text, row.max, v.number)) {
        case lines::Number::ok: return v.number >= row.min;
        case lines::Number::bad: return false;
        case lines::Number::tooLarge: *why = "too large"; return false;
      }
      return false;
    case K::text: return true;
    case K::frames:
      v.frames.clear();
      for (std::string_view list = text;;) {
        const size_t comma = list.find(',');
        uint64_t n;
        const lines::Number read = lines::parseNumber(trim(list.substr(0, comma)), ANY, n);
        if (read == lines::Number::tooLarge) *why = "too large";
        if (read != lines::Number::ok) return false;
        v.frames.push_back(n);
        if (comma == std::string_view::npos) break;
        list = list.substr(comma + 1);
      }
      std::sort(v.frames.begin(), v.frames.end());
      v.frames.erase(std::unique(v.frames.begin(), v.frames.end()), v.frames.end());
      return true;
    case K::key:
    case K::pad: {
      const int to = targetKey(text);
      if (to < 0) return false;
      v.number = uint64_t(to);
      return true;
    }
  }
  return false;
}

// Takes `text` for `row` into `s`; `name` is how the source calls it (the
// file's name or the variable).
bool take(const SettingRow& row, std::string_view name, std::string_view text, SettingValue v, Settings& s,
          std::string& error) {
  const char* more = "";
  const char* why = parseValue(row, text, v, &more) ? (row.check ? row.check(v) : nullptr) : more;
  if (why) {
    if (row.kind == K::key || row.kind == K::pad) {
      error = "unknown PC key " + quoted(text);
    } else {
      error = std::string(name) + " " + mustBe(row) + ", not " + quoted(text);
      if (*why) error += std::string(" (") + why + ")";
    }
    return false;
  }
  if (row.store) row.store(s, v);
  s.values[size_t(&row - rows)] = std::move(v);
  return true;
}

// Every row at its default, before the file and the environment are read.
void startValues(Settings& s) {
  if (!s.values.empty()) return;
  s.values.resize(std::size(rows));
  for (const SettingRow& row : rows) {
    SettingValue& v = s.values[size_t(&row - rows)];
    const char* why = "";
    if (*row.fallback && parseValue(row, row.fallback, v, &why) && row.check) row.check(v);
  }
}

const SettingRow* rowNamed(std::string_view name) {
  for (const SettingRow& row : rows)
    if (row.name && same(name, row.name)) return &row;
  return nullptr;
}

std::string nameList() {
  std::string list;
  for (const SettingRow& row : rows)
    if (row.name) list += (list.empty() ? "" : ", ") + std::string(row.name);
  return list;
}

// One line of the file: NAME = VALUE, or NAME WHAT = VALUE for the keyed rows.
bool takeLine(std::string_view line, Settings& s, std::string& error) {
  const size_t equals = line.find('=');
  if (equals == std::string_view::npos) {
    error = "expected NAME = VALUE, not " + quoted(line);
    return false;
  }
  std::string_view left = trim(line.substr(0, equals));
  const std::string_view value = trim(line.substr(equals + 1));
  std::string_view what = left;
  const std::string_view name = lines::word(what);
  if (value.empty()) {
    error = "no value after " + quoted(name) + " =";
    return false;
  }
  const SettingRow* row = rowNamed(name);
  const bool keyed = row && (row->kind == K::key || row->kind == K::pad);
  if (row && !keyed && !what.empty()) row = nullptr;
  if (!row) {
    error = "unknown setting " + quoted(what.empty() ? name : left) + " (settings: " + nameList() + ")";
    return false;
  }
  SettingValue v;
  if (row->kind == K::key) {
    if (what.empty()) {
      error = "key needs the host key: key HOSTKEY = PCKEY";
      return false;
    }
    v.what = keyByText(what);
    if (v.what < 0) {
      error = "unknown host key " + quoted(what);
      return false;
    }
  } else if (row->kind == K::pad) {
    if (what.empty()) {
      error = std::string(row->name) + " needs a button: " + row->name + " BUTTON = PCKEY";
      return false;
    }
    v.what = padButton(what);
    if (v.what < 0) {
      error = "unknown pad button " + quoted(what) + " (buttons: " + buttonList() + ")";
      return false;
    }
  }
  return take(*row, row->name, value, std::move(v), s, error);
}

}  // namespace

std::span<const SettingRow> settingRows() { return rows; }

namespace {

// What a line (or a change's name) is about: the row, and for the keyed rows
// the key or button it maps. Null when it names no row.
struct LINEID {
  const SettingRow* row = nullptr;
  int what = -1;
  bool operator==(const LINEID&) const = default;
};

LINEID identify(std::string_view left) {
  std::string_view what = trim(left);
  const std::string_view name = lines::word(what);
  LINEID id;
  id.row = rowNamed(name);
  if (!id.row) return id;
  if (id.row->kind == K::key) id.what = keyByText(what);
  else if (id.row->kind == K::pad) id.what = padButton(what);
  else if (!what.empty()) id.row = nullptr;
  if (id.row && (id.row->kind == K::key || id.row->kind == K::pad) && id.what < 0) id.row = nullptr;
  return id;
}

// The setting a line of the file sets, or none (a comment, a blank, a line
// the parser would refuse anyway).
LINEID lineSetting(std::string_view line) {
  if (const size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
  const size_t equals = line.find('=');
  if (equals == std::string_view::npos) return {};
  return identify(line.substr(0, equals));
}

}  // namespace

bool changeSettingsText(std::string_view text, std::span<const SettingChange> changes, std::string& out,
                        std::string& error) {
  std::vector<LINEID> ids;
  for (const SettingChange& c : changes) {
    const LINEID id = identify(c.name);
    if (!id.row) {
      error = "no setting " + lines::quoted(c.name);
      return false;
    }
    if (!trim(c.value).empty()) {
      Settings check;
      startValues(check);
      std::string why;
      if (!takeLine(c.name + " = " + c.value, check, why)) {
        error = why;
        return false;
      }
    }
    ids.push_back(id);
  }
  // Split into lines, each with its end; the last one may have none.
  std::vector<std::string_view> lineslist;
  for (std::string_view rest = text; !rest.empty();) {
    const size_t end = rest.find('\n');
    const size_t len = end == std::string_view::npos ? rest.size() : end + 1;
    lineslist.push_back(rest.substr(0, len));
    rest.remove_prefix(len);
  }
  std::vector<bool> done(changes.size(), false);
  // The last line of each changed setting takes the change; earlier ones go.
  std::vector<int> lastline(changes.size(), -1);
  for (size_t l = 0; l < lineslist.size(); ++l) {
    const LINEID id = lineSetting(lineslist[l]);
    for (size_t c = 0; c < ids.size(); ++c)
      if (id.row && id == ids[c]) lastline[c] = int(l);
  }
  out.clear();
  for (size_t l = 0; l < lineslist.size(); ++l) {
    const LINEID id = lineSetting(lineslist[l]);
    int changed = -1;
    for (size_t c = 0; c < ids.size(); ++c)
      if (id.row && id == ids[c]) changed = int(c);
    if (changed < 0) {
      out += lineslist[l];
      continue;
    }
    if (lastline[size_t(changed)] != int(l) || trim(changes[size_t(changed)].value).empty()) continue;
    out += changes[size_t(changed)].name + " = " + std::string(trim(changes[size_t(changed)].value)) + "\n";
    done[size_t(changed)] = true;
  }
  for (size_t c = 0; c < changes.size(); ++c) {
    if (done[c] || trim(changes[c].value).empty()) continue;
    // A later change of the same setting holds.
    bool later = false;
    for (size_t d = c + 1; d < changes.size(); ++d) later = later || ids[d] == ids[c];
    if (later) continue;
    if (!out.empty() && out.back() != '\n') out += '\n';
    out += changes[c].name + " = " + std::string(trim(changes[c].value)) + "\n";
  }
  // The result must read back as the parser takes it.
  Settings check;
  std::string why;
  if (!parseSettings(out, check, why)) {
    error = why;
    return false;
  }
  return true;
}

bool writeSettingsFile(const std::string& path, std::span<const SettingChange> changes, std::string& error) {
  namespace fs = std::filesystem;
  auto fail = [&](const std::string& why) {
    error = "cannot save the settings file " + path + ": " + why;
    return false;
  };
  std::error_code ec;
  fs::path file(path);
  // A link stays a link: its file is written anew.
  if (fs::is_symlink(fs::symlink_status(file, ec))) {
    const fs::path target = fs::canonical(file, ec);
    if (!ec) file = target;
  }
  const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
  std::string text;
  mode_t mode = 0644;
  const fs::file_status status = fs::status(file, ec);
  if (fs::exists(status)) {
    if (fs::is_directory(status)) return fail("it is a folder");
    // Never replace a device (/dev/null) or a pipe with a file.
    if (!fs::is_regular_file(status)) return fail("it is not a regular file");
    std::ifstream in(file, std::ios::binary);
    if (!in || !readText(in, size_t(1) << 20, text)) return fail(in ? "larger than 1 MB" : std::strerror(errno));
    struct stat st {};
    if (::stat(file.c_str(), &st) == 0) mode = st.st_mode & 07777;
  }
  std::string newtext;
  if (!changeSettingsText(text, changes, newtext, error)) return fail(error);
  fs::create_directories(folder, ec);
  if (ec && !fs::is_directory(folder)) return fail("cannot make the folder " + folder.string() + ": " + ec.message());
  // A new file beside the old one: a rename within one folder replaces the
  // old file in one step.
  std::string temp = (folder / ("." + file.filename().string() + ".XXXXXX")).string();
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) return fail(std::strerror(errno));
  const char* data = newtext.data();
  size_t left = newtext.size();
  int err = 0;
  while (left > 0) {
    const ssize_t n = ::write(fd, data, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      err = errno;
      break;
    }
    data += n;
    left -= size_t(n);
  }
  if (!err && ::fchmod(fd, mode) != 0) err = errno;
  if (!err && ::fsync(fd) != 0) err = errno;
  if (::close(fd) != 0 && !err) err = errno;
  if (!err && ::rename(temp.c_str(), file.c_str()) != 0) err = errno;
  if (err) {
    ::unlink(temp.c_str());
    return fail(std::strerror(err));
  }
  // The rename itself lasts once the folder is on the disk.
  if (const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY); dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

bool takeSettingChange(const SettingChange& change, Settings& s, GetEnv get, std::string& error) {
  startValues(s);
  const LINEID id = identify(change.name);
  if (!id.row) {
    error = "no setting " + lines::quoted(change.name);
    return false;
  }
  if (id.row->variable && get) {
    const char* v = get(id.row->variable);
    if (v && !trim(v).empty()) return true;  // the environment wins
  }
  std::string_view value = trim(change.value);
  std::string fallback;
  if (value.empty()) {
    // The line is gone: the row's default, and a key or button as it is at
    // first (the host key sends itself, a pad button what it sends by default).
    if (id.row->kind == K::key) {
      s.window.keymap[size_t(id.what)] = defaultKeyMap()[size_t(id.what)];
      return true;
    }
    if (id.row->kind == K::pad) {
      const int pad = id.row->name[3] - '1';
      s.window.pads[size_t(pad)][size_t(id.what)] = defaultPads()[size_t(pad)][size_t(id.what)];
      return true;
    }
    fallback = id.row->fallback;
    if (fallback.empty()) return true;
    value = fallback;
  }
  if (id.row->kind == K::key || id.row->kind == K::pad) return takeLine(change.name + " = " + std::string(value), s, error);
  return take(*id.row, id.row->name, value, {}, s, error);
}

bool parseSettings(std::string_view text, Settings& s, std::string& error) {
  startValues(s);
  return lines::eachLine(text, [&](int lineno, std::string_view line) {
    if (takeLine(line, s, error)) return true;
    error = "line " + std::to_string(lineno) + ": " + error;
    return false;
  });
}

bool readSettings(Settings& s, std::string& error, GetEnv get) {
  s = Settings{};
  startValues(s);
  bool named = false;
  const std::string path = settingsPath(get, named);
  if (!path.empty() && !readSettingsFile(path, named, s, error)) return false;
  for (const SettingRow& row : rows) {
    if (!row.variable) continue;
    const char* v = get(row.variable);
    // An empty variable is unset: FUSEBRAT_SCALE= clears one of the caller's.
    const std::string_view text = trim(v ? v : "");
    if (!text.empty() && !take(row, row.variable, text, {}, s, error)) return false;
  }
  if (!s.shotframes.empty() && s.shots.empty()) {
    error = "FUSEBRAT_SHOT_FRAMES needs FUSEBRAT_SHOTS, the folder for the pictures";
    return false;
  }
  if (s.headless && s.maxframes == 0) s.maxframes = HEADLESS_MAX_FRAMES;
  return true;
}

std::string settingsPath(GetEnv get, bool& named) {
  named = false;
  if (const char* p = get("FUSEBRAT_SETTINGS"); p && *p) {
    named = true;
    return p;
  }
  if (const char* x = get("XDG_CONFIG_HOME"); x && *x == '/') return std::string(x) + "/fusebrat/settings";
  if (const char* h = get("HOME"); h && *h) return std::string(h) + "/.config/fusebrat/settings";
  return "";
}

bool readSettingsFile(const std::string& path, bool mustexist, Settings& s, std::string& error) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::file_status status = fs::status(path, ec);
  if (!fs::exists(status)) {
    if (!mustexist) return true;
    error = "settings file " + path + ": no such file (FUSEBRAT_SETTINGS)";
    return false;
  }
  if (fs::is_directory(status)) {
    error = "settings file " + path + ": is a folder";
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "settings file " + path + ": " + std::strerror(errno);
    return false;
  }
  // A settings file is a few lines; a device that never ends is none.
  constexpr size_t LIMIT = size_t(1) << 20;
  std::string text;
  if (!readText(in, LIMIT, text)) {
    error = "settings file " + path + (in.bad() ? ": cannot be read" : ": larger than 1 MB");
    return false;
  }
  std::string why;
  if (!parseSettings(text, s, why)) {
    error = "settings file " + path + ", " + why;
    return false;
  }
  s.file = path;
  return true;
}

namespace {
const SettingValue& programSetting(const char* name) {
  const SettingRow* row = rowNamed(name);
  if (!row) {
    // A program asking for a row that is not in the table: a fault of the program.
    std::fprintf(stderr, "fusebrat: no setting \"%s\" in the table\n", name);
    std::abort();
  }
  const size_t at = size_t(row - rows);
  const Settings& s = machine::settings();
  if (at < s.values.size()) return s.values[at];
  // A machine started from hand-made settings (tests): the defaults.
  static Settings defaults;
  startValues(defaults);
  return defaults.values[at];
}
}  // namespace

uint64_t settingNumber(const char* name) { return programSetting(name).number; }
const char* settingText(const char* name) { return programSetting(name).text.c_str(); }

}  // namespace pc
