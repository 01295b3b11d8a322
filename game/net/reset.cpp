/*
 * Takes a network game down in one call, the connection first and the emulated PC's network last.
 */
#include "game/net/reset.h"

#include "game/net/agree.h"
#include "game/net/connect.h"
#include "game/net/exchange.h"
#include "game/net/ipx.h"
#include "game/net/lockstep.h"
#include "game/net/mapsend.h"
#include "pc/pc.h"

void MULTI_resetNetwork() {
  MULTI_shutDown();
  IPX_reset();
  MULTI_resetConnection();
  MULTI_resetConnectPasses();
  MULTI_resetStates();
  MULTI_resetAgreement();
  // This clears netsharemap too: unless it is set again before the next game, MULTI_shareMap
  // returns 0 without sharing a map.
  MAPSEND_reset();
  LOCKSTEP_reset();
  pc::resetNetwork();
}
