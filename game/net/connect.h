// Connection set-up: every station broadcasts a NODEINFO record (its local
// players, the players it has found, the players it wants) and collects the
// others' until all it knows report the full number; then the stations sort
// themselves by address, the first is the master, and the player numbers are
// given out station by station. There is no server and no reply.
#pragma once

#include <bit>
#include <cstdint>

#include "game/net/ipx.h"

static_assert(std::endian::native == std::endian::little, "the payloads are little-endian records");

constexpr uint32_t MULTI_CONNECTMAGIC = 0x82766721;
constexpr int16_t MULTI_MAXNODES = 4;
constexpr int16_t MULTI_MAXPLAYERS = 4;

// The connection packet's payload, at offset 72 of the block.
#pragma pack(push, 1)
struct NODEINFO {
  uint32_t magic;         // MULTI_CONNECTMAGIC
  int16_t localplayers;   // players at the sending station
  int16_t foundplayers;   // players it has found, its own included
  int16_t wantedplayers;  // the total it was started for (sent, never compared)
};
#pragma pack(pop)
static_assert(sizeof(NODEINFO) == 10);

// What a station agrees to play (fusebrat: its match options record), sent
// after NODEINFO in every connection packet when `multiagreementsize` is not
// 0, and kept per station with the node table; once connected, entry 0 is the
// master's. 0 (the game): nothing more is sent.
constexpr int MULTI_AGREEMENTSIZE = 16;
extern uint8_t multiagreement[MULTI_MAXNODES][MULTI_AGREEMENTSIZE];
extern int16_t multiagreementsize;

// The node table; this station is entry 0 until MULTI_assignNodes sorts it.
extern uint8_t nodeaddress[MULTI_MAXNODES][IPX_ADDRESSSIZE];
extern int16_t nodecount;
extern NODEINFO nodeinfo[MULTI_MAXNODES];
extern uint8_t multiconnected;
extern int16_t nrofnodes;
extern int16_t nrofplayers;
extern int16_t thisnode;  // place in the sorted table; 0 is the master
extern int16_t remoteplayer[MULTI_MAXPLAYERS];  // per player number: 1 if at another station

// The variables above as the program starts with them: no station known.
void MULTI_resetConnection();

// 0 when connected (or a local game); 4, 5, 6, 7, 10 or 11 on failure. A
// completed connection ends the program in this version (exit code 1).
int16_t MULTI_connect(int16_t total, int16_t local);
void MULTI_assignNodes();

// The same connection a pass a frame, for fusebrat's title menu, which keeps
// drawing meanwhile and shows the stations found from the node table.
// After MULTI_init: MULTI_beginConnect (steps 1 to 5 of MULTI_connect: 0,
// or 5, 6, 10), then MULTI_connectPass once a frame: MULTI_PENDING while
// stations are missing, 0 once connected with the nodes assigned (the
// agreement, MULTI_agree, is the caller's), or the failure's code after its
// message. Escape is the caller's.
constexpr int16_t MULTI_PENDING = -1;
int16_t MULTI_beginConnect(int16_t total, int16_t local);
// The passes' own state as the program starts with it.
void MULTI_resetConnectPasses();
int16_t MULTI_connectPass();
int16_t MULTI_isRemote(int16_t player);
// Index of the first of all four entries equal to `address`, or -1.
int16_t MULTI_findNode(const uint8_t* address);
// Appends `address`: its index, or -1 when the table is full.
int16_t MULTI_addNode(const uint8_t* address);

// All four addresses to zero and the table empty (MULTI_init).
void MULTI_clearNodes();

// One pass's reception: takes the arrived packets lowest buffer first until
// none is left or while Escape is held, counting new stations and keeping
// their records, each buffer posted again at once. 0, 11 (too many players)
// or 4 (a buffer refused).
int16_t receiveNodeInfo();
// The rest of a pass and its ends, shared by MULTI_connect and the passes a
// frame: steps 2 to 5 (this station's record as entry 0, the request checked;
// 0, or 5, 6, 10 after its message), this station's record with its agreement
// sent, whether every station has found all `total` players, and step 9
// (connected, the nodes assigned; MULTI_flushReceived's result).
int16_t beginNodeInfo(int16_t total, int16_t local);
void broadcastNodeInfo();
bool allPlayersFound(int16_t total);
int16_t completeConnection(int16_t total);
