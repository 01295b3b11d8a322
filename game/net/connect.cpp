#include "game/net/connect.h"

#include <cstring>

#include "game/fatal.h"
#include "game/net/agree.h"
#include "game/net/lockstep.h"
#include "game/net/mapsend.h"
#include "game/platform/keyboard.h"
#include "pc/pc.h"

uint8_t nodeaddress[MULTI_MAXNODES][IPX_ADDRESSSIZE];
int16_t nodecount = 0;
NODEINFO nodeinfo[MULTI_MAXNODES];
uint8_t multiconnected = 0;
int16_t nrofnodes = 0;
int16_t nrofplayers = 0;
int16_t thisnode = 0;
int16_t remoteplayer[MULTI_MAXPLAYERS];
static_assert(sizeof(NODEINFO) + MULTI_AGREEMENTSIZE <= IPX_PAYLOADSIZE, "the agreement rides in the connection packet");
uint8_t multiagreement[MULTI_MAXNODES][MULTI_AGREEMENTSIZE];
int16_t multiagreementsize = 0;

namespace {
int16_t dotcount = 0;  // dots since the last line
}  // namespace

// A variable added above gets its start value here too.
void MULTI_resetConnection() {
  MULTI_clearNodes();
  std::memset(multiagreement, 0, sizeof multiagreement);
  multiagreementsize = 0;
  dotcount = 0;
  std::memset(nodeinfo, 0, sizeof nodeinfo);
  multiconnected = 0;
  nrofnodes = 0;
  nrofplayers = 0;
  thisnode = 0;
  std::memset(remoteplayer, 0, sizeof remoteplayer);
}

namespace {
constexpr uint16_t INPUT_STATUS = 0x3DA;
constexpr uint8_t STATUS_RETRACE = 0x08;
constexpr int DOTPASSES = 70;  // a dot every 72nd pass: about once a second at 70 Hz
constexpr int MAXDOTS = 5;

// What a station can send: 0 to 2 players of its own (more are refused before
// its first broadcast) and at most four found (it stops on a fifth before
// sending again). A record outside that is no station's and is dropped like
// any other kind of packet, so that no stranger's counts go into the sums.
bool fromAStation(const NODEINFO& info) {
  return info.magic == MULTI_CONNECTMAGIC && info.localplayers >= 0 && info.localplayers <= 2 &&
         info.foundplayers >= 0 && info.foundplayers <= MULTI_MAXPLAYERS;
}

bool inRetrace() { return pc::inp(INPUT_STATUS) & STATUS_RETRACE; }

// The passes keep the display's pace: wait for the start of a retrace.
void waitRetraceStart() {
  while (inRetrace()) pc::idle();
  while (!inRetrace()) pc::idle();
}

// Step 10: this version plays no network game once connected.
[[noreturn]] void stopAfterConnecting() {
  pc::printf("\nSorry! This version of the game contains a bug in the multiplayer-routines.\n");
  pc::printf("Only single-player or local-multiplayer (GAME 2 2) is available right now.\n");
  shutDown();
  endProgram(1);
}
// A station that refuses still broadcasts its record for a second, so that
// the others learn the difference too even when a packet is lost.
void lingerRefusing() {
  std::memcpy(sendbuffer.block + IPX_PAYLOADOFFSET, &nodeinfo[0], sizeof(NODEINFO));
  for (int pass = 0; pass < 70; ++pass) {
    waitRetraceStart();
    MULTI_flushReceived();
    IPX_send(&sendbuffer);
  }
}
}  // namespace

void MULTI_clearNodes() {
  std::memset(nodeaddress, 0, sizeof nodeaddress);
  nodecount = 0;
}

int16_t MULTI_findNode(const uint8_t* address) {
  for (int16_t i = 0; i < MULTI_MAXNODES; ++i)
    if (std::memcmp(nodeaddress[i], address, IPX_ADDRESSSIZE) == 0) return i;
  return -1;
}

int16_t MULTI_addNode(const uint8_t* address) {
  if (nodecount >= MULTI_MAXNODES) return -1;
  std::memcpy(nodeaddress[nodecount], address, IPX_ADDRESSSIZE);
  return nodecount++;
}

