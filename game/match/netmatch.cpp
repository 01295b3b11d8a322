#include "game/match/netmatch.h"

#include "game/match/match.h"
#include "game/net/agree.h"
#include "game/net/connect.h"
#include "game/net/lockstep.h"
#include "game/net/mapsend.h"
#include "game/settings.h"
#include "game/world/player.h"

void MATCH_prepareNetwork(int16_t total, const MATCHOPTIONS& offered, const MATCHOPTIONS& local) {
  // This station's players: at its keys or pads, or computer players (which
  // every station computes).
  int16_t here = 0;
  for (int16_t i = 0; i < local.nrofslots; ++i)
    if (MATCH_isStationKind(local.slots[i].kind)) ++here;
  numplayers = total;
  numlocal = here;
  netprogram = "fusebrat";
  netleave = MATCH_playerLeft;
  netsharemap = 1;  // the map of the first station that offers one (netoffermap) travels too
  MATCH_encodeOptions(offered, multiagreement[0]);
  multiagreementsize = MATCH_RECORDSIZE;
}

bool MATCH_takeNetwork(const MATCHOPTIONS& local) {
  initAllPlayers();
  if (!MATCH_decodeOptions(multiagreement[0], matchoptions)) return false;
  MATCH_takeNetworkPlayers(local);
  return true;
}
