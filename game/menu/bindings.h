// Key bindings of the control sets, as the settings file keeps them: the
// game reads fixed PC keys for each control set (cursor keys, Left Ctrl ...),
// and the file's `key HOSTKEY = PCKEY` lines say which key of the host's
// keyboard sends each of them. Binding an action to a host key sends the
// action's PC key from that host key, and no longer from the host key that
// sent it before.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pc/backend.h"
#include "pc/settings.h"

// The actions of a control set, in the menu's order.
enum BINDACTION : uint8_t { BIND_UP, BIND_DOWN, BIND_LEFT, BIND_RIGHT, BIND_BOMB, BIND_IGNITE, NROFBINDACTIONS };

extern const char* const bindactionnames[NROFBINDACTIONS];

// The PC key control set `set` (0 to 3) reads for `action`.
uint8_t BIND_pcKey(int16_t set, BINDACTION action);

// The first host key that sends `pckey` under `map`, or 0 when none does.
uint8_t BIND_hostKeyOf(const pc::KeyMap& map, uint8_t pckey);

// A key's name for the menu and the file ("Left Ctrl", "Keypad 8"; 0xNN for
// one without a name).
std::string BIND_keyName(uint8_t code);

// What binding does, and what it tells.
struct BINDRESULT {
  pc::KeyMap map;                         // the key map after it
  std::vector<pc::SettingChange> changes;  // the settings file's lines that change
  std::string conflict;  // what the host key did before, when something loses it ("" when nothing)
  std::string refused;   // why `host` cannot be bound ("" when it is): nothing changes then
};

// `host` sends the PC key of (set, action) from now on; the host keys that
// sent it before send nothing. A host key that sent another control set's
// key or a key the game reads itself is taken from it, and `conflict` says so.
// Enter, Keypad Enter and Escape are the menu's own and are refused.
BINDRESULT BIND_bind(const pc::KeyMap& map, int16_t set, BINDACTION action, uint8_t host);
// Every host key sends itself again (the file's key lines go).
BINDRESULT BIND_defaults(const pc::KeyMap& map);

// The control action (set, action) that PC key `pckey` is, or false.
bool BIND_actionOf(uint8_t pckey, int16_t& set, BINDACTION& action);
