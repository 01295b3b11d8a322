#include "game/net/mapsend.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "game/maps/map.h"
#include "game/net/agree.h"
#include "game/net/connect.h"
#include "game/net/exchange.h"
#include "game/platform/keyboard.h"
#include "game/render/tiles.h"
#include "game/world/item.h"
#include "game/world/lifecycle.h"
#include "game/world/object.h"
#include "pc/pc.h"

uint8_t netsharemap = 0;
uint8_t netoffermap = 0;
int16_t netmapsender = 0;
uint32_t netmapchecksum = 0;

namespace {

constexpr int NROFCHUNKS = int((sizeof(MAPDATA) + MAPSEND_CHUNKDATA - 1) / MAPSEND_CHUNKDATA);
static_assert(NROFCHUNKS <= 32, "a station's pieces are a 32-bit mask");
static_assert(sizeof(MAPREADER::record) >= sizeof(MAPDATA));

constexpr uint16_t INPUT_STATUS = 0x3DA;
constexpr uint8_t STATUS_RETRACE = 0x08;
constexpr uint64_t SILENCE = 350;   // frames: five seconds
constexpr uint64_t BOUND = 700;     // frames: ten seconds for the whole map
constexpr int LINGER = 70;          // passes a refusing station still says why
constexpr int CHUNKSAFRAME = 2;

// A station's word in this step, once a frame (little-endian).
#pragma pack(push, 1)
struct MAPSTATUS {
  uint32_t magic;      // MULTI_MAPSTATUSMAGIC
  uint8_t flags;       // STATUS_ bits
  uint8_t sender;      // whose map it takes (NOBODY until every station is heard)
  uint8_t refusing;    // 0, or 1 + the station that cannot take the map
  uint8_t refusal;     // MAPREFUSAL, with part and index
  int16_t part, index;
  uint32_t offered;    // the checksum of its own map
  uint32_t taken;      // the checksum of the record it took (STATUS_TOOK)
  uint32_t have;       // the pieces it holds
};
#pragma pack(pop)
static_assert(sizeof(MAPSTATUS) <= IPX_PAYLOADSIZE);
constexpr uint8_t STATUS_OFFERS = 0x01;   // it named a map
constexpr uint8_t STATUS_TOOK = 0x02;     // it holds the record and its rules pass
constexpr uint8_t STATUS_ALLTOOK = 0x04;  // the sender: every station took it
constexpr uint8_t NOBODY = 0xFF;

struct PEER {
  uint8_t heard;       // `status` holds its word
  MAPSTATUS status;
  uint64_t lastheard;  // frame
  uint8_t started;     // it sends state packets: it plays
};
PEER peers[MULTI_MAXNODES];

bool inRetrace() { return pc::inp(INPUT_STATUS) & STATUS_RETRACE; }

void printStation(int16_t k) {
  pc::printf("station %d (node address 0x", k + 1);
  for (int i = 4; i < 10; ++i) pc::printf("%.2x", nodeaddress[k][i]);
  pc::printf(")");
}

std::string format(const char* fmt, auto... args) {
  char text[160];
  std::snprintf(text, sizeof text, fmt, args...);
  return text;
}

// Where a fault lies, for the stations that do not hold the record.
std::string partName(int16_t part, int16_t index) {
  switch (part) {
    case MAPPART_NAME: return "its name";
    case MAPPART_TILES: return format("row %d of its tiles", index);
    case MAPPART_PLAYERS: return format("player %d's start", index + 1);
    case MAPPART_ONEPLAYER: return "the one-player start";
    case MAPPART_ITEMS: return format("item %d", index + 1);
    case MAPPART_WALKER: return "the walker";
    case MAPPART_CHANCES: return format("the chance of item type %d", index + 1);
    default: return "a part it does not know";
  }
}

// The line every station prints, alike, for a station that cannot take the
// map of `sender`.
void sayRefused(int16_t refusing, int16_t sender, const MAPSTATUS& s) {
  char why[120];
  MAPSEND_describe(MAPREFUSAL(s.refusal), s.part, s.index, why, sizeof why);
  pc::printf("\nMULTI_shareMap(): ");
  printStation(refusing);
  if (refusing == sender) {
    pc::printf(" cannot take its own map: %s\n", why);
  } else {
    pc::printf(" cannot take the map of ");
    printStation(sender);
    pc::printf(": %s\n", why);
  }
  pc::flush();
}

// The arena of the record: its cells, and its starting items in place of
// those start-up laid for this station's own map, in the same slots on
// every station (no other object is there yet: the players come after the
// connection).
void applyMap(const MAPDATA& map) {
  MAP_apply(map);
  resetLevelMap();
  freeAllObjects();
  std::memset(static_cast<void*>(objects), 0, sizeof objects);
  resetObjectTable();
  addStartingItems();
}

void sendPayload(const void* payload, size_t size) {
  uint8_t* p = sendbuffer.block + IPX_PAYLOADOFFSET;
  std::memset(p, 0, IPX_PAYLOADSIZE);
  std::memcpy(p, payload, size);
  IPX_send(&sendbuffer);
}

}  // namespace

