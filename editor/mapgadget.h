// The editor's map gadget: a custom gadget over the map area, framing the
// 32 x 32 cell under the pointer.
#pragma once

#include <cstdint>

#include "toolkit/trellis.h"

constexpr uint16_t GADGET_MAP = GADGET_CUSTOM;  // custom kind 0

struct MAPGADGET : GADGET {
  int16_t x1, y1, x2, y2;  // screen coordinates, both edges included
  uint8_t* buffer = nullptr;  // 256 bytes: the pixels under the cursor frame
  int16_t cursorx1 = -1, cursory1 = -1, cursorx2 = -1, cursory2 = -1;  // cursorx1 = -1: no cursor
};

// The custom gadget hooks; they act on gadgets of type GADGET_MAP only.
void drawMapGadget(GADGET* g);
void eraseMapGadget(GADGET* g);
void handleMapGadget(GADGET* g);
