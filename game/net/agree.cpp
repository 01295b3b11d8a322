#include "game/net/agree.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "game/buildoptions.h"
#include "game/net/connect.h"
#include "game/net/exchange.h"
#include "game/net/ipx.h"
#include "game/net/lockstep.h"
#include "game/net/mapsend.h"
#include "game/platform/keyboard.h"
#include "pc/pc.h"

const char* netprogram = "game";
uint8_t netrules[MULTI_RULESSIZE];
const char* (*netrulesname)(const uint8_t* rules) = nullptr;
uint32_t netroundtrip = 0;
char netrefusal[96] = "";

namespace {

constexpr uint16_t INPUT_STATUS = 0x3DA;
constexpr uint8_t STATUS_RETRACE = 0x08;
constexpr uint64_t SILENCE = 350;   // frames: five seconds
constexpr int SAMPLES = 30;         // round trips measured to each station before proposing
constexpr int LINGER = 70;          // passes a refusing station still sends, so the others learn it too
constexpr double TICKMS = 1000.0 / 70.086;

// The agreement packet's payload (little-endian, 43 of the 50 bytes).
#pragma pack(push, 1)
struct AGREEMENT {
  uint32_t magic;        // MULTI_AGREEMAGIC
  uint8_t flags;         // AGREE_READY: holds the master's delay
  uint8_t program;       // 0 game, 1 fusebrat, 0xFF another
  uint8_t build[4];      // the build's start values: dark mode, bombs, flame range, push
  uint8_t version[3];    // major, minor, patch
  uint8_t wanted;        // players in the game
  uint8_t local;         // players at the station
  uint8_t proposal;      // the delay its links need (0: not measured yet)
  uint8_t decision;      // the master's: the delay of the game (0: not yet)
  uint8_t rules[MULTI_RULESSIZE];
  uint16_t sent;         // ms of its clock when sent
  uint16_t echo[MULTI_MAXNODES];  // the newest `sent` heard from each station
  uint8_t hold[MULTI_MAXNODES];   // ms from that one's arrival to this sending
};
#pragma pack(pop)
static_assert(sizeof(AGREEMENT) <= IPX_PAYLOADSIZE);
constexpr uint8_t AGREE_READY = 0x01;

constexpr const char* programs[] = {"game", "fusebrat"};

struct PEER {
  uint8_t heard;          // its record is in `record`
  AGREEMENT record;
  uint64_t lastheard;     // frame
  uint8_t started;        // it sends state packets: it has agreed
  uint16_t lastecho;      // the echo of our time it sent last (a new one is a sample)
  uint16_t theirsent;     // its newest `sent`, to echo
  uint16_t arrived;       // when that came (ms)
  uint16_t firstsent;     // its first `sent`, and how many came since: what was lost
  int received;
  int samples;
  uint32_t slowest, next;  // ms, the longest round trip and the one after it
};
PEER peers[MULTI_MAXNODES];

uint16_t nowMs() { return uint16_t(pc::clock() * 1000 / pc::TIMER_HZ); }

bool inRetrace() { return pc::inp(INPUT_STATUS) & STATUS_RETRACE; }

uint8_t programCode(const char* name) {
  for (uint8_t i = 0; i < 2; ++i)
    if (std::strcmp(programs[i], name) == 0) return i;
  return 0xFF;
}

int versionPart(const char* v, int n) {
  for (; n > 0 && *v; ++v)
    if (*v == '.') --n;
  return std::atoi(v);
}

AGREEMENT own() {
  AGREEMENT a{};
  a.magic = MULTI_AGREEMAGIC;
  a.program = programCode(netprogram);
  a.build[0] = buildoptions.darkmode;
  a.build[1] = uint8_t(buildoptions.startbombs);
  a.build[2] = uint8_t(buildoptions.startflamerange);
  a.build[3] = buildoptions.startcanpush;
  for (int i = 0; i < 3; ++i) a.version[i] = uint8_t(versionPart(FUSEBRAT_VERSION, i));
  a.wanted = uint8_t(nrofplayers);
  a.local = uint8_t(nodeinfo[thisnode].localplayers);
  std::memcpy(a.rules, netrules, MULTI_RULESSIZE);
  return a;
}

// The build by its start values, as the programs are named.
const char* buildName(const uint8_t* b) {
  struct {
    uint8_t values[4];
    const char* name;
  } constexpr builds[] = {{{1, 30, 15, 1}, "game"}, {{0, 30, 15, 1}, "game-nodark"}, {{0, 1, 1, 0}, "game-standard"}};
  for (const auto& k : builds)
    if (std::memcmp(k.values, b, 4) == 0) return k.name;
  return "another build";
}

const char* programName(uint8_t code) { return code < 2 ? programs[code] : "another program"; }

void printStation(int16_t k) {
  pc::printf("station %d (node address 0x", k + 1);
  for (int i = 4; i < 10; ++i) pc::printf("%.2x", nodeaddress[k][i]);
  pc::printf(")");
}

// What differs between station k's record and ours, said as a line; false
// when nothing does.
bool differs(int16_t k, const AGREEMENT& theirs, const AGREEMENT& mine) {
  auto start = [&] {
    pc::printf("\nMULTI_agree(): ");
    printStation(k);
  };
  const int n = k + 1;
  if (theirs.program != mine.program) {
    start();
    pc::printf(" plays %s, this station plays %s\n", programName(theirs.program), programName(mine.program));
    std::snprintf(netrefusal, sizeof netrefusal, "station %d plays %s, this one %s", n, programName(theirs.program),
                  programName(mine.program));
  } else if (std::memcmp(theirs.build, mine.build, 4) != 0) {
    start();
    pc::printf(" plays %s, this station plays %s\n", buildName(theirs.build), buildName(mine.build));
    std::snprintf(netrefusal, sizeof netrefusal, "station %d plays %s, this one %s", n, buildName(theirs.build),
                  buildName(mine.build));
  } else if (std::memcmp(theirs.version, mine.version, 3) != 0) {
    start();
    pc::printf(" runs version %d.%d.%d, this station version %d.%d.%d\n", theirs.version[0], theirs.version[1],
               theirs.version[2], mine.version[0], mine.version[1], mine.version[2]);
    std::snprintf(netrefusal, sizeof netrefusal, "station %d runs %d.%d.%d, this one %d.%d.%d", n, theirs.version[0],
                  theirs.version[1], theirs.version[2], mine.version[0], mine.version[1], mine.version[2]);
  } else if (theirs.wanted != mine.wanted) {
    start();
    pc::printf(" wants a %d player game, this station a %d player game\n", theirs.wanted, mine.wanted);
    std::snprintf(netrefusal, sizeof netrefusal, "station %d wants %d players, this one %d", n, theirs.wanted,
                  mine.wanted);
  } else if (std::memcmp(theirs.rules, mine.rules, MULTI_RULESSIZE) != 0) {
    start();
    if (netrulesname)
      pc::printf(" plays %s, this station plays %s\n", netrulesname(theirs.rules), netrulesname(mine.rules));
    else
      pc::printf(" plays other rules than this station\n");
    std::snprintf(netrefusal, sizeof netrefusal, "station %d plays other rules", n);
  } else {
    return false;
  }
  return true;
}

void send(const AGREEMENT& a) {
  uint8_t* payload = sendbuffer.block + IPX_PAYLOADOFFSET;
  std::memset(payload, 0, IPX_PAYLOADSIZE);
  std::memcpy(payload, &a, sizeof a);
  IPX_send(&sendbuffer);
}

void sendNodeInfo() {
  uint8_t* payload = sendbuffer.block + IPX_PAYLOADOFFSET;
  std::memset(payload, 0, IPX_PAYLOADSIZE);
  // Our own record, as MULTI_connect sent it last (entry thisnode since the sort).
  std::memcpy(payload, &nodeinfo[thisnode], sizeof(NODEINFO));
  if (multiagreementsize > 0)
    std::memcpy(payload + sizeof(NODEINFO), multiagreement[thisnode], size_t(multiagreementsize));
  IPX_send(&sendbuffer);
}

}  // namespace

