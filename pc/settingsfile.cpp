// The settings file: one setting a line, `NAME = VALUE`, `#` starts a comment.
//   scale = 1..16            fullscreen = 0|1
//   scaling = sharp|nearest|integer
//   gamepads = 0|1
//   sound = 0|1              effects-volume = 0..10     music-volume = 0..10
//   key HOSTKEY = PCKEY      the host key at HOSTKEY's place sends PCKEY (or none)
//   pad1 BUTTON = PCKEY      a button of the first pad (pad2: the second)
// Keys are named as in the input scripts (or 0xNN); buttons as in padButtonNames.
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "pc/machine.h"
#include "pc/script.h"

namespace pc {

namespace {

// Turns settings text into fields of a Settings, one line at a time, and finds and loads the file
// that holds it. settingsPath picks the path, readSettingsFile loads that file with a size bound,
// and parseSettings cuts each line at its first equals sign and stores the value straight into the
// Settings it was given. Reading stops at the first bad line, and what earlier lines stored stays,
// so after a false return the Settings may be partly changed. A place in the name table below is
// the index of that button in a pad's map, so its order must match the one the pads use.
constexpr const char* padButtonNames[PAD_BUTTONS] = {
    "a",     "b",         "x",          "y",           "back",
    "guide", "start",     "leftstick",  "rightstick",  "leftshoulder",
    "rightshoulder", "up", "down",      "left",        "right",
};

std::string_view trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// Compares without regard to case, byte by byte. The cast to unsigned char is needed because
// tolower is undefined for negative values other than EOF, which plain char can hold for bytes
// above 0x7F.
bool same(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

std::string quoted(std::string_view s) { return "\"" + std::string(s) + "\""; }

// A PC key to send: a key name, 0xNN or `none`.
int targetKey(std::string_view text) {
  // `none` becomes 0, which is stored like a key, while a negative result means the text names no
  // key; callers must therefore test for less than 0, not for 0.
  if (same(text, "none")) return 0;
  return keyByText(text);
}

int padButton(std::string_view name) {
  for (int i = 0; i < PAD_BUTTONS; i++)
    if (same(name, padButtonNames[i])) return i;
  return -1;
}

std::string buttonList() {
  std::string list;
  for (const char* name : padButtonNames) list += (list.empty() ? "" : ", ") + std::string(name);
  return list;
}

}  // namespace

// Works on views into `text`, so the caller's buffer must outlive the call. A setting given twice
// keeps its last value, and empty text is accepted and changes nothing.
bool parseSettings(std::string_view text, Settings& s, std::string& error) {
  // Some editors start a UTF-8 file with a byte order mark; it is no part of the first name.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  int lineno = 0;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // The last line may lack its newline: find then gives npos, substr took the whole rest as the
    // line, and the empty view set here ends the loop.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    ++lineno;
    // The cut is made before anything else is looked at, so a value cannot contain `#`, quoted or
    // not.
    if (size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
    // Trimming also drops the carriage return that a file with CRLF line ends leaves before each
    // newline.
    line = trim(line);
    if (line.empty()) continue;
    // Returns false so that a caller can write `return fail(...)`. The text starts with the line
    // number, and readSettingsFile puts the path before it.
    auto fail = [&](const std::string& why) {
      error = "line " + std::to_string(lineno) + ": " + why;
      return false;
    };
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos) return fail("expected NAME = VALUE, not " + quoted(line));
    std::string_view left = trim(line.substr(0, equals));
    const std::string_view value = trim(line.substr(equals + 1));
    // Splits the left side at its first blank: `pad1 start = 0x1C` gives name `pad1`, what `start`
    // and value `0x1C`; `scale = 2` leaves what empty.
    size_t blank = 0;
    while (blank < left.size() && !std::isspace(static_cast<unsigned char>(left[blank]))) ++blank;
    const std::string_view name = left.substr(0, blank);
    const std::string_view what = trim(left.substr(blank));
    if (value.empty()) return fail("no value after " + quoted(name) + " =");

    auto flag = [&](bool& to) {
      if (value == "1") to = true;
      else if (value == "0") to = false;
      else return fail(std::string(name) + " must be 0 or 1, not " + quoted(value));
      return true;
    };
    // Just the keyed settings take a second word; without this test `scale 3 = 2` would pass as
    // `scale = 2`.
    if (!what.empty() && !same(name, "key") && !same(name, "pad1") && !same(name, "pad2"))
      return fail("unknown setting " + quoted(left));
    if (same(name, "scale")) {
      int n = 0;
      // 1000 marks a bad value and sticks, since n < 100 then fails for each later character. `16`
      // goes 0, 1, 16; `1x6` goes 1, 1000, 1000. The same bound keeps a long row of digits from
      // overflowing the int.
      for (char c : value) n = (c >= '0' && c <= '9' && n < 100) ? n * 10 + (c - '0') : 1000;
      if (n < 1 || n > 16) return fail("scale must be a whole number from 1 to 16, not " + quoted(value));
      s.window.scale = n;
    } else if (same(name, "fullscreen")) {
      if (!flag(s.window.fullscreen)) return false;
    } else if (same(name, "gamepads")) {
      if (!flag(s.window.gamepads)) return false;
    } else if (same(name, "sound")) {
      if (!flag(s.sound)) return false;
    } else if (same(name, "effects-volume") || same(name, "music-volume")) {
      int n = 0;
      for (char c : value) n = (c >= '0' && c <= '9' && n < 100) ? n * 10 + (c - '0') : 1000;
      // No test for a lower bound is needed: a minus sign is not a digit and gives 1000, and an
      // empty value was refused above.
      if (n > 10) return fail(std::string(name) + " must be a whole number from 0 to 10, not " + quoted(value));
      (same(name, "effects-volume") ? s.effectsvolume : s.musicvolume) = n;
    } else if (same(name, "scaling")) {
      if (same(value, "sharp")) s.window.scaling = Scaling::sharp;
      else if (same(value, "nearest")) s.window.scaling = Scaling::nearest;
      else if (same(value, "integer")) s.window.scaling = Scaling::integer;
      else return fail("scaling must be sharp, nearest or integer, not " + quoted(value));
    } else if (same(name, "key")) {
      if (what.empty()) return fail("key needs the host key: key HOSTKEY = PCKEY");
      const int host = keyByText(what);
      if (host < 0) return fail("unknown host key " + quoted(what));
      const int to = targetKey(value);
      if (to < 0) return fail("unknown PC key " + quoted(value));
      s.window.keymap[host] = uint8_t(to);
    } else if (same(name, "pad1") || same(name, "pad2")) {
      if (what.empty()) return fail(std::string(name) + " needs a button: " + std::string(name) + " BUTTON = PCKEY");
      const int button = padButton(what);
      if (button < 0) return fail("unknown pad button " + quoted(what) + " (buttons: " + buttonList() + ")");
      const int to = targetKey(value);
      if (to < 0) return fail("unknown PC key " + quoted(value));
      // The digit in the name picks the pad: `pad2` has '2' at index 3, and '2' - '1' is 1, the
      // second pad.
      s.window.pads[name[3] - '1'][button] = uint8_t(to);
    } else {
      return fail("unknown setting " + quoted(name) +
                  " (settings: scale, fullscreen, scaling, gamepads, sound, effects-volume, music-volume, key, pad1, pad2)");
    }
  }
  return true;
}

// The first usable variable wins, and one that is set but empty is passed over. XDG_CONFIG_HOME
// counts only as an absolute path, otherwise HOME is tried. An empty result means that there is no
// place for the file.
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
  // With an error_code, status reports a failure through its result instead of throwing.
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
    // The two causes of a failed read are told apart by the stream's bad bit, which is set on a
    // read error and not by reaching the limit.
    error = "settings file " + path + (in.bad() ? ": cannot be read" : ": larger than 1 MB");
    return false;
  }
  std::string why;
  if (!parseSettings(text, s, why)) {
    error = "settings file " + path + ", " + why;
    return false;
  }
  // Set after the whole file has parsed, so a missing or refused file leaves the earlier value.
  s.file = path;
  return true;
}

}  // namespace pc
