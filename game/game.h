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

// Text mode, the formatted message, timer and keyboard handlers released, exit code 1.
[[noreturn, gnu::format(printf, 1, 2)]] void fatalError(const char* format, ...);

// Timer, graphics buffers, effects, network, keyboard; each only if set up.
void shutDown();
