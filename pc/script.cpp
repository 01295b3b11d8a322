/*
 * Turns an input script's text into ScriptEvents sorted by frame, and translates between names,
 * key codes and scancode bytes. loadScript reads the file through readText, which caps its size,
 * and hands the text to parseScript, whose errors gain the path on the way out. parseScript takes
 * each line apart word by word, resolves keys with parseKey and buttons with padButtonByName, and
 * appends one event, or two for a tap. Nothing is kept between calls: the name tables are constant
 * and results go to the caller's arguments.
 */
#include "pc/script.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "pc/backend.h"
#include "pc/lines.h"

namespace pc {

namespace {

// Bit 7 marks a key sent after E0 and the low seven bits are its make code, so "Up" (0xC8) and
// "Keypad 8" (0x48) differ in that bit alone. The lookup stops at the first match, so names must
// stay unique.
constexpr KeyName names[] = {
    {"Escape", 0x01},      {"1", 0x02},           {"2", 0x03},           {"3", 0x04},
    {"4", 0x05},           {"5", 0x06},           {"6", 0x07},           {"7", 0x08},
    {"8", 0x09},           {"9", 0x0A},           {"0", 0x0B},           {"Minus", 0x0C},
    {"Equals", 0x0D},      {"Backspace", 0x0E},   {"Tab", 0x0F},         {"Q", 0x10},
    {"W", 0x11},           {"E", 0x12},           {"R", 0x13},           {"T", 0x14},
    {"Y", 0x15},           {"U", 0x16},           {"I", 0x17},           {"O", 0x18},
    {"P", 0x19},           {"Left Bracket", 0x1A}, {"Right Bracket", 0x1B}, {"Enter", 0x1C},
    {"Left Ctrl", 0x1D},   {"A", 0x1E},           {"S", 0x1F},           {"D", 0x20},
    {"F", 0x21},           {"G", 0x22},           {"H", 0x23},           {"J", 0x24},
    {"K", 0x25},           {"L", 0x26},           {"Semicolon", 0x27},   {"Apostrophe", 0x28},
    {"Grave", 0x29},       {"Left Shift", 0x2A},  {"Backslash", 0x2B},   {"Z", 0x2C},
    {"X", 0x2D},           {"C", 0x2E},           {"V", 0x2F},           {"B", 0x30},
    {"N", 0x31},           {"M", 0x32},           {"Comma", 0x33},       {"Period", 0x34},
    {"Slash", 0x35},       {"Right Shift", 0x36}, {"Keypad Multiply", 0x37}, {"Left Alt", 0x38},
    {"Space", 0x39},       {"Caps Lock", 0x3A},   {"F1", 0x3B},          {"F2", 0x3C},
    {"F3", 0x3D},          {"F4", 0x3E},          {"F5", 0x3F},          {"F6", 0x40},
    {"F7", 0x41},          {"F8", 0x42},          {"F9", 0x43},          {"F10", 0x44},
    {"Num Lock", 0x45},    {"Scroll Lock", 0x46}, {"Keypad 7", 0x47},    {"Keypad 8", 0x48},
    {"Keypad 9", 0x49},    {"Keypad Minus", 0x4A}, {"Keypad 4", 0x4B},   {"Keypad 5", 0x4C},
    {"Keypad 6", 0x4D},    {"Keypad Plus", 0x4E}, {"Keypad 1", 0x4F},    {"Keypad 2", 0x50},
    {"Keypad 3", 0x51},    {"Keypad 0", 0x52},    {"Keypad Period", 0x53}, {"F11", 0x57},
    {"F12", 0x58},         {"Keypad Enter", 0x9C}, {"Right Ctrl", 0x9D}, {"Keypad Divide", 0xB5},
    {"Right Alt", 0xB8},   {"Home", 0xC7},        {"Up", 0xC8},          {"Page Up", 0xC9},
    {"Left", 0xCB},        {"Right", 0xCD},       {"End", 0xCF},         {"Down", 0xD0},
    {"Page Down", 0xD1},   {"Insert", 0xD2},      {"Delete", 0xD3},
};

using lines::quoted;
using lines::same;
using lines::trim;
using lines::word;

// Collapses runs of blanks inside a key name to one space ("Left   Ctrl").
std::string collapse(std::string_view s) {
  std::string out;
  // A blank is only remembered here and written before the next other character, so blanks at
  // either end vanish: "  Left   Ctrl " becomes "Left Ctrl".
  bool blank = false;
  for (char c : s) {
    if (std::isspace(static_cast<unsigned char>(c))) {
      blank = true;
      continue;
    }
    if (blank && !out.empty()) out += ' ';
    blank = false;
    out += c;
  }
  return out;
}

// The frames a script can name: every frame but the last that counts.
constexpr uint64_t MAX_FRAME = UINT64_MAX - 1;

// A pointer coordinate, -32767 to 32767.
lines::Number parseInt(std::string_view s, int& value) {
  // The sign comes off first, so the limit applies to the magnitude and -32768 is too large.
  // `value` changes only on success, which lets a caller preset a default.
  bool negative = !s.empty() && s.front() == '-';
  if (negative) s.remove_prefix(1);
  uint64_t v;
  const lines::Number read = lines::parseNumber(s, 32767, v);
  if (read == lines::Number::ok) value = negative ? -int(v) : int(v);
  return read;
}

// KEY: a name or 0xNN.
int parseKey(std::string_view s) {
  // A plain "0" is the digit key and goes to the name table. The hex form takes one or two digits,
  // so the result fits in a byte: 0xCB gives 12 * 16 + 11 = 203.
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    if (s.size() > 4) return -1;
    int v = 0;
    for (char c : s.substr(2)) {
      int d = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
              : (c >= 'a' && c <= 'f') ? c - 'a' + 10
              : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                       : -1;
      if (d < 0) return -1;
      v = v * 16 + d;
    }
    // 0x00 is no key, and 0x80 would be E0 00
    return (v == 0x00 || v == 0x80) ? -1 : v;
  }
  return keyByName(collapse(s));
}

}  // namespace

