// The game shell's public face: the start-up settings that main sets, and the
// fatal and shutdown paths that every subsystem may take.
#pragma once

#include <cstdint>

// Players in the game and at this machine (command line).
extern int16_t numplayers;
extern int16_t numlocal;

// Drawing and play settings set by main before the first start-up step.
extern uint8_t lightsenabled;
extern uint8_t pushenabled;
extern uint8_t darkmode;
extern int16_t darkrows;

// Most players at one machine: there are two control sets.
constexpr int16_t MAXLOCALPLAYERS = 2;

// The program `game`: command line, start-up, frame loop, shutdown. Ends the
// process through pc::exit.
[[noreturn]] void gameMain(int argc, char** argv);

// The command line: `game` [players [local]], only the first character of
// each argument counts. Sets numplayers and numlocal; a bad count prints its
// message and returns false: a non-digit first argument, 0 or more than
// MAXPLAYERS players, or a local count other than 1 or 2 (no player1 to steer
// without one; only two control sets exist).
bool parseCommandLine(int argc, char** argv);

// Text mode, the formatted message, timer and keyboard handlers released, exit code 1.
[[noreturn, gnu::format(printf, 1, 2)]] void fatalError(const char* format, ...);

// Timer, graphics buffers, effects, network, keyboard; each only if set up.
void shutDown();

// Video mode 3, 80 x 25 colour text.
void setTextMode();

// Palette colour 0 back to black in the DAC (undoes Caps Lock's timing colours).
void clearBorderColour();

// The text screen after the game: title, credits, features.
void showCredits();

// Ends the program with `code`. In a window the last text screen stays shown
// until a key is pressed or the window is closed; headless it ends at once.
[[noreturn]] void endProgram(int code);
