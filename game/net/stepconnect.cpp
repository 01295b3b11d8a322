// MULTI_connect's passes one at a time (see connect.h): the same records
// sent and taken, the same completion, without the loop that holds the
// frame.
#include <cstring>

#include "game/net/connect.h"
#include "pc/pc.h"

namespace {
int16_t wantedtotal = 0;
}  // namespace

void MULTI_resetConnectPasses() { wantedtotal = 0; }

int16_t MULTI_beginConnect(int16_t total, int16_t local) {
  if (multilocal) return 0;
  std::memset(nodeinfo, 0, sizeof nodeinfo);
  MULTI_clearNodes();
  MULTI_addNode(localaddress);
  nodeinfo[0] = NODEINFO{MULTI_CONNECTMAGIC, local, local, total};
  pc::printf("MULTI_connect()");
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
  pc::printf(": attempting to establish a %d player game (%d local)", total, local);
  pc::flush();
  wantedtotal = total;
  return 0;
}

int16_t MULTI_connectPass() {
  if (const int16_t r = receiveNodeInfo()) return r;
  std::memcpy(sendbuffer.block + IPX_PAYLOADOFFSET, &nodeinfo[0], sizeof(NODEINFO));
  if (multiagreementsize > 0)
    std::memcpy(sendbuffer.block + IPX_PAYLOADOFFSET + sizeof(NODEINFO), multiagreement[0],
                size_t(multiagreementsize));
  IPX_send(&sendbuffer);
  for (int16_t i = 0; i < nodecount; ++i)
    if (nodeinfo[i].foundplayers != wantedtotal) return MULTI_PENDING;
  pc::printf("\n                 connection complete\n");
  nrofnodes = nodecount;
  multiconnected = 1;
  nrofplayers = wantedtotal;
  MULTI_assignNodes();
  return MULTI_flushReceived();
}
