// A match over the network, at this station: before connecting, the players
// in all and this station's own (its slots of a local kind), and the match
// options it offers, which travel with its connection record; once
// connected, the master's options, this station's players in its slots'
// kinds and the others remote. fusebrat --net and the title menu's Network
// screen both start a network match so.
#pragma once

#include <cstdint>

#include "game/match/options.h"

// `offered` (the options this station would play) goes into the agreement
// record; `total` players in all, this station's are the local kinds of `local`.
void MATCH_prepareNetwork(int16_t total, const MATCHOPTIONS& offered, const MATCHOPTIONS& local);
// The players: connects first unless a connection is made already (the
// menu's), which ends the program when it fails, as a network start does;
// then the master's options into matchoptions. False when this fusebrat
// cannot read them.
bool MATCH_takeNetwork(const MATCHOPTIONS& local);
