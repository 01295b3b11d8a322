// The message queue: a ring of 500 slots, at most 499 messages waiting;
// and the 100-byte keyboard ring.
#pragma once

#include <cstdint>

#include "toolkit/trellis.h"

constexpr int MAXMESSAGES = 500;

void addMessage(int16_t type, int16_t message, int16_t id, void* data);
// The oldest message, left in the queue; none when it is empty.
MESSAGE* getMessage();
void releaseMessage();
void resetMessages();
bool messagesPending();

void pollKeys();
bool keyBufferEmpty();
