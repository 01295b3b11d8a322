/*
 * Broadcasts this station's input bits once per call, as a NODESTATE built in slot thisnode. The
 * call also restarts the tick's bookkeeping: it marks this station as received and counts the
 * others still to hear from. It relies on a finished connection, since thisnode and nrofnodes come
 * from the node assignment.
 */
#include "game/net/exchange.h"

#include <cstring>

#include "game/world/object.h"
#include "game/world/player.h"

NODESTATE nodestate[MULTI_MAXNODES];
uint16_t statesequence = 0;
uint8_t statereceived[MULTI_MAXNODES];
int16_t stateswaiting = 0;

// A variable added above gets its start value here too.
void MULTI_resetStates() {
  std::memset(nodestate, 0, sizeof nodestate);
  statesequence = 0;
  std::memset(statereceived, 0, sizeof statereceived);
  stateswaiting = 0;
}

namespace {
uint8_t inputOf(const OBJECT* player) { return playerstate[playerData(player)->playernr].playerinput; }
}  // namespace

int16_t MULTI_sendState(OBJECT* first, OBJECT* second) {
  if (!multiconnected) return 8;
  if (thisnode < 0 || thisnode >= MULTI_MAXNODES) return 8;

  std::memset(statereceived, 0, sizeof statereceived);
  statereceived[thisnode] = 1;
  stateswaiting = int16_t(nrofnodes - 1);

  NODESTATE& s = nodestate[thisnode];
  s.magic = MULTI_STATEMAGIC;
  s.sequence = statesequence;
  s.flags = 0;
  // An absent player leaves the input byte from an earlier tick in place; the cleared flag marks
  // it as not current.
  if (first) {
    s.flags |= NODESTATE_PLAYER1;
    s.input1 = inputOf(first);
  }
  if (second) {
    s.flags |= NODESTATE_PLAYER2;
    s.input2 = inputOf(second);
  }
  std::memcpy(sendbuffer.block + IPX_PAYLOADOFFSET, &s, sizeof s);
  IPX_send(&sendbuffer);
  return 0;
}