const KeyName* keyNames(int* count) {
  *count = int(std::size(names));
  return names;
}

// The trim matters for the hex form, which must begin with its 0 and be at most four characters
// long; collapse drops the outer blanks of a name anyway.
int keyByText(std::string_view text) { return parseKey(trim(text)); }

int keyByName(std::string_view name) {
  for (const KeyName& k : names)
    if (same(k.name, name)) return k.code;
  return -1;
}

// Bit 7 has two meanings here: in `code` it asks for the E0 prefix, in the byte sent it marks a
// release. Releasing 0xC8 gives make 0x48, then E0 C8. Without the prefix out[1] is left unset, so
// callers must go by the returned count.
int scancodeBytes(uint8_t code, bool down, uint8_t out[2]) {
  uint8_t make = code & 0x7F;
  uint8_t byte = down ? make : uint8_t(make | 0x80);
  if (code & 0x80) {
    out[0] = 0xE0;
    out[1] = byte;
    return 2;
  }
  out[0] = byte;
  return 1;
}

namespace {
// The position is the button number: "a" is 0 and "up" is 11. Reordering the names would change
// which button a script presses.
constexpr const char* padButtonNames[PAD_BUTTONS] = {
    "a",     "b",         "x",          "y",           "back",
    "guide", "start",     "leftstick",  "rightstick",  "leftshoulder",
    "rightshoulder", "up", "down",      "left",        "right",
};
}  // namespace

int padButtonByName(std::string_view name) {
  for (int i = 0; i < PAD_BUTTONS; i++)
    if (same(name, padButtonNames[i])) return i;
  return -1;
}

// A number out of range gives an empty string, not null, so the result can go straight into text.
const char* padButtonName(int button) { return button >= 0 && button < PAD_BUTTONS ? padButtonNames[button] : ""; }

