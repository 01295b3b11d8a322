/*
 * Starts without a listener, so tellings do nothing until one is set.
 */
#include "game/world/happen.h"

HAPPENLISTENER happenlistener = nullptr;
