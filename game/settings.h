// The start-up settings main sets before the first start-up step, read by
// every module below the main program.
#pragma once

#include <cstdint>

// Players in the game and at this machine (command line).
extern int16_t numplayers;
extern int16_t numlocal;

// Drawing and play settings.
extern uint8_t lightsenabled;
extern uint8_t pushenabled;
extern uint8_t darkmode;
extern int16_t darkrows;

// Most players at one machine: there are two control sets.
constexpr int16_t MAXLOCALPLAYERS = 2;