bool parseScript(std::string_view text, std::vector<ScriptEvent>& events, std::string& error) {
  events.clear();
  const bool read = lines::eachLine(text, [&](int lineno, std::string_view line) {
    // `fail` returns false after storing its message, so `return fail(...)` both words the error
    // and rejects the line.
    auto fail = [&](const std::string& what) {
      error = "line " + std::to_string(lineno) + ": " + what;
      return false;
    };
    // word() takes the next word off the front of `line`, so these two calls must stay in this
    // order; afterwards `line` holds just the arguments.
    std::string_view frametext = word(line);
    std::string_view action = word(line);
    ScriptEvent ev;
    ev.line = lineno;
    switch (lines::parseNumber(frametext, MAX_FRAME, ev.frame)) {
      case lines::Number::ok: break;
      case lines::Number::bad: return fail("the frame number " + quoted(frametext) + " is not a number of 0 or more");
      case lines::Number::tooLarge:
        return fail("the frame number " + quoted(frametext) + " is too large (at most " + std::to_string(MAX_FRAME) +
                    ")");
    }
    if (action.empty())
      return fail("an action (down, up, tap, move, press, release, wheel, pad, controller, close) is missing");

    if (same(action, "down") || same(action, "up") || same(action, "tap")) {
      if (line.empty()) return fail("the key is missing");
      // The whole rest of the line is the key, so a name with blanks such as "Left Ctrl" needs no
      // quotes.
      int key = parseKey(line);
      if (key < 0) return fail("unknown key " + quoted(line));
      // parseKey gave 1 to 255 here, so the cast loses nothing.
      ev.key = uint8_t(key);
      if (same(action, "up")) {
        ev.action = ScriptEvent::Action::up;
        events.push_back(ev);
      } else {
        ev.action = ScriptEvent::Action::down;
        events.push_back(ev);
        if (same(action, "tap")) {
          ev.action = ScriptEvent::Action::up;
          // "10 tap A" gives a down at frame 10 and an up at 11, both with code 0x1E. MAX_FRAME
          // leaves room for this step: at UINT64_MAX it would wrap to 0 and the release would sort
          // before the press.
          ++ev.frame;
          events.push_back(ev);
        }
      }
    } else if (same(action, "move")) {
      std::string_view xs = word(line), ys = word(line);
      if (xs.empty() || ys.empty() || !line.empty()) return fail("move needs two whole numbers X Y");
      // Both numbers go straight into `ev`, which is pushed only after the two have passed.
      for (auto [text, to] : {std::pair{xs, &ev.x}, std::pair{ys, &ev.y}}) {
        switch (parseInt(text, *to)) {
          case lines::Number::ok: break;
          case lines::Number::bad: return fail("move needs two whole numbers X Y, not " + quoted(text));
          case lines::Number::tooLarge:
            return fail("move: " + quoted(text) + " is too large (from -32767 to 32767)");
        }
      }
      ev.action = ScriptEvent::Action::move;
      events.push_back(ev);
    } else if (same(action, "press") || same(action, "release")) {
      if (same(line, "left")) ev.button = 0;
      else if (same(line, "right")) ev.button = 1;
      else return fail(std::string(action) + " needs left or right, not " + quoted(line));
      ev.action = same(action, "press") ? ScriptEvent::Action::press : ScriptEvent::Action::release;
      events.push_back(ev);
    } else if (same(action, "wheel")) {
      const std::string_view way = word(line), count = word(line);
      int n = 1;
      // Without a count `n` stays 1. parseInt accepts 0 and negative numbers, so the lower bound
      // is tested here as well.
      if (!count.empty() && (parseInt(count, n) != lines::Number::ok || n < 1 || n > 127 || !line.empty()))
        return fail("wheel needs up or down and a count from 1 to 127, not " + quoted(count));
      // Down is positive, so "wheel up 3" stores y = -3.
      if (same(way, "up")) ev.y = -n;
      else if (same(way, "down")) ev.y = n;
      else return fail("wheel needs up or down, not " + quoted(way));
      ev.action = ScriptEvent::Action::wheel;
      events.push_back(ev);
    } else if (same(action, "pad") || same(action, "controller")) {
      const std::string_view number = word(line), how = word(line);
      const std::string_view button = lines::trim(line);
      // The action may be written in either case; `what` holds one fixed spelling for the
      // comparison below and for the messages.
      const std::string what = same(action, "pad") ? "pad" : "controller";
      ev.controller = what == "controller";
      int n = 0;
      if (parseInt(number, n) != lines::Number::ok || n < 1 || n > MAX_PADS)
        return fail(what + " needs the " + what + "'s number, 1 to " + std::to_string(MAX_PADS) + ", not " +
                    quoted(number));
      // These two take no button, so they finish before the button is looked up. "pad 1 plug" does
      // not match and is refused by the next test.
      if (ev.controller && (same(how, "plug") || same(how, "unplug")) && button.empty()) {
        ev.pad = n - 1;
        ev.action = same(how, "plug") ? ScriptEvent::Action::plug : ScriptEvent::Action::unplug;
        events.push_back(ev);
        return true;
      }
      if (!same(how, "down") && !same(how, "up") && !same(how, "tap"))
        return fail(what + " " + std::to_string(n) + " needs " + (ev.controller ? "plug, unplug, " : "") +
                    "down, up or tap, not " + quoted(how));
      // A missing button leaves an empty name, which matches no table entry and is refused like an
      // unknown one.
      ev.button = padButtonByName(button);
      if (ev.button < 0) return fail("unknown pad button " + quoted(button));
      // Scripts count pads from 1, events from 0.
      ev.pad = n - 1;
      ev.action = same(how, "up") ? ScriptEvent::Action::padup : ScriptEvent::Action::paddown;
      events.push_back(ev);
      if (same(how, "tap")) {
        ev.action = ScriptEvent::Action::padup;
        ++ev.frame;
        events.push_back(ev);
      }
    } else if (same(action, "close")) {
      if (!line.empty()) return fail("close takes nothing after it, not " + quoted(line));
      ev.action = ScriptEvent::Action::close;
      events.push_back(ev);
    } else {
      return fail("unknown action " + quoted(action) +
                  " (down, up, tap, move, press, release, wheel, pad, controller, close)");
    }
    return true;
  });
  if (!read) {
    // Events from the good lines before the bad one are dropped, so a failed parse never yields
    // half a script.
    events.clear();
    return false;
  }
  // Lines may come in any frame order. The sort must be stable: for "5 tap A" followed by "6 down
  // A", the tap's up at frame 6 has to stay before the new down.
  std::stable_sort(events.begin(), events.end(),
                   [](const ScriptEvent& a, const ScriptEvent& b) { return a.frame < b.frame; });
  return true;
}