// A variable added above gets its start value here too.
void MAPSEND_reset() {
  netsharemap = 0;
  netoffermap = 0;
  netmapsender = 0;
  netmapchecksum = 0;
  std::memset(peers, 0, sizeof peers);
}

uint32_t MAPSEND_checksum(const MAPDATA& map) {
  return MAPSEND_fnv(reinterpret_cast<const uint8_t*>(&map), sizeof map);
}

int MAPSEND_chunkCount() { return NROFCHUNKS; }

void MAPSEND_makeChunk(const MAPDATA& map, int index, uint8_t payload[IPX_PAYLOADSIZE]) {
  MAPCHUNK c{};
  c.magic = MULTI_MAPCHUNKMAGIC;
  c.index = uint8_t(index);
  c.count = uint8_t(NROFCHUNKS);
  c.checksum = MAPSEND_checksum(map);
  const size_t at = size_t(index) * MAPSEND_CHUNKDATA;
  if (at < sizeof map)
    std::memcpy(c.data, reinterpret_cast<const uint8_t*>(&map) + at, std::min(sizeof map - at, size_t(MAPSEND_CHUNKDATA)));
  std::memcpy(payload, &c, sizeof c);
  c.check = MAPSEND_chunkCheck(payload);
  std::memcpy(payload, &c, sizeof c);
}

void MAPSEND_startReading(MAPREADER& reader) { std::memset(&reader, 0, sizeof reader); }

MAPTAKE MAPSEND_take(MAPREADER& reader, const uint8_t payload[IPX_PAYLOADSIZE]) {
  MAPCHUNK c;
  std::memcpy(&c, payload, sizeof c);
  // A piece is taken only whole and of the record the first piece began.
  if (c.magic != MULTI_MAPCHUNKMAGIC || c.check != MAPSEND_chunkCheck(payload) || c.count != NROFCHUNKS ||
      c.index >= NROFCHUNKS || (reader.have != 0 && c.checksum != reader.checksum)) {
    ++reader.damaged;
    return MAPTAKE_DAMAGED;
  }
  if (reader.have & (1u << c.index)) return MAPTAKE_HELD;
  if (reader.have == 0) reader.checksum = c.checksum;
  std::memcpy(reader.record + size_t(c.index) * MAPSEND_CHUNKDATA, c.data, MAPSEND_CHUNKDATA);
  reader.have |= 1u << c.index;
  return MAPTAKE_NEW;
}

bool MAPSEND_complete(const MAPREADER& reader) { return reader.have == (NROFCHUNKS == 32 ? ~0u : (1u << NROFCHUNKS) - 1); }

int MAPSEND_held(const MAPREADER& reader) { return std::popcount(reader.have); }

MAPVERDICT MAPSEND_judgeRecord(const MAPDATA& map) {
  MAPVERDICT v{};
  const std::vector<MAPPROBLEM> problems = MAP_check(map);
  if (problems.empty()) return v;
  v.refusal = MAPREFUSAL_RULES;
  v.part = problems[0].part;
  v.index = problems[0].index;
  size_t n = 0;
  for (const MAPPROBLEM& p : problems) {
    const int w = std::snprintf(v.why + n, sizeof v.why - n, "%s%s", n ? "; " : "", p.text.c_str());
    if (w < 0 || size_t(w) >= sizeof v.why - n) break;  // the rest does not fit: the first ones tell
    n += size_t(w);
  }
  return v;
}

MAPVERDICT MAPSEND_judge(const MAPREADER& reader, MAPDATA& map) {
  MAPDATA record;
  std::memcpy(&record, reader.record, sizeof record);
  if (!MAPSEND_complete(reader) || MAPSEND_checksum(record) != reader.checksum) {
    MAPVERDICT v{};
    v.refusal = MAPREFUSAL_CHECKSUM;
    std::snprintf(v.why, sizeof v.why, "its pieces give checksum %08x, not the %08x it was sent with",
                  unsigned(MAPSEND_checksum(record)), unsigned(reader.checksum));
    return v;
  }
  const MAPVERDICT v = MAPSEND_judgeRecord(record);
  if (v.refusal == MAPREFUSAL_NONE) map = record;
  return v;
}

