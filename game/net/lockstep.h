// A network game that plays (FUSEBRAT_NETPLAY=1): lockstep over the state
// packets. Every station sends, once a frame, its local players' input bits
// and key commands for the tick `lockstepdelay` ahead of the one it plays, with
// the sequence field counting ticks and the last ticks repeated; a station
// plays tick n only when it holds every station's input for tick n, so all
// play the same ticks with the same inputs. Without the setting none of this
// runs and a connected game stops as described.
#pragma once

#include <cstdint>

// Input delay in ticks before the stations have agreed on one (and where no
// agreement runs, as in the unit tests): a key pressed at tick n acts at tick
// n + 3 on every station, about 43 ms at 70 Hz.
constexpr uint16_t LOCKSTEP_DELAY = 3;
// The input delay of this game: what the stations agreed on from the round
// trips they measured (MULTI_agree), LOCKSTEP_DELAY until then; at most
// LOCKSTEP_MAXDELAY (the ticks a packet repeats).
extern uint16_t lockstepdelay;
constexpr uint16_t LOCKSTEP_MAXDELAY = 8;
// Ticks each packet carries: the newest and this many before it.
constexpr uint16_t LOCKSTEP_REPEATS = 8;
// Frames without a packet from a station before the game ends: 5 seconds.
constexpr uint64_t LOCKSTEP_SILENCE = 350;

// FUSEBRAT_NETPLAY=1: a connected game goes on.
extern uint8_t netplay;
// Every station reached the same tick with a quit in it; main leaves.
extern volatile uint8_t netquit;
// Ticks played in lockstep, and the state checksum after the last one.
extern uint32_t netticks;
extern uint32_t netchecksum;
// Frames in which the next tick waited for another station's input.
extern uint32_t netwaits;
// The pace once the game runs (from tick LOCKSTEP_SETTLED on): frames, the
// ticks played in them, and the longest run of frames waited.
constexpr uint32_t LOCKSTEP_SETTLED = 70;
extern uint32_t netpaceframes, netpaceticks, netlongestwait;
// The last tick played was a paused one (any station held Space): main holds
// its drawing as a local game's main does while Space is down, so that the
// picture stands still alike on every station.
extern volatile uint8_t netpaused;

// fusebrat's title menu sets it: a game that cannot go on (a station out of
// sync, one that left the others' game, or the last other station gone) ends
// on this station as an Escape ends it, `netended` says why, and the program
// goes on. Without it the program ends there with exit code 1, as the game's.
extern uint8_t netreturn;
extern char netended[80];

// Every variable of the lockstep as the program starts with them: the next
// network game of the run plays as the first.
void LOCKSTEP_reset();

// Reads the setting `netplay` (at the connection's completion); the port
// refuses any value but 0 and 1 at start, as every bad setting.
bool LOCKSTEP_wanted();
// Main, once the arena and the walker are there: ticks may be played.
void LOCKSTEP_start();
// Main: Escape was pressed; the game ends on every station at one tick.
void LOCKSTEP_requestQuit();
// Main after its loop: keeps sending until every other station has said it
// ended too (a second at most), so that stations that have not yet heard our
// last inputs get them even if a packet is lost. The keyboard is the BIOS's
// from here on, so that a key pressed meanwhile (an early Escape for the
// help) waits in its buffer, as it does after a local game.
void LOCKSTEP_finish();

// The tick, every pre-retrace interrupt: takes the arrived packets, sends
// ours, checks for silent stations. True when the next tick may be played.
bool LOCKSTEP_frame();
// The tick, after forming the local players' input bits: they and the key
// commands go to tick n + LOCKSTEP_DELAY; every player's input and every
// station's commands of tick n are put in place. Returns whether tick n is a
// paused tick (no game work).
bool LOCKSTEP_exchange();
// The tick, at the end of tick n: the checksum of the state, compared with
// what the others said of it.
void LOCKSTEP_tickDone();

// A station silent for five seconds leaves the game at a tick every station
// names alike (the decider, normally the master, says which); from that tick
// its players have no input, and at that tick each of them is lost as the
// game loses a player (losePlayer: caught, gone from the arena once its
// animation ends, its remote-control bombs set off), or, when this is set,
// handed to it (fusebrat's match). In a game of two the other ends with a
// message.
extern void (*netleave)(int16_t playernr);

// Lights sort the flames last: the tick's own flag for it, set at the same
// tick everywhere.
extern uint8_t netlights;

// The walker's keys of this tick, carried from every station: DIR_RIGHT,
// DIR_LEFT as the tick hands them to the world (walkerinput).
uint8_t LOCKSTEP_walkerInput();

struct OBJECT;
// The object of a player number (set when the game starts), or nullptr.
OBJECT* LOCKSTEP_playerObject(int16_t playernr);
// The player objects found again (a match's next round makes them anew).
void LOCKSTEP_findPlayers();
// The station of player `playernr` has left the game, by the tick played now.
bool LOCKSTEP_hasLeft(int16_t playernr);
// What arms the watch bombs: player 1's place at one machine; in a network
// game the first player whose station is still in the game (the master's
// first player until it leaves), or nullptr.
OBJECT* LOCKSTEP_watchTrigger();

// A checksum of the shared state: every object's type, position, image and
// data, the players' state, the weather and the random generator.
uint32_t LOCKSTEP_checksum();
