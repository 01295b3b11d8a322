// The port's own settings: one table (settings.cpp) of every setting, read
// by one parser from the settings file and from the environment, which wins.
//
// The settings file holds one setting a line, `NAME = VALUE`, `#` starts a
// comment; the environment holds the same as FUSEBRAT_NAME=VALUE. Both take a
// value alike: blanks around it do not count, choices are taken in any case
// (`Sharp`, `sharp`), and a bad value is refused with the same words, naming
// the line of the file or the variable. An empty variable counts as unset.
// The file also maps keys and pad buttons:
//   key HOSTKEY = PCKEY      the host key at HOSTKEY's place sends PCKEY (or none)
//   pad1 BUTTON = PCKEY      a button of the first pad (pad2 to pad4: the others)
// Keys are named as in the input scripts (or 0xNN).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pc/backend.h"

namespace pc {

// What a setting takes.
enum class SettingKind : uint8_t {
  flag,    // 0 or 1
  choice,  // one of `choices`
  number,  // a whole number from `min` to `max`
  text,    // any text: a path, a name
  frames,  // a comma list of frame numbers, kept ascending without repeats
  key,     // the file's `key HOSTKEY = PCKEY`
  pad,     // the file's `pad1 BUTTON = PCKEY`
};

// A setting's value as read.
struct SettingValue {
  uint64_t number = 0;           // flag 0/1, choice: its place in `choices`, number, key/pad: the PC key
  std::string text;              // as written (trimmed)
  std::vector<uint64_t> frames;  // frames
  int what = 0;                  // key: the host key; pad: the button

  bool operator==(const SettingValue&) const = default;
};

struct Settings;

// One row of the table.
struct SettingRow {
  const char* name;      // in the settings file; nullptr: the environment only
  const char* variable;  // in the environment; nullptr: the settings file only
  SettingKind kind;
  const char* choices;   // choice: "sharp|nearest|integer"
  uint64_t min, max;     // number: the range
  const char* fallback;  // the default as it would be written; "" when none is
  const char* help;      // one line for the documentation and listings
  // What the refusal says the value must be, when the words made from the
  // kind ("must be 0 or 1", "must be a whole number from 1 to 16") do not say enough.
  const char* must = nullptr;
  // Puts the value where a device of the PC reads it (nullptr: the programs
  // read it with pc::settingNumber / pc::settingText).
  void (*store)(Settings&, const SettingValue&) = nullptr;
  // A further rule on the value (an address, a folder that exists): nullptr
  // when it holds, else why not ("" when `must` says it all). It may fill
  // `number` from the text.
  const char* (*check)(SettingValue&) = nullptr;
};

// Every setting, in the order of the documentation.
std::span<const SettingRow> settingRows();

// The port's own settings, as the devices of the PC read them. A program's
// own settings (netplay) are in `values` only.
struct Settings {
  bool headless = false;
  WindowSettings window;             // size, scaling, keys and pads of the window
  std::string file;                  // the settings file read, or empty
  std::string data;                  // the folder of the data files, or empty
  std::string keys;                  // input script path, or empty
  std::string shots;                 // picture folder, or empty
  std::vector<uint64_t> shotframes;  // ascending, no repeats
  uint64_t maxframes = 0;            // 0: no bound
  bool ipx = true;                   // an IPX driver is installed (FUSEBRAT_IPX)
  uint32_t netbroadcast = 0x7FFFFFFF;  // where broadcasts go, host order (127.255.255.255)
  uint16_t netport = 0x456A;         // UDP port of IPX socket 0x456A (FUSEBRAT_NET_PORT)
  uint16_t netdrop = 0;              // a test of lost packets: every Nth sent is lost (FUSEBRAT_NET_DROP)
  std::string netrelay;              // HOST[:PORT] of a relay, or empty (FUSEBRAT_NET_RELAY)
  std::string netroom;               // the room there (FUSEBRAT_NET_ROOM)
  uint16_t nethost = 0;              // a relay this station runs on that port, or 0 (FUSEBRAT_NET_HOST)
  std::string netpassword;           // the room's password, or empty (FUSEBRAT_NET_PASSWORD); never shown
  bool sound = true;                 // the sound card is there (FUSEBRAT_SOUND)
  int effectsvolume = 8;             // the DSP's volume at the speaker, 0..10 (FUSEBRAT_EFFECTS_VOLUME)
  int musicvolume = 6;               // the FM chip's, 0..10 (FUSEBRAT_MUSIC_VOLUME)
  std::string audioout;              // WAV file of what the machine plays (FUSEBRAT_AUDIO_OUT), or empty
  // Every row's value as read, by its place in the table; empty until read
  // (then every row holds its default).
  std::vector<SettingValue> values;

