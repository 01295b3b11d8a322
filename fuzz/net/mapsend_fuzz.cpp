// Any bytes as the pieces of a network game's map: each 50 bytes a piece's
// payload, taken as it came or (first byte's bit 0) with its own check made
// to hold, so that the fuzzer reaches the record's checksum and the map
// rules on whatever records it builds. A record the reader lets through
// must give its checksum and keep every rule.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "game/maps/map.h"
#include "game/net/mapsend.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const bool fixcheck = data[0] & 1;
  ++data;
  --size;
  MAPREADER reader;
  MAPSEND_startReading(reader);
  for (; size >= IPX_PAYLOADSIZE; data += IPX_PAYLOADSIZE, size -= IPX_PAYLOADSIZE) {
    uint8_t payload[IPX_PAYLOADSIZE];
    std::memcpy(payload, data, sizeof payload);
    if (fixcheck) {
      const uint32_t check = MAPSEND_chunkCheck(payload);
      std::memcpy(payload + MAPSEND_CHECKOFFSET, &check, 4);
    }
    const int before = MAPSEND_held(reader);
    const MAPTAKE t = MAPSEND_take(reader, payload);
    if (MAPSEND_held(reader) != before + (t == MAPTAKE_NEW ? 1 : 0)) std::abort();
  }
  if (MAPSEND_held(reader) > MAPSEND_chunkCount()) std::abort();
  MAPDATA map = MAP_blank();
  const MAPVERDICT v = MAPSEND_judge(reader, map);
  if (!std::memchr(v.why, 0, sizeof v.why)) std::abort();
  if (v.refusal == MAPREFUSAL_NONE &&
      (!MAPSEND_complete(reader) || MAPSEND_checksum(map) != reader.checksum || !MAP_check(map).empty()))
    std::abort();
  char line[160];
  MAPSEND_describe(v.refusal, v.part, v.index, line, sizeof line);
  return 0;
}