bool readText(std::istream& in, size_t limit, std::string& text) {
  text.clear();
  char buffer[65536];
  // The last, short block makes read() fail yet still delivers bytes, hence the gcount() test:
  // 70000 bytes arrive as 65536 and then 4464.
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    // Checked before appending, so `text` never grows past the limit; exactly `limit` bytes are
    // still accepted.
    if (text.size() + size_t(in.gcount()) > limit) return false;
    text.append(buffer, size_t(in.gcount()));
  }
  // Reaching the end sets eofbit and failbit, which is normal; badbit alone means a read error.
  return !in.bad();
}

bool loadScript(const std::string& path, std::vector<ScriptEvent>& events, std::string& error) {
  // A folder opens as a stream and reads as nothing at all: no script.
  std::error_code ec;
  // With `ec` a missing path does not throw; it counts as no directory, and opening it below
  // reports the error.
  if (std::filesystem::is_directory(path, ec)) {
    error = "cannot read the input script " + path + ": " + std::strerror(EISDIR);
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot read the input script " + path + ": " + std::strerror(errno);
    return false;
  }
  std::string text;
  if (!readText(in, SCRIPT_LIMIT, text)) {
    // readText returns false for two reasons, and bad() tells them apart: a read error gets no
    // size remark.
    error = "cannot read the input script " + path +
            (in.bad() ? std::string() : ": larger than " + std::to_string(SCRIPT_LIMIT >> 20) + " MB");
    return false;
  }
  if (!parseScript(text, events, error)) {
    error = path + ": " + error;
    return false;
  }
  return true;
}

}  // namespace pc
