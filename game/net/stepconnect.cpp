// MULTI_connect's passes one at a time (see connect.h): the same records
// sent and taken, the same completion, without the loop that holds the
// frame.
#include "game/net/connect.h"

namespace {
int16_t wantedtotal = 0;
}  // namespace

void MULTI_resetConnectPasses() { wantedtotal = 0; }

int16_t MULTI_beginConnect(int16_t total, int16_t local) {
  if (multilocal) return 0;
  MULTI_clearNodes();
  const int16_t r = beginNodeInfo(total, local);
  if (r == 0) wantedtotal = total;
  return r;
}

int16_t MULTI_connectPass() {
  if (const int16_t r = receiveNodeInfo()) return r;
  broadcastNodeInfo();
  if (!allPlayersFound(wantedtotal)) return MULTI_PENDING;
  return completeConnection(wantedtotal);
}
