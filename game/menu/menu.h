// The title menu of fusebrat started without options: Play (four player
// slots and the rules of the match), Network, Settings (keys, window, sound,
// gamepads), Help and Quit, drawn in mode 13h over the arena while the tick
// runs. Main calls MENU_frame once a frame (input, at most a few rows of
// work) and MENU_draw into the composed view: the menu never holds a frame
// up. It is driven by the keyboard (cursor keys, Enter, Escape), by every
// control set (its directions, the bomb key as Enter, the ignite key as
// Escape: so a gamepad's d-pad, A and B, and Back as Escape) and by the
// mouse (the emulated driver, INT 33h).
#pragma once

#include <cstdint>
#include <string>

#include "game/match/options.h"

// What the menu was left for.
enum MENUEXIT : uint8_t {
  MENU_STAY,     // the menu goes on
  MENU_PLAY,     // Start: a match with menuchoices
  MENU_NETWORK,  // the stations of a network game are connected: the agreement and the match
  MENU_HELP,     // the help viewer
  MENU_QUIT,
};

struct MENUCHOICES {
  MATCHOPTIONS options;  // slots, rules, wins, time, start, dark rows
  int16_t map;           // 0: the built-in arena; else entry map - 1 of MENU_mapFile
  int16_t netplayers;    // a network game's players in all, 2 to 4
  int16_t nethere;       // its players at this station, 1 or 2 (keys 1, keys 2)
  uint8_t netinternet;   // 1: through a relay, hosted here or joined at netaddress; 0: this network
  char netaddress[64];   // HOST[:PORT] of the host (or of a relay)
  char netroom[33];      // the room there, or empty
  char netpassword[65];  // the room's password, or empty
};

extern MENUCHOICES menuchoices;

// Once at the program's start: the choices of the last match played from
// the menu (the settings file's last_* lines), else `fallback`; the list of
// arenas (installed and the player's own).
void MENU_init(const MATCHOPTIONS& fallback);
// The menu is shown (anew after a match or the help): the screen it was left
// on, its cursor where it was, nothing pressed.
void MENU_open();
// Once a frame: the keys, pads and mouse since the last frame.
MENUEXIT MENU_frame();
// Into osbview, after the view is composed.
void MENU_draw();

// The arenas the menu offers after the built-in one, and their names.
int16_t MENU_mapCount();
const char* MENU_mapFile(int16_t i);
const char* MENU_mapName(int16_t i);

// The choices into the settings file (last_players, last_rules ...), so that
// the next start offers them again. False with why (the file cannot be
// written: the menu says so, and the choices hold for this run).
bool MENU_rememberChoices(std::string& error);
// A network game over after the connection (played, or the stations did
// not agree): the network is let go (every network module as at the start)
// and the network screen is back, its cursor where it was, with `why` at
// its foot (in red when `bad`).
void MENU_endNetwork(const std::string& why, bool bad);
// A line the menu shows at its foot until the next choice (a settings file
// that cannot be written, a map that cannot be read).
void MENU_tell(const std::string& text);