int16_t MULTI_isRemote(int16_t player) {
  if (multilocal) return 0;
  if (player < 0 || player >= MULTI_MAXPLAYERS) return 1;  // no number of this station
  return remoteplayer[player];
}

int16_t receiveNodeInfo() {
  for (;;) {
    if (KEY_isDown(KEY_ESCAPE)) return 0;
    const int16_t i = MULTI_findReceived();
    if (i < 0) return 0;
    const uint8_t* packet = receivebuffers[i].packet;
    NODEINFO info;
    std::memcpy(&info, receivebuffers[i].block + IPX_PAYLOADOFFSET, sizeof info);
    // A game that plays refuses a station that wants another number of
    // players at once, rather than waiting for players that never come.
    if (fromAStation(info) && LOCKSTEP_wanted() && info.wantedplayers != nodeinfo[0].wantedplayers) {
      pc::printf("\n                 a station (node address 0x");
      for (int k = 4; k < 10; ++k) pc::printf("%.2x", packet[IPXH_SOURCENETWORK + k]);
      pc::printf(") wants a %d player game, this station a %d player game\n", info.wantedplayers,
                 nodeinfo[0].wantedplayers);
      lingerRefusing();
      return MULTI_REFUSED;
    }
    if (fromAStation(info)) {
      const uint8_t* source = packet + IPXH_SOURCENETWORK;  // network and node
      int16_t node = MULTI_findNode(source);
      if (node < 0) {
        node = MULTI_addNode(source);
        const int found = nodeinfo[0].foundplayers + info.localplayers;
        nodeinfo[0].foundplayers = int16_t(found);
        if (found > MULTI_MAXPLAYERS) {
          pc::printf("\n                 too many players found (%d)\n", found);
          return 11;
        }
        pc::printf("\n                 %d players found", found);
        pc::flush();
        dotcount = 0;
      }
      if (node > 0) {
        nodeinfo[node].localplayers = info.localplayers;
        nodeinfo[node].foundplayers = info.foundplayers;
        if (multiagreementsize > 0)
          std::memcpy(multiagreement[node], receivebuffers[i].block + IPX_PAYLOADOFFSET + sizeof(NODEINFO),
                      size_t(multiagreementsize));
      }
    }
    if (!IPX_prepareReceive(&receivebuffers[i], multisocket)) {
      pc::printf("\nunable to re-initialize receive-packet %d\n", i);
      return 4;
    }
  }
}

int16_t beginNodeInfo(int16_t total, int16_t local) {
  // 2. This station is entry 0.
  std::memset(nodeinfo, 0, sizeof nodeinfo);
  MULTI_addNode(localaddress);
  nodeinfo[0] = NODEINFO{MULTI_CONNECTMAGIC, local, local, total};

  // 3, 4.
  pc::printf("MULTI_connect()");
  pc::flush();
  if (total > MULTI_MAXPLAYERS) {
    pc::printf(": too many players requested\n");
    return 5;
  }
  if (total < 2) {
    pc::printf(": at least 2 players required for multi-play\n");
    return 6;
  }
  if (local > 2) {
    pc::printf(": only 1 or 2 local players allowed\n");
    return 10;
  }

  // 5.
  pc::printf(": attempting to establish a %d player game (%d local)", total, local);
  pc::flush();
  return 0;
}

void broadcastNodeInfo() {
  std::memcpy(sendbuffer.block + IPX_PAYLOADOFFSET, &nodeinfo[0], sizeof(NODEINFO));
  if (multiagreementsize > 0)
    std::memcpy(sendbuffer.block + IPX_PAYLOADOFFSET + sizeof(NODEINFO), multiagreement[0],
                size_t(multiagreementsize));
  IPX_send(&sendbuffer);
}

bool allPlayersFound(int16_t total) {
  for (int16_t i = 0; i < nodecount; ++i)
    if (nodeinfo[i].foundplayers != total) return false;
  return true;
}

