// The event table: numbers that animation frames raise for their object.
#pragma once

#include <cstdint>

struct OBJECT;

constexpr int MAXEVENTS = 200;
constexpr int16_t EVENT_NONE = 0;

struct EVENT {
  int16_t type;  // EVENT_NONE: free
};

extern EVENT event[MAXEVENTS];
extern int16_t nexteventnr;

void EVENT_init();
int16_t EVENT_add();
void EVENT_handle(int16_t eventnr, OBJECT* obj);
