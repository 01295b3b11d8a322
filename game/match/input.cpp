/*
 * Turns held keys, recorded input and bot decisions into one set of bits per player, stored in
 * playerstate under the player's number. The control sets must be filled before any key is read
 * through them. Local and replayed bits come from one pass over the slots, computer players' bits
 * from another. Commands that belong to no single player's input take a separate path: packed into
 * one byte, then unpacked into weather, bomb kind and walker input.
 */
#include "game/match/input.h"

#include "game/bots/bots.h"
#include "game/match/match.h"
#include "game/match/options.h"
#include "game/match/record.h"
#include "game/render/weather.h"
#include "game/world/bomb.h"
#include "game/world/player.h"
#include "game/world/setup.h"

KEYSET controlsets[MATCH_CONTROLSETS];

namespace {
// Falling walls the bots are told of, at most.
constexpr int16_t MATCH_CLOSINGLOOKAHEAD = 200;
// Keys of control sets 3 and 4 (extended scancodes).
constexpr uint8_t KEY_Y = 0x15, KEY_U = 0x16, KEY_I = 0x17, KEY_G = 0x22, KEY_H = 0x23, KEY_J = 0x24;
constexpr uint8_t KEY_HOME = 0xC7, KEY_PAGEUP = 0xC9, KEY_END = 0xCF, KEY_PAGEDOWN = 0xD1, KEY_INSERT = 0xD2,
                  KEY_DELETE = 0xD3;
}  // namespace

void MATCH_initControlSets() {
  // These are copies: a later change to keysets has no effect here until this runs again.
  controlsets[0] = keysets[0];
  controlsets[1] = keysets[1];
  // type, bomb, ignite, left, right, up, down
  controlsets[2] = {KEYSET_KEYBOARD, KEY_U, KEY_I, KEY_G, KEY_J, KEY_Y, KEY_H};
  controlsets[3] = {KEYSET_KEYBOARD, KEY_INSERT, KEY_PAGEUP, KEY_DELETE, KEY_PAGEDOWN, KEY_HOME, KEY_END};
}

uint8_t MATCH_keyInput(int16_t set) {
  if (set < 0 || set >= MATCH_CONTROLSETS) return 0;
  const KEYSET& ks = controlsets[set];
  if (ks.type != KEYSET_KEYBOARD) return 0;
  uint8_t bits = 0;
  if (KEY_isDown(uint8_t(ks.downkey))) bits |= DIR_DOWN;
  if (KEY_isDown(uint8_t(ks.upkey))) bits |= DIR_UP;
  if (KEY_isDown(uint8_t(ks.leftkey))) bits |= DIR_LEFT;
  if (KEY_isDown(uint8_t(ks.rightkey))) bits |= DIR_RIGHT;
  if (KEY_takePress(uint8_t(ks.bombkey))) bits |= INPUT_BOMB;
  if (KEY_takePress(uint8_t(ks.ignitekey))) bits |= INPUT_IGNITE;
  return bits;
}

void MATCH_formLocalInput() {
  for (int16_t i = 0; i < matchoptions.nrofslots; ++i) {
    const uint8_t kind = matchoptions.slots[i].kind;
    OBJECT* p = matchplayer[i];
    if (!p) continue;
    const int16_t nr = playerData(p)->playernr;
    if (replaying) {
      playerstate[nr].playerinput = REPLAY_input(i);
    } else if (MATCH_isLocalKind(kind)) {
      // Slots of other kinds keep the bits they have, since this pass has no source for them.
      playerstate[nr].playerinput = MATCH_keyInput(MATCH_controlSetOf(kind));
    }
  }
}

void MATCH_formSharedInput() {
  // Computer players think here, every station alike, from the shared state
  // only (game/bots/): their bits go into playerstate like a local player's.
  // A replay has them recorded with the others'.
  if (replaying) return;
  bool bots = false;
  for (int16_t i = 0; i < matchoptions.nrofslots; ++i) bots |= matchoptions.slots[i].kind == SLOT_BOT;
  if (!bots) return;
  const bool plays = MATCH_worldRuns();
  if (plays) {
    static int16_t cells[MATCH_CLOSINGLOOKAHEAD], ticks[MATCH_CLOSINGLOOKAHEAD];
    // Told once, before the first bot thinks, so all bots of a tick plan with the same forecast.
    // When no wall is due within 900 ticks the count is 0, and that is passed on too.
    BOT_setClosing(cells, ticks, MATCH_closingCells(cells, ticks, MATCH_CLOSINGLOOKAHEAD, 900));
  }
  for (int16_t i = 0; i < matchoptions.nrofslots; ++i) {
    OBJECT* p = matchplayer[i];
    if (!p || matchoptions.slots[i].kind != SLOT_BOT) continue;
    // Outside play the bits are cleared, so a bot's last move does not stay set through the frozen
    // ticks.
    playerstate[playerData(p)->playernr].playerinput = plays ? BOT_think(p, matchoptions.slots[i].level) : 0;
  }
}

uint8_t MATCH_keyCommand() {
  uint8_t weather = 0, kind = 0, c = 0;
  // With several weather keys held the last test wins: N and T together give 4. The bomb kinds
  // below work alike.
  if (KEY_isDown(KEY_N)) weather = 1;
  if (KEY_isDown(KEY_S)) weather = 2;
  if (KEY_isDown(KEY_R)) weather = 3;
  if (KEY_isDown(KEY_T)) weather = 4;
  if (matchoptions.rules != RULES_MATCH) {
    if (KEY_isDown(KEY_1)) kind = 1;
    if (KEY_isDown(KEY_2)) kind = 2;
    if (KEY_isDown(KEY_3)) kind = 3;
  }
  if (KEY_isDown(KEY_SPACE)) c |= MCMD_PAUSE;
  if (KEY_isDown(KEY_WALKER_RIGHT)) c |= MCMD_WALKERRIGHT;
  if (KEY_isDown(KEY_WALKER_LEFT)) c |= MCMD_WALKERLEFT;
  // The shift binds tighter than the bars. A zero in either number field means no change.
  return uint8_t(c | weather | kind << MCMD_BOMBKINDSHIFT);
}

void MATCH_applyCommand(uint8_t command) {
  static constexpr int16_t weathers[5] = {-1, WEATHER_NORMAL, WEATHER_SNOW, WEATHER_RAIN, WEATHER_STORM};
  static constexpr int16_t kinds[4] = {-1, BOMB_NORMAL, BOMB_REMOTE, BOMB_WATCH};
  const uint8_t weather = command & MCMD_WEATHER;
  // The range check keeps the index inside the table, and 0 leaves the weather as it is.
  if (weather >= 1 && weather <= 4) setWeather(weathers[weather]);
  const uint8_t kind = uint8_t((command & MCMD_BOMBKIND) >> MCMD_BOMBKINDSHIFT);
  // player1 is null when no slot is played at this machine.
  if (kind && player1) playerData(player1)->bombtype = kinds[kind];
  // Assigned afresh by each command, unlike the weather and bomb kind: a byte without walker bits
  // stops the walker's input.
  walkerinput = uint8_t(((command & MCMD_WALKERRIGHT) ? DIR_RIGHT : 0) | ((command & MCMD_WALKERLEFT) ? DIR_LEFT : 0));
}