void MAPSEND_describe(MAPREFUSAL refusal, int16_t part, int16_t index, char* text, size_t size) {
  switch (refusal) {
    case MAPREFUSAL_CHECKSUM: std::snprintf(text, size, "its checksum does not hold"); break;
    case MAPREFUSAL_RULES:
      std::snprintf(text, size, "the map rules refuse it (%s)", partName(part, index).c_str());
      break;
    default: std::snprintf(text, size, "a reason this station does not know (%d)", int(refusal)); break;
  }
}

int16_t MULTI_shareMap() {
  if (!netsharemap) return 0;
  std::memset(peers, 0, sizeof peers);
  const uint64_t start = pc::frames();
  for (PEER& p : peers) p.lastheard = start;

  const MAPDATA own = MAP_current();
  MAPSTATUS mine{};
  mine.magic = MULTI_MAPSTATUSMAGIC;
  mine.flags = netoffermap ? STATUS_OFFERS : 0;
  mine.sender = NOBODY;
  mine.offered = MAPSEND_checksum(own);
  MAPREADER reader;
  MAPSEND_startReading(reader);
  MAPDATA taken = own;
  int16_t sender = -1;
  int16_t refusedpasses = 0;  // passes left to say why, once a station cannot take it
  int nextchunk = 0;
  bool left = false;

  // A station's refusal (of the map of s.sender), said once, then passed
  // on for LINGER passes so that every station hears of it.
  auto refuse = [&](int16_t refusing, const MAPSTATUS& s) {
    if (refusedpasses) return;
    mine.refusing = uint8_t(1 + refusing);
    mine.refusal = s.refusal;
    mine.part = s.part;
    mine.index = s.index;
    mine.flags &= uint8_t(~STATUS_TOOK);
    sayRefused(refusing, s.sender < nrofnodes ? s.sender : refusing, mine);
    refusedpasses = LINGER;
  };
  auto judged = [&](const MAPVERDICT& v) {
    if (v.refusal == MAPREFUSAL_NONE) {
      mine.flags |= STATUS_TOOK;
      mine.taken = MAPSEND_checksum(taken);
      return;
    }
    pc::printf("\nMULTI_shareMap(): ");
    if (sender == thisnode) {
      pc::printf("this station's own map: %s\n", v.why);
    } else {
      pc::printf("the map of ");
      printStation(sender);
      pc::printf(": %s\n", v.why);
    }
    MAPSTATUS s{};
    s.sender = uint8_t(sender);
    s.refusal = v.refusal;
    s.part = v.part;
    s.index = v.index;
    refuse(thisnode, s);
  };

  auto take = [&]() -> bool {
    for (int16_t i = MULTI_findReceived(); i >= 0; i = MULTI_findReceived()) {
      const IPXBUFFER& b = receivebuffers[i];
      const int16_t k = MULTI_findNode(b.packet + IPXH_SOURCENETWORK);
      const uint8_t* payload = b.block + IPX_PAYLOADOFFSET;
      uint32_t magic;
      std::memcpy(&magic, payload, 4);
      if (k >= 0 && k < nrofnodes && k != thisnode) {
        PEER& p = peers[k];
        p.lastheard = pc::frames();  // whatever it sends: the agreement's, ours, the game's
        if (magic == MULTI_MAPSTATUSMAGIC) {
          std::memcpy(&p.status, payload, sizeof p.status);
          p.heard = 1;
          if (p.status.refusing >= 1 && p.status.refusing <= nrofnodes) refuse(int16_t(p.status.refusing - 1), p.status);
        } else if (magic == MULTI_MAPCHUNKMAGIC) {
          if (k == sender && !(mine.flags & STATUS_TOOK) && !refusedpasses && MAPSEND_take(reader, payload) == MAPTAKE_NEW &&
              MAPSEND_complete(reader))
            judged(MAPSEND_judge(reader, taken));
        } else if (magic == MULTI_STATEMAGIC) {
          p.started = 1;  // it plays: the sender said every station took the map
        }
      }
      if (!IPX_prepareReceive(&receivebuffers[i], multisocket)) {
        pc::printf("\nunable to re-initialize receive-packet %d\n", i);
        return false;
      }
    }
    return true;
  };

  for (;;) {
    // The passes keep the display's pace; what comes meanwhile is taken at once.
    while (inRetrace()) {
      if (!take()) return 4;
      pc::idle();
    }
    while (!inRetrace()) {
      if (!take()) return 4;
      pc::idle();
    }
    if (!take()) return 4;

    // Whose map: the first station that named one, else the master. Known
    // alike everywhere once every station's word is in.
    if (sender < 0) {
      bool all = true;
      for (int16_t k = 0; k < nrofnodes; ++k)
        if (k != thisnode) all = all && peers[k].heard;
      if (all) {
        sender = 0;
        for (int16_t k = nrofnodes - 1; k >= 0; --k) {
          const bool offers = k == thisnode ? (mine.flags & STATUS_OFFERS) : (peers[k].status.flags & STATUS_OFFERS);
          if (offers) sender = k;
        }
        mine.sender = uint8_t(sender);
        if (sender == thisnode && !refusedpasses) judged(MAPSEND_judgeRecord(own));
      }
    }

    if (refusedpasses && --refusedpasses == 0) return MULTI_REFUSED;
    if (!refusedpasses && sender >= 0 && (mine.flags & STATUS_TOOK)) {
      if (sender == thisnode) {
        bool all = true;
        for (int16_t k = 0; k < nrofnodes; ++k)
          if (k != thisnode)
            all = all && (peers[k].status.flags & STATUS_TOOK) && peers[k].status.taken == mine.taken;
        if (all) {
          mine.flags |= STATUS_ALLTOOK;
          left = true;
        }
      } else {
        bool go = peers[sender].heard && (peers[sender].status.flags & STATUS_ALLTOOK);
        for (int16_t k = 0; k < nrofnodes; ++k) go = go || peers[k].started;
        if (go) break;
      }
    }

    mine.have = sender == thisnode ? (NROFCHUNKS == 32 ? ~0u : (1u << NROFCHUNKS) - 1) : reader.have;
    sendPayload(&mine, sizeof mine);
    if (left) break;  // the sender's last word says every station took it; its game's packets say it again

    // The sender's pieces: those some station still lacks, in turn.
    if (sender == thisnode && !refusedpasses) {
      uint32_t lacking = 0;
      for (int16_t k = 0; k < nrofnodes; ++k)
        if (k != thisnode && !(peers[k].status.flags & STATUS_TOOK)) lacking |= peers[k].heard ? ~peers[k].status.have : ~0u;
      for (int sent = 0, tried = 0; sent < CHUNKSAFRAME && tried < NROFCHUNKS; ++tried) {
        const int c = nextchunk;
        nextchunk = (nextchunk + 1) % NROFCHUNKS;
        if (!(lacking & (1u << c))) continue;
        uint8_t payload[IPX_PAYLOADSIZE];
        MAPSEND_makeChunk(own, c, payload);
        sendPayload(payload, sizeof payload);
        ++sent;
      }
    }

    if (!refusedpasses) {
      for (int16_t k = 0; k < nrofnodes; ++k) {
        if (k == thisnode || pc::frames() - peers[k].lastheard <= SILENCE) continue;
        pc::printf("\nMULTI_shareMap(): nothing heard from ");
        printStation(k);
        pc::printf(" for 5 seconds while the stations shared the map\n");
        return MULTI_SILENT;
      }
      if (pc::frames() - start > BOUND) {
        pc::printf("\nMULTI_shareMap(): ");
        if (sender < 0) {
          pc::printf("not every station said what it plays on in 10 seconds\n");
        } else if (sender != thisnode) {
          pc::printf("the map of ");
          printStation(sender);
          pc::printf(" did not arrive whole in 10 seconds (%d of %d pieces)\n", MAPSEND_held(reader), NROFCHUNKS);
        } else {
          for (int16_t k = 0; k < nrofnodes; ++k) {
            if (k == thisnode || (peers[k].status.flags & STATUS_TOOK)) continue;
            printStation(k);
            pc::printf(" has not taken the map in 10 seconds (it holds %d of %d pieces)\n",
                       std::popcount(peers[k].status.have), NROFCHUNKS);
            break;
          }
        }
        return MULTI_SILENT;
      }
      if (KEY_getNewKey() == KEY_ESCAPE) {
        pc::printf("\n                 connection aborted\n");
        return MULTI_ABORTED;
      }
    }
  }

  applyMap(taken);
  netmapsender = sender;
  netmapchecksum = mine.taken;
  pc::printf("Network game: map \"%s\" of station %d, checksum %08x\n", MAP_current().name, sender + 1,
             unsigned(netmapchecksum));
  if (reader.damaged > 0)
    pc::printf("Network game: %d damaged pieces of the map refused (good copies taken)\n", int(reader.damaged));
  if (netoffermap && sender != thisnode && mine.offered != mine.taken)
    pc::printf("Network game: station %d's map is played, not the one named at this station\n", sender + 1);
  pc::flush();
  return 0;
}