int16_t completeConnection(int16_t total) {
  pc::printf("\n                 connection complete\n");
  nrofnodes = nodecount;
  multiconnected = 1;
  nrofplayers = total;
  MULTI_assignNodes();
  return MULTI_flushReceived();
}

int16_t MULTI_connect(int16_t total, int16_t local) {
  // 1.
  if (multilocal) return 0;

  // 2 to 5.
  if (const int16_t r = beginNodeInfo(total, local)) return r;
  int16_t passes = 0;
  dotcount = 0;

  // 6. The passes.
  bool complete = false, aborted = false;
  while (!complete && !aborted) {
    waitRetraceStart();
    if (const int16_t r = receiveNodeInfo()) return r;
    broadcastNodeInfo();

    if (passes++ > DOTPASSES) {
      passes = 0;
      if (++dotcount > MAXDOTS) {
        pc::printf("\b\b\b\b\b     \b\b\b\b\b");
        dotcount = 0;
      } else {
        pc::printf(".");
      }
      pc::flush();
    }

    complete = allPlayersFound(total);
    if (KEY_getNewKey() == KEY_ESCAPE) aborted = true;
  }

  // 7.
  KEY_getNewKey();

  // 8.
  if (aborted) {
    pc::printf("\n                 connection aborted\n");
    return 7;
  }

  // 9.
  completeConnection(total);

  // 10. Unless the game is to be played (FUSEBRAT_NETPLAY=1).
  if (!LOCKSTEP_wanted()) stopAfterConnecting();
  // The stations agree on the game and its input delay before it plays.
  if (const int16_t r = MULTI_agree()) return r;
  // Then the map they play on (fusebrat; nothing for the game).
  if (const int16_t r = MULTI_shareMap()) return r;
  netplay = 1;
  return 0;
}

void MULTI_assignNodes() {
  pc::printf("MULTI_assignNodes()");
  pc::flush();
  if (!multiconnected) {
    pc::printf(": not connected\n");
    return;
  }

  // Ascending addresses, byte by byte; each record moves with its address.
  for (int16_t i = 1; i < nodecount; ++i) {
    for (int16_t j = i; j > 0 && std::memcmp(nodeaddress[j - 1], nodeaddress[j], IPX_ADDRESSSIZE) > 0; --j) {
      uint8_t address[IPX_ADDRESSSIZE];
      std::memcpy(address, nodeaddress[j], IPX_ADDRESSSIZE);
      std::memcpy(nodeaddress[j], nodeaddress[j - 1], IPX_ADDRESSSIZE);
      std::memcpy(nodeaddress[j - 1], address, IPX_ADDRESSSIZE);
      const NODEINFO info = nodeinfo[j];
      nodeinfo[j] = nodeinfo[j - 1];
      nodeinfo[j - 1] = info;
      uint8_t agreement[MULTI_AGREEMENTSIZE];
      std::memcpy(agreement, multiagreement[j], MULTI_AGREEMENTSIZE);
      std::memcpy(multiagreement[j], multiagreement[j - 1], MULTI_AGREEMENTSIZE);
      std::memcpy(multiagreement[j - 1], agreement, MULTI_AGREEMENTSIZE);
    }
  }
  thisnode = MULTI_findNode(localaddress);

  // Player numbers station by station; a station with two local players
  // takes two in a row. Numbers beyond the four that exist are given to no
  // one (stations with 0 local players still take one each).
  int16_t p = 0;
  for (int16_t k = 0; k < nodecount; ++k) {
    const int16_t count = nodeinfo[k].localplayers == 2 ? 2 : 1;
    for (int16_t n = 0; n < count && p < MULTI_MAXPLAYERS; ++n) remoteplayer[p++] = k != thisnode;
  }

  pc::printf(": this node is node %d of %d", thisnode + 1, nodecount);
  if (thisnode == 0) pc::printf(" (master)");
  pc::printf("\n");
  pc::printf("player-nrs:\n");
  for (int16_t i = 0; i < nrofplayers; ++i)
    pc::printf("%d (%s)\n", i + 1, MULTI_isRemote(i) ? "remote" : "local");
}
