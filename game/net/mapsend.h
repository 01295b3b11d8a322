// The map of a network game (fusebrat): once the stations agree, the first
// station in the sorted order that named a map (--map), else the master,
// sends its map record in numbered pieces, each with a check of its own and
// the checksum of the whole record, again and again until every other
// station says it took it. Each takes the pieces that hold, puts the record
// together, checks it against the checksum and against the map rules
// (MAP_check), and says so; a station that cannot take it says why, every
// station prints it and the game does not start. Then all apply the record
// and play on it in lockstep. The checks are for integrity only: a room's
// password already makes every packet authentic.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/net/ipx.h"

struct MAPDATA;

constexpr uint32_t MULTI_MAPCHUNKMAGIC = 0x4350414D;   // "MAPC": a piece of the record
constexpr uint32_t MULTI_MAPSTATUSMAGIC = 0x5350414D;  // "MAPS": what a station has and says

// A piece: the record's bytes from index * MAPSEND_CHUNKDATA on, the last
// piece filled with 0.
constexpr int MAPSEND_CHUNKDATA = 36;
#pragma pack(push, 1)
struct MAPCHUNK {
  uint32_t magic;     // MULTI_MAPCHUNKMAGIC
  uint8_t index;      // 0 to count - 1
  uint8_t count;      // pieces of the record
  uint32_t checksum;  // MAPSEND_checksum of the whole record
  uint32_t check;     // MAPSEND_fnv of this payload with `check` left out
  uint8_t data[MAPSEND_CHUNKDATA];
};
#pragma pack(pop)
static_assert(sizeof(MAPCHUNK) == IPX_PAYLOADSIZE);
constexpr size_t MAPSEND_CHECKOFFSET = offsetof(MAPCHUNK, check);

// FNV-1a, 32 bits.
constexpr uint32_t MAPSEND_FNVSTART = 0x811C9DC5;
constexpr uint32_t MAPSEND_fnv(const uint8_t* bytes, size_t size, uint32_t h = MAPSEND_FNVSTART) {
  for (size_t i = 0; i < size; ++i) h = (h ^ bytes[i]) * 0x01000193u;
  return h;
}
// The check of a piece's payload: every byte but the check itself.
constexpr uint32_t MAPSEND_chunkCheck(const uint8_t* payload) {
  const uint32_t h = MAPSEND_fnv(payload, MAPSEND_CHECKOFFSET);
  return MAPSEND_fnv(payload + MAPSEND_CHECKOFFSET + 4, IPX_PAYLOADSIZE - MAPSEND_CHECKOFFSET - 4, h);
}

// Why a station cannot take the map.
enum MAPREFUSAL : uint8_t {
  MAPREFUSAL_NONE,
  MAPREFUSAL_CHECKSUM,  // the pieces put together do not give the record's checksum
  MAPREFUSAL_RULES,     // MAP_check finds a fault (part and index say where)
};

// ---- The pieces, without the network (unit-tested) ------------------------------------

uint32_t MAPSEND_checksum(const MAPDATA& map);
int MAPSEND_chunkCount();
// The payload of piece `index` of `map`.
void MAPSEND_makeChunk(const MAPDATA& map, int index, uint8_t payload[IPX_PAYLOADSIZE]);

// A record being put together from the pieces of one sender.
struct MAPREADER {
  uint32_t checksum;  // of the first piece that held; pieces of another are not taken
  uint32_t have;      // bit i: piece i is in
  int16_t damaged;    // pieces refused: a check that does not hold, another map, another count
  uint8_t record[32 * MAPSEND_CHUNKDATA];
};
enum MAPTAKE : uint8_t { MAPTAKE_NEW, MAPTAKE_HELD, MAPTAKE_DAMAGED };
void MAPSEND_startReading(MAPREADER& reader);
// One piece's payload: a new piece, one already held, or one refused (its
// check does not hold, or it is of another record or count).
MAPTAKE MAPSEND_take(MAPREADER& reader, const uint8_t payload[IPX_PAYLOADSIZE]);
bool MAPSEND_complete(const MAPREADER& reader);
int MAPSEND_held(const MAPREADER& reader);

// The verdict on a record: MAPREFUSAL_NONE and `map` filled, or the refusal
// with the first fault's part and index (MAPPART) and every fault as text.
struct MAPVERDICT {
  MAPREFUSAL refusal;
  int16_t part, index;
  char why[480];
};
MAPVERDICT MAPSEND_judge(const MAPREADER& reader, MAPDATA& map);
MAPVERDICT MAPSEND_judgeRecord(const MAPDATA& map);
// The short form of a refusal other stations print: "its checksum does not
// hold", "the map rules refuse it (player 1's start)".
void MAPSEND_describe(MAPREFUSAL refusal, int16_t part, int16_t index, char* text, size_t size);

// ---- The step of the connection ---------------------------------------------------------

// Set by the program before connecting: the map is shared (fusebrat), and
// this station named one (its MAP_current is offered).
extern uint8_t netsharemap;
extern uint8_t netoffermap;
// After the step: the station whose map is played and the record's checksum.
extern int16_t netmapsender;
extern uint32_t netmapchecksum;

// The variables above and this step's own as the program starts with them.
void MAPSEND_reset();

// After MULTI_agree: 0 at once unless netsharemap; else 0 once the map is
// shared, applied (MAP_apply, resetLevelMap) and said, or MULTI_REFUSED,
// MULTI_SILENT or MULTI_ABORTED after its message.
int16_t MULTI_shareMap();
// A packet of this step: a station that sends it has agreed.
constexpr bool MULTI_isMapPacket(uint32_t magic) {
  return magic == MULTI_MAPCHUNKMAGIC || magic == MULTI_MAPSTATUSMAGIC;
}