// A variable added above gets its start value here too.
void MULTI_resetAgreement() {
  netprogram = "game";
  std::memset(netrules, 0, sizeof netrules);
  netrulesname = nullptr;
  netroundtrip = 0;
  netrefusal[0] = 0;
  std::memset(peers, 0, sizeof peers);
}

uint16_t MULTI_delayFor(uint32_t roundtripms, bool lossy) {
  // Half the round trip is the slowest one way trip; it must arrive within
  // the delay. Beyond a LAN's (half a tick), or where packets are lost, so
  // must the next packet, a frame later, when one is lost: a tick to spare.
  const double oneway = double(roundtripms) / 2;
  const int ticks = int(std::ceil(oneway / TICKMS)) + (oneway >= TICKMS / 2 || lossy ? 1 : 0);
  return uint16_t(std::clamp(ticks, 1, int(LOCKSTEP_MAXDELAY)));
}

int16_t MULTI_agree() {
  std::memset(peers, 0, sizeof peers);
  netrefusal[0] = 0;
  for (PEER& p : peers) p.lastheard = pc::frames();
  AGREEMENT mine = own();
  int16_t refused = 0;  // passes left to send before leaving, once refused
  int16_t result = 0;
  netroundtrip = 0;

  // Everything that has arrived, taken as it comes (its time matters).
  auto take = [&]() -> bool {
    for (int16_t i = MULTI_findReceived(); i >= 0; i = MULTI_findReceived()) {
      const IPXBUFFER& b = receivebuffers[i];
      const int16_t k = MULTI_findNode(b.packet + IPXH_SOURCENETWORK);
      const uint8_t* payload = b.block + IPX_PAYLOADOFFSET;
      uint32_t magic;
      std::memcpy(&magic, payload, 4);
      if (k >= 0 && k < nrofnodes && k != thisnode) {
        PEER& p = peers[k];
        if (magic == MULTI_AGREEMAGIC) {
          p.lastheard = pc::frames();
          std::memcpy(&p.record, payload, sizeof p.record);
          p.heard = 1;
          // Only the newest times count: a packet overtaken by a later one
          // would make a round trip a frame too long.
          if (p.theirsent == 0 || int16_t(p.record.sent - p.theirsent) > 0) {
            if (p.theirsent == 0) p.firstsent = p.record.sent;
            p.theirsent = p.record.sent;
            p.arrived = nowMs();
            ++p.received;
          }
          const uint16_t echo = p.record.echo[thisnode];
          if (echo != 0 && (p.lastecho == 0 || int16_t(echo - p.lastecho) > 0)) {
            const uint16_t raw = uint16_t(nowMs() - echo), held = p.record.hold[thisnode];
            const uint32_t trip = raw > held ? raw - held : 0;
            // The longest two: one hiccup of this machine must not make the
            // whole game slower.
            if (trip > p.slowest) {
              p.next = p.slowest;
              p.slowest = trip;
            } else {
              p.next = std::max(p.next, trip);
            }
            ++p.samples;
            p.lastecho = echo;
          }
          if (!refused && differs(k, p.record, mine)) {
            refused = LINGER;
            result = MULTI_REFUSED;
          }
        } else if (magic == MULTI_CONNECTMAGIC) {
          // Still connecting: alive, and it must want what we want.
          p.lastheard = pc::frames();
          NODEINFO info;
          std::memcpy(&info, payload, sizeof info);
          if (!refused && info.wantedplayers != mine.wanted) {
            pc::printf("\nMULTI_agree(): ");
            printStation(k);
            pc::printf(" wants a %d player game, this station a %d player game\n", info.wantedplayers, mine.wanted);
            std::snprintf(netrefusal, sizeof netrefusal, "station %d wants %d players, this one %d", k + 1,
                          info.wantedplayers, mine.wanted);
            refused = LINGER;
            result = MULTI_REFUSED;
          }
        } else if (magic == MULTI_STATEMAGIC || MULTI_isMapPacket(magic)) {
          p.lastheard = pc::frames();
          p.started = 1;  // it plays or shares the map: every station had agreed
        }
      }
      if (!IPX_prepareReceive(&receivebuffers[i], multisocket)) {
        pc::printf("\nunable to re-initialize receive-packet %d\n", i);
        return false;
      }
    }

    return true;
  };

  for (int pass = 0;; ++pass) {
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

    // Measured enough: our proposal; the master's decision once all are in.
    bool all = true, measured = true, proposals = true, ready = true, started = false;
    uint8_t largest = 0;
    for (int16_t k = 0; k < nrofnodes; ++k) {
      if (k == thisnode) continue;
      all = all && peers[k].heard;
      measured = measured && peers[k].samples >= SAMPLES;
      proposals = proposals && peers[k].heard && peers[k].record.proposal;
      ready = ready && peers[k].heard && (peers[k].record.flags & AGREE_READY);
      started = started || peers[k].started;
      if (peers[k].heard) largest = std::max(largest, peers[k].record.proposal);
    }
    if (!refused && all && measured && !mine.proposal) {
      bool lossy = false;
      for (int16_t k = 0; k < nrofnodes; ++k) {
        if (k == thisnode) continue;
        // The longest round trip, unless it stands more than a frame above
        // all the others: a hiccup of this machine, not the link.
        const PEER& p = peers[k];
        netroundtrip = std::max(netroundtrip, p.slowest - p.next > TICKMS ? p.next : p.slowest);
        // One frame's packet in twenty or more lost (every station sends one a frame).
        const double frames = uint16_t(peers[k].theirsent - peers[k].firstsent) / TICKMS + 1;
        lossy = lossy || peers[k].received < frames * 0.95;
      }
      mine.proposal = uint8_t(MULTI_delayFor(netroundtrip, lossy));
    }
    if (mine.proposal && !(mine.flags & AGREE_READY)) {
      if (thisnode == 0 && proposals) {
        mine.decision = std::max(largest, mine.proposal);
        mine.flags |= AGREE_READY;
      } else if (thisnode != 0 && peers[0].heard && peers[0].record.decision) {
        mine.decision = peers[0].record.decision;
        mine.flags |= AGREE_READY;
      }
    }

    if (refused && --refused == 0) return result;
    if (!refused && (mine.flags & AGREE_READY) && (ready || started)) break;

    // Ours, and the connection record for a station that has not completed.
    mine.sent = nowMs();
    if (mine.sent == 0) mine.sent = 1;  // 0 is "nothing heard"
    for (int16_t k = 0; k < MULTI_MAXNODES; ++k) {
      const bool other = k < nrofnodes && k != thisnode && peers[k].theirsent;
      mine.echo[k] = other ? peers[k].theirsent : 0;
      mine.hold[k] = other ? uint8_t(std::min<uint16_t>(255, uint16_t(mine.sent - peers[k].arrived))) : 0;
    }
    send(mine);  // one a frame, so that the others can tell what was lost
    if (!all && pass % 2 == 1) sendNodeInfo();

    if (!refused) {
      for (int16_t k = 0; k < nrofnodes; ++k) {
        if (k == thisnode || pc::frames() - peers[k].lastheard <= SILENCE) continue;
        pc::printf("\nMULTI_agree(): nothing heard from ");
        printStation(k);
        pc::printf(" for 5 seconds while the stations agreed on the game (is its FUSEBRAT_NETPLAY 1?)\n");
        std::snprintf(netrefusal, sizeof netrefusal, "nothing heard from station %d for 5 seconds", k + 1);
        return MULTI_SILENT;
      }
      if (KEY_getNewKey() == KEY_ESCAPE) {
        pc::printf("\n                 connection aborted\n");
        return MULTI_ABORTED;
      }
    }
  }

  lockstepdelay = mine.decision;
  pc::printf("Network game: input delay %d ticks (round trips up to %u ms)\n", lockstepdelay,
             unsigned(netroundtrip));
  pc::flush();
  return 0;
}
