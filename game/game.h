// The game shell: the command line, the program and its credits. The ways
// out and the start-up settings that the modules below share are in fatal.h and
// settings.h.
#pragma once

#include "game/fatal.h"
#include "game/settings.h"

// The program `game`: command line, start-up, frame loop, shutdown. Ends the
// process through pc::exit.
[[noreturn]] void gameMain(int argc, char** argv);

// The command line: `game` [players [local]], only the first character of
// each argument counts. Sets numplayers and numlocal; a bad count prints its
// message and returns false: a non-digit first argument, 0 or more than
// MAXPLAYERS players, or, with more than one player, a local count other than
// 1 or 2 (no player1 to steer without one; only two control sets exist). One
// player takes the local count unchecked and never uses it.
bool parseCommandLine(int argc, char** argv);

// Called by the frame loop at the end of every frame when set: the soak's
// checks of the object table. Null in the game.
extern void (*framecheck)();

// Palette colour 0 back to black in the DAC (undoes Caps Lock's timing colours).
void clearBorderColour();

// The text screen after the game: title, credits, features.
void showCredits();

// The pieces of the program that fusebrat, on the same engine, runs too.
// The title bar and the rules under it.
void printBanner();
// Start-up settings and steps 3 and 4; the players (initAllPlayers) only
// with `players` (fusebrat makes its own at one machine).
void startUp(bool players);
// After the start key: graphics, the arena, the tick, the walker.
void startGame();
// The other way: the tick and the sound stopped, the objects freed, and the
// world's state (effects, weather, view, panels, players, the arena) as the
// program starts with it, so that startGame can begin another game in the
// same run and play it as the first.
void stopGame();
// A screen of the program's own over the arena (fusebrat's title menu):
// once a frame, `going` decides whether the loop goes on (instead of
// Escape; the key commands and Space are its own then) and `overlay` draws
// over the composed view.
struct FRAMESHELL {
  bool (*going)();
  void (*overlay)();
};
extern const FRAMESHELL* frameshell;
// Draws while the tick plays, until Escape (fusebrat: until its results are
// done with).
void frameLoop();
// The frame and overrun counts, and the network game's.
void printStatistics();
void printNetworkStatistics();
