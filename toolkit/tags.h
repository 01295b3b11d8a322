// Tags: tool-tips shown below a gadget the pointer rests on.
#pragma once

#include <cstdint>

#include "toolkit/trellis.h"

extern TAG* hovertag;
extern TAG* showntag;

void handleTag(TAG* tag, int16_t x1, int16_t y1, int16_t x2, int16_t y2);
void removeTag();