  bool operator==(const Settings&) const = default;
};

// Reads the settings file (settingsPath) and then the FUSEBRAT_ variables
// through `get` (std::getenv in boot), which win over the file. Returns false
// with a message in `error` when one is bad.
using GetEnv = const char* (*)(const char*);
bool readSettings(Settings& settings, std::string& error, GetEnv get);

// Where the settings file is: FUSEBRAT_SETTINGS, else
// $XDG_CONFIG_HOME/fusebrat/settings, else ~/.config/fusebrat/settings.
// `named` tells whether FUSEBRAT_SETTINGS named it (then it must exist).
std::string settingsPath(GetEnv get, bool& named);
// Reads one settings file into `settings`. A missing file is no error unless
// `mustexist`; a bad line gives "settings file PATH, line N: why".
bool readSettingsFile(const std::string& path, bool mustexist, Settings& settings, std::string& error);
// The same for the file's text (tests).
bool parseSettings(std::string_view text, Settings& settings, std::string& error);

// One line of the settings file to write: the setting's name as the file
// writes it (for the keyed rows with the key or button: "key W", "pad1 a")
// and its value as a user would write it; an empty value takes the line out.
struct SettingChange {
  std::string name;
  std::string value;
};

// The settings file's text with `changes` made: a change replaces the line
// of its setting (the same name, for keyed rows the same key or button
// however it is written; where the setting has several lines, the last one
// holds, so the others go) or is added at the end; every other line, comment
// and blank stays as it was. False, with why, when a change names no setting
// or its value would be refused when the file is read.
bool changeSettingsText(std::string_view text, std::span<const SettingChange> changes, std::string& out,
                        std::string& error);
// The same on the file at `path`: the new text is written to a new file in
// the same folder (made when missing), flushed to the disk and renamed over
// the old one, so that the file is always either the old one or the new one,
// whole. False with a message naming the file and why; the old file is then
// as it was.
bool writeSettingsFile(const std::string& path, std::span<const SettingChange> changes, std::string& error);
// Takes `change` into `settings` as if the file had said it, as far as the
// environment does not say otherwise (`get`); false, with why, for a change
// the table refuses. True, also when the environment wins (then `settings`
// keeps the environment's).
bool takeSettingChange(const SettingChange& change, Settings& settings, GetEnv get, std::string& error);

// For the programs: `changes` into the running machine as far as the
// environment does not name them (the key map, the pads and the window at
// once, the volumes at the speaker; the sound card at the next start), and
// into the settings file (settingsFileName, with writeSettingsFile). False
// with why when a change is refused (then nothing has changed) or when the
// file cannot be written (then the machine has taken the changes for this
// run, and the file is as it was).
bool saveSettings(std::span<const SettingChange> changes, std::string& error);
// The same for this run only: `changes` into the running machine, the
// settings file as it is (a network game's relay, room and password chosen
// in a menu). The network's settings (net_...) take effect when no IPX
// socket is open: the driver then loads afresh with them on its next use.
bool useSettings(std::span<const SettingChange> changes, std::string& error);
// The settings file saveSettings writes ("" when HOME is not set either).
std::string settingsFileName();
// The key map for now, not saved (a program asking which host key is
// pressed uses the host keys as they are).
void useKeyMap(const KeyMap& map);
// The key map and the pads as the machine uses them now.
const KeyMap& currentKeyMap();
const std::array<PadMap, MAX_PADS>& currentPads();

// Default frame bound of a headless run without FUSEBRAT_MAX_FRAMES.
constexpr uint64_t HEADLESS_MAX_FRAMES = 200000;

}  // namespace pc
