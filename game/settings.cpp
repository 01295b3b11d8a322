/*
 * Gives each setting the default that holds until code overwrites it.
 */
#include "game/settings.h"

int16_t numplayers = 1;
int16_t numlocal = 1;
uint8_t lightsenabled = 0;
uint8_t pushenabled = 1;
uint8_t darkmode = 0;
int16_t darkrows = 6;
