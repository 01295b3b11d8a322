// The in-game exchange: once connected, every station broadcasts, once a
// tick, a NODESTATE with the input bits of the players who play at it.
#pragma once

#include <cstdint>

#include "game/net/connect.h"

struct OBJECT;

constexpr uint32_t MULTI_STATEMAGIC = 0x561278CD;

// Flags of a state packet: which local players are present.
constexpr uint8_t NODESTATE_PLAYER1 = 0x01;
constexpr uint8_t NODESTATE_PLAYER2 = 0x02;

// The state packet's payload, at offset 72 of the block (little-endian).
#pragma pack(push, 1)
struct NODESTATE {
  uint32_t magic;       // MULTI_STATEMAGIC
  uint16_t sequence;    // statesequence
  uint8_t flags;        // NODESTATE_PLAYER1, NODESTATE_PLAYER2
  uint8_t reserved[4];  // 0
  uint8_t input1;       // playerinput bits of the first local player
  uint8_t input2;       // and of the second
};
#pragma pack(pop)
static_assert(sizeof(NODESTATE) == 13);

// One slot per station, indexed like the sorted node table; this station
// builds its packet in slot thisnode. Slots keep their contents between ticks.
extern NODESTATE nodestate[MULTI_MAXNODES];
extern uint16_t statesequence;  // MULTI_init sets it to 0
// For a receiving side: which stations' packets this tick has, and how many
// other stations there are to hear from.
extern uint8_t statereceived[MULTI_MAXNODES];
extern int16_t stateswaiting;

// The variables above as the program starts with them.
void MULTI_resetStates();

// Called by the tick in a game of more than one player: 8 when not connected
// (nothing sent), 0 after sending. first and second: this station's local
// players; either may be absent (nullptr).
int16_t MULTI_sendState(OBJECT* first, OBJECT* second);
