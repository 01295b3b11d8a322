// The agreement before a network game plays (FUSEBRAT_NETPLAY=1): once the
// connection is complete, every station sends, once a frame, what it plays
// (program, build, version, rules, players) and the time of its sending,
// with the times it last heard from each other station sent back. A station
// that differs from another is refused, on both, with the difference named;
// the round trips give the input delay: each station proposes what its
// slowest link needs, the master takes the largest and says so, and every
// station plays with the master's. A station that has not yet completed its
// connection keeps getting this station's connection record meanwhile, so a
// record lost at the moment of completion is sent again; a station silent
// for five seconds ends the agreement with a message, never a wait for ever.
#pragma once

#include <cstdint>

constexpr uint32_t MULTI_AGREEMAGIC = 0x4E474741;  // "AGGN"
constexpr int16_t MULTI_RULESSIZE = 16;
// Results of MULTI_agree beyond MULTI_connect's.
constexpr int16_t MULTI_REFUSED = 12;   // the stations differ
constexpr int16_t MULTI_SILENT = 13;    // a station stopped answering
constexpr int16_t MULTI_ABORTED = 7;    // Escape

// What this station plays, as the program sets it before connecting:
// "game" or "fusebrat", and a rules record that must be the same on every
// station (fusebrat's match options that all must share; zero for the
// game). `netrulesname`, when set, names a record in a refusal.
extern const char* netprogram;
extern uint8_t netrules[MULTI_RULESSIZE];
extern const char* (*netrulesname)(const uint8_t* rules);

// The round trip to the slowest station, in milliseconds, as measured (the
// longest, unless one stands more than a frame above the rest: a hiccup).
extern uint32_t netroundtrip;

// Why MULTI_agree refused or found a station silent, in short (a menu's
// foot: "station 2 plays game, this one fusebrat"); empty otherwise.
extern char netrefusal[96];

// The variables above and the agreement's own as the program starts with them.
void MULTI_resetAgreement();

// 0 once every station agrees (lockstepdelay is then the master's), else
// MULTI_REFUSED, MULTI_SILENT or MULTI_ABORTED after its message.
int16_t MULTI_agree();

// The input delay a link needs, in ticks: the slowest one way trip (half
// the round trip) with its jitter, and beyond a LAN, or on a link that
// loses packets, a tick to spare for a lost one; 1 on a LAN or one machine.
uint16_t MULTI_delayFor(uint32_t roundtripms, bool lossy);
