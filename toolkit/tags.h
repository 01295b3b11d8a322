// Tags: tool-tips shown below a gadget the pointer rests on.
#pragma once

#include <cstdint>

#include "toolkit/trellis.h"

extern TAG* hovertag;
extern TAG* showntag;

void handleTag(TAG* tag, int16_t x1, int16_t y1, int16_t x2, int16_t y2);
void removeTag();

// Where the tag box of a gadget whose left is gx1, top gy1 and bottom gy2
// goes for a text textwidth pixels wide: below the gadget, kept inside the
// screen. box: x1, y1, x2, y2.
void placeTagBox(int16_t gx1, int16_t gy1, int16_t gy2, int textwidth, int16_t box[4]);
