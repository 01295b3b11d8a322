// The input script (FUSEBRAT_KEYS): one event a line, `FRAME ACTION ARGS`,
// where FRAME counts displayed frames since boot; `#` starts a comment.
//   FRAME down KEY | up KEY | tap KEY      (tap: down, and up one frame later)
//   FRAME move X Y                         (picture pixels of the current mode)
//   FRAME press left|right | release left|right
//   FRAME wheel up|down [N]                (N notches, 1 when not given)
//   FRAME pad N down|up|tap BUTTON         (a virtual gamepad: pad N's button
//                                           sends what the padN rows map it to)
//   FRAME controller N plug|unplug         (game controller N, 1 to 4, plugged in
//                                           or out: it takes the first free pad of
//                                           the pad order, as a real one does)
//   FRAME controller N down|up|tap BUTTON  (its button: it drives the pad it was
//                                           seated at; a controller not plugged in
//                                           is plugged in by its first button)
//   FRAME close                            (the window is closed, as by its close button)
// KEY is a key name (keyByName) or an extended scancode in hex: 0x1D, or 0xCB
// for the key the keyboard sends as E0 4B.
#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

namespace pc {

struct ScriptEvent {
  enum class Action : uint8_t { down, up, move, press, release, wheel, paddown, padup, plug, unplug, close };
  uint64_t frame = 0;
  Action action = Action::down;
  uint8_t key = 0;  // down, up: extended scancode
  int x = 0, y = 0;  // move; wheel: y notches, + down
  int button = 0;    // press, release: 0 left, 1 right; paddown, padup: the PadButton
  int pad = 0;       // paddown, padup: the pad, from 0; plug, unplug: the controller
  bool controller = false;  // paddown, padup: `pad` is a controller, seated by the pad order
  int line = 0;      // line of the script
};

// Parses a whole script. The events come out in frame order (a tap as its
// down and its up); events of one frame keep the order of their lines.
// Returns false with "line N: ..." in `error` for the first bad line.
bool parseScript(std::string_view text, std::vector<ScriptEvent>& events, std::string& error);
// Reads and parses the script file at `path`; errors name the file.
bool loadScript(const std::string& path, std::vector<ScriptEvent>& events, std::string& error);
// The most a script file may hold: a soak of an hour's play takes a few MB.
constexpr size_t SCRIPT_LIMIT = size_t(64) << 20;

// Reads `in` to its end into `text`; false when it holds more than `limit`
// bytes (a device such as /dev/zero never ends) or cannot be read.
bool readText(std::istream& in, size_t limit, std::string& text);

// The extended scancode (make code, plus 0x80 for keys sent after E0) of a
// key name such as "Left Ctrl" or "Keypad 4" (case and spacing as in the
// table, letters in either case), or -1.
int keyByName(std::string_view name);

// A key as the script names it: a key name or an extended scancode in hex
// (0x1D, 0xCB), blanks inside a name as they come; -1 when it is neither.
int keyByText(std::string_view text);

// A gamepad button by its name in the settings file and scripts ("a",
// "back", "up" ...), in any case; -1 when there is none of that name.
int padButtonByName(std::string_view name);
// The name of PadButton `button`.
const char* padButtonName(int button);

// One entry of the key name table, for listings.
struct KeyName {
  const char* name;
  uint8_t code;
};
const KeyName* keyNames(int* count);

// The scancode set 1 bytes of an extended scancode going down (make) or up
// (break): 0x1D -> 1D / 9D, 0xCB -> E0 4B / E0 CB. Returns the count (1 or 2).
int scancodeBytes(uint8_t code, bool down, uint8_t out[2]);

}  // namespace pc
